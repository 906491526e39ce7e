// The plates of the mask types and the openings cut on them, in the SMDF's
// millimetres.
#include "brenlow/plate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/constants.h"
#include "core/vecmath.h"
#include "engine/plate.h"
#include "optics/classify.h"

namespace {

// One part of an opening: a rectangle about c, hl along the unit vector u and hw
// across it each way, or a disc of radius hw about c.
struct part {
    vect2 c, u;
    double hl, hw;
    bool disc;
};

// The parts an opening (already as cut) is made of.
std::vector<part> parts(const objq& q)
{
    const slit& s = q.slit;
    vect2 c = q.smpos, u = make2vect(std::cos(s.angle), std::sin(s.angle));
    double h = s.width / 2;
    switch (s.shape) {
    case CIRCLE:
        return {{c, u, 0, h, true}};
    case SQUARE:
        return {{c, u, h, h, false}};
    case RECTANGLE:
        return {{sum2vect(c, mul2vect(u, (s.blen - s.alen) / 2)), u, (s.alen + s.blen) / 2, h, false}};
    case SPACED_CROSS: {
        std::vector<part> v = {{c, u, 0, h, true}};
        for (int i = 0; i < 4; ++i) {
            vect2 ui = rot2(u, i * PI / 2);
            v.push_back({sum2vect(c, mul2vect(ui, s.blen + h + s.alen / 2)), ui, s.alen / 2, h, false});
        }
        return v;
    }
    default:
        return {};
    }
}

vect2 across(vect2 u)
{
    return make2vect(-u.y, u.x);
}

// Distance from p to the part (0 inside it).
double distance(const part& k, vect2 p)
{
    vect2 d = sub2vect(p, k.c);
    if (k.disc)
        return std::max(vect2norm(d) - k.hw, 0.0);
    double a = std::fabs(dot2vect(d, k.u)) - k.hl, b = std::fabs(dot2vect(d, across(k.u))) - k.hw;
    return std::hypot(std::max(a, 0.0), std::max(b, 0.0));
}

bool fits(const plate& g, const part& k)
{
    for (int i = 0; i < g.nnotches; ++i)
        if (distance(k, g.notches[i]) < g.notch - PLATE_ROUNDING)
            return false;
    if (k.disc)
        return plate_holds(g, k.c, k.hw, PLATE_ROUNDING);
    vect2 a = mul2vect(k.u, k.hl), b = mul2vect(across(k.u), k.hw);
    for (vect2 corner : {sum2vect(a, b), sub2vect(a, b), neg2vect(sum2vect(a, b)), sub2vect(b, a)})
        if (!plate_holds(g, sum2vect(k.c, corner), 0, PLATE_ROUNDING))
            return false;
    return true;
}

}  // namespace

bool onplate(const objq* q, int Minst, double flange, double beam, double slide)
{
    const plate voran = {flange, 0, 0, 0, 0, 0, {}};
    // The cutter knows the one position a subfield takes on the piece.
    plate piece = QUILL_PIECE;
    piece.stack = 1;
    const plate* g = Minst == M_voran   ? &voran
                     : Minst == M_telk2 || Minst == M_telk3 ? &TELK_PLATE
                     : Minst == M_quill ? &piece
                     : Minst == M_brisa ? &BRISA_PLATE
                                        : nullptr;
    if (!g)
        return true;
    objq c = ascut(q, beam);
    c.smpos.y += slide;
    std::vector<part> v = parts(c);
    return !v.empty() && std::all_of(v.begin(), v.end(), [&](const part& k) { return fits(*g, k); });
}
