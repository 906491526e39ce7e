// The sky window's parts that need no display: scale limits, the first view's
// scale, the information line, and the image viewer's start and end.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/constants.h"
#include "core/strutil.h"
#include "engine/obs.h"
#include "scratchdir.h"
#include "signing/settings.h"
#include "sky/catalog.h"
#include "sky/pmap.h"
#include "sky/projection.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"
#include "skyfix.h"
#include "skywin/skywin.h"
#include "skywin/viewer.h"
#include "standin.h"

namespace {

using SkyWindow = SkyTest;

// Zooming in and out stops at 0.2 and at the catalogue's maximum; a catalogue
// with a smaller maximum brings the scale down to it.
TEST_F(SkyWindow, ScaleLimits)
{
    struct {
        int cat;
        double set, want;
        int at_max;
    } rows[] = {{CAT_USNO_AO, 15, 15, 1},   {CAT_USNO_AO, 16, 15, 1}, {CAT_USNO_AO, 0.1, 0.2, 0},
                {CAT_SAO, 1000, 1000, 0},   {CAT_GSC, 1000, 200, 1},  {CAT_GSCP, 150, 150, 0},
                {CAT_USNO_SA, 41, 40, 1},   {CAT_GAIA, 1200, 1200, 1}, {CAT_PPM, 0.2, 0.2, 0}};
    for (const auto& r : rows) {
        Cat.catalog = r.cat;
        Map.map_scale = r.set;
        adjust_scale();
        EXPECT_DOUBLE_EQ(Map.map_scale, r.want) << r.cat << " " << r.set;
        EXPECT_EQ(is_maxscale(), r.at_max) << r.cat << " " << r.set;
    }
}

// The window opens 800 by 650 where the screen holds it with a window manager's
// frame beside it and a title bar and panel below; on smaller screens it takes
// what they leave, and its minimum never exceeds that.
TEST(SkyWindowSize, FitsTheScreen)
{
    struct {
        int sw, sh;
        skysize want;
    } rows[] = {
        {1600, 1200, {800, 650, 400, 300, 1600, 1145}}, {1280, 1024, {800, 650, 400, 300, 1280, 969}},
        {1024, 768, {800, 650, 400, 300, 1024, 713}},   {812, 705, {800, 650, 400, 300, 812, 650}},
        {811, 704, {799, 649, 400, 300, 811, 649}},     {800, 600, {788, 545, 400, 300, 800, 545}},
        {640, 480, {628, 425, 400, 300, 640, 425}},     {400, 300, {388, 245, 388, 245, 400, 245}},
        {10, 40, {1, 1, 1, 1, 10, 1}},
    };
    for (const auto& r : rows) {
        const skysize s = sky_size(r.sw, r.sh);
        const std::string at = std::to_string(r.sw) + "x" + std::to_string(r.sh);
        EXPECT_EQ(s.w, r.want.w) << at;
        EXPECT_EQ(s.h, r.want.h) << at;
        EXPECT_EQ(s.min_w, r.want.min_w) << at;
        EXPECT_EQ(s.min_h, r.want.min_h) << at;
        EXPECT_EQ(s.max_w, r.want.max_w) << at;
        EXPECT_EQ(s.max_h, r.want.max_h) << at;
    }
}

// The first view spans the instrument's guider areas, within the catalogue's limits.
TEST_F(SkyWindow, OpeningScaleGoesThroughTheLimits)
{
    Obs* obs = defobs(nullptr);
    obs->Instr_mt = &sky_voran;
    Skyrun.obs = obs;
    Gcam.nguiders = 2;
    for (int i : {0, 1}) {
        Gcam.gdr[i].mode = 1;
        Gcam.gdr[i].position_u.p.rhi = i ? 985 : 975;
    }
    Cat.catalog = CAT_USNO_AO;
    EXPECT_NEAR(opening_scale(650), 1.2 * 1960 / 650, 1e-12);
    Gcam.gdr[0].position_u.p.rhi = Gcam.gdr[1].position_u.p.rhi = 10000;
    EXPECT_DOUBLE_EQ(opening_scale(650), 15);
    Cat.catalog = CAT_SAO;
    EXPECT_NEAR(opening_scale(650), 1.2 * 20000 / 650, 1e-12);
    // Another instrument takes the larger size sx (1960 at start): 0.5 sx / h.
    obs->Instr_mt = nullptr;
    EXPECT_NEAR(opening_scale(650), 1.2 * 1960 / 650, 1e-12);
    Skyrun.obs = nullptr;
    obs->Instr_mt = nullptr;
    kill_obs(obs);
}

int closed_calls;
void count_close() { closed_calls++; }

// Without a display the window cannot be made: the designer goes on, told so.
TEST_F(SkyWindow, AWindowThatCannotOpenSaysWhyAndStaysClosed)
{
    closed_calls = 0;
    Skyrun.closed = count_close;
    Skyrun.skywin_active = 1;
    int sleep = 20;
    printed p = capture([&] { EXPECT_EQ(skywin_handle(&sleep), 0); });
    EXPECT_NE(p.err.find(" ** The sky window could not be opened"), std::string::npos) << p.err;
    EXPECT_EQ(Skyrun.skywin_active, 0);
    EXPECT_EQ(closed_calls, 1);
    EXPECT_EQ(Skywin.skywin.disp, nullptr);
    p = capture([&] { EXPECT_EQ(skywin_handle(&sleep), 0); });
    EXPECT_EQ(p.err, "");
}

// The information line by guider kind, debug level and mouse button.
class InfoLine : public ShownObs {
protected:
    char name[64];
    void SetUp() override
    {
        ShownObs::SetUp();
        view(12.5, -30.25, 0, 1, 800, 650, CAT_USNO_AO);
        cat_create_name(name, CAT_USNO_AO, 6000012345);
        Gcam.nguiders = 0;
        Gcam.g_field_w = Gcam.g_field_h = 600;
        Gcam.g_unit_x = Gcam.g_unit_y = 4;
        Gcam.g_center_x = Gcam.g_center_y = 512;
        Gcam.g_maglimit = 16;
        Gcam.g_brightlim = 10;
    }
    void stars(float mag, double x = 0, double y = 0)
    {
        set_list({star_at(x, y, mag, "G2", 6000012345)});
        Stars.maplist[0].alpha = 12.5;  // exactly, for the written position
        Stars.maplist[0].delta = -30.25;
    }
    std::string n(const char* form) { return strfmt(form, name); }
};

// alpha_str writes seconds as "%04.2f".
const std::string centre = "  12:30:0.00 -30:15:00.0";

TEST_F(InfoLine, SingleGuiderField)
{
    struct {
        float mag;
        int button, dlevel;
        const char* name;
        std::string pos, extra;
    } rows[] = {
        {12, 2, 0, "%s V=12.0", centre, ""},
        {12, 1, 0, "%s V=12.0", centre, ""},
        {12, 3, 1, "%s,G2,V=12.0", centre, " x=512.00, y=512.00"},
        {17, 2, 0, "%s V=17.0", centre + " Faint!", ""},
        {17, 3, 0, "%s V=17.0", centre, " Faint!"},
        {9, 1, 0, "%s V=9.0", centre, " Bright!"},
    };
    for (const auto& r : rows) {
        stars(r.mag);
        const skytext t = compose_skytext(0, r.button, r.dlevel);
        EXPECT_EQ(t.name, n(r.name)) << r.mag << " " << r.button;
        EXPECT_EQ(t.pos, r.pos) << r.mag << " " << r.button;
        EXPECT_EQ(t.extra, r.extra) << r.mag << " " << r.button;
        const std::string want = r.button == 2 ? t.name + t.pos : r.button == 1 ? t.name + t.extra
                                                                                : t.name + t.pos + t.extra;
        EXPECT_EQ(t.line, want);
    }
    stars(12, 400, 0);  // outside the field
    EXPECT_EQ(compose_skytext(0, 1, 0).extra, " OUT OF FIELD");
    EXPECT_EQ(compose_skytext(0, 3, 0).extra, "");
}

TEST_F(InfoLine, GuideProbes)
{
    Gcam.nguiders = 1;
    guiderdata& g = Gcam.gdr[0];
    g.mode = 3;
    g.position_u.p = {875, 975, 63, 110, 925, 86.5f};
    g.mag = 17, g.bmag = 11;
    const double a = 85 * D2R;
    struct {
        float mag;
        double r;
        int button, dlevel;
        const char* name;
        const char* extra;
    } rows[] = {
        {12, 925, 1, 0, "0:%s G2 V=12.00", ""},
        {12, 925, 3, 1, "0:%s,G2,V=12.00", " G=1 r=925.0 a=85.0  gx=0.0 gy=0.0"},
        {12, 1000, 3, 0, "0:%s G2 V=12.00", " OUT OF FIELD"},
        {9, 925, 1, 0, "0:%s G2 V=9.00", " Bright!"},
        {9, 925, 2, 0, "0:%s G2 V=9.00", " Bright!"},  // in the extra part, which button 2 leaves out
        {9, 1000, 1, 0, "0:%s G2 V=9.00", " OUT OF FIELD"},
    };
    for (const auto& r : rows) {
        stars(r.mag, std::cos(a) * r.r, std::sin(a) * r.r);
        const skytext t = compose_skytext(0, r.button, r.dlevel);
        EXPECT_EQ(t.name, n(r.name)) << r.mag << " " << r.r << " " << r.button;
        EXPECT_EQ(t.extra, r.extra) << r.mag << " " << r.r << " " << r.button;
        EXPECT_EQ(t.line, r.button == 2 ? t.name + t.pos : t.name + t.pos + t.extra);
    }
    g.mode = 2;  // rectangular
    g.position_u.r = {-100, 100, 300, 500, 0, 400};
    stars(12, 10, 420);
    EXPECT_EQ(compose_skytext(0, 3, 1).extra, " G=1 dx=10.0 dy=420.0");
}

// ---- The image viewer

// The zombie children of this process.
int zombies()
{
    int n = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = readdir(d)) {
        std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(f, line)) continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        int ppid;
        rest >> state >> ppid;
        if (state == 'Z' && ppid == getpid()) ++n;
    }
    closedir(d);
    return n;
}

class Viewer : public SkyTest {
protected:
    scratchdir dir;
    std::string stub, out;
    void SetUp() override
    {
        SkyTest::SetUp();
        stub = dir.path("stub viewer");
        out = dir.path("args");
        std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"$STUB_OUT\"\n";
        chmod(stub.c_str(), 0755);
        setenv("STUB_OUT", out.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("STUB_OUT");
        SkyTest::TearDown();
    }
    // Collects the viewers, at most 5 s.
    bool all_ended()
    {
        for (int i = 0; i < 500; ++i) {
            if (view_reap() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(Viewer, TheSurveyAddressAndTheProgram)
{
    envvars env{{"VQ_SURVEYURL", "http://survey.example"}, {"VQ_VIEWER", "myviewer"}, {"MYDISPLAY", ""}};
    vq_settings_load();
    EXPECT_EQ(survey_address(12.5, -30.25),
              "http://survey.example/cgi-bin/dss_search?v=3&r=187.50000&d=-30.25000&e=J2000&h=1.5&w=1.5&f=gif");
    EXPECT_EQ(viewer_program(), "myviewer");
    env.set("MYDISPLAY", "/opt/bin/viewer --new-window");
    EXPECT_EQ(viewer_program(), "/opt/bin/viewer --new-window");
}

// One argument, however many '&' it holds; no shell sees it.
TEST_F(Viewer, OneArgumentNoShellAndNoZombie)
{
    const std::string address = survey_address(1, 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(view_start(stub, address), 0);
    ASSERT_TRUE(all_ended());
    EXPECT_EQ(zombies(), 0);
    std::string want;
    for (int i = 0; i < 5; ++i) want += "1\n" + address + "\n";
    EXPECT_EQ(slurp(out), want);
}

TEST_F(Viewer, ASecondCommandInTheNameRunsNothing)
{
    const std::string pwned = dir.path("pwned");
    printed p = capture([&] { EXPECT_EQ(view_start(stub + ";touch " + pwned, "x"), -1); });
    EXPECT_NE(p.err.find("could not be started"), std::string::npos) << p.err;
    struct stat st;
    EXPECT_NE(stat(pwned.c_str(), &st), 0);
    EXPECT_EQ(slurp(out), "");
    EXPECT_EQ(view_reap(), 0);
    EXPECT_EQ(zombies(), 0);
}

// Reaping the viewers leaves the program's other children alone: the designer
// still waits for its generator and gets its status.
TEST_F(Viewer, ReapingLeavesOtherChildrenAlone)
{
    const pid_t other = fork();
    if (other == 0) {
        usleep(300000);
        _exit(5);
    }
    ASSERT_GT(other, 0);
    EXPECT_EQ(view_start(stub, "y"), 0);
    ASSERT_TRUE(all_ended());
    int st = 0;
    ASSERT_EQ(waitpid(other, &st, 0), other);
    EXPECT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 5);
}

}  // namespace
