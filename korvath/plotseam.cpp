// The plot window is not part of this build yet: asking for it says so and the
// run goes on as with -s.
#include <cstdio>

#include "korvath.h"

void pwin(Obs* ob, int view)
{
    (void)ob;
    (void)view;
    printf(" ** No display available: the plot window is not shown.\n");
}
