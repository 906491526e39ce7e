// The designer in IFU mode and on small screens, under twm: a save in IFU mode keeps
// every line and korvath takes the file; the generator's refusal is shown in a box;
// an OFFCENTER the window moves is told at load and asked about before a save; the
// locator leaves the main window's controls free on 1024x768 and 800x600 screens;
// an Order the file cannot hold is refused in its field.
#include "designerx.h"
#include "smallx.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace xfix;


constexpr int OPT_IFU = 1;

// Options " IFU " on voran01, then a save: the file keeps every line besides the
// IFU's (it ended after TELESCOPE), and the Korvath button shows the quick look of
// the saved file, with no "Generator Alert" (korvath found no instrument in it).
TEST_F(window_test, anIfuSaveKeepsEveryLineAndKorvathTakesIt)
{
    alarm(85);
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs");
    spill(file, sample("voran01"));
    const managed_run run(dir, {"voran01"}, {{"PATH", path_with(korvath_dir())}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_TRUE(choose(w, l, OPTfield, OPT_IFU));
    ASSERT_NE(find_managed(LOCATOR, 10000), 0u) << slurp(dir.at(".err"));
    ASSERT_TRUE(choose(w, l, iqfield, SAVE));
    ASSERT_TRUE(file_holds(file, "IFU  1")) << slurp(dir.at(".out"));
    ASSERT_TRUE(file_holds(file, std::string("\n\0", 2))) << "signed";
    const std::vector<std::string> v = lines_of(file);
    for (const char* want : {"IFU  1", "WLIMIT  5000.0 8000.0", "TELESCOPE  Corvalen", "INSTRUMENT VORAN_sc",
                             "DISPERSER  VORAN_grism_300", "SLITSIZE  1.000 5.000 5.000 0.000",
                             "REFHOLE   5.000 1 2.500 2.500 0.000", "SLEXTEND  1", "REFLIMIT 6",
                             "OBJFILE  voran01.cat", "OBJFILE  voran01s.cat"})
        EXPECT_TRUE(has_line(v, want)) << want << "\n" << slurp(file);

    ASSERT_EQ(robot_on(w, click(l.of(actfield))), 0);
    const Window plot = find_managed("(dbP voran01) Korvath Debug (V2.13)");
    ASSERT_NE(plot, 0u) << slurp(dir.at(".out")) << slurp(dir.at(".err"));
    drawn(plot, [](const shot& s) { return static_cast<size_t>(s.count(s.px[0])) < s.px.size(); });
    press_key(plot, XK_q);
    ASSERT_TRUE(file_holds(dir.at(".out"), " Objects - Slits  Alignment Other")) << slurp(dir.at(".out"));
    ASSERT_TRUE(choose(w, l, iqfield, QUIT_NOSAV));
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    const std::string out = slurp(dir.at(".out"));
    EXPECT_EQ(out.find("Sorry, no instrument found"), std::string::npos) << out;
    EXPECT_EQ(out.find("Generator Alert"), std::string::npos) << out;
    // The designer's own IFU save passes its refresh, which refuses one without OBJFILE.
    const kvrun again = plenor({"-r", "voran01"}, dir, std::nullopt);
    EXPECT_EQ(again.status, PL_OK) << again.out << again.err;
}

// korvath refusing the file (a grism in order -1 sends no light to the detector)
// ends with status 2: the window shows that status and korvath's last error line in
// a box, not only on the console.
TEST_F(window_test, theGeneratorsRefusalIsShownInABox)
{
    alarm(85);
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("telk201.obs"), sample("telk201", {{"ORDER", "ORDER -1"}}));
    const managed_run run(dir, {"telk201"}, {{"PATH", path_with(korvath_dir())}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, click(l.of(actfield))), 0);
    ASSERT_TRUE(answer_box("Generator Alert", message_ok)) << slurp(dir.at(".out")) << slurp(dir.at(".err"));
    const std::string out = slurp(dir.at(".out"));
    const size_t told = out.find("Generator Alert: \"korvath\" ended with status 2: No grism solution for " +
                                dir.at("telk201.obs") + " (TELK2_Low, order -1)");
    EXPECT_NE(told, std::string::npos) << out;
    ASSERT_TRUE(choose(w, l, iqfield, QUIT_NOSAV));
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

// An OFFCENTER at the CENTER itself: the window puts the IFU 47.5" away, where the
// centre and the side put it. Told at load, and the save asks before it writes the
// moved value; its cancel keeps the file.
TEST_F(window_test, anOffcenterMovedAtLoadIsToldAndAskedAbout)
{
    alarm(85);
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs");
    spill(file, sample("voran01", {{"IFU", "IFU  1"}, {"OFFCENTER", "OFFCENTER 03:32:28.000 -27:48:30.00"}}));
    const std::string before = slurp(file);
    const pid_t pid = start(dir, {"voran01"});
    reaper guard{pid};
    ASSERT_TRUE(answer_box("Refused Lines", message_ok)) << slurp(dir.at(".out"));
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_TRUE(choose(w, l, iqfield, SAVEXIT));
    ASSERT_TRUE(answer_box("Refused Lines Alert", alert_cancel)) << slurp(dir.at(".out"));
    ASSERT_TRUE(choose(w, l, iqfield, QUIT_NOSAV)) << "the window stays after a cancel";
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(file), before);
    const std::string told = " ** OFFCENTER moved 47.5\" to where CENTER and POSITION put the IFU (line " +
                             std::to_string(line_of(before, "OFFCENTER")) + ").\n";
    EXPECT_NE(slurp(dir.at(".out")).find(told), std::string::npos) << slurp(dir.at(".out"));
}

// An Order of 0 typed: the file cannot hold it (it reads back as 1), so the field
// refuses it; an order below the first that the grating has, typed as -2, is saved
// as the reader takes it (the field took none below 1), and the file holds the
// order the field shows.
TEST_F(window_test, anOrderIsTakenAsTheFileTakesIt)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran02.obs");
    spill(file, sample("voran02"));
    const managed_run run(dir, {"voran02"});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    for (const std::string& act : {l.of(ordfield) + " sleep 0.3 key Escape", l.of(ordfield) + " type --delay 40 0"})
        ASSERT_EQ(robot_on(w, act), 0) << act;
    ASSERT_TRUE(choose(w, l, iqfield, SAVE));
    ASSERT_TRUE(answer_box("Refused Value", message_ok)) << slurp(dir.at(".out"));
    for (const std::string& act : {l.of(ordfield) + " sleep 0.3 key Escape", l.of(ordfield) + " key minus 2",
                                   l.of(ordfield) + " key Return"})
        ASSERT_EQ(robot_on(w, act), 0) << act;
    ASSERT_TRUE(choose(w, l, iqfield, SAVEXIT));
    ASSERT_TRUE(answer_box("WARNING", alert_ok)) << "voran02's rotator limit";
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(line_with(file, "ORDER"), "ORDER -2") << slurp(file);
    const std::string out = slurp(dir.at(".out"));
    EXPECT_NE(out.find(" ** Order \"0\" is refused: the field takes -9 to 9, but not 0.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(" ** Order \"-2\""), std::string::npos) << out;
}

// The locator on a small screen: its rectangle lies on the screen and meets none of
// the main window's menus and buttons, nor on 1024x768 its fields (800x600 has no
// room for that). On 1024x768 it covered the Options menu and the Korvath button,
// on 800x600 most of the Title field too. The file is opened several times: the
// locator stands at the same place each time, wherever the window manager is when
// the designer starts (read too early, the place followed the main window's frame
// counted twice and covered the menu row).
struct screen_case {
    const char* size;
    bool fields_free;
};

constexpr int OPENS = 2;

class small_locator : public ::testing::TestWithParam<screen_case> {
protected:
    void SetUp() override
    {
        signal(SIGALRM, on_alarm);
        alarm(85);
    }
    void TearDown() override { alarm(0); }
};

struct rect {
    int x, y, w, h;
    bool meets(const rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    bool holds(root_point p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

rect root_rect(Window win)
{
    XWindowAttributes a;
    XGetWindowAttributes(gwx_app->disp, win, &a);
    const root_point p = on_root(win, 0, 0);
    return {p.x - a.border_width, p.y - a.border_width, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

// The centres of the main window's fields, from its tables, in root pixels.
std::vector<root_point> field_centres(Window w)
{
    const layout l;
    std::vector<root_point> v;
    for (int f = 0; f < FIELDS; ++f) {
        const BlockPlace p = gwx_EditPlace(&dw.fld[f]);
        v.push_back(on_root(w, p.x + p.w / 2, p.y + p.h / 2));
    }
    return v;
}

// The locator's rectangle, once shown, on the screen and over none of the main
// window w's menus and buttons, nor its fields when `fields_free`.
rect clear_locator(Window w, Window locator, bool fields_free)
{
    wait_viewable(locator);
    const rect u = root_rect(locator);
    XWindowAttributes root;
    XGetWindowAttributes(gwx_app->disp, gwx_app->rwin, &root);
    EXPECT_TRUE(u.x >= 0 && u.y >= 0 && u.x + u.w <= root.width && u.y + u.h <= root.height)
        << u.x << "," << u.y << " " << u.w << "x" << u.h;
    const std::vector<root_point> fields = field_centres(w);
    Window r, parent, *kids = nullptr;
    unsigned int n = 0;
    EXPECT_TRUE(XQueryTree(gwx_app->disp, w, &r, &parent, &kids, &n));
    int others = 0;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(gwx_app->disp, kids[i], &a) || a.map_state == IsUnmapped) continue;
        const rect c = root_rect(kids[i]);
        const bool field = std::any_of(fields.begin(), fields.end(), [&](root_point p) { return c.holds(p); });
        others += !field;
        if (field && !fields_free) continue;
        EXPECT_FALSE(u.meets(c)) << (field ? "field" : "menu or button") << " at " << c.x << "," << c.y << " " << c.w
                                 << "x" << c.h << "; locator at " << u.x << "," << u.y;
    }
    if (kids) XFree(kids);
    EXPECT_GE(others, 10) << "the menus and buttons";
    return u;
}

TEST_P(small_locator, coversNoMenuOrButtonOfTheMainWindow)
{
    const screen_case& sc = GetParam();
    kvdir dir;
    small_screen screen(dir.path, sc.size);
    ASSERT_FALSE(screen.name.empty()) << "no small X server";
    spill(dir.at("ifu01.obs"), sample("voran01", {{"IFU", "IFU  1"}, {"FILENAME", "FILENAME  ifu01"}}));
    std::vector<rect> places;
    for (int i = 0; i < OPENS; ++i) {
        const managed_run run(dir, {"ifu01"}, {{"DISPLAY", screen.name}});
        const Window w = run.w;
        ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
        const Window locator = find_managed(LOCATOR, 10000);
        ASSERT_NE(locator, 0u) << slurp(dir.at(".err"));
        places.push_back(clear_locator(w, locator, sc.fields_free));
        ASSERT_TRUE(choose(w, layout{}, iqfield, QUIT_NOSAV));
        EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
        EXPECT_EQ(places[i].x, places[0].x) << "open " << i + 1 << " of the same file";
        EXPECT_EQ(places[i].y, places[0].y) << "open " << i + 1 << " of the same file";
    }
}

INSTANTIATE_TEST_SUITE_P(window_test, small_locator,
                         ::testing::Values(screen_case{"1024x768", true}, screen_case{"800x600", false}),
                         [](const ::testing::TestParamInfo<screen_case>& i) {
                             return std::string("screen") + (i.param.fields_free ? "1024x768" : "800x600");
                         });

}  // namespace
