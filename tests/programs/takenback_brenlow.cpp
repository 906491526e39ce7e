// Rows of the cutter.
#include "runtable.h"

std::vector<runrow> takenback_brenlow() { return {}; }
