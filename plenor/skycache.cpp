// Where the sky library's star-cache report is called from the designer's -c
// option. This build has no sky library yet.
#include <cstdio>

#include "plenor.h"

void cache_report(int)
{
    fprintf(stderr, " ** The star-cache report is not available in this build.\n");
}
