// The sky map: view, recalculation, pixel mapping and magnitude limit.
#include "sky/skymap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/astro.h"
#include "core/constants.h"
#include "core/guiutil.h"
#include "core/vecmath.h"
#include "engine/obs.h"
#include "sky/catalog.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

// Empties the star list and view but keeps the frame; recalc_map later sets the window size and
// the magnitude limit.
void map_init(double scale)
{
    Stars.maplist.clear();
    Stars.mapsize = Stars.map_nstars = 0;
    Stars.map_sel = -1;
    Map.map_scale = scale;
    Map.map_w = Map.map_h = 0;
    Map.map_pcx = Map.map_pcy = 0;
}

// The centre is precessed to the catalogue's equinox. Row x points at it. z starts as (0, -sin pa,
// cos pa) and is turned about axis 2 by the declination and about axis 3 by the right ascension. y
// = z × x completes the frame. The frame is also copied to the observation when there is one.
void map_frame(double alpha, double delta, double equinox)
{
    Map.map_eq = cat_equ[Cat.catalog];
    Map.cur_epoch = sky_epoch();
    precess(alpha, delta, equinox, &Map.map_ca, &Map.map_cd, Map.map_eq);
    const vect3 x = had2vec(Map.map_ca, Map.map_cd);
    vect3 z{0, -std::sin(Map.map_pa), std::cos(Map.map_pa)};
    z = norm3vect(rotate(rotate(z, -Map.map_cd * D2R, 2), Map.map_ca * H2R, 3));
    Map.map_xf = matrix3{x, norm3vect(cross3vect(z, x)), z};
    if (Skyrun.obs) Skyrun.obs->mxpos = Map.map_xf;
}

int recalc_map(double alpha, double delta, double equinox, int w, int h)
{
    map_frame(alpha, delta, equinox);
    Map.map_w = w;
    Map.map_h = h;
    // Integer halving: w = 801 gives 400 × scale. The area 4 rx ry is in square arcsec, which
    // get_mlim converts to square degrees.
    const double rx = w / 2 * Map.map_scale, ry = h / 2 * Map.map_scale;
    Map.maglim = get_mlim(Cat.catalog, 4 * rx * ry);
    double a0, d0;
    vec2had(&a0, &d0, unproj(vect2{Map.map_pcx, Map.map_pcy}));
    const int n = map_getlist(a0, d0, rx, ry);
    // With stars listed, the limit becomes the magnitude of the last listed star.
    if (n > 0) Map.maglim = Stars.maplist[n - 1].mag;
    if (sky_dlevel() > 0) printf("  .map_getlist got %d stars.\n", n);
    return n;
}

// ---- Pixels

// A pixel coordinate rounded half to even, held within a billion pixels so that
// it converts to an int.
static int to_pixel(double v) { return (int)std::nearbyint(std::clamp(v, -1e9, 1e9)); }

// Plane y grows upward but pixel y grows downward, hence the subtraction. The window centre shows
// the plane point (map_pcx, map_pcy).
void map_pltxy(int* x, int* y, vect2 v)
{
    *x = to_pixel((v.x - Map.map_pcx) / Map.map_scale + Map.map_w / 2);
    *y = to_pixel(Map.map_h / 2 - (v.y - Map.map_pcy) / Map.map_scale);
}

vect2 map_fpxy(int x, int y)
{
    return vect2{(x - Map.map_w / 2) * Map.map_scale + Map.map_pcx,
                 Map.map_pcy - (y - Map.map_h / 2) * Map.map_scale};
}

// Beyond the antipode's neighbourhood the projection runs to infinity.
int map_coords(int* x, int* y, vect3 v)
{
    const vect3 w = mmul3v(Map.map_xf, v);
    // Near the antipode 1 + w.x vanishes; no pixel is written and 0 is returned.
    if (1 + w.x <= 1e-9) return 0;
    const vect2 p = xyproj(v);
    const double px = (p.x - Map.map_pcx) / Map.map_scale + Map.map_w / 2;
    const double py = Map.map_h / 2 - (p.y - Map.map_pcy) / Map.map_scale;
    // The test is written negated so that a NaN position is also rejected.
    if (!(px > -MAP_MARGIN && px < Map.map_w + MAP_MARGIN && py > -MAP_MARGIN && py < Map.map_h + MAP_MARGIN))
        return 0;
    map_pltxy(x, y, p);
    return 1;
}

// Returns -1 for an empty list; on a tie the lower index is kept.
int map_get_closest_star(int x, int y)
{
    const vect2 p = map_fpxy(x, y);
    int best = -1;
    double d2 = 0;
    for (int i = 0; i < Stars.map_nstars; ++i) {
        const vect2 q = xyproj(Stars.maplist[i].v);
        const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        if (best < 0 || d < d2) best = i, d2 = d;
    }
    return best;
}

double map_dns(int star)
{
    if (Stars.map_nstars < 1 || star < 0 || star >= Stars.map_nstars) return 0;
    const vect2 p = xyproj(Stars.maplist[star].v);
    // DNS_NONE caps the result, so a star with no others in the list gets DNS_NONE.
    double d2 = DNS_NONE * DNS_NONE;
    for (int i = 0; i < Stars.map_nstars; ++i) {
        if (i == star) continue;
        const vect2 q = xyproj(Stars.maplist[i].v);
        d2 = std::min(d2, (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
    }
    return std::sqrt(d2);
}

// ---- Magnitude limit and angles

float get_mlim(int cat, double fov)
{
    // fov is in square arcsec; dividing by 3600² = 12960000 gives square degrees. Example, for a
    // rule {0.15, 1, 14} with f = 1.5: m − ln 10 ≈ m − 2.30, but not below 14.
    if (!Map.auto_maglim) return Map.man_maglim;
    if (cat > CAT_USNO_AO) return 30;
    if (cat < 0) cat = CAT_SAO;
    // Threshold (square degrees), slope and floor of each catalogue's rule.
    struct rule {
        double at, slope, floor;
    };
    static const rule rules[] = {{2, 0.8, 5},   {2, 0.8, 5},     {0.5, 1.3, 6.5},
                                 {0.5, 1.3, 6.5}, {0.15, 1, 14}, {0.014, 1.3, 14}};
    const double m = cat_mag[cat], f = fov / 12960000;
    const rule& r = rules[cat];
    if (f <= r.at) return (float)m;
    return (float)std::max(r.floor, m - r.slope * std::log(f / r.at));
}

// h is in hours, d and g in degrees. cz is the cosine of the zenith distance, and the atan2 result
// is in degrees from −180 to 180.
double par_angle(double h, double d, double g)
{
    const double H = h * DEG_PER_HOUR * D2R, dr = d * D2R, gr = g * D2R;
    const double cz = std::sin(dr) * std::sin(gr) + std::cos(dr) * std::cos(gr) * std::cos(H);
    return std::atan2(std::cos(gr) * std::sin(H) * std::cos(dr), std::sin(gr) - std::sin(dr) * cz) * R2D;
}

// ---- Objects

int krobjs(const Obs* obs)
{
    int n = 0;
    // The objects form a ring. The loop counts OBJ_OBJECT entries whose use is at most reuseob,
    // and stops on returning to the start or at null.
    if (!obs || !obs->ob) return 0;
    const objq* q = obs->ob;
    do {
        if (q->type == OBJ_OBJECT && q->use <= obs->reuseob) ++n;
        q = q->next;
    } while (q && q != obs->ob);
    return n;
}
