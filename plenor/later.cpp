// Where the designer's window meets what joins it later: the sky window, Save As,
// the object-file editor and the generator (or observing catalogue) button. Until
// then each says on standard error that it is not available in this build; a
// window that is wanted is unchecked again.
#include <cstdio>

#include "designer.h"

namespace {

void not_yet(const char* what) { fprintf(stderr, " ** %s is not available in this build.\n", what); }

}  // namespace

int skywin_step(int*)
{
    if (cur.skywin_active) {
        not_yet("The sky window");
        cur.skywin_active = 0;
        GWX_CheckMenu(&dw.mu[OPTfield], OPT_SKYWIN, 0);
    }
    return 0;
}

void save_as(Obf*, const std::string&) { not_yet("Save As"); }

void object_files() { not_yet("The object-file list"); }

void handle_active(void* button)
{
    not_yet(run.IMAGUI ? "The observing catalogue" : "The generator button");
    GWX_ReleaseButton(static_cast<Button*>(button));
}
