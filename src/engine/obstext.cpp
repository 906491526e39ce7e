/*
 * Formats the hour-angle line and the position-angle text, and computes the rotator angle, for
 * writers of observation and slit-mask files.
 */
#include "engine/obstext.h"

#include <cmath>

#include "core/constants.h"
#include "core/strutil.h"
#include "engine/obs.h"

std::string hangle_line(double ha)
{
    if (ha == 0) return strfmt("HANGLE %4.4G\n", ha);
    return strfmt("HANGLE %+4.4G\n", ha < HA_NONE ? -25.0 : ha);
}

double rotator_angle(double pa, double offset)
{
    double t = fmod(pa + 90 + offset, 360);
    // fmod keeps the dividend's sign, so negatives are shifted up by 360: pa -300, offset 0 gives
    // -210, then 150, then -30.
    return (t < 0 ? t + 360 : t) - 180;
}

std::string position_text(double angle)
{
    return strfmt("%.5f", angle * R2D);
}
