// The generator's judgement of an opening as the cutter will cut it: korvath reads an
// opening's line back from the file only near an avoid circle or the plate's edge,
// and must decide as if it read every line back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/cutcfg.h"
#include "engine/plate.h"
#include "engine/smdf.h"
#include "obstest.h"
#include "optics/classify.h"

namespace {

// A cutting table with two avoid circles, the tool radius and the beam of every
// mask type.
struct table {
    cdata* saved = CDhead;
    table()
    {
        CDhead = static_cast<cdata*>(calloc(M_other + 1, sizeof(cdata)));
        for (int m = 0; m <= M_other; ++m) {
            CDhead[m].av = newavoid(-50, 20, 3);
            CDhead[m].av->next = newavoid(30, -40, 1);
            CDhead[m].tool = 2;
            CDhead[m].beam = 0.05;
        }
    }
    ~table()
    {
        kill_cdat(CDhead);
        CDhead = saved;
    }
};

struct masktype {
    const char* inst;
    const char* front;
};
const masktype TYPES[] = {{"VORAN_sc", nullptr}, {"TELK-2", nullptr}, {"TELK3_NOR", nullptr},
                          {"BRISA", nullptr}, {"VORAN_sc", "QUILL"}};

// Openings of every shape, slits, holes and areas (whose lines give no shape), of
// widths and lengths down to none and below, at every angle, with their centres on
// the square of half side `half` about p.
struct openings {
    std::mt19937 rng{4711};
    objq next(vect2 p, double half)
    {
        std::uniform_real_distribution<double> at(-half, half), size(-0.5, 4), angle(-4, 4);
        objq q{};
        const unsigned k = rng() % 8;
        q.type = k < 2 ? OBJ_REFERENCE : k == 2 ? OBJ_AREA : OBJ_OBJECT;
        q.flag = OBF_ACTIVE;
        q.slit.shape = static_cast<int>(rng() % 4);
        q.smpos = {p.x + at(rng), p.y + at(rng)};
        q.slit.width = size(rng) / 2;
        q.slit.alen = size(rng) * (rng() % 3 == 0 ? 0.001 : 1);
        q.slit.blen = size(rng);
        q.slit.angle = angle(rng);
        return q;
    }
    // An opening of no size or less, a beam's width or less from distance d of c,
    // where the beam alone decides.
    objq tiny(vect2 c, double d)
    {
        std::uniform_real_distribution<double> size(-0.05, 0), off(0, 0.06), turn(-4, 4);
        objq q = next(c, 0);
        const double phi = turn(rng), r = d + off(rng);
        q.smpos = {c.x + r * std::cos(phi), c.y + r * std::sin(phi)};
        q.slit.width = size(rng);
        q.slit.alen = size(rng);
        q.slit.blen = size(rng);
        return q;
    }
};

Obs* observation(element* gs, const masktype& t, double uncut)
{
    Obs* a = defobs(gs);
    a->Instr_mt = find_element(gs, t.inst);
    a->Frontend = t.front ? find_element(gs, t.front) : nullptr;
    a->dca = uncut;
    a->dcb = -uncut;
    return a;
}

}  // namespace

// Near the circles of each mask type (the configuration's x mirrored on the mirrored
// types, and at each of the five stacking positions of a QUILL mask) and far from
// them, the test korvath runs agrees with the cutter's test of every written opening.
TEST(CutJudge, AvoidedAsIfEveryLineWereReadBack)
{
    ring gs{synthetic_ring()};
    table t;
    openings o;
    for (const masktype& mt : TYPES)
        for (double uncut : {0.0, 0.7}) {
            Obs* a = observation(gs.head, mt, uncut);
            const int m = MaskIndx(a);
            const plate* g = plate_of(m);
            const int places = g ? g->stack : 1;
            int hits = 0, clear = 0;
            for (int i = 0; i < 6000; ++i) {
                // Circle centres in the mask's frame, here or one position away.
                const double xs = xsign(m), dy = g && g->stack > 1 ? 12.0 * (i % 5 - 2) : 0;
                const vect2 near = i % 2 ? vect2{xs * -50, 20 - dy} : vect2{xs * 30, -40 - dy};
                objq q = i % 10 == 0 ? o.next({0, 0}, 90)
                         : i % 4 == 0 ? o.tiny(near, i % 2 ? 5 : 3)
                                      : o.next(near, 8);
                const objq w = as_written(&q, a);
                int exact = 0;
                for (int k = 0; k < places; ++k)
                    exact |= cut_avoids(&w, m, 0.05, g ? stack_slide(*g, k) : 0);
                ASSERT_EQ(avoided(a, &q), exact)
                    << mt.inst << " " << q.smpos.x << "," << q.smpos.y << " shape " << q.slit.shape;
                (exact ? hits : clear)++;
            }
            EXPECT_GT(hits, 1000) << mt.inst;
            EXPECT_GT(clear, 1000) << mt.inst;
            kill_obs(a);
        }
}

// Along the edge of the BRISA plate and of the QUILL piece, notches and corners
// included, and inside them, korvath's plate test agrees with the exact opening on
// the plate together with the cutter's test of the written one with its beam.
TEST(CutJudge, OffPlateAsIfEveryLineWereReadBack)
{
    ring gs{synthetic_ring()};
    table t;
    openings o;
    for (double uncut : {0.0, 0.7})
        for (const masktype& mt : {TYPES[3], TYPES[4]}) {
            Obs* a = observation(gs.head, mt, uncut);
            const plate& g = *plate_of(MaskIndx(a));
            // The outline where every stacking position holds: its corners, the middles
            // of its sides and its notches.
            const double x = g.hx, y = g.hy - (g.stack - 1) / 2.0 * g.slide;
            std::vector<vect2> edge = {{x, 0}, {-x, 0}, {0, y}, {0, -y}, {x, y}, {-x, y}, {x, -y}, {-x, -y}};
            for (int k = 0; k < g.nnotches; ++k) edge.push_back(g.notches[k]);
            int off = 0, on = 0;
            for (int i = 0; i < 6000; ++i) {
                const vect2 at = edge[i % edge.size()];
                objq q = i % 10 == 0 ? o.next({0, 0}, 30) : i % 4 == 0 ? o.tiny(at, 0) : o.next(at, 6);
                const objq w = as_written(&q, a);
                const bool exact = !on_plate(&q, g) || !cut_on_plate(&w, g, 0.05, 0);
                ASSERT_EQ(off_plate(a, &q), exact)
                    << mt.inst << " " << q.smpos.x << "," << q.smpos.y << " shape " << q.slit.shape;
                (exact ? off : on)++;
            }
            EXPECT_GT(off, 1000) << mt.inst;
            EXPECT_GT(on, 500) << mt.inst;
            kill_obs(a);
        }
}

// Along the flange circle the cutter is set to, inside the mask circle or beyond it,
// korvath's VORAN plate test agrees with the cutter's test of every written opening
// with its beam within that flange.
TEST(CutJudge, FlangeAsIfEveryLineWereReadBack)
{
    ring gs{synthetic_ring()};
    table t;
    openings o;
    for (double flange : {309.0, 313.05})
        for (double uncut : {0.0, 0.7}) {
            CDhead[M_voran].flange = flange;
            Obs* a = observation(gs.head, TYPES[0], uncut);
            plate g;
            ASSERT_TRUE(cutter_plate(M_voran, flange, &g));
            EXPECT_EQ(g.radius, flange);
            int off = 0, on = 0;
            for (int i = 0; i < 6000; ++i) {
                const double phi = i * 0.37;
                const vect2 at = {flange * std::cos(phi), flange * std::sin(phi)};
                objq q = i % 10 == 0 ? o.next({0, 0}, 200) : i % 4 == 0 ? o.tiny(at, 0) : o.next(at, 6);
                const objq w = as_written(&q, a);
                const bool exact = !cut_on_plate(&w, g, 0.05, 0);
                ASSERT_EQ(off_plate(a, &q), exact) << flange << " " << q.smpos.x << "," << q.smpos.y << " shape "
                                                   << q.slit.shape;
                (exact ? off : on)++;
            }
            EXPECT_GT(off, 1000) << flange;
            EXPECT_GT(on, 1000) << flange;
            kill_obs(a);
        }
}
