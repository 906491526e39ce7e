// The IFU locator keeps the IFU on the field, under twm: CENTER and OFFCENTER agree
// whatever moves the centre or the angle while the locator is open, and what is
// typed in its fields is taken (or refused with its box) however it goes away.
#include "designerx.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/constants.h"
#include "ifu.h"
#include "skyfix.h"

namespace {

using namespace xfix;

struct place {
    double ra, dec;  // radians
};

// The position a line of the file gives after its keyword.
place position_of(const std::string& line)
{
    std::istringstream in(line);
    std::string key, ra, dec;
    in >> key >> ra >> dec;
    return {pdecode(ra.c_str()) * H2R, pdecode(dec.c_str()) * D2R};
}

// Arcseconds between two places on the sky.
double arcsec_apart(place a, place b)
{
    const double dra = std::remainder(a.ra - b.ra, TWOPI) * std::cos((a.dec + b.dec) / 2);
    return std::hypot(dra, a.dec - b.dec) / ARCSEC;
}

// Where the IFU of side 1 lies for a centre and position angle (degrees).
place ifu_for(place centre, double angle)
{
    Obs a{};
    a.IFUmode = 1;
    a.ra = centre.ra;
    a.dec = centre.dec;
    a.angle = angle * D2R;
    a.IFUra = a.IFUdec = 1;  // far away: both replaced
    IFUposition(&a);
    return {a.IFUra, a.IFUdec};
}

// What the saved file holds: its centre, its IFU, and where the IFU belongs by its
// CENTER and POSITION.
struct saved_ifu {
    place centre, ifu, belongs;
    explicit saved_ifu(const std::string& file)
        : centre(position_of(line_with(file, "CENTER "))), ifu(position_of(line_with(file, "OFFCENTER"))),
          belongs(ifu_for(centre, std::atof(line_with(file, "POSITION").c_str() + 8)))
    {
    }
};

const place VORAN01 = {(3 + 32 / 60.0 + 28 / 3600.0) * H2R, -(27 + 48 / 60.0 + 30 / 3600.0) * D2R};

// Leaves the window by SavExit, answering the WARNING the move may bring (guide stars
// out of their areas).
void save_and_leave(const ifu_run& r)
{
    layout l;
    end_watch gone(r.w);
    ASSERT_EQ(robot_on(r.w, file_entry(r.w, l, SAVEXIT)), 0);
    if (!gone.ended(3000)) {
        ASSERT_TRUE(answer_box("WARNING", alert_ok)) << slurp(r.dir.at(".out"));
    }
    EXPECT_EQ(finish(r.run->pid, 15000), PL_OK) << slurp(r.dir.at(".err"));
}

// A slit angle typed in the main window while the locator is open turns the field
// about the IFU: the IFU stays on its target, and the centre saved is where that
// IFU puts it.
TEST_F(window_test, anAngleTypedWithTheLocatorOpenKeepsTheIfuOnItsTarget)
{
    ifu_run r;
    ASSERT_NE(r.w, 0u) << slurp(r.dir.at(".err"));
    ASSERT_NE(r.locator, 0u) << slurp(r.dir.at(".out"));
    layout l;
    for (const std::string& act : {l.of(slitpaf) + " sleep 0.3 type --delay 40 24.6", l.of(slitpaf) + " key Return"})
        ASSERT_EQ(robot_on(r.w, act), 0) << act;
    ASSERT_NO_FATAL_FAILURE(save_and_leave(r));
    const saved_ifu s(r.file());
    EXPECT_EQ(line_with(r.file(), "POSITION"), "POSITION -65.40000");
    EXPECT_LT(arcsec_apart(s.ifu, s.belongs), 0.2) << slurp(r.file());
    EXPECT_LT(arcsec_apart(s.ifu, ifu_for(VORAN01, 0)), 0.2) << slurp(r.file());
    EXPECT_GT(arcsec_apart(s.centre, VORAN01), 10) << slurp(r.file());
}

// The sky window's middle button moves the field centre while the locator is open:
// the IFU moves with it.
TEST_F(window_test, aCentreMovedByTheSkyWindowTakesTheIfuWithIt)
{
    alarm(85);
    const double ra = VORAN01.ra * R2H, dec = VORAN01.dec * R2D;
    ifu_run r({"-k"}, {{"CATPATH", "cats"}, {"CATCACHE", "/dev/null"}, {"CATSERVER", ""}}, [&](const kvdir& d) {
        mkcatalog(d.at("cats"), {{ra, dec + 0.05, 12, ""}, {ra + 0.004, dec - 0.1, 13, ""}, {ra - 0.006, dec, 12.5, ""}},
                  "usno-a");
    });
    ASSERT_NE(r.w, 0u) << slurp(r.dir.at(".err"));
    ASSERT_NE(r.locator, 0u) << slurp(r.dir.at(".out"));
    const Window sky = find_managed("VOvi-Sky", 20000);
    ASSERT_NE(sky, 0u) << slurp(r.dir.at(".err"));
    ASSERT_EQ(raise_window(sky), 0);
    wait_viewable(sky);
    // The middle button 240 pixels right of the map's centre; the map is then drawn
    // about the new centre.
    const shot before = settled(sky);
    ASSERT_EQ(robot_on(sky, "640 325 sleep 0.3 click 2"), 0);
    ASSERT_NE(wait_for(sky, [&](const shot& s) { return s.px != before.px; }).px, before.px);
    // Put away, it uncovers the designer's File menu.
    end_watch sky_gone(sky);
    ASSERT_EQ(wm_close(sky), 0);
    ASSERT_TRUE(sky_gone.ended());
    ASSERT_NO_FATAL_FAILURE(save_and_leave(r));
    const saved_ifu s(r.file());
    EXPECT_GT(arcsec_apart(s.centre, VORAN01), 300) << slurp(r.file());
    EXPECT_LT(arcsec_apart(s.ifu, s.belongs), 0.2) << slurp(r.file());
}

// A Dec. typed without Return into the locator, and what becomes of it.
struct typed_in_locator {
    const char* what;
    const char* keys;
    bool refused;
};

void PrintTo(const typed_in_locator& c, std::ostream* os) { *os << c.what; }

const typed_in_locator TYPED[] = {
    {"taken", "key Escape key minus type --delay 40 27:50:00", false},
    {"refused", "type --delay 40 95", true},
};

class locator_typing : public window_test, public ::testing::WithParamInterface<typed_in_locator> {};

// Types into the locator's Dec. field and waits until the locator shows it: what
// the test does next must not overtake keys the designer has yet to read.
void type_dec(const ifu_run& r, const std::string& keys)
{
    const shot before = settled(r.locator);
    ASSERT_EQ(robot_on(r.locator, locator_dec() + " sleep 0.3 " + keys), 0);
    drawn(r.locator, [&](const shot& s) { return s.px != before.px; }, "the keys typed");
    settled(r.locator);
}

// The locator's connection killed: what was typed is taken as Return takes it (the
// IFU saved there), or refused with the box.
TEST_P(locator_typing, survivesTheLocatorsConnectionKilled)
{
    const typed_in_locator& c = GetParam();
    ifu_run r;
    ASSERT_NE(r.w, 0u) << slurp(r.dir.at(".err"));
    ASSERT_NE(r.locator, 0u) << slurp(r.dir.at(".out"));
    ASSERT_NO_FATAL_FAILURE(type_dec(r, c.keys));
    end_watch gone(r.locator);
    ASSERT_EQ(system(("xkill -id " + std::to_string(r.locator) + " >/dev/null").c_str()), 0);
    ASSERT_TRUE(gone.ended());
    if (c.refused) {
        ASSERT_TRUE(answer_box("Refused Value", message_ok)) << slurp(r.dir.at(".out"));
    }
    ASSERT_NO_FATAL_FAILURE(save_and_leave(r));
    const std::string off = line_with(r.file(), "OFFCENTER");
    EXPECT_EQ(off.find(" -27:50:00.00") != std::string::npos, !c.refused) << slurp(r.file());
    EXPECT_EQ(slurp(r.dir.at(".out")).find(" ** IFU Dec. \"95\" is refused") != std::string::npos, c.refused);
    EXPECT_NE(slurp(r.dir.at(".out")).find(" *IFU window killed."), std::string::npos);
}

// The Options entry " IFU " chosen with a Dec. typed in the locator: a Dec. it
// takes moves the centre before the mode is left (the file saved whole, its centre
// where that IFU put it); one it refuses shows the box and keeps the locator and
// the mode.
TEST_P(locator_typing, survivesTheOptionsEntry)
{
    const typed_in_locator& c = GetParam();
    ifu_run r;
    ASSERT_NE(r.w, 0u) << slurp(r.dir.at(".err"));
    ASSERT_NE(r.locator, 0u) << slurp(r.dir.at(".out"));
    ASSERT_NO_FATAL_FAILURE(type_dec(r, c.keys));
    layout l;
    ASSERT_TRUE(choose(r.w, l, OPTfield, OPT_IFU));
    if (c.refused) {
        ASSERT_TRUE(answer_box("Refused Value", message_ok)) << slurp(r.dir.at(".out"));
        EXPECT_EQ(find_managed(LOCATOR, 1), r.locator) << "the locator stays open";
        ASSERT_EQ(robot_on(r.w, file_entry(r.w, l, QUIT_NOSAV)), 0);
        EXPECT_EQ(finish(r.run->pid, 15000), PL_OK) << slurp(r.dir.at(".err"));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(save_and_leave(r));
    EXPECT_EQ(line_with(r.file(), "IFU"), "") << slurp(r.file());
    // The IFU 45.7" south of the centre at position angle 0.
    const place centre = position_of(line_with(r.file(), "CENTER "));
    EXPECT_NEAR(centre.dec / ARCSEC, -(27 * 3600 + 50 * 60 - 45.7), 0.1) << slurp(r.file());
}

INSTANTIATE_TEST_SUITE_P(window_test, locator_typing, ::testing::ValuesIn(TYPED),
                         [](const ::testing::TestParamInfo<typed_in_locator>& i) {
                             return std::string(i.param.what);
                         });

}  // namespace
