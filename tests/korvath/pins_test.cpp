// Targets swept towards the locating pins and the latch of the VORAN holder, with
// free sky outward: korvath grows their slits up to the avoid circles, and brenlow
// cuts every mask korvath writes with status 0 and every opening in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/obs.h"
#include "engine/skypos.h"
#include "kvoptics.h"
#include "kvtest.h"

namespace {

// The avoid circles of the bundled configuration's VORAN case as the cutter meets
// them on the file's mask: the configuration's x mirrored, each grown by the tool
// radius of 15 mm. The mask circle is 309.44 mm.
struct circle {
    vect2 c;
    double r;
};
const circle PINS[] = {{{-295, 0}, 18}, {{0, -295}, 18}, {{295, 0}, 20}};

struct variant {
    const char* name;
    edits change;
};

// voran01 without alignment stars, its objects the swept targets, its passband
// short enough for the spectra of targets at the lower pin to stay on the
// detector; the second also without field centre, as the position-independent mask
// is designed.
const edits SWEPT = {{"REFLIMIT", "REFLIMIT 0"}, {"OBJFILE  voran01.cat", "OBJFILE sweep.cat"},
                     {"OBJFILE  voran01s.cat", ""}, {"WLIMIT", "WLIMIT 6400 6600"}};
std::vector<variant> variants()
{
    edits free = SWEPT;
    free.insert(free.end(), {{"CENTER", ""}, {"EQUINOX", "EQUINOX 1000"}});
    return {{"field", SWEPT}, {"position independent", free}};
}

// Mask positions (mm) of the targets of one step: beside each circle along the
// slits' direction (mask x), gap mm beyond its edge, lat mm off its centre across.
std::vector<vect2> beside(double gap, double lat)
{
    std::vector<vect2> v;
    for (const circle& p : PINS)
        for (double side : {-1.0, 1.0}) {
            vect2 at = {p.c.x + side * (p.r + gap), p.c.y + lat};
            if (std::hypot(at.x, at.y) < 306) v.push_back(at);
        }
    return v;
}

// The object list of these mask positions, each a target at the sky position the
// observation in dir/voran01.obs gives it.
std::string targets(const kvdir& dir, const std::vector<vect2>& at)
{
    element* gs = optics();
    FILE* f = fopen(dir.at("voran01.obs").c_str(), "r");
    testing::internal::CaptureStdout();
    Obs* a = read_obsfile(f, gs);
    testing::internal::GetCapturedStdout();
    fclose(f);
    std::string list;
    for (size_t i = 0; i < at.size(); ++i) {
        double ra, dec;
        unmaskvect(a, at[i], &ra, &dec);
        char line[96];
        snprintf(line, sizeof line, "@sw%02zu %.10f %+.10f 1\n", i, ra / H2R, dec / D2R);
        list += line;
    }
    kill_obs(a);
    return list;
}

// How far the written slits (angle 0) stay off each circle, mm: the least for each.
std::vector<double> clearances(const std::string& smdf)
{
    std::vector<double> least(std::size(PINS), 1e9);
    std::istringstream in(smdf);
    for (std::string l; std::getline(in, l);) {
        std::istringstream w(l);
        std::string kw, name, ra, dec;
        double x, y, width, alen, blen;
        if (!(w >> kw >> name >> ra >> dec >> x >> y >> width >> alen >> blen) || kw != "SLIT") continue;
        for (size_t k = 0; k < least.size(); ++k) {
            const circle& p = PINS[k];
            double dx = std::max({x - alen - p.c.x, p.c.x - (x + blen), 0.0});
            double dy = std::max(std::fabs(y - p.c.y) - width / 2, 0.0);
            least[k] = std::min(least[k], std::hypot(dx, dy) - p.r);
        }
    }
    return least;
}

void PrintTo(const variant& v, std::ostream* os)
{
    *os << v.name;
}

class PinSweep : public testing::TestWithParam<variant> {};

}  // namespace

// Gaps from a few centimetres down to where the target's own slit meets the circle,
// crossing the three decimals of the file at varied phases; the offsets across run
// over most of each circle. Some slits must end within 5 microns of a circle, and
// none is lost by the cutter.
TEST_P(PinSweep, EveryMaskCutWhole)
{
    const variant& v = GetParam();
    std::vector<double> nearest(std::size(PINS), 1e9);
    for (int i = 0; i < 24; ++i) {
        const double phase = std::fmod(i * 0.6180339887, 1.0);
        const double gap = 2 + 40 * phase * phase;
        const double lat = -12 + 24 * std::fmod(i * 0.41421356, 1.0);
        SCOPED_TRACE("gap " + std::to_string(gap) + " mm, across " + std::to_string(lat) + " mm");
        kvdir dir;
        spill(dir.at("voran01.obs"), sample("voran01", v.change));
        spill(dir.at("sweep.cat"), targets(dir, beside(gap, lat)));
        kvrun k = korvath({"-s", "voran01"}, dir);
        ASSERT_EQ(k.status, 0) << k.out;
        cut_whole(dir, "voran01.SMF");
        const std::vector<double> c = clearances(slurp(dir.at("voran01.SMF")));
        for (size_t p = 0; p < c.size(); ++p) {
            EXPECT_GT(c[p], 0) << "circle " << p;
            nearest[p] = std::min(nearest[p], c[p]);
        }
    }
    for (size_t p = 0; p < nearest.size(); ++p) EXPECT_LT(nearest[p], 0.005) << "circle " << p;
}

INSTANTIATE_TEST_SUITE_P(Voran, PinSweep, testing::ValuesIn(variants()),
                         [](const testing::TestParamInfo<variant>& i) {
                             std::string n = i.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });
