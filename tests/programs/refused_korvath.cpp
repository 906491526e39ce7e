// Rows of the generator.
#include "runtable.h"

std::vector<runrow> refused_korvath() { return {}; }
