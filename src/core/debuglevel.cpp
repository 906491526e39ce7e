/*
 * Holds the process-wide debug level dodebug, which starts at 0, and reads the text of a -d option
 * into a level through wholeint, keeping the old level and saying why when the text is refused.
 */
#include "core/debuglevel.h"

#include <cstdio>

#include "core/strutil.h"
#include "core/vqtypes.h"

int dodebug = 0;

void debugopt(const char* text, int* level)
{
    long v;
    if (!text) {
        *level = 1;
        return;
    }
    switch (wholeint(text, DEBUG_LEAST, DEBUG_MOST, &v)) {
    case NUM_TAKEN: *level = static_cast<int>(v); break;
    case NUM_OUTSIDE:
        printf(" * Option -d: \"%s\" is out of range (%d to %d); the debug level stays %d.\n", text,
               DEBUG_LEAST, DEBUG_MOST, *level);
        break;
    case NUM_NOT:
        printf(" * Option -d: \"%s\" is not a whole number; the debug level stays %d.\n", text, *level);
        break;
    }
}
