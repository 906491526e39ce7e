// Rows of the cutter.
#include "runtable.h"

std::vector<runrow> refused_brenlow() { return {}; }
