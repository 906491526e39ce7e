// Placement of objects with the bundled optical data and small rings made for the
// purpose: sky offsets to focal-plane and mask positions, activation and thinning,
// the early rejections, the slicer's subfields, footprints with extra orders, the
// spectrum-length verdict, and the detector gaps as pseudo-objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/constants.h"
#include "optest.h"
#include "core/intervals.h"
#include "core/vecmath.h"
#include "engine/footprint.h"
#include "engine/place.h"
#include "engine/skypos.h"
#include "optics/poly.h"
#include "skytest.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const double F = 71089.373;  // focal length of the bundled telescopes, mm

const setup LC300 = {"VORAN_lc", "VORAN_300A", 4500, 8500, 6500};
const setup SC300 = {"VORAN_sc", "VORAN_grism_300", 3600, 10000, 0};

// The focal-plane position of a star dist radians off the field centre toward
// position angle pa: f times the angle, mask +y toward the mask's position angle
// and +x 90 degrees before it (the telescopes have no distortion).
vect2 focal(double dist, double pa, double angle)
{
    return {-F * dist * sin(pa - angle), F * dist * cos(pa - angle)};
}

// An observation that owns its object ring; objects are added at focal-plane
// positions through the sky positions that map there.
struct field {
    Obs* a;
    std::string said;
    explicit field(const setup& s, element* gs = bundled()) : a(observe(s, gs)) {}
    ~field() { kill_obs(a); }
    objq* add(const char* name, int type, vect2 f, slit s)
    {
        objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
        q->next = q->last = q;
        q->dat.name = strdup(name);
        q->type = type;
        q->sfx = -1;
        q->slit = q->islit = s;
        offset(a->ra, a->dec, hypot(f.x, f.y) / F, a->angle + atan2(-f.x, f.y), &q->dat.ra,
               &q->dat.dec);
        a->ob = push_obj(q, a->ob);
        return q;
    }
    objq* add(const char* name, vect2 f, int type = OBJ_OBJECT)
    {
        return add(name, type, f, default_slit_mm(a));
    }
    int place()
    {
        CaptureStdout();
        int n = object_setup(a);
        said = GetCapturedStdout();
        return n;
    }
};

bool active(const objq* q)
{
    return q->flag & OBF_ACTIVE;
}

bool inside(vect2 p, const bbox& b)
{
    return p.x >= b.x.lo && p.x <= b.x.hi && p.y >= b.y.lo && p.y <= b.y.hi;
}

// A spectrograph without disperser behind the bundled telescope: the camera over
// the collimator (585 / 1600) scales the mask onto the detector.
#define PLAIN_SPECTROGRAPH                                                          \
    "Telescope Corvalen 71089.373", "Colimator C 1600", "Camera K 585",              \
        "Detector D 122.88 8192 90", "Field D -60 60 -50 50", "Instrument V C K D"
const setup PLAIN = {"V", nullptr, 4000, 9000, 0};

}  // namespace

// Offsets on the sky land at f times the angle in the focal plane, turned by the
// mask's position angle, and on the mask at the same place; each placed object has
// its footprint in the observation's order and its direct-image box.
TEST(Placement, SkyOffsetsLandAtFocalLengthTimesAngle)
{
    struct row {
        double angle, arcsec, pa;  // degrees, arcseconds, degrees
    } rows[] = {{0, 0, 0}, {0, 300, 0}, {0, 300, 90}, {0, 420, 30}, {35, 250, 200}, {-120, 600, 315}};
    for (const row& r : rows) {
        field fd(LC300);
        fd.a->angle = r.angle * D2R;
        get_mpos(fd.a);
        const vect2 want = focal(r.arcsec * ARCSEC, r.pa * D2R, fd.a->angle);
        objq* q = fd.add("t", want);
        EXPECT_EQ(fd.place(), 1);
        EXPECT_NEAR(q->fpos.x, want.x, 1e-6) << r.angle << " " << r.pa;
        EXPECT_NEAR(q->fpos.y, want.y, 1e-6) << r.angle << " " << r.pa;
        EXPECT_EQ(q->smpos.x, q->fpos.x);
        EXPECT_EQ(q->smpos.y, q->fpos.y);
        EXPECT_EQ(q->sfx, -1);
        ASSERT_TRUE(active(q));
        ASSERT_NE(q->val, nullptr);
        ASSERT_NE(q->val->sod, nullptr);
        EXPECT_EQ(q->val->sod->order, 1);
        EXPECT_EQ(q->val->img, nullptr);
        EXPECT_TRUE(inside(dir_pos(fd.a, {q->smpos.x, q->smpos.y, 0}), q->val->dimg));
    }
}

// The nod-and-shuffle rotation turns focal-plane positions on the mask; the next
// observation without it places unturned, and so does one of 0.25 degree or less.
TEST(Placement, NodAndShuffleRotation)
{
    const vect2 f = focal(400 * ARCSEC, 50 * D2R, 0);
    for (double nrbias : {10 * D2R, 0.0, 0.004, -0.3}) {
        field fd(SC300);
        fd.a->nrbias = nrbias;
        objq* q = fd.add("t", f);
        fd.place();
        const double t = fabs(nrbias) > 0.25 * D2R ? nrbias : 0;
        EXPECT_NEAR(q->smpos.x, f.x * cos(t) - f.y * sin(t), 1e-6) << nrbias;
        EXPECT_NEAR(q->smpos.y, f.x * sin(t) + f.y * cos(t), 1e-6) << nrbias;
    }
}

// REPOBJ 2 and REFOBJ 1: a target used twice stays, three times it does not; an
// alignment star has its own limit; areas stay up to 999 uses. An object already
// active keeps its bit whatever its count.
TEST(Activation, UseLimits)
{
    struct row {
        int type, use, flag;
        bool want;
    } rows[] = {
        {OBJ_OBJECT, 2, 0, true},     {OBJ_OBJECT, 3, 0, false},   {OBJ_OBJECT, -1, 0, true},
        {OBJ_REFERENCE, 1, 0, true},  {OBJ_REFERENCE, 2, 0, false}, {OBJ_AREA, 999, 0, true},
        {OBJ_AREA, 1000, 0, false},   {OBJ_OBJECT, 3, OBF_ACTIVE, true},
    };
    field fd(LC300);
    fd.a->reuseob = 2;
    fd.a->reuserf = 1;
    std::vector<objq*> qs;
    for (const row& r : rows) {
        objq* q = fd.add("o", {0, 0}, r.type);
        q->use = r.use;
        q->flag = r.flag;
        qs.push_back(q);
    }
    int n = fd.place();
    int want = 0;
    for (size_t i = 0; i < qs.size(); ++i) {
        EXPECT_EQ(active(qs[i]), rows[i].want) << i;
        EXPECT_EQ(qs[i]->val != nullptr, rows[i].want) << i;
        want += rows[i].want;
    }
    EXPECT_EQ(n, want);
}

// REFSEL 3 keeps the first, fourth and seventh active alignment stars; stars
// beyond their use limit are not counted. A second observation thins its own stars
// from the first again, whatever the first left behind.
TEST(Activation, ThinningOfAlignmentStarsPerObservation)
{
    for (int pass = 0; pass < 2; ++pass) {
        field fd(LC300);
        fd.a->refsel = 3;
        fd.a->reuserf = 0;
        std::vector<objq*> stars;
        for (int k = 0; k < 7; ++k) {
            objq* used = fd.add("used", {10, 0}, OBJ_REFERENCE);
            used->use = 1;
            stars.push_back(fd.add("s", {double(k), 0}, OBJ_REFERENCE));
        }
        objq* t = fd.add("t", {0, 5});
        EXPECT_EQ(fd.place(), 4) << pass;
        for (int k = 0; k < 7; ++k) EXPECT_EQ(active(stars[k]), k % 3 == 0) << pass << " " << k;
        EXPECT_TRUE(active(t));
        EXPECT_EQ(refcount, 7);
    }
}

// A sky position the telescope cannot map lies 100000 mm off axis: FAR off the
// mask, counted; only the first six of the run are reported.
TEST(Rejection, FarOffMask)
{
    field fd(LC300);
    fd.a->dlevel = 1;
    objq* far = fd.add("far1", {0, 0});
    offset(fd.a->ra, fd.a->dec, 50 * D2R, 0.3, &far->dat.ra, &far->dat.dec);
    objq* edge = fd.add("edge", {0, 499});
    Nfaroff = 0;
    EXPECT_EQ(fd.place(), 1);
    EXPECT_EQ(fd.said, " -Object far1 FAR off mask.\n");
    EXPECT_EQ(far->fpos.x, 100000);
    EXPECT_FALSE(active(far));
    EXPECT_EQ(far->val, nullptr);
    EXPECT_TRUE(active(edge));
    EXPECT_EQ(Nfaroff, 1);

    Nfaroff = 6;
    fd.place();
    EXPECT_EQ(fd.said, "");
    EXPECT_EQ(Nfaroff, 7);
}

// A position that is not a number (here from a slicer transform) fails every
// comparison: it must count as off the mask, not pass as on it.
TEST(Rejection, PositionNotANumberIsFarOff)
{
    ring gs(loadlines({PLAIN_SPECTROGRAPH, "Subfield S 1", "limit 0 -10 10 -10 10",
                       "tran 0 2 0 0 1 0 0 0"}));
    field fd(PLAIN, gs.head);
    fd.a->Frontend = gs.get("S");
    static_cast<sfset*>(gs.get("S")->data)->s[0].trans->coef[0].x = NAN;
    objq* q = fd.add("t", {1, 1});
    Nfaroff = 0;
    EXPECT_EQ(fd.place(), 0);
    EXPECT_TRUE(std::isnan(q->smpos.x));
    EXPECT_FALSE(active(q));
    EXPECT_EQ(q->val, nullptr);
    EXPECT_EQ(Nfaroff, 1);
}

// On the telescope without corrector an alignment star 260 mm out is past 12';
// a target there stays, and so does the star on any other telescope.
TEST(Rejection, AlignmentStarPastTwelveArcminutes)
{
    for (const char* tel : {"QorNoADC", "Corvalen"}) {
        field fd(SC300);
        fd.a->dlevel = 1;
        fd.a->Tel_scope = find_element(bundled(), tel);
        objq* star = fd.add("s1", {0, 260}, OBJ_REFERENCE);
        objq* near = fd.add("s2", {0, 250}, OBJ_REFERENCE);
        objq* t = fd.add("t1", {0, -260});
        fd.place();
        const bool noadc = std::string(tel) == "QorNoADC";
        EXPECT_EQ(active(star), !noadc) << tel;
        EXPECT_TRUE(active(near)) << tel;
        EXPECT_TRUE(active(t)) << tel;
        EXPECT_EQ(fd.said, noadc ? " -Align. s1 is past 12'.\n" : "") << tel;
    }
}

// Targets whose slit follows the sky position angle are removed when it is tilted
// more than 60 degrees from the mask's x axis, unless their priority is not above
// Pmusthave.
TEST(Rejection, ExcessSlitTilt)
{
    struct row {
        const char* what;
        int type;
        double pri, angle;  // degrees
        int shape, flag;
        bool keep;
    } rows[] = {
        {"70 degrees", OBJ_OBJECT, 0, 70, RECTANGLE, OBF_SKYPA, false},
        {"100 degrees", OBJ_OBJECT, 0, 100, RECTANGLE, OBF_SKYPA, false},
        {"-70 degrees", OBJ_OBJECT, 0, -70, RECTANGLE, OBF_SKYPA, false},
        {"must-have", OBJ_OBJECT, -3, 70, RECTANGLE, OBF_SKYPA, true},
        {"at Pmusthave", OBJ_OBJECT, -2, 70, RECTANGLE, OBF_SKYPA, true},
        {"50 degrees", OBJ_OBJECT, 0, 50, RECTANGLE, OBF_SKYPA, true},
        {"130 degrees", OBJ_OBJECT, 0, 130, RECTANGLE, OBF_SKYPA, true},
        {"angle not from the sky", OBJ_OBJECT, 0, 70, RECTANGLE, 0, true},
        {"square", OBJ_OBJECT, 0, 70, SQUARE, OBF_SKYPA, true},
        {"alignment star", OBJ_REFERENCE, 0, 70, RECTANGLE, OBF_SKYPA, true},
    };
    for (const row& r : rows) {
        field fd(LC300);
        fd.a->dlevel = 1;
        slit s = default_slit_mm(fd.a);
        s.shape = r.shape;
        s.angle = r.angle * D2R;
        objq* q = fd.add("t70", r.type, {3, 4}, s);
        q->flag = r.flag;
        q->dat.priority = r.pri;
        fd.place();
        EXPECT_EQ(active(q), r.keep) << r.what;
        EXPECT_EQ(fd.said, r.keep ? "" : " ** Object t70 removed for excess slit tilt.\n") << r.what;
    }
}

// An object whose record gives a slit size beyond any mask (CF_BEYOND) is taken off
// the mask before its footprint is made, said at every level but the quietest and
// counted nowhere; the others of the ring are placed.
TEST(Rejection, SlitSizeBeyondTheMask)
{
    for (int dlevel : {-1, 0, 1}) {
        field fd(LC300);
        fd.a->dlevel = dlevel;
        objq* big = fd.add("big", {3, 4});
        big->cflag = CF_BEYOND | 0x20;
        objq* area = fd.add("sky", {-30, 4}, OBJ_AREA);
        area->cflag = CF_BEYOND;
        objq* ok = fd.add("ok", {30, 4});
        const int far = Nfaroff;
        EXPECT_EQ(fd.place(), 1) << dlevel;
        EXPECT_FALSE(active(big));
        EXPECT_EQ(big->val, nullptr);
        EXPECT_FALSE(active(area));
        EXPECT_TRUE(active(ok));
        EXPECT_EQ(Nfaroff, far);
        EXPECT_EQ(fd.said, dlevel < 0 ? ""
                                      : " -Object big slit size beyond the mask.\n"
                                        " -Area. sky slit size beyond the mask.\n")
            << dlevel;
    }
}

// A footprint whose centre lies more than 200 mm from the detector origin (here a
// spectrograph that magnifies ten times) is FAR off the detector; so is one whose
// centre is not a number.
TEST(Rejection, FarOffDetector)
{
    ring gs(loadlines({"Telescope Corvalen 71089.373", "Colimator C 100", "Camera K 1000",
                       "Detector D 122.88 8192 90", "Instrument V C K D"}));
    {
        field fd(PLAIN, gs.head);
        fd.a->dlevel = 1;
        objq* far = fd.add("far", {30, 0});
        objq* near = fd.add("near", {10, 0});
        EXPECT_EQ(fd.place(), 1);
        EXPECT_EQ(fd.said, " -Object far FAR off detector.\n");
        EXPECT_FALSE(active(far));
        EXPECT_EQ(far->val, nullptr);
        EXPECT_NEAR(vect2norm(near->val->sod->center), 100, 1);
    }
    static_cast<focdat*>(gs.get("K")->data)->scale = NAN;
    field fd(PLAIN, gs.head);
    objq* q = fd.add("nan", {1, 0});
    EXPECT_EQ(fd.place(), 0);
    EXPECT_FALSE(active(q));
    EXPECT_EQ(q->val, nullptr);
}

// The bundled slicer: each 20 x 3 mm slice of the focal plane is moved onto the
// mask unturned and unmagnified, so a slit keeps its size and angle; a position in
// no slice, or a slit reaching out of its slice, is rejected and counted.
TEST(SlicerPlacement, QuillSubfields)
{
    field fd(SC300);
    fd.a->Frontend = find_element(bundled(), "QUILL");
    fd.a->dlevel = 1;
    struct row {
        const char* name;
        vect2 f;
        int sfx;
        vect2 shift;  // of the slice on the mask; sfx -1 or a slit out: rejected
        bool keep;
    } rows[] = {
        {"s0", {3, -6}, 0, {-40, 6}, true},   {"s1", {-4, -3.2}, 1, {-20, 3}, true},
        {"s2", {-5, 0.5}, 2, {0, 0}, true},   {"s3", {1, 3}, 3, {20, -3}, true},
        {"s4", {0, 6.2}, 4, {40, -6}, true},  {"out", {0, 9}, -1, {0, 0}, false},
        {"edge", {9, 0}, 2, {0, 0}, false},   {"seam", {0, 1.45}, 2, {0, 0}, false},
    };
    std::vector<objq*> qs;
    for (const row& r : rows) qs.push_back(fd.add(r.name, r.f));
    Nxfield = 0;
    EXPECT_EQ(fd.place(), 5);
    for (size_t i = 0; i < qs.size(); ++i) {
        const row& r = rows[i];
        objq* q = qs[i];
        EXPECT_EQ(q->sfx, r.sfx) << r.name;
        EXPECT_EQ(active(q), r.keep) << r.name;
        if (r.sfx >= 0) {
            EXPECT_NEAR(q->smpos.x, r.f.x + r.shift.x, 1e-6) << r.name;
            EXPECT_NEAR(q->smpos.y, r.f.y + r.shift.y, 1e-6) << r.name;
            EXPECT_NEAR(q->slit.width, q->islit.width, 1e-9) << r.name;
            EXPECT_NEAR(q->slit.alen, q->islit.alen, 1e-9) << r.name;
            EXPECT_NEAR(q->slit.blen, q->islit.blen, 1e-9) << r.name;
            EXPECT_NEAR(q->slit.angle, 0, 1e-9) << r.name;
        }
        if (r.keep) {
            EXPECT_EQ(q->val->sod->on_det, OV_INSIDE) << r.name;
        }
    }
    EXPECT_EQ(fd.said,
              " -Object out OUT of sub-field.\n"
              " -Object edge slit OUT of sub-field.\n"
              " -Object seam slit OUT of sub-field.\n");
    EXPECT_EQ(Nxfield, 3);

    fd.a->dlevel = 2;
    fd.place();
    EXPECT_NE(fd.said.find(" -Object out OUT of sub-field.\n"), std::string::npos);
    EXPECT_NE(fd.said.find(" ** Rejected 6 objects out of subfield.\n"), std::string::npos);
    fd.a->dlevel = 1;
    fd.place();
    EXPECT_EQ(fd.said, "");  // beyond the first six of the run
    EXPECT_EQ(Nxfield, 9);
}

// A subfield that turns by phi and magnifies 1.5 times: the slit grows 1.5 times
// and is turned by the nearest multiple of pi, or exactly with Flag 0x400; an
// angle below -175 degrees is taken a turn higher.
TEST(SlicerPlacement, SlitTurnedAndMagnified)
{
    struct row {
        double angle, phi;  // degrees
        int exact;
        double want;  // degrees
    } rows[] = {
        {0, 178, 0, 180},  {0, 178, 1, 178},  {0, -176, 1, 184}, {0, -176, 0, 180},
        {0, 30, 0, 0},     {0, 30, 1, 30},    {0, 100, 0, 180},  {0, 89, 0, 0},
        {90, 178, 0, -90}, {90, 178, 1, -92}, {0, -170, 1, -170},
    };
    const double m = 1.5;
    for (const row& r : rows) {
        char tran[96];
        snprintf(tran, sizeof tran, "tran 0 2 0 0 %.17g %.17g 0 0", m * cos(r.phi * D2R),
                 m * sin(r.phi * D2R));
        ring gs(loadlines({PLAIN_SPECTROGRAPH, "Subfield S 1", "limit 0 -10 10 -10 10", tran}));
        field fd(PLAIN, gs.head);
        fd.a->Frontend = gs.get("S");
        if (r.exact) fd.a->Flag |= OF_EXACTROT;
        const vect2 f = {1, 2};
        objq* q = fd.add("t", OBJ_OBJECT, f, {0, RECTANGLE, 0.3, 1, 2, r.angle * D2R});
        EXPECT_EQ(fd.place(), 1);
        EXPECT_EQ(q->sfx, 0);
        const double c = m * cos(r.phi * D2R), s = m * sin(r.phi * D2R);
        EXPECT_NEAR(q->smpos.x, c * f.x - s * f.y, 1e-6);
        EXPECT_NEAR(q->smpos.y, s * f.x + c * f.y, 1e-6);
        EXPECT_NEAR(q->slit.angle / D2R, r.want, 1e-7) << r.angle << " " << r.phi << " " << r.exact;
        EXPECT_NEAR(q->slit.width, 0.45, 1e-9);
        EXPECT_NEAR(q->slit.alen, 1.5, 1e-9);
        EXPECT_NEAR(q->slit.blen, 3, 1e-9);
        EXPECT_EQ(q->islit.angle, r.angle * D2R);
    }
}

// A front end of another kind has no subfield table: every object misses the
// subfields, and nothing reads the payload as one (this camera's would read as a
// table of 858993459 subfields).
TEST(SlicerPlacement, FrontEndOfAnotherKind)
{
    ring gs(loadlines({PLAIN_SPECTROGRAPH, "Camera X 100.3", "RMOD 1 0 -0.1"}));
    field fd(PLAIN, gs.head);
    fd.a->Frontend = gs.get("X");
    fd.a->dlevel = 1;
    objq* q = fd.add("t", {0, 0});
    Nxfield = 0;
    EXPECT_EQ(fd.place(), 0);
    EXPECT_FALSE(active(q));
    EXPECT_EQ(q->sfx, -1);
    EXPECT_EQ(fd.said, " -Object t OUT of sub-field.\n");
}

// EXORDER for targets on a detector cut at y = 40 mm: order 1 has orders 0 and 2
// beside it on the detector and 3 off it, and order -1 is off; the images are 2
// and 0, order 0 at the head. Alignment stars take images only with bit 1.
TEST(PlacedFootprint, ExtraOrders)
{
    struct row {
        int ex_order, type;
        std::vector<int> want;
    } rows[] = {
        {2, OBJ_OBJECT, {0, 2}},  {2, OBJ_REFERENCE, {}}, {1, OBJ_REFERENCE, {0, 2}},
        {1, OBJ_OBJECT, {}},      {3, OBJ_AREA, {}},      {0, OBJ_OBJECT, {}},
    };
    for (const row& r : rows) {
        field fd(SC300);
        fd.a->Detect->bb.y.hi = 40;
        fd.a->ex_order = r.ex_order;
        objq* q = fd.add("t", {0, 0}, r.type);
        ASSERT_EQ(fd.place(), 1);
        std::vector<int> got;
        for (spect* s = q->val->img; s; s = s->next) {
            got.push_back(s->order);
            EXPECT_NE(s->on_det, OV_NONE);
        }
        EXPECT_EQ(got, r.want) << r.ex_order << " " << r.type;
        if (r.want.empty()) continue;
        objq* probe = slitobj(q->smpos.x, q->smpos.y, q->slit);
        for (int off : {3, -1}) {
            spect* s = getspect(fd.a, probe, off, fd.a->pb);
            EXPECT_EQ(s->on_det, OV_NONE) << off;
            kill_spect(s);
        }
        kill_objq(probe);
    }
    // The search stops at the first order off the detector, whatever lies beyond.
    field fd({"VORAN_sc", "VORAN_grism_600", 3900, 7900, 0});
    fd.a->ex_order = 2;
    objq* q = fd.add("t", {0, 0});
    fd.place();
    ASSERT_NE(q->val->img, nullptr);
    EXPECT_EQ(q->val->img->order, 2);
    EXPECT_EQ(q->val->img->next, nullptr);
    spect* s = getspect(fd.a, q, 4, fd.a->pb);
    EXPECT_NE(s->on_det, OV_NONE);  // order 4 wraps back onto the detector
    kill_spect(s);
}

// The spectrum-length verdict against a detector box set about the footprint of a
// slit at the mask centre: the first centred footprint decides (0x20, and 0x40 when
// longer); otherwise long spectra near the middle are counted, and more than half
// of the active objects set 0x40.
TEST(PlacedFootprint, SpectrumLengthVerdict)
{
    struct row {
        const char* what;
        double ds, shift;  // detector height over footprint length, offset over height
        int near, far, flag, want, nsexx;
    } rows[] = {
        {"centred and longer", 0.8, 0, 1, 0, 0, 0x60, 1},
        {"centred and shorter", 1.2, 0, 1, 0, 0x40, 0x20, 0},
        {"first centred decides", 0.8, 0, 3, 2, 0, 0x60, 1},
        {"long near the middle, all", 0.8, 0.2, 3, 0, 0, 0x40, 3},
        {"long near the middle, half", 0.8, 0.2, 2, 2, 0, 0, 2},
        {"long near the middle, most", 0.8, 0.2, 3, 2, 0, 0x40, 3},
        {"too far from the middle", 0.8, 0.5, 3, 0, 0, 0, 0},
        {"short near the middle", 1.2, 0.2, 3, 0, 0, 0, 0},
        {"already decided", 0.8, 0, 3, 0, 0x20, 0x20, 0},
    };
    for (const row& r : rows) {
        field fd(LC300);
        objq* probe = slitobj(0, 0, default_slit_mm(fd.a));
        spect* s = getspect(fd.a, probe, 1, fd.a->pb);
        const double sl = intlen(s->bd.y), cy = intmean(s->bd.y), ds = r.ds * sl;
        kill_spect(s);
        kill_objq(probe);
        const double dc = cy + r.shift * ds;
        fd.a->Detect->bb.y = {dc - ds / 2, dc + ds / 2};
        fd.a->Flag = r.flag;
        for (int k = 0; k < r.near; ++k) fd.add("n", {0, 0});
        for (int k = 0; k < r.far; ++k) fd.add("f", {150, 0});  // 55 mm out on the detector
        EXPECT_EQ(fd.place(), r.near + r.far) << r.what;
        EXPECT_EQ(fd.a->Flag, r.want) << r.what;
        EXPECT_EQ(fd.a->nsexx, r.nsexx) << r.what;
    }
}

// The debug lines of the verdict, with the values they report.
TEST(PlacedFootprint, SpectrumLengthLines)
{
    char want[400];
    {
        field fd(LC300);
        fd.a->dlevel = 2;
        objq* q = fd.add("n0", {0, 0});
        fd.a->Detect->bb.y = {-20, 20};
        fd.place();
        const bbox bd = q->val->sod->bd;
        const double sl = intlen(bd.y);
        snprintf(want, sizeof want,
                 " Object n0 Spect. %.3f Detect %.2f\n   Cy = %.3f, Dc = %.3f\n"
                 "   Y loc: %.3f %.3f.\n L-test1: Sl = %.3f, Ds = %.2f\n",
                 sl, 40.0, intmean(bd.y), 0.0, bd.y.lo, bd.y.hi, sl, 40.0);
        EXPECT_NE(fd.said.find(want), std::string::npos) << fd.said;
        EXPECT_EQ(fd.said.find(" Spect. length"), std::string::npos);
    }
    field fd(LC300);
    fd.a->dlevel = 2;
    objq* q = fd.add("n0", {0, 0});
    fd.add("n1", {0, 0});
    fd.a->Detect->bb.y = {-10, 50};
    fd.place();
    const double sl = intlen(q->val->sod->bd.y);
    snprintf(want, sizeof want, " L-test2: Sl = %.3f, Ds = %.2f\n", sl, 60.0);
    EXPECT_NE(fd.said.find(want), std::string::npos) << fd.said;
    EXPECT_NE(fd.said.find(" Spect. length 2 of 2.\n"), std::string::npos) << fd.said;
    EXPECT_EQ(fd.a->Flag, OF_SLLONG);
}

// In echellette mode the footprint is the echellette's, with no extra orders;
// without an echellette constant there is none, and the object stays on with its
// direct-image box.
TEST(PlacedFootprint, EchelletteModeAndNullFootprint)
{
    {
        field fd({"VORAN_lc", "JEX", 4000, 9000, 0});
        fd.a->Flag |= OF_JEX;
        fd.a->ex_order = 3;
        objq* q = fd.add("t", {0, 0});
        EXPECT_EQ(fd.place(), 1);
        ASSERT_NE(q->val->sod, nullptr);
        EXPECT_GT(intlen(q->val->sod->bb.x), 10);  // orders side by side
        EXPECT_EQ(q->val->img, nullptr);
    }
    ring gs(loadlines({PLAIN_SPECTROGRAPH}));
    field fd(PLAIN, gs.head);
    fd.a->Flag |= OF_JEX;
    fd.a->temp = 3.25;
    objq* q = fd.add("t", {4, 0});
    EXPECT_EQ(fd.place(), 1);
    EXPECT_TRUE(active(q));
    ASSERT_NE(q->val, nullptr);
    EXPECT_EQ(q->val->sod, nullptr);
    EXPECT_EQ(q->val->img, nullptr);
    EXPECT_TRUE(inside(dir_pos(fd.a, {4, 0, 0}), q->val->dimg));
    EXPECT_EQ(fd.a->Flag & (OF_SLTESTED | OF_SLLONG), 0);
}

// The direct-image box of a slit at the field centre: its image through the
// camera over the collimator (585 / 1600), about the centre's image.
TEST(PlacedFootprint, DirectImageBox)
{
    field fd(LC300);
    const slit s = {0, RECTANGLE, 0.5, 3, 4, 0};
    objq* q = fd.add("t", OBJ_OBJECT, {0, 0}, s);
    fd.place();
    const double k = 585.0 / 1600;
    const bbox b = q->val->dimg;
    EXPECT_NEAR(intlen(b.x), 7 * k, 7e-3 * k);
    EXPECT_NEAR(intlen(b.y), 0.5 * k, 0.5e-2 * k);
    EXPECT_TRUE(inside(dir_pos(fd.a, {0, 0, 0}), b));
}

TEST(Placement, MissingData)
{
    CaptureStdout();
    EXPECT_EQ(object_setup(nullptr), 0);
    EXPECT_EQ(GetCapturedStdout(), " ** Observation data missing.\n");
    field fd(LC300);
    EXPECT_EQ(fd.place(), 0);
    EXPECT_EQ(fd.said, " ** Object queue missing.\n");
    fd.add("t", {0, 0});
    free(fd.a->Detect);
    fd.a->Detect = nullptr;
    EXPECT_EQ(fd.place(), 0);
    EXPECT_EQ(fd.said, " ** Observation data missing Detector data.\n");
    EXPECT_EQ(fillobject(nullptr, fd.a), 0);
}

namespace {

// The gap of the bundled mosaic between chips ending at x1 and starting at x2.
struct gapx {
    const char* name;
    double x1, x2;
};

void expect_gap(Obs* a, objq* g, const gapx& x, double toright, double tored)
{
    EXPECT_STREQ(g->dat.name, x.name);
    EXPECT_EQ(g->type, OBJ_GAP);
    EXPECT_EQ(g->flag, OBF_ACTIVE | OBF_EXEMPT);
    EXPECT_EQ(g->dat.priority, -9.99e+99);
    EXPECT_EQ(g->dat.basepri, 0);
    EXPECT_EQ(g->slit.shape, RECTANGLE);
    EXPECT_EQ(g->slit.width + g->slit.alen + g->slit.blen + g->slit.angle, 0);
    ASSERT_NE(g->val, nullptr);
    EXPECT_EQ(g->val->img, nullptr);
    EXPECT_EQ(g->val->cfq, nullptr);
    const spect* s = g->val->sod;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->next, nullptr);
    EXPECT_EQ(s->order, a->order);
    EXPECT_EQ(s->on_det, OV_NONE);
    const intval y = a->Detect->bb.y;
    const double first = toright >= 0 ? x.x1 : x.x2, second = toright >= 0 ? x.x2 : x.x1;
    EXPECT_EQ(s->e1.p.x, first);
    EXPECT_EQ(s->e2.p.x, second);
    EXPECT_EQ(s->e1.r.y, tored >= 0 ? y.hi : y.lo);
    EXPECT_EQ(s->e1.u.y, tored >= 0 ? y.lo : y.hi);
    EXPECT_EQ(s->e1.a, 0);
    EXPECT_EQ(s->e1.b, 0);
    EXPECT_NEAR(s->center.x, (x.x1 + x.x2) / 2, 1e-12);
    EXPECT_EQ(s->center.y, 0);
    EXPECT_EQ(s->bb.x.lo, x.x1);
    EXPECT_EQ(s->bb.x.hi, x.x2);
    EXPECT_EQ(s->bb.y.lo, y.lo);
    EXPECT_EQ(s->bb.y.hi, y.hi);
    EXPECT_EQ(s->bd.x.lo, s->bb.x.lo);
    // The spectrum of the gap's mask position centres on the gap, and its sky
    // position maps back there.
    const vect2 d = det_pos(a, a->sw, {g->smpos.x, g->smpos.y, 0}, a->order);
    EXPECT_NEAR(d.x, s->center.x, 0.01) << x.name;
    EXPECT_NEAR(d.y, 0, 0.01) << x.name;
    const vect2 m = maskvect(a, g->dat.ra, g->dat.dec);
    EXPECT_NEAR(m.x, g->smpos.x, 0.01) << x.name;
    EXPECT_NEAR(m.y, g->smpos.y, 0.01) << x.name;
}

}  // namespace

// The bundled mosaic's three gaps across x follow the placed objects at the end of
// the ring, in the order of the gap lines; the nod-and-shuffle layout has its own
// wider gaps.
TEST(Gaps, BundledMosaic)
{
    const gapx normal[] = {{"G1", -31.62, -31.02}, {"G2", -0.30, 0.30}, {"G3", 31.02, 31.62}};
    const gapx shuffle[] = {{"S1", -31.77, -30.87}, {"S2", -0.45, 0.45}, {"S3", 30.87, 31.77}};
    for (int alt : {0, 1}) {
        field fd(SC300);
        fd.a->Dstat = DS_GAPS | alt;
        objq* t = fd.add("t", {0, 0});
        fd.place();
        const spect* ts = t->val->sod;
        const double toright = ts->e2.p.x - ts->e1.p.x, tored = ts->e1.r.y - ts->e1.u.y;
        CaptureStdout();
        add_gaps(fd.a);
        EXPECT_EQ(GetCapturedStdout(), "");
        ASSERT_EQ(fd.a->ob, t);
        objq* g = t->next;
        for (const gapx& x : alt ? shuffle : normal) {
            ASSERT_NE(g, t);
            expect_gap(fd.a, g, x, toright, tored);
            g = g->next;
        }
        EXPECT_EQ(g, t);
    }
}

// Gap lines apply to the instruments whose names share their prefix (here the
// longer one is the gap line's), without regard to case, and to the layout their
// ns names.
TEST(Gaps, PrefixAndLayout)
{
    ring gs(loadlines({PLAIN_SPECTROGRAPH, "Gap V 0 A -12 -12 -8 -8", "Gap vxl 0 B 1 1 2 2",
                       "Gap W 0 C 3 3 4 4", "Gap v 1 D 5 5 6 6"}));
    struct row {
        int dstat;
        const char* names;
        const char* said;
    } rows[] = {
        {DS_GAPS, "AB",
         " *Gaps for instr. = V\n *Candidate gap named V (A).\n *Matches ns = 0\n"
         " *Candidate gap named vxl (B).\n *Matches ns = 0\n *Candidate gap named v (D).\n"},
        {DS_GAPS | DS_ALT, "D",
         " *Gaps for instr. = V\n *Candidate gap named V (A).\n *Candidate gap named vxl (B).\n"
         " *Candidate gap named v (D).\n *Matches ns = 1\n"},
    };
    for (const row& r : rows) {
        field fd(PLAIN, gs.head);
        fd.a->Dstat = r.dstat;
        fd.a->dlevel = 2;
        CaptureStdout();
        objq* gq = gap_queue(fd.a);
        EXPECT_EQ(GetCapturedStdout(), r.said);
        std::string names;
        objq* g = gq;
        if (g) do {
                names += g->dat.name;
                g = g->next;
            } while (g != gq);
        EXPECT_EQ(names, r.names);
        kill_objq(gq);
    }
}

// Without a target's footprint the edges run in x order, red at the top; a
// target's footprint sets which edge comes first and which end is red. Slanted gap
// edges get the slope of their red end over their blue end.
TEST(Gaps, OrientationFromTheFirstTarget)
{
    ring gs(loadlines({PLAIN_SPECTROGRAPH, "Gap V 0 A -10 -12 -8 -9"}));
    auto hand = [](double dx, double dy) {
        spect* s = static_cast<spect*>(calloc(1, sizeof(spect)));
        s->e1 = {{0, 0}, {0, dy}, {0, -dy}, 0, 0};
        s->e2 = {{dx, 0}, {dx, dy}, {dx, -dy}, 0, 0};
        return s;
    };
    struct row {
        const char* what;
        double dx, dy;      // of the target's footprint; 0 0: no target
        bool star_first;    // an alignment star's footprint before it, ignored
        double e1x, r1x, r1y;
    } rows[] = {
        {"no target", 0, 0, false, -11, -10, 50},
        {"to the right, red up", 1, 1, true, -11, -10, 50},
        {"to the left, red down", -1, -1, true, -8.5, -9, -50},
        {"to the right, red down", 1, -1, false, -11, -12, -50},
    };
    for (const row& r : rows) {
        field fd(PLAIN, gs.head);
        fd.a->Dstat = DS_GAPS;
        if (r.star_first) {
            objq* s = fd.add("s", {0, 0}, OBJ_REFERENCE);
            s->val = static_cast<objval*>(calloc(1, sizeof(objval)));
            s->val->sod = hand(-r.dx, -r.dy);
        }
        fd.add("none", {0, 0});  // a target without footprint
        if (r.dx != 0) {
            objq* t = fd.add("t", {0, 0});
            t->val = static_cast<objval*>(calloc(1, sizeof(objval)));
            t->val->sod = hand(r.dx, r.dy);
        }
        objq* g = gap_queue(fd.a);
        ASSERT_NE(g, nullptr) << r.what;
        const spect* s = g->val->sod;
        EXPECT_EQ(s->e1.p.x, r.e1x) << r.what;
        EXPECT_EQ(s->e1.r.x, r.r1x) << r.what;
        EXPECT_EQ(s->e1.r.y, r.r1y) << r.what;
        EXPECT_EQ(s->e1.p.y, 0);
        EXPECT_DOUBLE_EQ(r.e1x == -11 ? s->e1.b : s->e2.b, 2.0 / 100) << r.what;
        EXPECT_DOUBLE_EQ(r.e1x == -11 ? s->e2.b : s->e1.b, 1.0 / 100) << r.what;
        EXPECT_EQ(s->center.x, -9.75);
        EXPECT_EQ(s->bb.x.lo, -12);
        EXPECT_EQ(s->bb.x.hi, -8);
        kill_objq(g);
    }
}

// On a detector box of no height the gap edges are flat, not divided by zero.
TEST(Gaps, DetectorOfNoHeight)
{
    ring gs(loadlines({PLAIN_SPECTROGRAPH, "Gap V 0 A -10 -12 -8 -8"}));
    field fd(PLAIN, gs.head);
    fd.a->Dstat = DS_GAPS;
    fd.a->Detect->bb.y = {5, 5};
    objq* g = gap_queue(fd.a);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->val->sod->e1.b, 0);
    EXPECT_EQ(g->val->sod->e2.b, 0);
    EXPECT_TRUE(std::isfinite(g->smpos.x) && std::isfinite(g->dat.ra));
    kill_objq(g);
}

// Gap data is asked for by Dstat bit 2; asked for and missing, it is reported.
TEST(Gaps, NoGapData)
{
    ring other(loadlines({"Colimator C 1600", "Camera GapHead 585", "Camera K 585",
                          "Detector D 122.88 8192 90", "Instrument V C K D"}));
    ring none(loadlines({PLAIN_SPECTROGRAPH}));
    struct row {
        const char* what;
        element* gs;
        const char* inst;
        int dstat;
        const char* said;
    } rows[] = {
        {"not asked", bundled(), "VORAN_sc", DS_ALT, ""},
        {"other instrument", bundled(), "TELK3_NOR", DS_GAPS, " -- No GAP data is available. --\n"},
        {"no gap lines", none.head, "V", DS_GAPS, " -- No GAP data is available. --\n"},
        {"GapHead of another kind", other.head, "V", DS_GAPS,
         " -- No GAP data is available. --\n"},
    };
    for (const row& r : rows) {
        field fd({r.inst, nullptr, 4000, 9000, 0}, r.gs);
        fd.a->Dstat = r.dstat;
        objq* t = fd.add("t", {0, 0});
        CaptureStdout();
        add_gaps(fd.a);
        EXPECT_EQ(GetCapturedStdout(), r.said) << r.what;
        EXPECT_EQ(fd.a->ob, t) << r.what;
        EXPECT_EQ(t->next, t) << r.what;
    }
    Obs* a = observe({"VORAN_sc", nullptr, 4000, 9000, 0});
    a->Instr_mt = nullptr;
    a->Dstat = DS_GAPS;
    EXPECT_EQ(gap_queue(a), nullptr);
    kill_obs(a);
}
