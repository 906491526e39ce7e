#include "engine/obsbounds.h"

#include <cmath>

#include "core/strutil.h"
#include "optics/transform.h"

std::string range_text(const value_bound& b, bool signs)
{
    if (std::isinf(b.hi)) return strfmt("%g or more%s", b.lo, b.unit);
    return strfmt(signs && b.lo < 0 ? "%g to %+g%s" : "%g to %g%s", b.lo, b.hi, b.unit);
}

value_bound order_bounds(const element* disperser)
{
    const double top = highest_order(grooves(disperser), WL_MIN);
    return {top > 0 ? -top : 0, top, ""};  // no "-0" said
}
