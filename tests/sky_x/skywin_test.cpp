// The sky window on the private X server. The test program plays the designer: it
// fills the record the designer hands over, polls skywin_handle as the designer's
// loop does, and a robot (xdotool) clicks as a user would.
#include "xshot.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "core/constants.h"
#include "core/strutil.h"
#include "engine/obs.h"
#include "scratchdir.h"
#include "signing/settings.h"
#include "sky/catalog.h"
#include "sky/guide.h"
#include "sky/pmap.h"
#include "sky/projection.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"
#include "skyfix.h"
#include "skywin/skywin.h"
#include "skywin/viewer.h"
#include "smallx.h"
#include "standin.h"

namespace {

using namespace xfix;

constexpr double RA0 = 10, DEC0 = -30;  // the field, 2000

// lightskyblue (0x8787, 0xCECE, 0xFAFA) times 0.975, eight bits of each on a
// 24-bit screen.
constexpr unsigned long SKY = ((unsigned long)(0x8787 * 0.975) >> 8 << 16) | ((unsigned long)(0xCECE * 0.975) >> 8 << 8) |
                              ((unsigned long)(0xFAFA * 0.975) >> 8);
constexpr unsigned long RED = 0xFF0000, YELLOW = 0xFFFF00, BLACK = 0, WHITE = 0xFFFFFF;

int closed_calls, moved_calls;
void on_closed() { closed_calls++; }
void on_moved() { moved_calls++; }

// What the sky window's tests share, on the display the library is open on: the
// designer's record filled for a field of stars, and the window polled and driven.
class sky_rig {
protected:
    scratchdir dir;
    std::unique_ptr<envvars> env;
    Obs* obs = nullptr;
    int changed = 0;
    std::vector<liststar> field;
    // Plane positions (arcsec, at slit angle 0) of the field's stars by name.
    vect2 in_area1{925 * std::cos(85 * D2R), 925 * std::sin(85 * D2R)}, in_area2{0, -930}, bright{150, 150};

    void rig_up()
    {
        reset_sky();
        env.reset(new envvars{{"CATPATH", dir.path("cats")}, {"CATCACHE", "/dev/null"}, {"MYDISPLAY", ""},
                              {"CATSERVER", ""}, {"VQ_SURVEYURL", "http://survey.example"}});
        vq_settings_load();
        closed_calls = moved_calls = 0;
        make_field();
        Gcam.GDAT = read_gdata(VQ_DATA_DIR "/pmap.dat");
        obs = defobs(nullptr);
        obs->Instr_mt = &sky_voran;
        obs->ra = RA0 * H2R;
        obs->dec = DEC0 * D2R;
        obs->angle = 0;
        obs->ha = 1;
        Skyrun.obs = obs;
        Skyrun.changed = &changed;
        Skyrun.tellat = SITE_LAT;
        Skyrun.closed = on_closed;
        Skyrun.centre_moved = on_moved;
        init_gcenter();
    }
    void rig_down()
    {
        kill_skywin();
        Skyrun.obs = nullptr;
        if (obs) {
            obs->Instr_mt = nullptr;
            kill_obs(obs);
        }
        reset_sky();
        env.reset();
    }

    // Bright stars in both guider areas and near the centre, and a scatter of
    // fainter ones.
    void make_field()
    {
        view(RA0, DEC0, 0, 1, 800, 650, CAT_USNO_AO);
        auto add = [&](vect2 p, float mag) {
            const CATstar s = star_at(p.x, p.y, mag);
            field.push_back(liststar{s.alpha, s.delta, mag, ""});
        };
        add(in_area1, 13);
        add(in_area2, 13.5f);
        add(bright, 9.5f);
        for (int i = 0; i < 24; ++i) {
            const double r = 250 + 45 * i, a = 0.9 * i;
            add(vect2{r * std::cos(a), r * std::sin(a)}, 14 + 0.1f * i);
        }
        reset_skymap();
    }

    // Polls the window as the designer's loop does until `until` holds (10 s at most).
    bool poll(const std::function<bool()>& until, int ms = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int sleep = 20;
        while (std::chrono::steady_clock::now() < end) {
            const int n = skywin_handle(&sleep);
            if (until()) return true;
            if (n == 0) GWX_Sleep(&sleep, 15, 100);
        }
        return false;
    }
    static bool drawn()
    {
        return Skywin.skywin.disp && Stars.map_nstars > 0 && !Skywin.skydraw && !Skywin.recalc_on_map;
    }
    // Opens the window and waits for its first map.
    void open_sky()
    {
        Skyrun.skywin_active = 1;
        ASSERT_TRUE(poll(drawn)) << "the sky window did not draw";
        poll([] { return false; }, 300);
    }
    // The robot's actions on the sky window, while the window is polled; true when
    // the robot succeeded and `until` holds.
    bool act(const std::string& acts, const std::function<bool()>& until = [] { return true; })
    {
        std::istringstream place(acts);
        std::string x, y;
        place >> x >> y;
        if (presses_keys(acts) && !keyboard_at(Skywin.skywin.win, x + " " + y)) return false;
        const pid_t pid = robot("xdotool mousemove --window " + std::to_string(Skywin.skywin.win) + " " + acts);
        bool ended = false;
        int st = 0;
        const bool ok = poll([&] {
            if (!ended && waitpid(pid, &st, WNOHANG) == pid) ended = true;
            return ended && until();
        });
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
        }
        return ok && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }
    // The window pixel of the list star nearest to plane point p.
    static std::string pixel_of(vect2 p)
    {
        int best = -1;
        double d2 = 1e30;
        for (int i = 0; i < Stars.map_nstars; ++i) {
            const vect2 q = xyproj(Stars.maplist[i].v);
            const double d = std::hypot(q.x - p.x, q.y - p.y);
            if (d < d2) d2 = d, best = i;
        }
        int x = 0, y = 0;
        if (best >= 0) map_coords(&x, &y, Stars.maplist[best].v);
        return std::to_string(x) + " " + std::to_string(y);
    }
    static int star_near(vect2 p)
    {
        for (int i = 0; i < Stars.map_nstars; ++i) {
            const vect2 q = xyproj(Stars.maplist[i].v);
            if (std::hypot(q.x - p.x, q.y - p.y) < 1) return i;
        }
        return -1;
    }
    // The white cells of the information line along the foot of a screenshot.
    static int info_cells(const shot& s)
    {
        int cell = 0;
        for (int y = s.h - 20; y < s.h; ++y)
            for (int x = 0; x < 300; ++x) cell += s.at(x, y) == WHITE;
        return cell;
    }
};

class skywin_x : public window_test, protected sky_rig {
protected:
    void SetUp() override
    {
        window_test::SetUp();
        rig_up();
    }
    void TearDown() override
    {
        rig_down();
        window_test::TearDown();
    }
};

TEST_F(skywin_x, opensOnAGeneratedCatalogueAndChoosesGuideStars)
{
    mkcatalog(dir.path("cats"), field, "usno-a,sao");
    open_sky();
    char* name = nullptr;
    XFetchName(gwx_app->disp, Skywin.skywin.win, &name);
    EXPECT_STREQ(name, "VOvi-Sky");
    XFree(name);
    XWindowAttributes a;
    XGetWindowAttributes(gwx_app->disp, Skywin.skywin.win, &a);
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, 650);
    EXPECT_EQ(Stars.USEXMLRPC, 1);
    EXPECT_EQ(Cat.catalog, CAT_USNO_AO);
    EXPECT_EQ(Stars.map_nstars, (int)field.size());
    // The first view spans both probes' areas (1.2 x (975 + 985) / 650 "/px).
    EXPECT_NEAR(Map.map_scale, 1.2 * 1960 / 650, 1e-9);
    // The automatic choice took the stars in the two areas.
    EXPECT_EQ(check_guidestar(&obs->gp1), star_near(in_area1));
    EXPECT_EQ(check_guidestar(&obs->gp2), star_near(in_area2));
    EXPECT_EQ(changed & 1, 1);
    const shot s = wait_for(Skywin.skywin.win, [](const shot& s) { return s.count(RED) > 20; });
    save(s, KV_ARTIFACTS, "sky-window.png");
    EXPECT_EQ(s.at(700, 600), SKY);
    EXPECT_GT(s.count(RED), 20);  // guide-star circles
    EXPECT_EQ(s.at(405, 325), BLACK);  // centre cross (its arm the arrows leave free)
    EXPECT_EQ(s.at(400, 330), BLACK);
}

TEST_F(skywin_x, opensOnTheStarServerWhenNoCatalogueOpens)
{
    starstandin server(field);
    env->set("CATSERVER", "127.0.0.1");
    env->set("CATPORT", std::to_string(server.server->port));
    testing::internal::CaptureStderr();
    open_sky();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" local cat_open ("), std::string::npos) << err;
    EXPECT_NE(err.find(" Make sure \"CATPATH\" is defined correctly.\n Using network catalog feature.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(Stars.USEXMLRPC, 3);
    EXPECT_EQ(Stars.map_nstars, (int)field.size());
    save(take(Skywin.skywin.win), KV_ARTIFACTS, "sky-window-server.png");
}

// An empty field: the window stays, and its information line says why.
TEST_F(skywin_x, anEmptyFieldShowsAnEmptyMap)
{
    mkcatalog(dir.path("cats"), {{RA0 + 6, DEC0, 12, ""}}, "usno-a");
    Skyrun.skywin_active = 1;
    ASSERT_TRUE(poll([] { return Skywin.skywin.disp && !Skywin.skydraw && Skywin.nstars == 0 && !Skywin.recalc_on_map; }));
    poll([] { return false; }, 300);
    EXPECT_EQ(Skyrun.skywin_active, 1);
    const shot s = take(Skywin.skywin.win);
    EXPECT_GT(s.count(WHITE), 100);  // the note's white cell at the bottom
}

TEST_F(skywin_x, zoomReCenterAndTheDesignersFields)
{
    mkcatalog(dir.path("cats"), field, "usno-a");
    open_sky();
    const double s0 = Map.map_scale;
    ASSERT_TRUE(act("763 11 sleep 0.2 click 1", [&] { return Map.map_scale < s0; }));  // zoom in, button 1
    EXPECT_NEAR(Map.map_scale, s0 / 1.25, 1e-9);
    ASSERT_TRUE(act("763 11 sleep 0.2 click 3", [&] { return Map.map_scale < s0 / 1.3; }));
    EXPECT_NEAR(Map.map_scale, s0 / 2.5, 1e-9);
    ASSERT_TRUE(act("786 11 sleep 0.2 click 2", [&] { return Map.map_scale > s0 / 2.5; }));  // zoom out
    EXPECT_NEAR(Map.map_scale, s0 / 2.5 * 1.5, 1e-9);
    Map.map_scale = 15;  // USNO-A's largest: zooming out does nothing
    ASSERT_TRUE(act("786 11 sleep 0.2 click 1 sleep 0.3"));
    EXPECT_DOUBLE_EQ(Map.map_scale, 15);

    // The middle button moves the field centre; ReCenter turns yellow and brings it back.
    Map.map_scale = s0;
    Skywin.skydraw |= 3;
    poll(drawn);
    changed = 0;
    ASSERT_TRUE(act("200 200 sleep 0.2 click 2", [&] { return obs->ra != RA0 * H2R && Skywin.recent; }));
    EXPECT_EQ(changed & 1, 1);
    EXPECT_GE(moved_calls, 1);
    EXPECT_GT(obs->ra * R2H, RA0);  // up and left: east
    poll(drawn);
    EXPECT_EQ(Skywin.rcbut.flag, 0);
    EXPECT_GT(take(Skywin.rcbut.win).count(YELLOW), 200);
    ASSERT_TRUE(act("514 11 sleep 0.2 click 1", [&] { return !Skywin.recent; }));  // ReCenter
    EXPECT_NEAR(obs->ra, RA0 * H2R, 1e-12);
    EXPECT_NEAR(obs->dec, DEC0 * D2R, 1e-12);
    poll(drawn);
    EXPECT_EQ(Skywin.rcbut.flag, 16);

    // The slit angle is followed beyond 3e-5 degrees only.
    obs->angle = 0.00002 * D2R;
    poll([] { return false; }, 200);
    EXPECT_EQ(Map.map_pa, 0);
    obs->angle = 0.0001 * D2R;
    ASSERT_TRUE(poll([] { return Map.map_pa != 0; }));
    EXPECT_NEAR(Map.map_pa, -0.0001 * D2R, 1e-15);
}

// Popup rows are 18 pixels; the list opens with the shown catalogue over the button.
TEST_F(skywin_x, catalogueChange)
{
    mkcatalog(dir.path("cats"), field, "usno-a,sao");
    open_sky();
    const std::string pick_sao = "30 11 sleep 0.2 mousedown 1 sleep 0.4 mousemove_relative -- 0 -90 sleep 0.3 mouseup 1";
    ASSERT_TRUE(act(pick_sao, [] { return Cat.catalog == CAT_SAO && drawn(); }));
    EXPECT_EQ(Skywin.default_cat, CAT_SAO);
    EXPECT_EQ(Skywin.camenu.sel, CAT_SAO);
    EXPECT_GT(Stars.map_nstars, 0);
    // GSC is not in the tree: said, and SAO stays.
    testing::internal::CaptureStderr();
    const bool ok = act("30 11 sleep 0.2 mousedown 1 sleep 0.4 mousemove_relative -- 0 36 sleep 0.3 mouseup 1 sleep 0.3");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    EXPECT_NE(err.find("cat_open(" + dir.path("cats") + ") failed\n"), std::string::npos) << err;
    EXPECT_EQ(Cat.catalog, CAT_SAO);
    EXPECT_EQ(Skywin.camenu.sel, CAT_SAO);
    EXPECT_EQ(Cat.ok, 1);
    // USNO-SA cannot be chosen.
    ASSERT_TRUE(act("30 11 sleep 0.2 mousedown 1 sleep 0.4 mousemove_relative -- 0 72 sleep 0.3 mouseup 1 sleep 0.3"));
    EXPECT_EQ(Cat.catalog, CAT_SAO);
}

TEST_F(skywin_x, selectingAGuideStarAndTheViewer)
{
    mkcatalog(dir.path("cats"), field, "usno-a");
    obs->autogs = 0;
    open_sky();
    const int star = star_near(in_area1);
    ASSERT_GE(star, 0);
    ASSERT_TRUE(act(pixel_of(in_area1) + " sleep 0.2 click 1", [&] { return obs->gp1.ep != 0 && drawn(); }));
    EXPECT_EQ(Stars.map_sel, star);
    EXPECT_EQ(check_guidestar(&obs->gp1), star);
    EXPECT_EQ(obs->gp1.cn, (unsigned long)Stars.maplist[star].id);
    const shot s = take(Skywin.skywin.win);
    save(s, KV_ARTIFACTS, "sky-window-selected.png");
    EXPECT_EQ(s.h, 650);
    EXPECT_GT(info_cells(s), 300);
    ASSERT_TRUE(act(pixel_of(in_area1) + " sleep 0.2 click 1", [&] { return obs->gp1.ep == 0; }));

    // Control and the right button start the viewer with the survey's address.
    const std::string stub = dir.path("stub"), out = dir.path("args");
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"" << out << "\"\n";
    chmod(stub.c_str(), 0755);
    env->set("MYDISPLAY", stub);
    const int b = star_near(bright);
    const std::string want = "1\n" + survey_address(Stars.maplist[b].alpha, Stars.maplist[b].delta) + "\n";
    ASSERT_TRUE(act(pixel_of(bright) + " sleep 0.2 keydown ctrl click 3 keyup ctrl", [&] { return slurp(out) == want; }));
    // A name with ';' and a second command is one (missing) program.
    env->set("MYDISPLAY", stub + ";touch " + dir.path("pwned"));
    testing::internal::CaptureStderr();
    const bool ok = act(pixel_of(bright) + " sleep 0.2 keydown ctrl click 3 keyup ctrl sleep 0.3");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    EXPECT_NE(err.find("could not be started"), std::string::npos) << err;
    struct stat st;
    EXPECT_NE(stat(dir.path("pwned").c_str(), &st), 0);
    EXPECT_EQ(slurp(out), want);
    EXPECT_TRUE(poll([] { return view_reap() == 0; }, 3000));
}

// The designer's own window goes on when the sky window's connection is killed;
// opening the sky window again fetches anew.
TEST_F(skywin_x, killingItsConnectionClosesOnlyTheSkyWindow)
{
    mkcatalog(dir.path("cats"), field, "usno-a");
    MainWindow& designer = *window();
    open(&designer, 900, 40, 200, 120, "designer");
    open_sky();
    char cmd[64];
    snprintf(cmd, sizeof cmd, "xkill -id 0x%lx >/dev/null", (unsigned long)Skywin.skywin.win);
    ASSERT_EQ(system(cmd), 0);
    ASSERT_TRUE(poll([] { return Skywin.skywin.disp == nullptr; }));
    EXPECT_EQ(Skyrun.skywin_active, 0);
    EXPECT_EQ(closed_calls, 1);
    EXPECT_EQ(Stars.map_savn, 0);
    EXPECT_EQ(Cat.cp, nullptr);
    GWX_SendExpose_Ext(designer.disp, designer.win);
    XEvent ev;
    ASSERT_TRUE(pump(&designer, [](const XEvent& e, int r) { return r == 1 && e.type == Expose; }, &ev));
    open_sky();
    EXPECT_EQ(Stars.map_nstars, (int)field.size());
}

// The window manager's close (twm's f.delete) is "Quit Window": the window closes
// and the designer's Options entry is told.
TEST_F(skywin_x, aWindowManagersCloseIsQuitWindow)
{
    mkcatalog(dir.path("cats"), field, "usno-a");
    twm wm(dir.path());
    open_sky();
    ASSERT_TRUE(poll([] { return find_managed("VOvi-Sky", 1) == Skywin.skywin.win; }));
    testing::internal::CaptureStderr();
    const bool ok = act("400 300 sleep 0.3 key F9", [] { return Skywin.skywin.disp == nullptr; });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    EXPECT_EQ(Skyrun.skywin_active, 0);
    EXPECT_EQ(closed_calls, 1);
    EXPECT_EQ(Cat.cp, nullptr) << "its catalogue closed";
    EXPECT_EQ(err.find("unknown sky event"), std::string::npos) << err;
}

// Drop-down rows start 21 pixels down (button 18 + 1 + its border); "Star Colors"
// is row 3, "Quit Window" row 9.
TEST_F(skywin_x, featuresMenuAndQuitWindow)
{
    mkcatalog(dir.path("cats"), field, "usno-a");
    open_sky();
    EXPECT_EQ(Map.map_sc, 0);
    ASSERT_TRUE(act("400 11 sleep 0.2 mousedown 1 sleep 0.4 mousemove --window " + std::to_string(Skywin.skywin.win) +
                        " 400 84 sleep 0.3 mouseup 1",
                    [] { return Map.map_sc == 1; }));
    EXPECT_EQ(Skywin.fxmenu.entry[FX_SC].flag & 0x80, 0x80);
    ASSERT_TRUE(act("400 11 sleep 0.2 mousedown 1 sleep 0.4 mousemove --window " + std::to_string(Skywin.skywin.win) +
                        " 400 192 sleep 0.3 mouseup 1",
                    [] { return Skywin.skywin.disp == nullptr; }));
    EXPECT_EQ(Skyrun.skywin_active, 0);
    EXPECT_EQ(closed_calls, 1);
}

constexpr char NO_SERVER[] = "XML-RPC Fault: No star server: CATSERVER or VQ_STARSERVER names none (\"\") (-500)";

// The text of the box after the fault of no star server, with no local catalogue
// opened in the folders named (as written, in order) under CATPATH as named.
std::string no_stars_told(const std::string& folders, const std::string& catpath)
{
    return "Internet catalog service not available, and no local catalog opened at " + folders + " (" + catpath +
           "): the sky window has no stars to show. " + NO_SERVER + ".";
}

constexpr char FALLBACKS[] = "\"../CATS\", \"../gcats\", \"./CATS\", \"./gcats\" or \"/usr/local/etc/gcats\"";

// No catalogue tree and no star server: the window closes, the designer's Options
// entry is told first, then the box it shows says why; the console has the
// service's fault as before.
TEST_F(skywin_x, noStarSourceIsToldInABoxOnceTheWindowHasClosed)
{
    static std::vector<std::string> told;
    told.clear();
    Skyrun.tell = [](const char* title, const char* text) {
        told.push_back(strfmt("%d|%s|%s", closed_calls, title, text));
    };
    testing::internal::CaptureStderr();
    Skyrun.skywin_active = 1;
    const bool closed = poll([] { return !told.empty(); });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(closed) << err;
    EXPECT_EQ(Skywin.skywin.disp, nullptr);
    EXPECT_EQ(Skyrun.skywin_active, 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "1|Sky Window Alert|" + no_stars_told("\"" + dir.path("cats") + "\", " + FALLBACKS,
                                                              "CATPATH \"" + dir.path("cats") + "\""));
    EXPECT_NE(err.find(std::string(NO_SERVER) + "\n  ** Internet catalog service not available. **\n"),
              std::string::npos)
        << err;
    // Nothing more is told while the window stays closed.
    poll([] { return false; }, 300);
    EXPECT_EQ(told.size(), 1u);
}

// The box names every folder looked in for a local catalogue, in the order tried,
// CATPATH's first: the last build named the built-in fallback alone when CATPATH's
// folder was not there. A folder holding "usno-o" ends the search, whether or not
// its catalogue then opens; the folders are named as given, relative ones too.
TEST_F(skywin_x, theBoxNamesEveryFolderTriedForALocalCatalogue)
{
    dir.mkdir("run");
    dir.mkdir("empty");
    dir.mkdir("broken/usno-o");
    const std::string no = dir.path("nocats"), empty = dir.path("empty"), broken = dir.path("broken");
    const struct {
        const char* catpath;  // null: unset
        std::string value, gmapcats, folders;
    } rows[] = {
        {"not there", no, "", "\"" + no + "\", " + FALLBACKS},
        {"two folders, then GMAPCATS", no + ":" + empty, dir.path("gm"),
         "\"" + no + "\", \"" + empty + "\", \"" + dir.path("gm") + "\", " + FALLBACKS},
        {"a catalogue that does not open", no + ":" + broken + ":" + empty, "", "\"" + no + "\" or \"" + broken + "\""},
        {"after an empty element", no + "::" + empty, "", "\"" + no + "\", " + FALLBACKS},
        {nullptr, "", "", FALLBACKS},
    };
    indir here(dir.path("run"));
    for (const auto& r : rows) {
        rig_down();
        rig_up();
        envvars e{{"GMAPCATS", r.gmapcats}};
        if (r.catpath) e.set("CATPATH", r.value);
        else e.unset("CATPATH");
        if (r.gmapcats.empty()) e.unset("GMAPCATS");
        static std::string told;
        told.clear();
        Skyrun.tell = [](const char*, const char* text) { told = text; };
        testing::internal::CaptureStderr();
        Skyrun.skywin_active = 1;
        const bool closed = poll([] { return !told.empty(); });
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(closed) << "no box within 10 s, CATPATH " << (r.catpath ? r.catpath : "unset") << "\n" << err;
        EXPECT_EQ(told, no_stars_told(r.folders, r.catpath ? "CATPATH \"" + r.value + "\"" : "CATPATH is not set"))
            << (r.catpath ? r.catpath : "CATPATH unset");
    }
}

// Screens of laptops under twm with its title bars: the window's size there.
struct screen_case {
    const char* size;
    int w, h;
};
void PrintTo(const screen_case& c, std::ostream* os) { *os << c.size; }

class small_sky : public sky_rig, public ::testing::TestWithParam<screen_case> {
protected:
    std::unique_ptr<small_screen> screen;
    void SetUp() override
    {
        signal(SIGALRM, on_alarm);
        alarm(80);
        screen = std::make_unique<small_screen>(dir.path(), GetParam().size, true);
        ASSERT_FALSE(screen->name.empty()) << "no small X server";
        rig_up();
    }
    void TearDown() override
    {
        rig_down();
        screen.reset();
        alarm(0);
    }
};

// The window, its frame and the information line at its foot stand on the screen:
// 800 by 650 where the screen holds that, else as much as it holds (on an 800x600
// screen it was 800 by 650, the line of the star picked below the screen). The
// first view still spans both probes' areas.
TEST_P(small_sky, theWindowAndItsInformationLineFitTheScreen)
{
    const screen_case& sc = GetParam();
    mkcatalog(dir.path("cats"), field, "usno-a");
    obs->autogs = 0;
    open_sky();
    ASSERT_TRUE(poll([] { return find_managed("VOvi-Sky", 1) == Skywin.skywin.win; })) << "twm took the window";
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(gwx_app->disp, Skywin.skywin.win, &a));
    EXPECT_EQ(a.width, sc.w);
    EXPECT_EQ(a.height, sc.h);
    EXPECT_EQ(Map.map_h, sc.h);
    EXPECT_TRUE(framed_on_screen(Skywin.skywin.win));
    EXPECT_NEAR(Map.map_scale, 1.2 * 1960 / sc.h, 1e-9);
    ASSERT_TRUE(act(pixel_of(in_area1) + " sleep 0.2 click 1", [&] { return obs->gp1.ep != 0 && drawn(); }));
    EXPECT_EQ(Stars.map_sel, star_near(in_area1));
    const shot s = wait_for(Skywin.skywin.win, [](const shot& s) { return info_cells(s) > 300; });
    ASSERT_FALSE(s.px.empty()) << "the window is wholly on the screen";
    EXPECT_GT(info_cells(s), 300) << "the information line at the window's foot";
    save(take(gwx_app->rwin), KV_ARTIFACTS, std::string("sky-window-") + sc.size + ".png");
}

INSTANTIATE_TEST_SUITE_P(screen, small_sky,
                         ::testing::Values(screen_case{"1024x768", 800, 650}, screen_case{"800x600", 788, 545}),
                         [](const ::testing::TestParamInfo<screen_case>& i) {
                             return std::string("screen") + i.param.size;
                         });

}  // namespace
