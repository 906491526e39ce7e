// Rows of the generator.
#include "runtable.h"

std::vector<runrow> takenback_korvath() { return {}; }
