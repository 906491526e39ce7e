#include "engine/obsbounds.h"

#include <cmath>

#include "core/strutil.h"

std::string range_text(const value_bound& b, bool signs)
{
    if (std::isinf(b.hi)) return strfmt("%g or more%s", b.lo, b.unit);
    return strfmt(signs && b.lo < 0 ? "%g to %+g%s" : "%g to %g%s", b.lo, b.hi, b.unit);
}
