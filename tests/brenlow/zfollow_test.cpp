// Z following on a spherical mask: every absolute line's height is the surface's.
#include <gtest/gtest.h>

#include <cmath>

#include "brenlow/gcode.h"
#include "brenlow/shapes.h"
#include "brenlow/strokefont.h"
#include "cutfixture.h"

namespace {

// A mask of many kinds of features over the curved VORAN blank, with long moves
// split by dmx and autofocus on.
std::string sphericalmask()
{
    return capture([](FILE* f) {
        lasermode(Autofocus_on, f);
        lasermode(Laser_off, f);
        Head.Astop = 1;
        double h = 0;
        for (int i = 0; i < 12; i++) {
            double a = i * M_PI / 6, r = Cut.SF * (40 + 22 * i);
            vect2 c = {r * std::cos(a), r * std::sin(a)};
            h = chole(c, Cut.SF * 2, h, Cut.vslow, 1, f);
            vect2 u = {-std::sin(a), std::cos(a)};
            double len = Cut.SF * (5 + 30 * (i % 4));
            h = crect({c.x + 4 * Cut.SF * u.x, c.y + 4 * Cut.SF * u.y}, {len * u.x, len * u.y},
                      Cut.SF * 0.8, h, Cut.slow, 2, f);
            h = newloc(Head.lastloc, h, {-c.x, -c.y}, f);   // a long move across the mask
        }
        h = carea({-Cut.SF * 150, -Cut.SF * 200}, {Cut.SF * 300, Cut.SF * 40}, Cut.SF * 60, h,
                  Cut.slow, f, nullptr, 15);
        newloc(Head.lastloc, h, {-Cut.SF * 100, Cut.SF * 250}, f);
        lasermode(Laser_engraving, f);
        strplot({-Cut.SF * 100, Cut.SF * 250}, {Cut.SF * 4.5, 0}, -1 / (Cut.SF * 303), 0,
                "ZFOLLOW 12", pltvoran, f);
    });
}

}  // namespace

TEST(GcodeZFollow, AbsoluteHeightsOnASphere)
{
    const double c = 0.6, R = 1000 / c, dz = 1.27;
    for (bool in : {true, false}) {
        cuttable tab(in, 0);
        tab.rec[0].curve = {c, c};
        tab.rec[0].dmx = 60;
        tab.rec[0].dz = dz;
        // The flange rim at Z = SF dz: the reference is lowered by its sagitta.
        Cut.Zoff = Cut.SF * dz - vhigh(Cut.flange, c) * Cut.SF;
        std::string out = sphericalmask();
        // Heights are printed to 0.0001 inch or 0.001 mm, and rewritten only when
        // they change by more than 0.001 mm.
        double tol = (in ? 0.5e-4 : 0.5e-3) + Cut.SF * 0.001 + 1e-9;
        int checked = 0;
        for (const gstep& g : simulate(out, {0, 0}, 0)) {
            if (g.rel)
                continue;
            double r = std::fmin(std::hypot(g.to.x, g.to.y) / Cut.SF, Cut.flange);
            double want = Cut.SF * (dz + std::sqrt(R * R - Cut.flange * Cut.flange) -
                                    std::sqrt(R * R - r * r));
            EXPECT_NEAR(g.z, want, tol) << g.to.x << " " << g.to.y << (in ? " inch" : " mm");
            checked++;
        }
        EXPECT_GT(checked, 200);
        // The dialect's outside checks on the same text.
        EXPECT_EQ(out.find("nan"), std::string::npos);
        for (const std::string& line : crlf_lines(out)) {
            size_t z = line.find('Z');
            EXPECT_TRUE(z == std::string::npos || line.find('Z', z + 1) == std::string::npos) << line;
        }
    }
}
