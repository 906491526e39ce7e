#include "engine/obsbounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/constants.h"
#include "core/strutil.h"
#include "core/vecmath.h"
#include "engine/footprint.h"
#include "engine/place.h"
#include "engine/skypos.h"
#include "optics/transform.h"

std::string range_text(const value_bound& b, bool signs)
{
    if (std::isinf(b.hi)) return strfmt("%g or more%s%s", b.lo, b.unit, b.why);
    return strfmt(signs && b.lo < 0 ? "%g to %+g%s%s" : "%g to %g%s%s", b.lo, b.hi, b.unit, b.why);
}

value_bound overlap_bound(Obs* a)
{
    constexpr double NONE = std::numeric_limits<double>::infinity();
    if (!a) return {-NONE, NONE, " pixels"};
    // The instrument's own detector: the designer changes the instrument before the
    // observation is normalised again.
    detector* d = get_detector(a->Instr_mt, a->elist, 0);
    const double pixel = d->psize.x, across = d->pcount.x;
    free(d);
    if (!(pixel > 0) || !(across > 0)) return {-NONE, NONE, " pixels"};
    objq o{};
    o.islit = a->default_slit;
    const double mm = foclen(a) * ARCSEC;
    o.islit.width *= mm;
    o.islit.alen *= mm;
    o.islit.blen *= mm;
    o.slit = o.islit;
    // Behind a slicer the spectra are those of the slit as its subfield shows it.
    if (a->Frontend) {
        o.smpos = through_slicer(a, o.fpos);
        slicer_slit(&o, a);
    }
    const double cx = det_pos(a, pbmean(a->pb), get3de2v(o.smpos, 0), a->order).x;
    const sp_edge l = getedge(a, &o, lslit(o.slit), 0, cx, a->order, a->pb);
    const sp_edge r = getedge(a, &o, rslit(o.slit), 0, cx, a->order, a->pb);
    const double w = std::min({std::fabs(r.p.x - l.p.x), std::fabs(r.r.x - l.r.x), std::fabs(r.u.x - l.u.x)}) / pixel;
    if (!(w >= 1) || !std::isfinite(w)) return {-across, NONE, " pixels", ": from minus the detector's width"};
    // At the hundredths the designer writes: a whole pixel less lost telk201's 25th slit.
    const double top = std::floor(w * 100) / 100;
    return {-across, top, " pixels", ": minus the detector's width to the default slit's spectrum width"};
}

value_bound order_bounds(const element* disperser)
{
    const double top = highest_order(grooves(disperser), WL_MIN);
    return {top > 0 ? -top : 0, top, ""};  // no "-0" said
}
