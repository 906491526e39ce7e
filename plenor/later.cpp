// Where the designer's window meets what joins it later: the IFU locator. Until
// then it says on standard error that it is not available in this build; a window
// that is wanted is unchecked again.
#include <cstdio>

#include "designer.h"

namespace {

void not_yet(const char* what) { fprintf(stderr, " ** %s is not available in this build.\n", what); }

}  // namespace

void ifu_step(int*)
{
    if (dw.IFU_active) {
        not_yet("The IFU locator");
        dw.IFU_active = 0;
        GWX_CheckMenu(&dw.mu[OPTfield], OPT_IFU, 0);
    }
}

// Stands in for the IFU locator's own until that joins.
void kill_IFUwin() { dw.IFU_active = 0; }
