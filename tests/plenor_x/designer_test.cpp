// The designer's window on the private X server: the built plenor opens its window
// for an observation with the geometry, title and icon name of -f 18 on a 1280 by
// 1024 screen; fields typed into and menu entries chosen through XTest change the
// observation, which the File menu saves; screenshots go to the artefacts. Also:
// no defaults file, no window; the X server killed, the run ends; idle, the loop
// sleeps.
#include "designerx.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/astro.h"
#include "core/strutil.h"
#include "core/textform.h"
#include "designer.h"
#include "kvtest.h"

namespace {

using namespace xfix;

constexpr int WIDTH = 681, HEIGHT = 680;  // -f 18
constexpr unsigned long LGREY = 0xD3D3D3;

// The window of a bundled observation: place, size, names and what it shows;
// "Quit nosav" ends the run without writing.
TEST_F(window_test, designerOpensItsWindow)
{
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    const std::string before = slurp(dir.at("voran01.obs"));
    pid_t pid = start(dir, {"-f", "18", "voran01"});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(gwx_app->disp, w, &a));
    EXPECT_EQ(a.width, WIDTH);
    EXPECT_EQ(a.height, HEIGHT);
    EXPECT_EQ(a.x, 587);
    EXPECT_EQ(a.y, 154);
    char* icon = nullptr;
    ASSERT_TRUE(XGetIconName(gwx_app->disp, w, &icon));
    EXPECT_STREQ(icon, "SM-GUI");
    XFree(icon);
    shot s = wait_for(w, bar_drawn);
    save(s, KV_ARTIFACTS, "plenor-main.png");
    EXPECT_EQ(s.at(BAR_X, BAR_Y), GREEN) << "the field is high at the meridian";
    EXPECT_EQ(s.at(75, BAR_Y), LGREY) << "and up near the bar's ends";
    EXPECT_GT(s.count(BLACK), 2000) << "labels and texts";
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at("voran01.obs")), before);
}

// An element of the optical definition that an observation cannot use.
struct unusable {
    const char* what;
    edits optics;
    const char* said;
};

void PrintTo(const unusable& c, std::ostream* os) { *os << c.what; }

class unusable_element : public window_test, public ::testing::WithParamInterface<unusable> {};

// A telescope or camera the optical definition gives no focal length, an instrument
// member that names no element: the definition loads, the observation that uses it is
// named refused as it is read, and its window opens and shows its night all the
// same; "Quit nosav" leaves the file as it was.
TEST_P(unusable_element, stillOpensTheWindow)
{
    const unusable& c = GetParam();
    kvdir dir;
    spill(dir.at("opticdef.dat"), altered(std::string(VQ_DATA_DIR) + "/opticdef.dat", c.optics));
    spill(dir.at("telk301.obs"), sample("telk301"));
    designer_run run(dir, {"-f", "18", "telk301"}, {{"OPTICDEF", dir.path}});
    ASSERT_NE(run.w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(run.w, file_entry(run.w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".out")).find(c.said), std::string::npos) << slurp(dir.at(".out"));
    EXPECT_EQ(slurp(dir.at("telk301.obs")), sample("telk301"));
}

INSTANTIATE_TEST_SUITE_P(
    window_test, unusable_element,
    ::testing::Values(unusable{"telescope without focal length", {{"Telescope Corvalen2", "Telescope Corvalen2 0"}},
                               " ** TELESCOPE \"Corvalen2\" has no focal length; the observation cannot use it.\n"},
                      unusable{"instrument member that names no element",
                               {{"Instrument TELK3_NOR", "Instrument TELK3_NOR TELK_coll GRISM TELK3_camx TELK3_det"}},
                               " ** INSTRUMENT \"TELK3_NOR\" has a member \"TELK3_camx\" that names no element; the "
                               "observation cannot use it.\n"},
                      unusable{"camera of focal length 0", {{"Camera TELK3_cam ", "Camera TELK3_cam 0"}},
                               " ** INSTRUMENT \"TELK3_NOR\" has a member \"TELK3_cam\" that has no focal length; the "
                               "observation cannot use it.\n"}),
    [](const ::testing::TestParamInfo<unusable>& i) {
        return std::string(i.index == 0 ? "telescope" : i.index == 1 ? "instrument" : "camera");
    });

// A font so large that the window takes the whole screen's height: the window
// stands within the screen, its top on the screen's top.
TEST_F(window_test, aLargeFontKeepsTheWindowOnTheScreen)
{
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    designer_run run(dir, {"-f", "40", "voran01"});
    ASSERT_NE(run.w, 0u) << slurp(dir.at(".err"));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(gwx_app->disp, run.w, &a));
    const gridscale g = grid_scale(40);
    EXPECT_EQ(a.height, g.h);
    EXPECT_EQ(a.y, 0);
    EXPECT_GE(a.x, 0);
    EXPECT_LE(a.x + a.width, gwx_app->sw);
    // Nothing was edited: a window that goes away ends the run as it went.
    ASSERT_EQ(system(("xkill -id " + std::to_string(run.w) + " >/dev/null").c_str()), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

// A new observation: the field at the pole never rises, the rotator flips at the
// meridian (a red dot mid-bar) and its label is black.
TEST_F(window_test, newObservationShowsTheFlip)
{
    kvdir dir;
    pid_t pid = start(dir, {});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    shot s = wait_for(w, bar_drawn);
    save(s, KV_ARTIFACTS, "plenor-new.png");
    EXPECT_EQ(s.at(BAR_X, BAR_Y), RED);
    EXPECT_EQ(s.at(360, BAR_Y), 0xBEBEBEu) << "a dot, not a band";
    int black = 0;
    for (int x = 525; x < 620; ++x)
        for (int y = 165; y < 182; ++y) black += s.at(x, y) == BLACK;
    EXPECT_GT(black, 100) << "!ROTATOR! in black";
    for (int x = 525; x < 620; ++x)
        for (int y = 165; y < 182; ++y) ASSERT_NE(s.at(x, y), RED) << x << "," << y;
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK);
}

// Typing and choosing change the observation; Save writes what was chosen.
TEST_F(window_test, typingAndChoosingThenSaving)
{
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    pid_t pid = start(dir, {"voran01"});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    wait_for(w, bar_drawn);
    layout l;
    // xdotool's type and key take every word after them: each ends its own call.
    for (const std::string& act : {l.of(swidfield) + " sleep 0.3 type --delay 40 1.5", l.of(swidfield) + " key Return",
                                   l.of(observer) + " sleep 0.3 key Escape",
                                   l.of(observer) + " type --delay 40 Tester", l.of(observer) + " key Return"})
        ASSERT_EQ(robot_on(w, act), 0) << act;
    std::string acts = pick(w, l, instfield, INST_Vsc, INST_Vlc) + pick(w, l, dispfield, 0, 3) +
                       pick(w, l, ssfield, SHAPE_SLIT, SHAPE_BOX) + pick(w, l, yearfield, 0, 3) +
                       pick(w, l, monthfield, 0, 6) + pick(w, l, dayfield, 0, 15) + file_entry(w, l, SAVE);
    ASSERT_EQ(robot_on(w, acts), 0);
    for (int t = 0; t < 100 && slurp(dir.at("voran01.obs")).find("VORAN_lc") == std::string::npos; ++t)
        gwx_msleep(50);
    save(settled(w), KV_ARTIFACTS, "plenor-edited.png");
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    int year;
    date4mjd(static_cast<long>(jdnow() - 2400000.6666666666667), &year, nullptr, nullptr);
    std::vector<std::string> v = lines_of(dir.at("voran01.obs"));
    for (const std::string& want : {std::string("OBSERVER  Tester"), std::string("INSTRUMENT VORAN_lc"),
                                    std::string("DISPERSER  VORAN_600A"),
                                    std::string("SLITSIZE  1.500 1 0.750 0.750 0.000"),
                                    strfmt("DATE %5ld", mjdate(year, 6, 15))})
        EXPECT_TRUE(has_line(v, want)) << want << "\n" << slurp(dir.at("voran01.obs"));
    EXPECT_NE(slurp(dir.at(".out")).find(" == Writing to \"voran01.obs\"\n"), std::string::npos);
}

// Options " IFU " opens the locator over the window; a save writes the IFU mode
// and position and ends after the telescope; the entry again puts the locator
// away with the IFU mode, and the next save writes the whole file. A locator
// whose connection is killed closes alone.
TEST_F(window_test, ifuLocatorFromTheOptions)
{
    const char IFU_TITLE[] = "IFU Mode Locator";
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    pid_t pid = start(dir, {"-f", "18", "voran01"});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    wait_for(w, bar_drawn);
    layout l;
    ASSERT_EQ(robot_on(w, drop_entry(w, l, OPTfield, OPT_IFU)), 0);
    Window u = find_window(IFU_TITLE, 5000);
    ASSERT_NE(u, 0u) << slurp(dir.at(".err"));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(gwx_app->disp, u, &a));
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 90);
    EXPECT_EQ(a.x, 587 + (WIDTH - 400) / 2) << "centred over the main window";
    EXPECT_EQ(a.y, 154 - 145);
    shot s = wait_for(u, [](const shot& x) { return x.count(BLACK) > 300; });
    save(s, KV_ARTIFACTS, "plenor-ifu.png");
    EXPECT_GT(s.count(BLACK), 300) << "labels and positions";

    auto saved = [&](const char* text) {
        for (int t = 0; t < 100 && slurp(dir.at("voran01.obs")).find(text) == std::string::npos; ++t)
            gwx_msleep(50);
        return lines_of(dir.at("voran01.obs"));
    };
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVE)), 0);
    std::vector<std::string> v = saved("IFU  1");
    // 13.1" west and 45.7" south of 03:32:28.000 -27:48:30.00.
    for (const char* want : {"CENTER   03:32:28.000 -27:48:30.00", "IFU  1", "OFFCENTER 03:32:28.987 -27:49:15.70"})
        EXPECT_TRUE(has_line(v, want)) << want << "\n" << slurp(dir.at("voran01.obs"));
    EXPECT_TRUE(has_line(v, "INSTRUMENT VORAN_sc")) << "IFU mode keeps the lines after the telescope";

    ASSERT_EQ(robot_on(w, drop_entry(w, l, OPTfield, OPT_IFU)), 0);
    bool gone = false;
    for (int t = 0; t < 50 && !(gone = find_window(IFU_TITLE, 1) == 0); ++t) gwx_msleep(100);
    EXPECT_TRUE(gone);
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVE)), 0);
    // The IFU mode's save holds INSTRUMENT too: this save is the one without IFU.
    for (int t = 0; t < 100 && slurp(dir.at("voran01.obs")).find("\nIFU  1\n") != std::string::npos; ++t)
        gwx_msleep(50);
    v = saved("INSTRUMENT");
    EXPECT_TRUE(has_line(v, "INSTRUMENT VORAN_sc")) << slurp(dir.at("voran01.obs"));
    EXPECT_FALSE(has_line(v, "IFU  1"));

    ASSERT_EQ(robot_on(w, drop_entry(w, l, OPTfield, OPT_IFU)), 0);
    u = find_window(IFU_TITLE, 5000);
    ASSERT_NE(u, 0u);
    ASSERT_EQ(system(("xkill -id " + std::to_string(u) + " >/dev/null").c_str()), 0);
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    const std::string out = slurp(dir.at(".out"));
    EXPECT_NE(out.find(" #- Starting start_IFUwin.\n"), std::string::npos);
    EXPECT_NE(out.find(" *IFU window killed.  Event = 53.\n"), std::string::npos) << out;
}

// Without the defaults file the window does not open: the note, and the file
// counts as needing the window.
TEST_F(window_test, noDefaultsFileNoWindow)
{
    kvdir dir, empty;
    kvrun r = kvwait(start(dir, {"voran01"}, {{"VQPATH", dir.path + ":" + empty.path}}), dir);
    EXPECT_EQ(r.status, PL_NOWINDOW);
    EXPECT_NE(r.err.find(" ** pmap.dat file not available.\n Set \"DEFAULTS\" or obtain pmap.dat,\n"
                         " Or set VQPATH to include possible directories.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("GWX_InitXlib"), std::string::npos);
    EXPECT_EQ(find_window(TITLE, 300), 0u);
}

// Idle, the loop sleeps up to 200 ms between polls: ten seconds of an open
// window take well under 2 % of a processor.
TEST_F(window_test, idleLoopSleeps)
{
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    pid_t pid = start(dir, {"voran01"});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u);
    wait_for(w, bar_drawn);
    gwx_msleep(1500);  // the sleep has grown to its ceiling
    auto ticks = [pid] {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::istringstream in(s.substr(s.rfind(')') + 2));
        std::string x;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && in >> x; ++i) {
            if (i == 14) utime = std::stol(x);
            if (i == 15) stime = std::stol(x);
        }
        return utime + stime;
    };
    const int seconds = 10;
    long t0 = ticks();
    gwx_msleep(seconds * 1000);
    long used = ticks() - t0;
    EXPECT_LT(static_cast<double>(used) / sysconf(_SC_CLK_TCK), 0.02 * seconds) << used << " ticks";
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK);
}

// An observation in IFU mode opens the locator with the window; it closes with
// that file's window, before the next file's opens.
TEST_F(window_test, ifuLocatorEndsWithItsFile)
{
    const char IFU_TITLE[] = "IFU Mode Locator";
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01", {{"IFU", "IFU  2"}}));
    spill(dir.at("telk301.obs"), sample("telk301"));
    pid_t pid = start(dir, {"voran01", "telk301"});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    ASSERT_NE(find_window(IFU_TITLE, 5000), 0u);
    wait_for(w, bar_drawn);
    Display* d = gwx_app->disp;
    XSelectInput(d, w, StructureNotifyMask);
    XSync(d, False);
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    XEvent ev;
    bool closed = false;
    for (int t = 0; t < 100 && !(closed = XCheckTypedWindowEvent(d, w, DestroyNotify, &ev)); ++t) gwx_msleep(50);
    ASSERT_TRUE(closed);
    EXPECT_EQ(find_window(IFU_TITLE, 1), 0u);
    Window next = find_window(TITLE);
    ASSERT_NE(next, 0u);
    wait_for(next, bar_drawn);
    EXPECT_EQ(find_window(IFU_TITLE, 300), 0u);
    ASSERT_EQ(robot_on(next, file_entry(next, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

// A window whose own connection is killed (xkill) ends only that file's run: the
// next file opens its window, and the run ends normally.
TEST_F(window_test, killedWindowEndsOnlyItsRun)
{
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    spill(dir.at("telk301.obs"), sample("telk301"));
    pid_t pid = start(dir, {"voran01", "telk301"});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u);
    wait_for(w, bar_drawn);
    // The next window may take the same id on the server: its end tells.
    Display* d = gwx_app->disp;
    XSelectInput(d, w, StructureNotifyMask);
    XSync(d, False);
    ASSERT_EQ(system(("xkill -id " + std::to_string(w) + " >/dev/null").c_str()), 0);
    XEvent ev;
    bool gone = false;
    for (int t = 0; t < 200 && !(gone = XCheckTypedWindowEvent(d, w, DestroyNotify, &ev)); ++t) gwx_msleep(50);
    ASSERT_TRUE(gone);
    Window next = find_window(TITLE);
    ASSERT_NE(next, 0u) << slurp(dir.at(".out"));
    wait_for(next, bar_drawn);
    layout l;
    ASSERT_EQ(robot_on(next, file_entry(next, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".out")).find(" Process file telk301.\n"), std::string::npos);
}

// An X server of this test alone, killed under the designer: the run ends with
// the status of a window failure and says why, without hanging.
TEST_F(window_test, killedServerEndsTheRun)
{
    kvdir xdir;
    const std::string display = own_server(xdir.path);
    ASSERT_FALSE(display.empty());
    const pid_t server = std::stoi(slurp(xdir.at("pid")));
    const std::string number = display.substr(1);

    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    pid_t pid = kvstart({"voran01"}, dir, std::nullopt, {{"DISPLAY", display}}, PLENOR_BIN);
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    bool shown = false;
    for (int t = 0; t < 400 && !shown; ++t) {
        Window root, parent, *kids = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
            for (unsigned int i = 0; i < n && !shown; ++i) {
                char* name = nullptr;
                if (XFetchName(d, kids[i], &name) && name) {
                    shown = std::string(name) == TITLE;
                    XFree(name);
                }
            }
            if (kids) XFree(kids);
        }
        if (!shown) gwx_msleep(50);
    }
    XCloseDisplay(d);
    ASSERT_TRUE(shown) << slurp(dir.at(".err"));
    gwx_msleep(500);
    kill(server, SIGKILL);
    // Started apart from this test, the server is reaped by another: a zombie has ended.
    ASSERT_TRUE(wait_until("the test's own X server to end", [&] {
        std::ifstream stat("/proc/" + std::to_string(server) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    }));
    // A server killed so leaves its socket and lock file behind.
    std::remove(("/tmp/.X11-unix/X" + number).c_str());
    std::remove(("/tmp/.X" + number + "-lock").c_str());
    EXPECT_EQ(finish(pid, 20000), PL_NOWINDOW);
    EXPECT_NE(slurp(dir.at(".err")).find(" ** The X server \"" + display + "\" went away; the run ends here.\n"),
              std::string::npos)
        << slurp(dir.at(".err"));
}

}  // namespace
