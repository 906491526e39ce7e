// Golden G-code of small hand-built masks (a hole, a slit, a slot, an area, a
// text) in inches and millimetres, compared byte for byte.
//
// How the golden files were checked: every line was read against the format rules
// (CR LF ends, "N%05d " block numbers from 1, words " X%9.5f  Y%9.5f" or
// " X%7.3f  Y%7.3f", "  Z%8.4f" or "  Z%7.3f", feeds " F%4.1f" or " F%5.1f", hole
// feeds "F%4.2f", the fixed texts of the mode blocks) and every number recomputed
// by hand from the geometry, in millimetres and divided by 25.4 for inches:
// - hole: descent to Z 1.27 mm; path radius (2.4 - 0.05) / 2 = 1.175, laser-off
//   offset -(1.175 - 0.25), lead-in 0.25 (five beams) at F254.00, circles at the
//   fine feed, the second with five blanks in place of its feed, lead-out +0.25;
// - slit: 60 mm is 59.95 of path, longer than 40: halves of (59.95 - 0.5) / 2 =
//   29.725, so pieces 60 x 29.725 / 59.95 long, the second from x = -30 + 60 x
//   30.225 / 59.95; each a relative rectangle 29.700 by 1.150 from D + (0.25, 0.25);
// - slot: centre 323 mm at 120 degrees, ends 10 - 0.05 + 0.02 = 9.97 apart, half
//   circles of 2.985, lead-in 0.25 across; the 328 mm move there is split at 125
//   and then in halves (autofocus on) inside G64 / G61;
// - area: 50 x 30 cut as 49.95 x 29.95 from the inner point (-24.725, 25.275);
//   long sides with one 0.2 bridge in the middle, 0.1 either side of the middle of
//   the short sides left uncut (narrower than 40), no slew block on bridges;
// - text: "HI" 4 mm high, Hershey points x 4 / 21 (H: (4,21) (4,0) | (18,21)
//   (18,0) | (4,11) (18,11), advance 22; I: (4,21) (4,0)), drawn at 1.2 x 254.
#include <gtest/gtest.h>

#include <string>

#include "brenlow/gcode.h"
#include "brenlow/shapes.h"
#include "brenlow/strokefont.h"
#include "cutfixture.h"
#include "scratchdir.h"

namespace {

// A flat TELK-2 mask after its opening blocks: laser off, autofocus on, exact
// stop, the head at the start (0, 0) still above the surface.
void opened(FILE* f, const char* name)
{
    Head.Autofocus = 2;
    Head.Astop = 1;
    Head.SetSlew = 1;
    Cut.Zoff = 1.27 * Cut.SF;
    Head.lastloc = {0, 0};
    Head.lastz = 0;
    gcomment(f, "( Obj: \"%s\" )", name);
    IDent(f);
}

void holemask(FILE* f)
{
    opened(f, "hole");
    chole({12.5 * Cut.SF, -7.25 * Cut.SF}, 2.4 * Cut.SF - Cut.bwid, Head.lastz, Cut.vslow, 2, f);
}

void slitmask(FILE* f)
{
    opened(f, "slit");
    crect({-30 * Cut.SF, 10 * Cut.SF}, {60 * Cut.SF, 0}, 1.2 * Cut.SF, Head.lastz, Cut.slow, 1, f);
}

void slotmask(FILE* f)
{
    opened(f, "slot");
    a_slot(323, 120, 6, 10, {0, Cut.bwid / Cut.SF, 0.02}, f);
}

void areamask(FILE* f)
{
    opened(f, "area");
    carea({-25 * Cut.SF, 40 * Cut.SF}, {50 * Cut.SF, 0}, 30 * Cut.SF, Head.lastz, Cut.slow, f,
          nullptr, 15);
}

void textmask(FILE* f)
{
    opened(f, "text");
    vect2 start = {-20 * Cut.SF, -55.15 * Cut.SF};
    newloc(Head.lastloc, Head.lastz, start, f);
    lasermode(Laser_engraving, f);
    strplot(start, {4 * Cut.SF, 0}, 0, 0, "HI", pltvoran, f);
}

std::string golden(const std::string& name)
{
    return slurp(std::string(VQ_TEST_SRC) + "/brenlow/golden/" + name);
}

}  // namespace

TEST(GcodeGolden, SmallMasks)
{
    struct mask {
        const char* name;
        void (*write)(FILE*);
    };
    const mask masks[] = {{"hole", holemask}, {"slit", slitmask}, {"slot", slotmask}, {"area", areamask},
                          {"text", textmask}};
    for (const mask& m : masks) {
        for (bool in : {true, false}) {
            cuttable tab(in);
            std::string file = std::string(m.name) + (in ? "_in.nc" : "_mm.nc");
            std::string want = golden(file);
            ASSERT_FALSE(want.empty()) << file;
            EXPECT_EQ(capture(m.write), want) << file;
        }
    }
}
