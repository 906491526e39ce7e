// Guider areas and guide stars of the shown observation.
#include "sky/guide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "core/astro.h"
#include "core/constants.h"
#include "core/vecmath.h"
#include "engine/obs.h"
#include "optics/classify.h"
#include "sky/catalog.h"
#include "sky/pmap.h"
#include "sky/projection.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

namespace {

// At most two probes count; a negative count gives none.
int probes() { return std::clamp(Gcam.nguiders, 0, 2); }

// A point relative to a probe's patrol-area centre (-xc, yc), with its polar form
// (angle in degrees, 0 to 360).
struct rel {
    double x, y, r, a;
};
// The centre lies at (-xc, yc), so x adds xc and y subtracts yc; e.g. (-5, 3) with xc 5, yc 3
// gives (0, 0), r 0, angle 0.
rel relative(const guiderdata& g, vect2 p)
{
    rel q{p.x + g.xc, p.y - g.yc, 0, 0};
    q.r = std::hypot(q.x, q.y);
    q.a = std::atan2(q.y, q.x) * R2D;
    if (q.a < 0) q.a += 360;
    return q;
}

// Half the probe's field, and the angle it spans at the default radius; both 0
// when mode bit 1 keeps the area as given.
double widening(const guiderdata& g) { return g.mode & 2 ? 0 : g.px * g.psize / 2.0; }
// The angle half the probe's field subtends at the default radius; 0 when that radius is 0,
// avoiding a division by zero.
double spread(const guiderdata& g)
{
    const double e = widening(g), rp = g.position_u.p.rp;
    return e == 0 || rp == 0 ? 0 : std::atan(e / rp) * R2D;
}

// Mode bit 0 selects the polar area, widened by e in radius and dl in angle; the rectangular area
// is used without widening.
bool holds(const guiderdata& g, vect2 p)
{
    const rel q = relative(g, p);
    if (!(g.mode & 1)) {
        const auto& a = g.position_u.r;
        return a.xlo <= q.x && q.x <= a.xhi && a.ylo <= q.y && q.y <= a.yhi;
    }
    const auto& a = g.position_u.p;
    const double e = widening(g), dl = spread(g);
    return a.rlo - e <= q.r && q.r <= a.rhi + e && a.alo - dl <= q.a && q.a <= a.ahi + dl;
}

// Without probes, a single rectangle about the off-axis point with x mirrored gives 1 or 0. With
// probes, the first probe holding the point wins, so probe 1 takes any overlap.
int area_of(vect2 p)
{
    if (Gcam.nguiders <= 0) {
        const double hw = Gcam.g_field_w / 2.0, hh = Gcam.g_field_h / 2.0;
        return Gcam.g_offaxis_x - hw <= -p.x && -p.x <= Gcam.g_offaxis_x + hw && Gcam.g_offaxis_y - hh <= p.y &&
               p.y <= Gcam.g_offaxis_y + hh;
    }
    for (int i = 0; i < probes(); ++i)
        if (holds(Gcam.gdr[i], p)) return i + 1;
    return 0;
}

// Faint and bright limits of an area (1 or 2), or of the single field.
void limits(int area, double* faint, double* bright)
{
    if (Gcam.nguiders <= 0) {
        *faint = Gcam.g_maglimit;
        *bright = Gcam.g_brightlim;
        return;
    }
    const guiderdata& g = Gcam.gdr[area - 1];
    *faint = g.mag;
    *bright = g.bmag;
}

// Larger magnitudes are fainter, so a star fits when bright <= mag <= faint.
int suited(int area, float mag)
{
    if (area <= 0) return 0;
    double faint, bright;
    limits(area, &faint, &bright);
    return mag > faint || mag < bright ? 0 : area;
}

// A stored guide star's direction in the map's equinox.
vect3 stored(const gpos* g) { return prec(Map.map_eq, had2vec(g->ra, g->dec), g->ep); }

// An epoch of 0 marks a slot without a star.
int unset(const gpos* g) { return !g || g->ep == 0; }

void clear(gpos* g)
{
    *g = gpos{0, 0, 0, GP_CLEARED};
}

// The metric of a star at plane point p whose nearest neighbour is dn arcsec away.
double metric(float mag, vect2 p, double dn)
{
    // Lower is better. Each range_scale term is 0 at its area's centre and rises to 1 a full width
    // out. Example: qm = qx = qy = 0 and a neighbour at least half the field away give 0.6 x 0 +
    // 0.4 x 0 = 0.
    double qx, qy, size;
    int area = 1;
    if (Gcam.nguiders <= 0) {
        const double hw = Gcam.g_field_w / 2.0, hh = Gcam.g_field_h / 2.0;
        qx = range_scale(-p.x, Gcam.g_offaxis_x + hw, Gcam.g_offaxis_x - hw);
        qy = range_scale(p.y, Gcam.g_offaxis_y + hh, Gcam.g_offaxis_y - hh);
        size = (Gcam.g_field_h + Gcam.g_field_w) / 2.0;
    } else {
        // 1e30 ensures the first probe with a finite score replaces the start values.
        qx = qy = 1e30;
        size = 0;
        for (int i = 0; i < probes(); ++i) {
            const guiderdata& g = Gcam.gdr[i];
            const rel q = relative(g, p);
            double tx, ty;
            if (g.mode & 1) {
                const auto& a = g.position_u.p;
                const double e = widening(g), dl = spread(g);
                tx = range_scale(q.r, a.rlo - e, a.rhi + e);
                ty = range_scale(q.a, a.alo - dl, a.ahi + dl);
            } else {
                const auto& a = g.position_u.r;
                tx = range_scale(q.x, a.xlo, a.xhi);
                ty = range_scale(q.y, a.ylo, a.yhi);
            }
            // The later probe wins a tie.
            if (tx + ty <= qx + qy) qx = tx, qy = ty, size = g.px * g.psize, area = i + 1;
        }
    }
    double faint, bright;
    limits(area, &faint, &bright);
    // Faint and bright are passed as a range, so the centre magnitude between them scores 0.
    const double qm = range_scale(mag, faint, bright);
    const double s = std::sqrt(0.3 * qm + 0.7 * (qx + qy) / 2);
    // A distance of 0 or less is read as 20 arcsec.
    if (dn <= 0) dn = 20;
    // Neighbours nearer than half the field size add up to 0.4 to the metric.
    dn = std::min(1.0, dn / (0.5 * size));
    return 0.6 * s + 0.4 * (1 - dn);
}

// For each query point, the distance to its nearest other point: a sweep over the
// points in order of x, which stops once the x distance alone exceeds the best.
std::vector<double> nearest(const std::vector<vect2>& pts, const std::vector<int>& queries)
{
    // order lists the points sorted by x, and at gives each point's place in it, so the sweep can
    // start beside the query.
    std::vector<int> order(pts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return pts[a].x < pts[b].x; });
    std::vector<int> at(pts.size());
    for (size_t k = 0; k < order.size(); ++k) at[order[k]] = (int)k;
    std::vector<double> out;
    for (int q : queries) {
        const vect2 p = pts[q];
        // With no other point in range, the distance stays DNS_NONE.
        double best = DNS_NONE * DNS_NONE;
        for (int dir : {-1, 1})
            for (long k = at[q] + dir; k >= 0 && k < (long)order.size(); k += dir) {
                const vect2 o = pts[order[k]];
                const double dx = o.x - p.x;
                // Points further along in x can only be further away, so the walk in this
                // direction stops.
                if (dx * dx > best) break;
                best = std::min(best, dx * dx + (o.y - p.y) * (o.y - p.y));
            }
        out.push_back(std::sqrt(best));
    }
    return out;
}

}  // namespace

// The squared distance from the midpoint in units of the range's width: with a = 0, b = 10, v = 5
// gives 0, v = 10 gives 0.25, v = 15 gives 1, the cap. The order of a and b makes no difference;
// an empty range scores 0 only at its point.
double range_scale(double v, double a, double b)
{
    const double m = (a + b) / 2;
    if (a == b) return v == m ? 0 : 1;
    const double q = (v - m) / (b - a);
    return std::min(1.0, q * q);
}

int find_gpos(vect3 v) { return area_of(xyproj(v)); }

int check_star(int star)
{
    if (star < 0 || star >= Stars.map_nstars) return 0;
    const CATstar& s = Stars.maplist[star];
    return suited(find_gpos(s.v), s.mag);
}

double guide_metric(int star)
{
    if (star < 0 || star >= Stars.map_nstars) return 0;
    const CATstar& s = Stars.maplist[star];
    return metric(s.mag, xyproj(s.v), map_dns(star));
}

// Area 1 fills gp1 and area 2 fills gp2. With tog set, picking the stored star again clears it:
// 1800 per degree and 27000 per hour make one unit 2 arcsec, so the sum of the two differences
// must be at most 2 arcsec. Right ascension differences over 12 h wrap round through 0 h.
void map_guideset(int star, int tog)
{
    Obs* obs = Skyrun.obs;
    if (star < 0 || star >= Stars.map_nstars || !obs) return;
    const int area = check_star(star);
    if (!area) return;
    const CATstar& s = Stars.maplist[star];
    gpos* g = area == 1 ? &obs->gp1 : &obs->gp2;
    bool same = false;
    if (tog && !unset(g)) {
        double a, d;
        vec2had(&a, &d, stored(g));
        double da = std::fabs(a - s.alpha);
        if (da > 12) da = 24 - da;
        same = 1800 * std::fabs(d - s.delta) + 27000 * da <= 1;
    }
    if (same)
        clear(g);
    else
        *g = gpos{s.alpha, s.delta, cat_equ[Cat.catalog], (unsigned long)s.id};
    sky_changed();
}

// Finds the map star nearest the stored one in the projection plane, stopping early on an exact
// hit; it is accepted only within 0.4 plane units, else -1.
int check_guidestar(const gpos* gs)
{
    if (unset(gs)) return -1;
    const vect2 p = xyproj(stored(gs));
    int best = -1;
    double d2 = 99;
    for (int i = 0; i < Stars.map_nstars && d2 > 0; ++i) {
        const vect2 q = xyproj(Stars.maplist[i].v);
        const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        if (d < d2) best = i, d2 = d;
    }
    return best >= 0 && d2 <= 0.4 * 0.4 ? best : -1;
}

int guider_index(const gpos* g) { return unset(g) ? 0 : find_gpos(stored(g)); }

// Judges nothing with fewer than 10 map stars. A slot not in its own area, including an empty one,
// is cleared and resets agscan, letting get_autogs search again.
void validate_guiders(Obs* obs)
{
    if (!obs || Stars.map_nstars < 10) return;
    for (int area : {1, 2}) {
        gpos* g = area == 1 ? &obs->gp1 : &obs->gp2;
        if (guider_index(g) == area) continue;
        if (!unset(g)) sky_changed();
        clear(g);
        obs->agscan = 0;
    }
}

// Returns -1 for no observation or no stars, 0 otherwise. Searches only when the switch is on, the
// instrument is I_voran, a slot is empty and no scan has run, and only with USNO-A stars. Bit 0 of
// wanted is area 1, bit 1 area 2.
int get_autogs(Obs* obs)
{
    if (!obs) return -1;
    if (!obs->autogs || InstNdx(obs) != I_voran) return 0;
    const int wanted = (unset(&obs->gp1) ? 1 : 0) | (unset(&obs->gp2) ? 2 : 0);
    if (!wanted || obs->agscan) return 0;
    if (Stars.map_nstars < 1) return -1;
    if (Cat.catalog != CAT_USNO_AO) return 0;
    const int n = Stars.map_nstars;
    std::vector<vect2> pts(n);
    std::vector<int> cand, area;
    for (int i = 0; i < n; ++i) {
        pts[i] = xyproj(Stars.maplist[i].v);
        const int a = suited(area_of(pts[i]), Stars.maplist[i].mag);
        if (a > 0 && (wanted & (1 << (a - 1)))) cand.push_back(i), area.push_back(a);
    }
    const std::vector<double> dn = nearest(pts, cand);
    int best[2] = {-1, -1};
    double bm[2] = {99, 99};
    for (size_t k = 0; k < cand.size(); ++k) {
        const int i = cand[k], a = area[k] - 1;
        const double m = metric(Stars.maplist[i].mag, pts[i], dn[k]);
        // A tie keeps the earlier star.
        if (m < bm[a]) bm[a] = m, best[a] = i;
    }
    for (int a = 0; a < 2; ++a) {
        if (!(wanted & (1 << a))) continue;
        if (best[a] < 0)
            printf(" *-* No guidestar could be found for area %d.\n", a + 1);
        else
            map_guideset(best[a], 0);
    }
    // Bit 0 marks the scan as done, so it runs once until validate_guiders clears agscan.
    obs->agscan |= 1;
    return 0;
}

// Returns the selected star's area; v gets its place in the guider's terms and d its offset from
// the area's centre or nearest point. Without probes, v uses the guider's units and centre and d
// is the plane point.
int find_guider(vect2* v, vect2* d)
{
    const int sel = Stars.map_sel;
    if (sel < 0 || sel >= Stars.map_nstars) return 0;
    const vect2 p = xyproj(Stars.maplist[sel].v);
    const int g = find_gpos(Stars.maplist[sel].v);
    if (Gcam.nguiders <= 0) {
        *v = vect2{Gcam.g_center_x - Gcam.g_unit_x * p.x, Gcam.g_unit_y * p.y + Gcam.g_center_y};
        *d = p;
        return g;
    }
    // A star outside every probe is given polar form about a value-initialised guiderdata.
    const rel q = g > 0 ? relative(Gcam.gdr[g - 1], p) : relative(guiderdata{}, p);
    if (g == 0) {
        *v = vect2{q.r, q.a};
        *d = vect2{0, 0};
        return 0;
    }
    const guiderdata& gd = Gcam.gdr[g - 1];
    if (!(gd.mode & 1)) {
        const auto& a = gd.position_u.r;
        *v = vect2{q.x, q.y};
        *d = vect2{q.x - (a.xlo + a.xhi) / 2, q.y - (a.ylo + a.yhi) / 2};
        return g;
    }
    const auto& a = gd.position_u.p;
    // Limited as given, low bound last, so that a section with lo > hi cannot fault.
    const double rc = std::max<double>(std::min<double>(q.r, a.rhi), a.rlo);
    const double ac = std::max<double>(std::min<double>(q.a, a.ahi), a.alo);
    *v = vect2{rc, ac};
    *d = vect2{std::cos((ac - q.a) * D2R) * q.r - rc, std::sin((ac - q.a) * D2R) * q.r};
    return g;
}
