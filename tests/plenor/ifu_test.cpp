// The IFU locator without a display: where the IFU lies for a field centre and
// back, the side menu, the fields that move the centre, the Options entry that
// puts the locator away, the window's place and the warnings for unknown events.
// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include "plentest.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "core/vecmath.h"
#include "ifu.h"

namespace {

// Distance on the sky between two positions, arcseconds.
double apart(double ra1, double dec1, double ra2, double dec2)
{
    double dra = fdifmod(ra1, ra2, TWOPI) * std::cos((dec1 + dec2) / 2);
    return std::hypot(dra, dec1 - dec2) / ARCSEC;
}

class IFU : public Designer {
protected:
    // An observation in IFU mode (side) at a field centre (radians).
    void centre(int side, double ra, double dec, double angle)
    {
        make("VORAN_sc", "VORAN_grism_300");
        a->IFUmode = side;
        a->ra = ra;
        a->dec = dec;
        a->angle = angle;
        a->IFUra = a->IFUdec = 0;
    }
};

// Side 1 at position angles 0 and 90: the IFU lies 45.7" south and 13.1" west of
// the centre, turned by the angle; R.A. offsets are on the sky, divided by the
// cosine of the mean Dec. The centre comes back from the IFU position.
TEST_F(IFU, SideOneTurnedByThePositionAngle)
{
    struct row {
        double pa, west, north;  // degrees, arcseconds
    } rows[] = {{0, 13.1, -45.7}, {90, -45.7, -13.1}};
    const double ra = 2.5, dec = -30 * D2R;
    for (const row& r : rows) {
        centre(1, ra, dec, r.pa * D2R);
        IFUposition(a);
        EXPECT_NEAR(a->IFUdec, dec + r.north * ARCSEC, 1e-12) << r.pa;
        EXPECT_NEAR(a->IFUra, ra + r.west * ARCSEC / std::cos(dec + r.north / 2 * ARCSEC), 1e-12) << r.pa;
        a->ra = a->dec = 1;
        IFUfindcenter(a);
        EXPECT_LT(apart(a->ra, a->dec, ra, dec), 0.01) << r.pa;
    }
}

// Centre to IFU and back, over position angles, sides and declinations, at an R.A.
// by 0 so that the IFU's R.A. wraps round: the centre returns within 0.1".
TEST_F(IFU, CentreToIFUAndBack)
{
    const double ra = 1e-5;
    for (double pa : {0.0, 90.0, 237.0})
        for (int side : {1, 2})
            for (double dec : {-80.0, -30.0, 0.0, 60.0}) {
                std::string at = "pa " + std::to_string(pa) + " side " + std::to_string(side) + " dec " +
                                 std::to_string(dec);
                centre(side, ra, dec * D2R, pa * D2R);
                IFUposition(a);
                EXPECT_GE(a->IFUra, 0) << at;
                EXPECT_LT(a->IFUra, TWOPI) << at;
                double offset = std::hypot(IFUdx[side - 1], IFUdy[side - 1]);
                EXPECT_NEAR(apart(a->IFUra, a->IFUdec, ra, dec * D2R), offset, 0.1) << at;
                a->ra = a->dec = 1;
                IFUfindcenter(a);
                EXPECT_LT(apart(a->ra, a->dec, ra, dec * D2R), 0.1) << at;
                EXPECT_GE(a->ra, 0) << at;
                EXPECT_LT(a->ra, TWOPI) << at;
            }
}

// Above Dec. +70 the IFU position stays; below it a position within 0.1" stays
// too, and one further off is replaced.
TEST_F(IFU, WhenThePositionIsReplaced)
{
    centre(1, 1, 75 * D2R, 0);
    a->IFUra = 0.5, a->IFUdec = 0.25;
    IFUposition(a);
    EXPECT_EQ(a->IFUra, 0.5);
    EXPECT_EQ(a->IFUdec, 0.25);

    centre(2, 1, -40 * D2R, 0.3);
    IFUposition(a);
    const double ra = a->IFUra, dec = a->IFUdec;
    const double perra = ARCSEC / std::cos(a->IFUdec);  // R.A. of an arcsecond there
    a->IFUra = ra + 0.05 * perra, a->IFUdec = dec - 0.05 * ARCSEC;
    IFUposition(a);
    EXPECT_EQ(a->IFUra, ra + 0.05 * perra);
    EXPECT_EQ(a->IFUdec, dec - 0.05 * ARCSEC);
    a->IFUra = ra + 0.2 * perra, a->IFUdec = dec - 0.2 * ARCSEC;
    IFUposition(a);
    EXPECT_NEAR(a->IFUra, ra, 1e-12);
    EXPECT_NEAR(a->IFUdec, dec, 1e-12);
    // Not in IFU mode, nothing moves.
    a->IFUmode = 0;
    a->ra = a->dec = 0.7;
    IFUfindcenter(a);
    EXPECT_EQ(a->ra, 0.7);
    EXPECT_EQ(a->dec, 0.7);
}

// The side the locator opens with: the observation's, else the one last chosen,
// else 1; it is the observation's from then on.
TEST_F(IFU, OpeningSide)
{
    struct row {
        int mode, last, side;
    } rows[] = {{2, 1, 2}, {0, 2, 2}, {0, 0, 1}, {0, 7, 1}, {5, 2, 1}};
    for (const row& r : rows) {
        centre(r.mode, 1, -0.5, 0);
        reopen();
        run.oldmode = r.last;
        make_IFUwidgets();
        EXPECT_EQ(a->IFUmode, r.side) << r.mode << " " << r.last;
        EXPECT_EQ(run.oldmode, r.side);
        EXPECT_EQ(dw.sidemu.sel, r.side - 1);
        EXPECT_STREQ(dw.sidemu.entry[1].text, "Down/left");
        kill_IFUwin();
    }
}

// Switching the side keeps the IFU where it is and moves the centre by the
// difference of the offsets; the same side again changes nothing.
TEST_F(IFU, SideSwitchMovesTheCentre)
{
    centre(1, 1, -0.5, 0.4);
    reopen();
    make_IFUwidgets();
    const double ira = a->IFUra, idec = a->IFUdec, ra = a->ra, dec = a->dec;
    f.changed = 0;
    sidemu_choose(1);
    EXPECT_EQ(a->IFUmode, 2);
    EXPECT_EQ(run.oldmode, 2);
    EXPECT_EQ(dw.sidemu.sel, 1);
    EXPECT_EQ(f.changed, 1);
    EXPECT_EQ(a->IFUra, ira);
    EXPECT_EQ(a->IFUdec, idec);
    double between = std::hypot(IFUdx[1] - IFUdx[0], IFUdy[1] - IFUdy[0]);
    EXPECT_NEAR(apart(a->ra, a->dec, ra, dec), between, 0.1);
    f.changed = 0;
    const double moved = a->ra;
    for (int e : {1, -1, 2}) sidemu_choose(e);
    EXPECT_EQ(f.changed, 0);
    EXPECT_EQ(a->ra, moved);
    EXPECT_EQ(a->IFUmode, 2);
}

// Typing an IFU position moves the centre, which the main window's fields show;
// the main R.A. and Dec. fields are the locator's while it is open.
TEST_F(IFU, FieldsMoveTheCentre)
{
    centre(1, 1, -0.5, 0);
    reopen();
    make_IFUwidgets();
    EXPECT_FALSE(on(RAfield));
    EXPECT_FALSE(on(DECfield));
    EditWindow* e = dw.ifld[UDECfield].ew;
    snprintf(e->text, sizeof e->text, "-30:00:00");
    TextBack(e);
    EXPECT_NEAR(a->IFUdec, -30 * D2R, 1e-12);
    EXPECT_NEAR(a->dec, -30 * D2R + 45.7 * ARCSEC, 0.01 * ARCSEC);
    EXPECT_EQ(field_text(DECfield), " -29:59:14.30");
    EXPECT_EQ(std::string(dw.iew[UDECfield].text), " -30:00:00.00");
    EXPECT_EQ(f.changed, 1);
    EXPECT_EQ(dw.warnflag, 1);
    kill_IFUwin();
    EXPECT_TRUE(on(RAfield));
    EXPECT_TRUE(on(DECfield));
    EXPECT_EQ(dw.IFUwinlist, nullptr);
}

// The locator's R.A. and Dec. take what the main window's do: a position beyond
// the sky leaves the IFU and the centre where they were.
TEST_F(IFU, FieldsTakeTheSkysRange)
{
    centre(1, 1, -0.5, 0);
    reopen();
    make_IFUwidgets();
    const struct {
        ifufieldid field;
        const char* text;
        const char* said;
    } rows[] = {
        {UDECfield, "-99:99:99", " ** IFU Dec. \"-99:99:99\" is refused: the field takes -90 to 90 degrees.\n"},
        {UDECfield, "90:00:01", " ** IFU Dec. \"90:00:01\" is refused: the field takes -90 to 90 degrees.\n"},
        {URAfield, "25", " ** IFU R.A. \"25\" is refused: the field takes 0 to 24 hours.\n"},
        {URAfield, "-1", " ** IFU R.A. \"-1\" is refused: the field takes 0 to 24 hours.\n"},
    };
    for (const auto& r : rows) {
        const double ira = a->IFUra, idec = a->IFUdec, ra = a->ra, dec = a->dec;
        const std::string shown = dw.iew[r.field].text;
        EditWindow* e = dw.ifld[r.field].ew;
        snprintf(e->text, sizeof e->text, "%s", r.text);
        testing::internal::CaptureStdout();
        TextBack(e);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.said);
        EXPECT_EQ(a->IFUra, ira) << r.text;
        EXPECT_EQ(a->IFUdec, idec) << r.text;
        EXPECT_NEAR(a->ra, ra, 0.01 * ARCSEC) << r.text;  // found anew from the same IFU position
        EXPECT_NEAR(a->dec, dec, 0.01 * ARCSEC) << r.text;
        EXPECT_EQ(std::string(dw.iew[r.field].text), shown) << r.text;
    }
    kill_IFUwin();
}

// The Options entry: choosing it opens the locator on the next poll; choosing it
// again puts it away with the IFU mode, and the observation counts as changed.
TEST_F(IFU, OptionsEntryPutsTheModeAway)
{
    centre(0, 1, -0.5, 0);
    reopen();
    Menu* u = &dw.mu[OPTfield];
    EXPECT_EQ(dw.IFU_active, 0);
    u->sel = OPT_IFU;
    handle_optmenu(u);
    EXPECT_EQ(dw.IFU_active, 1);
    EXPECT_EQ(u->entry[OPT_IFU].flag & 0x80, 0x80);
    EXPECT_EQ(f.changed, 1);
    make_IFUwidgets();
    EXPECT_EQ(a->IFUmode, 1);
    f.changed = 0;
    handle_optmenu(u);
    EXPECT_EQ(dw.IFU_active, 0);
    EXPECT_EQ(a->IFUmode, 0);
    EXPECT_EQ(f.changed, 1);
}

// The Options entry stands for the IFU mode: put away (as the window manager's
// close does), the locator leaves the mode and the check mark on; one choice then
// leaves the mode, the next enters it again with the side last used.
TEST_F(IFU, OptionsEntryShowsTheMode)
{
    centre(2, 1, -0.5, 0);
    reopen();
    Menu* u = &dw.mu[OPTfield];
    EXPECT_EQ(dw.IFU_active, 1);
    make_IFUwidgets();
    kill_IFUwin();
    EXPECT_EQ(dw.IFU_active, 0);
    EXPECT_EQ(a->IFUmode, 2);
    EXPECT_EQ(u->entry[OPT_IFU].flag & 0x80, 0x80);
    f.changed = 0;
    option_choose(OPT_IFU);
    EXPECT_EQ(a->IFUmode, 0);
    EXPECT_EQ(dw.IFU_active, 0);
    EXPECT_EQ(u->entry[OPT_IFU].flag & 0x80, 0);
    EXPECT_EQ(f.changed, 1);
    option_choose(OPT_IFU);
    EXPECT_EQ(a->IFUmode, 2);
    EXPECT_EQ(dw.IFU_active, 1);
    EXPECT_EQ(u->entry[OPT_IFU].flag & 0x80, 0x80);
}

// With the locator put away, a field centre or position angle typed in the main
// window takes the IFU with it, as opening the locator would place it; while the
// locator is open, its own position stays and the centre follows it.
TEST_F(IFU, TheIfuFollowsACentreTypedWithTheLocatorAway)
{
    centre(1, 1, -0.5, 0);
    reopen();
    make_IFUwidgets();
    kill_IFUwin();
    for (const auto& [x, text] : {std::pair<fieldid, const char*>{RAfield, "4:00:00"}, {DECfield, "-40:00:00"},
                                  {slitpaf, "120"}}) {
        type(x, text);
        const double ra = a->ra, dec = a->dec;
        IFUfindcenter(a);
        EXPECT_LT(apart(a->ra, a->dec, ra, dec), 0.1) << text;
    }
    EXPECT_NEAR(a->ra, 4 * H2R, 0.1 * ARCSEC);
    EXPECT_NEAR(a->dec, -40 * D2R, 0.1 * ARCSEC);
}

// Typed without Return into the locator, a position is taken when it is put away
// (take_ifu_texts): the centre moves with it; a position off the sky is refused
// and stays typed.
TEST_F(IFU, TypedPositionTakenOnTheClose)
{
    centre(1, 1, -0.5, 0);
    reopen();
    make_IFUwidgets();
    EditWindow* e = dw.ifld[UDECfield].ew;
    for (char c : std::string("-99")) gwx_EditKey(e, c, nullptr);
    const double idec = a->IFUdec;
    testing::internal::CaptureStdout();
    EXPECT_EQ(take_ifu_texts(), TAKE_REFUSED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " ** IFU Dec. \"-99\" is refused: the field takes -90 to 90 degrees.\n");
    EXPECT_EQ(a->IFUdec, idec);
    EXPECT_STREQ(GWX_TypedText(e), "-99");
    GWX_AbandonEditWindow(e);
    for (char c : std::string("-31")) gwx_EditKey(e, c, nullptr);
    f.changed = 0;
    EXPECT_EQ(take_ifu_texts(), TAKE_EDITED);
    EXPECT_NEAR(a->IFUdec, -31 * D2R, 1e-12);
    EXPECT_NEAR(a->dec, -31 * D2R + 45.7 * ARCSEC, 0.01 * ARCSEC);
    EXPECT_EQ(f.changed, 1);
    kill_IFUwin();
}

// Centred over the main window and 145 pixels above it, held on the screen.
TEST_F(IFU, WindowPlace)
{
    struct row {
        int x, y, w, ix, iy;
    } rows[] = {{587, 154, 681, 727, 9}, {10, 150, 300, 0, 5}, {600, 20, 681, 740, 0}};
    for (const row& r : rows) {
        ifuplace p = IFUorigin(r.x, r.y, r.w);
        EXPECT_EQ(p.x, r.ix) << r.x << "," << r.y;
        EXPECT_EQ(p.y, r.iy) << r.x << "," << r.y;
    }
}

// The main window's controls at -f 18, in root pixels for a window at (x, y): its
// fields, and its menus and buttons.
struct controls {
    std::vector<ifurect> fields, others;
};
controls designer_controls(int x, int y)
{
    reset_dwindow();
    const gridscale g = grid_scale(18);
    Hunit = g.Hunit;
    Vunit = g.Vunit;
    controls v;
    for (int f = 0; f < FIELDS; ++f) {
        const BlockPlace p = gwx_EditPlace(&dw.fld[f]);
        v.fields.push_back({x + p.x, y + p.y, p.w, p.h});
    }
    for (int b = 0; b < BUTTONS; ++b) {
        if (b == killfld) continue;  // test builds only
        const BlockPlace p = gwx_ButtonPlace(&dw.but[b], 0);
        v.others.push_back({x + p.x, y + p.y, p.w, p.h});
    }
    for (int m = 0; m < MENUS; ++m) {
        int mx, tl, w;
        AlignMenu(&dw.mnu[m], &mx, &tl, &w);
        v.others.push_back({x + mx, y + Yloc(dw.mnu[m].yloc), w, Nint(6 * Vunit) + 2});
    }
    return v;
}

bool meet(const ifurect& a, const ifurect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// On every screen from 800x600 up, the locator opens on the screen over none of the
// main window's menus and buttons, placed as the window places itself, and over
// none of its fields where the screen has room for that (800x600 has none); where
// the place centred 145 pixels above is free, there. (It covered the Options menu
// and the Korvath button on 1024x768, and the Title field too on 800x600.)
TEST_F(IFU, PlaceLeavesTheControlsFree)
{
    const struct {
        int sw, sh;
        bool fields_free;
        bool above;  // the place 145 pixels above the window is free
    } rows[] = {{800, 600, false, false},  {1024, 768, true, false}, {1280, 800, true, false},
                {1366, 768, true, false},  {1280, 1024, true, true}, {1920, 1080, true, true},
                {2560, 1440, true, true}};
    const gridscale g = grid_scale(18);
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.sw) + "x" + std::to_string(r.sh));
        int x, y;
        gwx_Position(GWX_MIDRIGHT, g.w, g.h, r.sw, r.sh, &x, &y);
        const controls c = designer_controls(x, y);
        const ifuplace p = IFUplace(r.sw, r.sh, {x, y, g.w, g.h}, c.others, c.fields);
        const ifurect u{p.x, p.y, 400 + 12, 90 + 35};  // with a window manager's frame
        EXPECT_TRUE(u.x >= 0 && u.y >= 0 && u.x + u.w <= r.sw && u.y + u.h <= r.sh) << u.x << "," << u.y;
        for (const ifurect& k : c.others) EXPECT_FALSE(meet(u, k)) << k.x << "," << k.y << " " << k.w << "x" << k.h;
        if (r.fields_free) {
            for (const ifurect& k : c.fields) EXPECT_FALSE(meet(u, k)) << k.x << "," << k.y << " " << k.w << "x" << k.h;
        }
        const ifuplace o = IFUorigin(x, y, g.w);
        EXPECT_EQ(p.x == o.x && p.y == o.y, r.above) << p.x << "," << p.y;
    }
    // No free place at all: the place above, held on the screen.
    const ifuplace p = IFUplace(1024, 768, {300, 26, 681, 680}, {{0, 0, 1024, 768}}, {});
    EXPECT_EQ(p.x, 300 + (681 - 400) / 2);
    EXPECT_EQ(p.y, 0);
}

// A run of one unknown event type is reported four times, then not until
// another type has come.
TEST_F(IFU, UnknownEventsReportedFourTimes)
{
    auto events = [](std::initializer_list<int> types) {
        testing::internal::CaptureStderr();
        for (int t : types) {
            XEvent ev{};
            ev.type = t;
            IFU_event(ev);
        }
        return testing::internal::GetCapturedStderr();
    };
    const std::string three = "unknown IFU event '3'\n";
    EXPECT_EQ(events({3, 3, 3, 3, 3, 3}), three + three + three + three);
    EXPECT_EQ(events({3, 9, 9, 3}), "unknown IFU event '9'\n" + std::string("unknown IFU event '9'\n") + three);
    EXPECT_EQ(events({Expose, 3}), three);
}

}  // namespace
