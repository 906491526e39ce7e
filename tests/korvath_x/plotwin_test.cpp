// The generator's plot window on the private X server: the built korvath runs on
// a bundled VORAN sample, the test finds its window, saves screenshots of both
// views, probes their pixels and closes the window as a user would.
#include "xshot.h"

#include <X11/keysym.h>

#include <vector>

#include "kvtest.h"
#include "wmfix.h"
#include "xproxy.h"

namespace {

using namespace xfix;

const char* const TITLE = "(dbP voran01) Korvath Debug (V2.13)";
constexpr int KV_NOWINDOW_STATUS = 4;  // a plot window failed

// Colours of a 24-bit TrueColor screen.
constexpr unsigned long RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, BLACK = 0,
                        LEMON = 0xFFFFE0, IVORY = 0xFFFFF0;

// Starts prog (the built korvath, or a link to it) in dir on the private display.
pid_t start(const kvdir& dir, const std::vector<std::string>& args, const std::string& prog = KORVATH_BIN)
{
    return kvstart(args, dir, "", {{"DISPLAY", display_name()}}, prog);
}

void save(const shot& s, const std::string& name) { xfix::save(s, KV_ARTIFACTS, name); }

bool plot_drawn(const shot& s) { return s.at(275, 325) == BLACK && s.near(14, 325, RED); }
bool detector_drawn(const shot& s) { return s.count(BLUE) > 100 && s.at(100, 150) == IVORY; }

// The Mask view of a VORAN mask at 550 / 660 px/mm: the red outline of radius 313
// mm, objects, the centre cross and the 200 mm scale bar; then the View menu
// switches to the Detector view, and "q" ends the program normally.
TEST_F(window_test, korvathShowsTheMaskAndTheDetector)
{
    kvdir dir;
    pid_t pid = start(dir, {"voran01"});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u) << "no window named " << TITLE;
    shot s = wait_for(w, plot_drawn);
    ASSERT_EQ(s.w, 550);
    ASSERT_EQ(s.h, 600);
    save(s, "korvath-mask.png");
    EXPECT_TRUE(s.near(14, 325, RED));
    EXPECT_TRUE(s.near(275, 64, RED));
    EXPECT_TRUE(s.near(536, 325, RED));
    EXPECT_EQ(s.at(30, 100), LEMON);
    for (auto [x, y] : {std::pair{275, 325}, {275, 317}, {267, 325}, {283, 325}})
        EXPECT_EQ(s.at(x, y), BLACK) << x << "," << y;
    EXPECT_EQ(s.at(10, 325), BLACK);  // edge tick
    EXPECT_GT(s.count(GREEN), 50) << "object markers";
    for (int x : {373, 400, 456, 540}) EXPECT_EQ(s.at(x, 580), BLACK) << "scale bar at " << x;
    EXPECT_EQ(s.at(373, 577), BLACK);
    EXPECT_NE(s.at(360, 580), BLACK);

    // View menu: press on it, move to the second row of its list, release.
    ASSERT_EQ(robot_on(w, "40 17 sleep 0.3 mousedown 1 sleep 0.5 mousemove --window " + std::to_string(w) +
                              " 40 36 sleep 0.5 mouseup 1"),
              0);
    s = wait_for(w, detector_drawn);
    save(s, "korvath-detector.png");
    EXPECT_TRUE(detector_drawn(s));
    EXPECT_TRUE(s.near(30, 150, BLACK) && s.near(520, 150, BLACK)) << "detector box";

    press_key(w, XK_q);
    EXPECT_EQ(finish(pid, 15000), 0);
    EXPECT_TRUE(dir.has("voran01.SMF"));
}

// The test build starts in the Detector view; Done closes the window.
TEST_F(window_test, testBuildStartsInTheDetectorViewAndDoneEnds)
{
    kvdir dir;
    const std::string link = dir.path + "/tkorvath";
    ASSERT_EQ(symlink(KORVATH_BIN, link.c_str()), 0);
    pid_t pid = start(dir, {"voran01"}, link);
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u);
    shot s = wait_for(w, detector_drawn);
    EXPECT_TRUE(detector_drawn(s));
    EXPECT_FALSE(s.near(14, 325, RED));
    ASSERT_EQ(robot_on(w, "505 17 sleep 0.3 click 1"), 0);
    EXPECT_EQ(finish(pid, 15000), 0);
    EXPECT_TRUE(dir.has("voran01.SMF"));
}

// The window manager's close (twm's f.delete) ends the window as Done does: the
// mask stays written, the run ends normally.
TEST_F(window_test, aWindowManagersCloseIsDone)
{
    kvdir dir;
    twm wm(dir.path);
    pid_t pid = start(dir, {"voran01"});
    Window w = find_managed(TITLE);
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    wait_for(w, plot_drawn);
    ASSERT_EQ(wm_close(w), 0);
    EXPECT_EQ(finish(pid, 15000), 0) << slurp(dir.at(".err"));
    EXPECT_TRUE(dir.has("voran01.SMF"));
    EXPECT_EQ(slurp(dir.at(".out")).find("Other event"), std::string::npos);
}

// A window whose connection is killed ends like Done: the next file still gets
// its window, and the run ends normally.
TEST_F(window_test, korvathGoesOnAfterTheWindowsConnectionIsKilled)
{
    kvdir dir;
    pid_t pid = start(dir, {"voran01", "telk301"});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u);
    const std::string cmd = "xkill -id " + std::to_string(w) + " >/dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    Window next = find_window("(dbP telk301) Korvath Debug (V2.13)");
    ASSERT_NE(next, 0u);
    wait_for(next, [](const shot& s) { return s.at(275, 325) == BLACK; });
    press_key(next, XK_q);
    EXPECT_EQ(finish(pid, 15000), 0);
    EXPECT_TRUE(dir.has("voran01.SMF"));
    EXPECT_TRUE(dir.has("telk301.SMF"));
}

// The X server going away under the plot window ends the run with the status of a
// window failure and says so, after the toolkit's line of a lost server; the mask
// already written stays, the next file is not started.
TEST_F(window_test, korvathEndsWhenTheXServerGoesAway)
{
    xproxy server;
    ASSERT_FALSE(server.display.empty());
    kvdir dir;
    pid_t pid = kvstart({"voran01", "telk301"}, dir, "", {{"DISPLAY", server.display}});
    Window w = find_window(TITLE);
    ASSERT_NE(w, 0u);
    wait_for(w, plot_drawn);
    server.cut();
    EXPECT_EQ(finish(pid, 15000), KV_NOWINDOW_STATUS);
    const std::string err = slurp(dir.at(".err"));
    const size_t lost = err.find("zavoru-v4.061: fatal error-condition on X-Display=0x");
    EXPECT_NE(lost, std::string::npos) << err;
    EXPECT_NE(err.find(" ** The X server \"" + server.display + "\" went away; the run ends"
                       " here, the files written so far stay.\n",
                       lost),
              std::string::npos)
        << err;
    EXPECT_TRUE(dir.has("voran01.SMF"));
    EXPECT_FALSE(dir.has("telk301.SMF"));
}

// A quick look of a field where nothing lands shows its plot window all the same,
// with the note that nothing lands; "q" ends the run normally, and nothing is
// written.
TEST_F(window_test, aQuickLookWhereNothingLandsShowsTheWindow)
{
    kvdir dir;
    spill(dir.at("telk301.obs"), sample("telk301", {{"CENTER", "CENTER 22:58:48.400 -33:48:00.00"}}));
    pid_t pid = start(dir, {"-q", "telk301"});
    Window w = find_window("(dbP telk301) Korvath Debug (V2.13)");
    ASSERT_NE(w, 0u) << slurp(dir.at(".out"));
    wait_for(w, [](const shot& s) { return s.at(275, 325) == BLACK && s.count(GREEN) == 0; });
    press_key(w, XK_q);
    EXPECT_EQ(finish(pid, 15000), 0);
    EXPECT_NE(slurp(dir.at(".out")).find(" ** No object lands on the mask of telk301.\n"), std::string::npos);
    EXPECT_FALSE(dir.has("telk301.SMF"));
    EXPECT_FALSE(dir.has("telk301.obw"));
}

}  // namespace
