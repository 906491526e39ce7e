// The night of the observation date against published almanac values, the
// interval rule and pixel scale of the hour-angle bar, and what the bar draws.
#include <cmath>
#include <string>

#include "core/constants.h"
#include "core/vecmath.h"
#include "plentest.h"

namespace {

// Days from J2000.0 of a UT date and time.
double t_of(int mjd, double hours) { return mjd - 51544.5 + hours / 24; }

double dec_of(vect3 v) { return atan2(v.z, std::hypot(v.x, v.y)) * R2D; }

// The Sun at the June solstice and the March equinox of 2024 (20 June 20:51 UT,
// 20 March 03:06 UT; Astronomical Almanac 2024, section A): declination +23.44
// and 0 degrees; on the nights of those dates, at local midnight, within 0.05.
TEST(Night, SunAtSolsticeAndEquinox)
{
    EXPECT_NEAR(dec_of(smpos(t_of(60481, 20 + 51 / 60.0), 0)), 23.44, 0.05);
    EXPECT_NEAR(dec_of(smpos(t_of(60389, 3 + 6 / 60.0), 0)), 0, 0.05);
    reset_night();
    solpos(60481, nullptr);
    EXPECT_NEAR(night.dets, 23.44, 0.05);
    solpos(60388, nullptr);
    EXPECT_NEAR(night.dets, 0, 0.05);
    // The Sun of the June night stands opposite local midnight's sidereal time.
    solpos(60481, nullptr);
    EXPECT_NEAR(std::fabs(fdifmod(night.rats + 12, night.stlm, 24)), 0, 0.2);
}

// The Moon was full on 2024 January 25 at 17:54 UT and new on January 11 at 11:57 UT
// (Astronomical Almanac 2024, section A).
TEST(Night, MoonPhase)
{
    reset_night();
    solpos(60334, nullptr);
    EXPECT_GE(night.pci, 97);
    EXPECT_LE(night.pci, 100);
    // Full: the Moon transits near true midnight, rises before and sets after it.
    EXPECT_LT(std::fabs(fdifmod(night.stlm + night.ltt, night.stm, 24)), 1.5);
    EXPECT_LT(night.mrt, 0);
    EXPECT_GT(night.mst, 0);
    solpos(60320, nullptr);
    EXPECT_LE(night.pci, 3);
    EXPECT_GE(night.pci, 0);
}

// Without a date, or before 2003, there are no Sun and Moon data.
TEST(Night, NoDate)
{
    for (int mj : {0, 52639}) {
        reset_night();
        night.rats = 5;
        night.dets = 7;
        solpos(mj, nullptr);
        EXPECT_EQ(night.rats, RATS_NONE) << mj;
        EXPECT_EQ(night.dets, 0) << mj;
    }
}

// Darkness lies within the night, and the southern winter night is the longer.
TEST(Night, TwilightWithinTheNight)
{
    reset_night();
    for (int mj : {60310, 60481}) {
        solpos(mj, nullptr);
        EXPECT_LT(night.sst, -night.twit) << mj;
        EXPECT_LT(night.twit, night.srt) << mj;
        EXPECT_GT(night.twit, 0) << mj;
    }
    solpos(60310, nullptr);  // January: summer
    double summer = night.srt - night.sst;
    solpos(60481, nullptr);
    EXPECT_GT(night.srt - night.sst, summer + 3);
}

std::string show(const bandlist& v)
{
    std::string s;
    for (const band& b : v) s += "[" + std::to_string(b.a) + "," + std::to_string(b.b) + "]";
    return s;
}

// Spans as hour angles a to b; b below a runs through 12 hours.
TEST(Night, IntervalRule)
{
    struct row {
        double a, b, S;
        bandlist want;
    } rows[] = {
        {-2, 3, 6, {{-2, 3}}},
        {-8, 3, 6, {{-6, 3}}},
        {4, -3, 6, {{-6, -3}, {4, 6}}},   // through 12 hours
        {4, -8, 6, {{4, 6}}},
        {8, -3, 6, {{-6, -3}}},
        {8, -8, 6, {}},                   // wraps but misses -S..S
        {4.1, 10.9, 4.75, {{4.1, 4.75}}},
        {5, 10, 4.75, {}},                // wholly beyond +S: nothing, not the whole bar
        {-10, -5, 4.75, {}},              // wholly before -S
        {1, 1, 6, {}},
        {-1, 1, 0, {}},                   // a field that never rises
    };
    for (const row& r : rows) {
        bandlist got = visible_parts(r.a, r.b, r.S);
        EXPECT_EQ(show(got), show(r.want)) << r.a << ".." << r.b << " in " << r.S;
    }
}

TEST(Night, PixelScale)
{
    barscale s = bar_scale(681, 62, 4);
    EXPECT_EQ(s.xc, 340);
    EXPECT_EQ(s.xr, 618);
    EXPECT_DOUBLE_EQ(s.px, (340 - 62) / 4.0);
    EXPECT_EQ(s.x(0), 340);
    EXPECT_EQ(s.x(-4), 62);
    EXPECT_EQ(s.x(1.3), 340 + 90);  // 90.35 rounds to 90
    barscale z = bar_scale(681, 62, 0);
    EXPECT_DOUBLE_EQ(z.px, 278);
    EXPECT_EQ(z.x(-1), 62);
}

// What the bar draws, recorded: the window of -f 18 on the bundled optics.
class Bar : public Designer {
protected:
    GWX_Recorder p;
    void SetUp() override
    {
        Designer::SetUp();
        gridscale g = grid_scale(18);
        Hunit = g.Hunit;
        Vunit = g.Vunit;
        dw.mwin.w = g.w;
    }
    void draw(double ra_h, double dec_d, int mjd)
    {
        make("VORAN_lc", "VORAN_600A");
        a->ra = ra_h * H2R;
        a->dec = dec_d * D2R;
        cur.mjd = mjd;
        reopen();
        dw.mwin.w = grid_scale(18).w;
        p.marks.clear();
        redraw_warnings(p);
    }
    std::vector<GWX_Mark> fills(gwx_colour c) const { return p.of(GWX_FILLRECT, c); }
    std::vector<GWX_Mark> discs(gwx_colour c) const { return p.of(GWX_DISC, c); }
    const GWX_Mark* text_of(const std::string& start) const
    {
        for (const GWX_Mark& m : p.marks)
            if (m.shape == GWX_TEXT && m.text.rfind(start, 0) == 0) return &m;
        return nullptr;
    }
};

// A field that never rises: the rotator flips at the meridian (a red dot of the
// row's width), the scale spans an hour either side, no Sun or Moon rows.
TEST_F(Bar, FieldThatNeverRises)
{
    draw(0, 90, 0);
    const GWX_Mark* rot = text_of("!ROTATOR!");
    ASSERT_NE(rot, nullptr);
    EXPECT_EQ(rot->colour, GWX_BLACK);
    EXPECT_EQ(rot->at, (std::vector<int>{525, 179}));
    const GWX_Mark* pos = text_of("Position in: ");
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->text, "Position in: Ursa Minor [The Little Bear]");
    EXPECT_EQ(pos->at, (std::vector<int>{29, 620}));
    EXPECT_TRUE(fills(GWX_LGREY).empty());
    EXPECT_TRUE(fills(GWX_YELLOW).empty());
    auto red = discs(GWX_RED);
    ASSERT_EQ(red.size(), 2u);
    EXPECT_EQ(red[0].at, (std::vector<int>{340, 221, 13}));
    std::vector<int> ticks;
    for (const GWX_Mark& m : p.of(GWX_LINE, GWX_BLACK))
        if (m.at[1] == 221 - 2 || m.at[1] == 221 - 4) ticks.push_back(m.at[0]);
    EXPECT_EQ(ticks, (std::vector<int>{62, 340, 618}));
}

// Without a date the visibility row is 9 units thick at row 73; with one it is 6
// units at row 67, with the Sun's and the Moon's rows below and the Moon's texts.
TEST_F(Bar, RowsWithAndWithoutADate)
{
    draw(6, -30, 0);
    auto grey = fills(GWX_LGREY);
    ASSERT_EQ(grey.size(), 1u);
    EXPECT_EQ(grey[0].at[1], 221 - 13);
    EXPECT_EQ(grey[0].at[3], 27);
    EXPECT_EQ(text_of("%"), nullptr);
    draw(6, -30, 60334);
    grey = fills(GWX_LGREY);
    ASSERT_EQ(grey.size(), 1u);
    EXPECT_EQ(grey[0].at[1], 203 - 9);
    EXPECT_EQ(grey[0].at[3], 18);
    auto yellow = fills(GWX_YELLOW);
    ASSERT_EQ(yellow.size(), 1u);
    EXPECT_EQ(yellow[0].at[1], 221 - 9);
    bool moon_row = false;
    for (const GWX_Mark& m : fills(GWX_BLUE)) moon_row |= m.at[1] == 239 - 9;
    EXPECT_TRUE(moon_row);
    // The full Moon's phase right of the bar, its distance left of it.
    const GWX_Mark* lit = nullptr;
    for (const GWX_Mark& m : p.marks)
        if (m.shape == GWX_TEXT && m.text.size() >= 3 && m.text.back() == '%') lit = &m;
    ASSERT_NE(lit, nullptr);
    EXPECT_GE(std::stoi(lit->text), 97);
    EXPECT_EQ(lit->at, (std::vector<int>{618 + 8, 239 + 6}));
}

// Near the zenith of the site a blue dot marks the meridian; a conflict band over
// the meridian makes the rotator label red for a field that gets high.
TEST_F(Bar, ZenithDotAndRedRotatorLabel)
{
    draw(6, -29.5, 0);
    auto blue = discs(GWX_BLUE);
    ASSERT_EQ(blue.size(), 2u);
    EXPECT_EQ(blue[0].at[0], 340);
    draw(6, -28, 0);
    EXPECT_TRUE(discs(GWX_BLUE).empty());
    rot.rotcq = {{-0.5, 0.5}};
    rot.hrf = 0;
    p.marks.clear();
    redraw_warnings(p);
    const GWX_Mark* label = text_of("!ROTATOR!");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour, GWX_RED);
    auto red = fills(GWX_RED);
    ASSERT_EQ(red.size(), 1u);
    rot.rotcq.clear();
    rot.hrf = HRF_NONE;
    p.marks.clear();
    redraw_warnings(p);
    EXPECT_NE(text_of("(OK)"), nullptr);
}

}  // namespace
