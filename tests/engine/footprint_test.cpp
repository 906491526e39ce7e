// Spectrum footprints: slit ends, edges through their three images, the margin,
// the detector limits, footprints of ordinary set-ups on the bundled instruments,
// direct-image boxes and the overlap test on footprints made by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/constants.h"
#include "core/intervals.h"
#include "engine/footprint.h"
#include "engine/skypos.h"
#include "skytest.h"

namespace {


bool inside(vect2 p, const bbox& b)
{
    return p.x >= b.x.lo && p.x <= b.x.hi && p.y >= b.y.lo && p.y <= b.y.hi;
}

// Owns an observation and the objects made for it.
struct scene {
    Obs* a;
    std::vector<objq*> objs;
    std::vector<spect*> specs;
    explicit scene(const setup& s) : a(observe(s)) {}
    ~scene()
    {
        for (spect* s : specs) kill_spect(s);
        for (objq* q : objs) kill_objq(q);
        kill_obs(a);
    }
    objq* obj(double x, double y, slit s)
    {
        objs.push_back(slitobj(x, y, s));
        return objs.back();
    }
    objq* obj(double x, double y) { return obj(x, y, default_slit_mm(a)); }
    spect* spec(objq* q, int order, passband wl)
    {
        specs.push_back(getspect(a, q, order, wl));
        return specs.back();
    }
    spect* spec(objq* q) { return spec(q, a->order, a->pb); }
};

TEST(Slit, EndOffsets)
{
    slit s = {0, RECTANGLE, 1, 2, 3, 0};
    EXPECT_EQ(lslit(s).x, -2);
    EXPECT_EQ(lslit(s).y, 0);
    EXPECT_EQ(rslit(s).x, 3);
    EXPECT_EQ(rslit(s).y, 0);
    EXPECT_EQ(wslit(s).x, 0);
    EXPECT_EQ(wslit(s).y, 0.5);
    s.angle = 90 * D2R;
    EXPECT_NEAR(lslit(s).x, 0, 1e-15);
    EXPECT_EQ(lslit(s).y, -2);
    EXPECT_EQ(rslit(s).y, 3);
    EXPECT_EQ(wslit(s).x, -0.5);
}

// The parabola of every dispersed edge passes through its mean, red and blue
// images, in any order.
TEST(Edge, ThroughItsThreeImages)
{
    const setup setups[] = {
        {"VORAN_sc", "VORAN_grism_300", 3600, 10000, 0},
        {"VORAN_lc", "VORAN_300A", 4500, 8500, 6500},
        {"TELK3_NOR", "TELK3_VPHall", 3800, 9500, 0},
        {"BRISA", "BRISA_G1", 3400, 10000, 0},
    };
    for (const setup& s : setups) {
        scene sc(s);
        for (int order : {1, 2, -1})
            for (vect2 m : {vect2{0, 0}, vect2{60, -10}, vect2{-40, 15}}) {
                objq* q = sc.obj(m.x, m.y);
                sp_edge e = getedge(sc.a, q, lslit(q->slit), 0.02, 0, order, sc.a->pb);
                for (vect2 pt : {e.p, e.r, e.u})
                    EXPECT_NEAR(edge_x(e, pt.y), pt.x, 1e-9) << label(s) << " order " << order;
                EXPECT_NE(e.r.y, e.u.y);
            }
    }
}

// Without dispersion the edge is straight: no instrument (every image at the
// origin), or a passband of no width, gives a = b = 0 in every order.
TEST(Edge, FlatWithoutDispersion)
{
    Obs* bare = defobs(bundled());
    objq* q = slitobj(10, 5, default_slit_mm(bare));
    for (int order : {0, 1}) {
        sp_edge e = getedge(bare, q, rslit(q->slit), 0, 0, order, {5000, 7000});
        EXPECT_EQ(e.a, 0);
        EXPECT_EQ(e.b, 0);
    }
    kill_obs(bare);
    scene sc({"VORAN_lc", "VORAN_600A", 5500, 7500, 6500});
    sp_edge e = getedge(sc.a, q, rslit(q->slit), 0.02, 0, 1, {6000, 6000});
    EXPECT_EQ(e.a, 0);
    EXPECT_EQ(e.b, 0);
    spect* s = getspect(sc.a, q, 1, {6000, 6000});
    EXPECT_TRUE(std::isfinite(s->bb.x.lo) && std::isfinite(s->bb.y.hi));
    kill_spect(s);
    // In order 0 the edge is the straight line through its red and blue images.
    e = getedge(sc.a, q, rslit(q->slit), 0, 0, 0, {4000, 9000});
    EXPECT_EQ(e.a, 0);
    if (e.r.y != e.u.y) {
        EXPECT_NEAR(edge_x(e, e.u.y), e.u.x, 1e-9);
    }
    kill_objq(q);
}

// The margin moves an edge away from the footprint's centre.
TEST(Edge, MarginMovesOutward)
{
    scene sc({"VORAN_lc", "VORAN_600A", 5500, 7500, 6500});
    objq* q = sc.obj(20, 3);
    sp_edge bare = getedge(sc.a, q, lslit(q->slit), 0, 0, 1, sc.a->pb);
    sp_edge left = getedge(sc.a, q, lslit(q->slit), 0.1, bare.p.x + 5, 1, sc.a->pb);
    sp_edge right = getedge(sc.a, q, lslit(q->slit), 0.1, bare.p.x - 5, 1, sc.a->pb);
    for (auto pick : {&sp_edge::p, &sp_edge::r, &sp_edge::u}) {
        EXPECT_NEAR((left.*pick).x, (bare.*pick).x - 0.1, 1e-12);
        EXPECT_NEAR((right.*pick).x, (bare.*pick).x + 0.1, 1e-12);
        EXPECT_EQ((left.*pick).y, (bare.*pick).y);
    }
}

TEST(Footprint, OfAnActiveObject)
{
    scene sc({"VORAN_lc", "VORAN_600A", 5500, 7500, 6500});
    objq* q = sc.obj(30, -4);
    q->flag = 0;
    EXPECT_EQ(getspect(sc.a, q, 1, sc.a->pb), nullptr);
    q->flag = OBF_ACTIVE;
    spect* s = sc.spec(q);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->next, nullptr);
    EXPECT_EQ(s->order, 1);
    vect2 c = det_pos(sc.a, 6500, {30, -4, 0}, 1);
    EXPECT_EQ(s->center.x, c.x);
    EXPECT_EQ(s->center.y, c.y);
    // Half the separation of spectra on each side: 0.5 x 15 um x 2.5.
    const double margin = 0.5 * 0.015 * 2.5;
    vect2 l = det_pos(sc.a, 6500, {30 - q->slit.alen, -4, 0}, 1);
    vect2 r = det_pos(sc.a, 6500, {30 + q->slit.blen, -4, 0}, 1);
    EXPECT_NEAR(fabs(s->e1.p.x - l.x), margin, 1e-12);
    EXPECT_NEAR(fabs(s->e2.p.x - r.x), margin, 1e-12);
    EXPECT_GT(fabs(s->e1.p.x - s->e2.p.x), fabs(l.x - r.x));  // both outward
    bbox bb = bbspec(s);
    EXPECT_EQ(s->bb.x.lo, bb.x.lo);
    EXPECT_EQ(s->bb.y.hi, bb.y.hi);
    EXPECT_EQ(s->bd.y.lo, s->bb.y.lo);
    EXPECT_EQ(s->on_det, OV_INSIDE);
}

// The detector limits (DLIMIT) widen bd; bb and on_det keep the spectrum's limits.
TEST(Footprint, DetectorLimits)
{
    scene sc({"VORAN_lc", "VORAN_300A", 5000, 7000, 6500});
    objq* q = sc.obj(0, 0);
    spect* plain = sc.spec(q);
    sc.a->pb2 = {4000, 9500};
    sc.a->pb2act = 1;
    spect* s = sc.spec(q);
    EXPECT_EQ(s->bb.y.lo, plain->bb.y.lo);
    EXPECT_EQ(s->bb.y.hi, plain->bb.y.hi);
    EXPECT_EQ(s->on_det, plain->on_det);
    for (double w : {4000.0, 9500.0})
        for (vect2 end : {lslit(q->slit), rslit(q->slit)}) {
            vect2 p = det_pos(sc.a, w, {end.x, end.y, 0}, 1);
            EXPECT_GE(p.y, s->bd.y.lo - 1e-12);
            EXPECT_LE(p.y, s->bd.y.hi + 1e-12);
        }
    EXPECT_GT(intlen(s->bd.y), intlen(s->bb.y) * 2);
}

// Ordinary set-ups of every bundled instrument. Over its documented passband a
// default slit (1 x 12 arcsec) anywhere across the field's width on its middle
// line throws the whole spectrum onto the detector. A mask of slits spread over
// the field observed over the middle half of that passband lands as a whole.
TEST(Footprint, SpectraLandOnTheDetector)
{
    struct row {
        setup s;
        double xr, yr;  // half-ranges of the slits on the mask, mm
    } rows[] = {
        {{"VORAN_sc", "VORAN_grism_150", 3400, 10000, 0}, 300, 150},
        {{"VORAN_sc", "VORAN_grism_200", 3400, 10000, 0}, 300, 150},
        {{"VORAN_sc", "VORAN_grism_300", 3600, 10000, 0}, 300, 150},
        {{"VORAN_sc", "VORAN_grism_400", 3900, 9000, 0}, 300, 150},
        {{"VORAN_sc", "VORAN_grism_600", 3900, 7900, 0}, 300, 100},
        {{"VORAN_sc", "VORAN_grism_300R", 4500, 11000, 0}, 300, 150},
        {{"VORAN_sc", "LDP_Prism", 3400, 10000, 0}, 300, 150},
        {{"VORAN_lc", "VORAN_150A", 3500, 9500, 6500}, 160, 100},
        {{"VORAN_lc", "VORAN_300A", 4500, 8500, 6500}, 160, 100},
        {{"VORAN_lc", "VORAN_600A", 5500, 7500, 6500}, 160, 100},
        {{"VORAN_lc", "VORAN_1200A", 6100, 6900, 6500}, 160, 140},
        {{"VORAN_xlc", "VORAN_300A", 4500, 8500, 6500}, 160, 100},
        {{"TELK3_NOR", "TELK3_Low", 3800, 9500, 0}, 85, 40},
        {{"TELK3_NOR", "TELK3_VPHall", 3800, 9500, 0}, 85, 40},
        {{"TELK3_NOR", "TELK3_Med_blue", 3900, 5800, 0}, 85, 40},
        {{"TELK3_NOR", "TELK3_Med_red", 6000, 8000, 0}, 85, 40},
        {{"TELK3_NOR", "TELK3_High_blue", 4000, 5300, 0}, 85, 40},
        {{"TELK3_NOR", "TELK3_VPHblue", 4000, 5600, 0}, 85, 40},
        {{"TELK3_NOR", "TELK3_VPHred", 6700, 8700, 0}, 85, 40},
        {{"TELK3_MAC", "TELK3_Low", 5200, 8000, 0}, 85, 20},
        {{"TELK-2", "TELK2_Low", 3800, 8500, 0}, 85, 40},
        {{"TELK-2", "TELK2_Med", 4500, 6700, 0}, 85, 40},
        {{"BRISA", "BRISA_G1", 3400, 10000, 0}, 75, 35},
    };
    for (const row& r : rows) {
        scene sc(r.s);
        const double m = (r.s.blue + r.s.red) / 2, h = (r.s.red - r.s.blue) / 4;
        for (const passband pb : {sc.a->pb, passband{m - h, m + h}})
            for (double x = -r.xr; x <= r.xr; x += r.xr / 4)
                for (double y = -r.yr; y <= r.yr; y += r.yr / 2) {
                    if (pb.blue == r.s.blue && y != 0) continue;
                    spect* s = sc.spec(sc.obj(x, y), sc.a->order, pb);
                    EXPECT_EQ(s->on_det, OV_INSIDE)
                        << label(r.s) << " " << pb.blue << "-" << pb.red << " A at " << x << " " << y;
                    EXPECT_TRUE(inside(s->center, sc.a->Detect->bb)) << label(r.s);
                    // Dispersion runs along detector y.
                    EXPECT_GT(fabs(s->e1.r.y - s->e1.u.y), 5 * fabs(s->e1.r.x - s->e1.u.x))
                        << label(r.s);
                }
    }
}

// The slicer lays its five slices side by side on the mask along y = 0: with a
// grism on the short camera, a grating on the long one, and in its aperture mode
// (direct imaging), every slice lands on the detector.
TEST(Footprint, QuillSlicesLandOnTheDetector)
{
    const setup setups[] = {
        {"VORAN_sc", "VORAN_grism_300", 3600, 10000, 0},
        {"VORAN_lc", "VORAN_600A", 5500, 7500, 6500},
        {"VORAN_xlc", "VORAN_300A", 4500, 8500, 6500},
        {"VORAN_gdl", "VORAN_direct", 4000, 9000, 6500},
    };
    for (const setup& st : setups) {
        scene sc(st);
        sc.a->Frontend = find_element(bundled(), "QUILL");
        for (double x = -50; x <= 50; x += 5)
            for (double y : {-1.5, 0.0, 1.5}) {
                spect* s = sc.spec(sc.obj(x, y));
                EXPECT_EQ(s->on_det, OV_INSIDE) << label(st) << " " << x << " " << y;
            }
    }
}

// A footprint made by hand from straight edges: e1 through (x0 + k y), e2 through
// (x1 + k y), red at yhi, blue at ylo.
spect hand(double x0, double x1, double ylo, double yhi, double k = 0)
{
    auto edge = [&](double x) {
        double ym = (ylo + yhi) / 2;
        return sp_edge{{x + k * ym, ym}, {x + k * yhi, yhi}, {x + k * ylo, ylo}, 0, k};
    };
    spect s = {};
    s.e1 = edge(x0);
    s.e2 = edge(x1);
    s.bb = bbspec(&s);
    s.bd = s.bb;
    s.center = {(x0 + x1) / 2, (ylo + yhi) / 2};
    return s;
}

TEST(Overlap, HandMadeFootprints)
{
    struct row {
        const char* what;
        spect a, b;
        bool want;
    } rows[] = {
        {"apart in x", hand(0, 1, 0, 10), hand(2, 3, 0, 10), false},
        {"apart in y", hand(0, 1, 0, 10), hand(0, 1, 11, 20), false},
        {"touching sides", hand(0, 1, 0, 10), hand(1, 2, 0, 10), true},
        {"touching ends", hand(0, 1, 0, 10), hand(0, 1, 10, 20), true},
        {"crossing edges", hand(0, 2, 0, 10), hand(1, 3, 2, 12), true},
        {"one inside another", hand(0, 10, 0, 20), hand(4, 5, 5, 10), true},
        {"identical", hand(0, 1, 0, 10), hand(0, 1, 0, 10), true},
        {"a cross", hand(-1, 1, -10, 10), hand(-5, 5, -2, 2), true},
        {"slanted, boxes overlap, apart", hand(0, 1, 0, 10, 0.5), hand(3, 4, 0, 10, 0.5), false},
        {"slanted, crossing", hand(0, 1, 0, 10, 0.5), hand(0.5, 1.5, 0, 10, -0.5), true},
        {"reversed edges", hand(1, 0, 0, 10), hand(3, 2, 0, 10), false},
        {"reversed, inside", hand(10, 0, 0, 20), hand(5, 4, 5, 10), true},
    };
    for (row& r : rows) {
        EXPECT_EQ(spect_overlap(&r.a, &r.b, 0), r.want) << r.what;
        EXPECT_EQ(spect_overlap(&r.b, &r.a, 1), r.want) << r.what << " (swapped)";
    }
    spect s = hand(0, 1, 0, 10);
    EXPECT_FALSE(spect_overlap(&s, nullptr, 0));
    EXPECT_FALSE(spect_overlap(nullptr, &s, 0));
}

// An end segment along y (the ends of a slit turned 90 degrees) runs along the
// other footprint's edges: it meets an edge only where it lies on it, and the test
// settles without a slope.
TEST(Overlap, EndSegmentAlongY)
{
    sp_edge at1 = {{1, 0}, {1, 10}, {1, -10}, 0, 0};
    EXPECT_EQ(spect_edge_intersect({1, 0}, {1, 5}, -5, at1, 3, 0), 4);
    int k = spect_edge_intersect({0, 0}, {0, 5}, -5, at1, 3, 0);
    EXPECT_GE(k, 0);
    EXPECT_LE(k, 3);
    k = spect_edge_intersect({2, 2}, {2, 2}, -5, at1, 3, 0);  // a point
    EXPECT_GE(k, 0);
    EXPECT_LE(k, 3);
    // A wide footprint whose red end crosses the turned one.
    spect turned = hand(0, 0, 0, 10);
    turned.e2.r.y = 14;
    turned.e2.p.y = 9;
    turned.e2.u.y = 4;
    turned.bb = bbspec(&turned);
    spect wide = hand(-5, 5, -3, 2);
    EXPECT_TRUE(spect_overlap(&turned, &wide, 0));
    EXPECT_TRUE(spect_overlap(&wide, &turned, 0));
}

// Spectra of two slits side by side: 1 pixel apart they conflict once each keeps
// half the separation of 2.5 pixels; 10 pixels apart they do not.
TEST(Overlap, SeparationOfSpectra)
{
    scene sc({"VORAN_lc", "VORAN_600A", 5500, 7500, 6500});
    const slit s = default_slit_mm(sc.a);
    objq* q1 = sc.obj(0, 0);
    // Mask distance that gives one pixel (15 um) between the facing slit ends.
    vect2 end1 = det_pos(sc.a, 6500, {s.blen, 0, 0}, 1);
    vect2 next = det_pos(sc.a, 6500, {s.blen + 1, 0, 0}, 1);
    const double mm_per_pixel = 0.015 / fabs(next.x - end1.x);
    for (double pixels : {1.0, 10.0})
        for (double minsep : {0.0, 2.5}) {
            sc.a->minsep = minsep;
            objq* q2 = sc.obj(s.blen + s.alen + pixels * mm_per_pixel, 0);
            bool want = pixels < minsep;
            EXPECT_EQ(spect_overlap(sc.spec(q1), sc.spec(q2), 0), want) << pixels << " " << minsep;
        }
}

TEST(DirectBox, ByShape)
{
    scene sc({"VORAN_lc", "VORAN_600A", 5500, 7500, 6500});
    const double k = 585.0 / 1600;  // camera over collimator
    const double w = 2, al = 3, bl = 4;
    struct row {
        int shape;
        double hx, hy;  // expected half sizes on the detector before scaling
    } rows[] = {
        {CIRCLE, w / 2, w / 2},
        {SQUARE, (al + bl) / 2, w / 2},
        {RECTANGLE, (al + bl) / 2, w / 2},
        {SPACED_CROSS, w / 2 + al + bl, w / 2 + al + bl},
        {9, 0, 0},
    };
    for (const row& r : rows) {
        objq* q = sc.obj(0, 0, {0, r.shape, w, al, bl, 0});
        bbox b = direct_loc(sc.a, q);
        EXPECT_NEAR(intlen(b.x) / 2, r.hx * k, 1e-3 * k) << r.shape;
        EXPECT_NEAR(intlen(b.y) / 2, r.hy * k, 1e-3 * k) << r.shape;
        vect2 c = dir_pos(sc.a, {0, 0, 0});
        EXPECT_TRUE(b.x.lo <= c.x && c.x <= b.x.hi && b.y.lo <= c.y && c.y <= b.y.hi);
    }
    // Unknown shape: the single point of the centre's direct image.
    objq* q = sc.obj(40, 7, {0, 9, w, al, bl, 0});
    bbox b = direct_loc(sc.a, q);
    vect2 c = dir_pos(sc.a, {40, 7, 0});
    EXPECT_EQ(b.x.lo, c.x);
    EXPECT_EQ(b.x.hi, c.x);
    EXPECT_EQ(b.y.lo, c.y);
    EXPECT_EQ(b.y.hi, c.y);
}

}  // namespace
