/*
 * These helpers bring every sky record back to its start and read the settings again. ShownObs
 * places a new observation in Skyrun for one test and takes it back before freeing it. Other
 * helpers set the map frame and place stars by projection-plane coordinates. Others capture
 * printed output and write star lists in the text form that tools/mkcatalog.py and
 * tools/starserver.py read. The last group runs those tools and checks the stars a call returned.
 */
#include "skyfix.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/constants.h"
#include "core/vecmath.h"
#include "engine/obs.h"
#include "signing/settings.h"
#include "sky/sections.h"
#include "sky/cache.h"
#include "sky/catalog.h"
#include "sky/pmap.h"
#include "sky/projection.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"
#include "skywin/skywin.h"
#include "kvtest.h"

void reset_sky()
{
    reset_guidecam();
    reset_site();
    reset_catalog();
    reset_starlist();
    reset_cache();
    reset_skyrun();
    reset_skymap();
    reset_skywin();
    vq_settings_load();
}

// The other fields are zero or null; the const_cast only fits the char* field, and the name's
// bytes must not be written through it.
element sky_voran{nullptr, nullptr, const_cast<char*>("VORAN"), 0, 0, nullptr, nullptr};

void ShownObs::SetUp()
{
    SkyTest::SetUp();
    obs = defobs(nullptr);
    obs->equinox = 2000;
    Skyrun.obs = obs;
}

void ShownObs::TearDown()
{
    // Skyrun is cleared before kill_obs, so it never points at a freed observation.
    Skyrun.obs = nullptr;
    obs->Instr_mt = nullptr;  // an element of a ring is not the observation's
    kill_obs(obs);
    SkyTest::TearDown();
}

void view(double ra, double dec, double pa, double scale, int w, int h, int cat)
{
    Cat.catalog = cat;
    // The slit angle is stored in radians with its sign reversed.
    Map.map_pa = -pa * D2R;
    Map.map_scale = scale;
    Map.map_w = w;
    Map.map_h = h;
    // The frame is set after the scale and window size, in the equinox of catalogue cat.
    map_frame(ra, dec, cat_equ[cat]);
}

CATstar star_at(double x, double y, float mag, const char* spc, long id)
{
    // Value-initialized, so any field not set below is zero.
    CATstar s{};
    double a, d;
    // The plane point is projected back to a direction, which gives the star's a and d.
    vec2had(&a, &d, unproj(vect2{x, y}));
    setpos(&s, a, d);
    s.mag = mag;
    s.id = id;
    setspc(&s, spc);
    return s;
}

void set_list(const std::vector<CATstar>& stars)
{
    // take_list gets a modifiable copy; its result becomes the map's star count.
    std::vector<CATstar> got = stars;
    Stars.map_nstars = take_list(got);
}

printed capture(const std::function<void()>& f)
{
    // Flushing first keeps earlier buffered output out of the capture; flushing again after f puts
    // f's buffered output into it.
    std::fflush(stdout);
    std::fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    std::fflush(stdout);
    std::fflush(stderr);
    printed p;
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

int getlist(double a0, double d0, double rx, double ry, printed* p)
{
    int n = 0;
    printed got = capture([&] { n = map_getlist(a0, d0, rx, ry); });
    if (p) *p = got;
    return n;
}

std::string starlist_text(const std::vector<liststar>& stars)
{
    std::string text;
    char buf[96];
    for (const liststar& s : stars) {
        // Example: ra 10.5, dec -5 and mag 12 give "10.500000000 -5.000000000 12.000", followed by
        // the extra words after a blank.
        std::snprintf(buf, sizeof buf, "%.9f %.9f %.3f", s.ra, s.dec, s.mag);
        text += buf;
        if (!s.extra.empty()) text += " " + s.extra;
        text += "\n";
    }
    return text;
}

namespace {

std::string tool(const char* name) { return std::string(VQ_TEST_SRC) + "/../tools/" + name; }

}  // namespace

void mkcatalog(const std::string& root, const std::vector<liststar>& stars, const std::string& layouts)
{
    std::string list = root + ".stars";
    spill(list, starlist_text(stars));
    std::vector<std::string> args = {tool("mkcatalog.py"), list, root};
    if (!layouts.empty()) args.insert(args.end(), {"--layouts", layouts});
    // The tool runs in the absolute parent folder of root, with the star list at root + ".stars".
    kvrun r = run_program({STANDIN_PYTHON, args, std::filesystem::absolute(root).parent_path().string()});
    // The list is removed before the status check, because a failing ASSERT_EQ returns from this
    // function.
    std::remove(list.c_str());
    ASSERT_EQ(r.status, 0) << "mkcatalog.py failed: " << r.err;
}

starstandin::starstandin(const std::vector<liststar>& stars, const std::vector<std::string>& options)
{
    dir.write("stars", starlist_text(stars));
    std::vector<std::string> args = {STANDIN_PYTHON, tool("starserver.py"), dir.path("stars"), "--log",
                                     dir.path("calls")};
    // Empty options are dropped, so callers can pass "" for an option they do not need.
    for (const std::string& o : options)
        if (!o.empty()) args.push_back(o);
    server = std::make_unique<standin>(args);
}

std::vector<std::vector<std::string>> starstandin::calls() const
{
    std::vector<std::vector<std::string>> got;
    for (const std::string& line : lines_of(dir.path("calls"))) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        std::string field;
        while (std::getline(f, field, '\t')) fields.push_back(field);
        got.push_back(fields);
    }
    return got;
}

::testing::AssertionResult near_star(const CATstar& s, const liststar& want, double arcsec, double mag)
{
    // Hours become arcsec (×15×3600), scaled by cos(dec) to give the distance on the sky: 0.001 h
    // at dec 60 is 27 arcsec.
    double dra = (s.alpha - want.ra) * 15 * 3600 * std::cos(want.dec * D2R);
    double ddec = (s.delta - want.dec) * 3600;
    // Both tolerances are inclusive.
    if (std::hypot(dra, ddec) <= arcsec && std::fabs(s.mag - want.mag) <= mag)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "star " << s.id << " at " << s.alpha << " h " << s.delta << " deg mag " << s.mag
           << " is not near " << want.ra << " h " << want.dec << " deg mag " << want.mag;
}
