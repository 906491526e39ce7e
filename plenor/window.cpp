// Where the designer's window takes over: the window of one observation and the
// warning boxes before a save. This build has no window; its per-file step leaves
// a file that needs one as it was, and warnings go to the console.
#include <cstdio>

#include "plenor.h"

void pgui(Obf* f, int)
{
    fprintf(stderr, " ** The designer's window is not available in this build: \"%s\" was not processed.\n",
            f && f->filename[0] ? f->filename : "new observation");
}

bool confirm(const std::string& text)
{
    printf("%s\n", text.c_str());
    return true;
}
