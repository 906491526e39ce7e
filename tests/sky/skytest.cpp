#include "skytest.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/constants.h"
#include "signing/settings.h"
#include "sky/sections.h"
#include "sky/cache.h"
#include "sky/catalog.h"
#include "sky/pmap.h"
#include "sky/projection.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

extern char** environ;

void reset_sky()
{
    reset_guidecam();
    reset_site();
    reset_catalog();
    reset_starlist();
    reset_cache();
    reset_skyrun();
    reset_skymap();
    vq_settings_load();
}

printed capture(const std::function<void()>& f)
{
    // Flushing first keeps earlier buffered output out of the capture; flushing after f makes sure
    // everything f printed is captured.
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
    // The captured output is handed back only when p is given; the count is returned either way.
    if (p) *p = got;
    return n;
}

std::string starlist_text(const std::vector<liststar>& stars)
{
    std::string text;
    char buf[96];
    for (const liststar& s : stars) {
        // One line per star: right ascension and declination with nine decimals and magnitude with
        // three, then any extra fields after a space.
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
    std::ofstream(list) << starlist_text(stars);
    std::vector<std::string> args = {STANDIN_PYTHON, tool("mkcatalog.py"), list, root};
    if (!layouts.empty()) args.insert(args.end(), {"--layouts", layouts});
    std::vector<char*> av;
    // These pointers point into the strings held by args, so args must outlive the spawn.
    for (auto& a : args) av.push_back(&a[0]);
    av.push_back(nullptr);
    pid_t pid;
    // If the spawn fails, status stays -1, which is not a normal exit, so the assertion below
    // fails.
    int status = -1;
    if (posix_spawn(&pid, av[0], nullptr, nullptr, av.data(), environ) == 0)
        waitpid(pid, &status, 0);
    // The temporary list is removed whether or not the tool succeeded.
    std::remove(list.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "mkcatalog.py failed";
}

starstandin::starstandin(const std::vector<liststar>& stars, const std::vector<std::string>& options)
{
    std::ofstream(dir.path("stars")) << starlist_text(stars);
    std::vector<std::string> args = {STANDIN_PYTHON, tool("starserver.py"), dir.path("stars"), "--log",
                                     dir.path("calls")};
    for (const std::string& o : options)
        if (!o.empty()) args.push_back(o);
    server = std::make_unique<standin>(args);
}

std::vector<std::vector<std::string>> starstandin::calls() const
{
    std::vector<std::vector<std::string>> got;
    std::ifstream in(dir.path("calls"));
    std::string line;
    // Each logged line is one call, split into its tab-separated fields.
    while (std::getline(in, line)) {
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
    // Hours times 54000 gives arcseconds, scaled by cos(dec): 1e-5 h at -30 degrees is 0.54 ×
    // 0.866 ≈ 0.47 arcsec.
    double dra = (s.alpha - want.ra) * 15 * 3600 * std::cos(want.dec * D2R);
    double ddec = (s.delta - want.dec) * 3600;
    if (std::hypot(dra, ddec) <= arcsec && std::fabs(s.mag - want.mag) <= mag)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "star " << s.id << " at " << s.alpha << " h " << s.delta << " deg mag " << s.mag
           << " is not near " << want.ra << " h " << want.dec << " deg mag " << want.mag;
}
