#include "core/vqtypes.h"

int dodebug = 0;
