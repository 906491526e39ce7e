// What the designer's window and boxes show on a laptop's screen, under twm at
// 1024x768 and 800x600: the Generator Alert and the Refused Lines box wrapped into
// lines on the screen, ending with their reason and their sentence; the Order field
// showing the whole order. Screenshots of each are kept in the test artefacts.
#include "designerx.h"
#include "smallx.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/strutil.h"

namespace {

using namespace xfix;

class on_screen_of : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        signal(SIGALRM, on_alarm);
        alarm(85);
    }
    void TearDown() override { alarm(0); }
    std::string shot_name(const std::string& what) const { return what + "-" + GetParam() + ".png"; }
};

// The box of that title once managed, viewable and drawn, on the screen; its
// screenshot and the whole screen's kept as `name`. No pixels when no box showed.
shot box_shot(const char* title, const std::string& name)
{
    const Window box = find_managed(title, PATIENCE);
    if (!box || !wait_viewable(box)) {
        ADD_FAILURE() << "no box \"" << title << "\"";
        return {};
    }
    EXPECT_TRUE(wholly_on_screen(box));
    // The message is drawn before the buttons, and above them.
    drawn(box, [](const shot& s) {
        return std::any_of(s.px.begin(), s.px.begin() + static_cast<size_t>(s.w) * (s.h - 40),
                           [](unsigned long p) { return p == BLACK; });
    }, "its message");
    const shot s = settled(box);
    save(s, KV_ARTIFACTS, name);
    save(take(gwx_app->rwin), KV_ARTIFACTS, "screen-" + name);
    return s;
}

// The lines a message box of that title shows `told` in on this screen, after its
// plan: the box in the screenshot s has the plan's size and each line drawn (black
// along its row).
std::vector<std::string> shown_lines(const shot& s, const char* title, const std::string& told)
{
    const BoxPlan p =
        gwx_MessagePlan(title, told.c_str(), font_width, gwx_BoxRoom(), gwx_BoxHeightRoom(), gwx_BoxLine());
    EXPECT_EQ(s.w, p.w);
    EXPECT_EQ(s.h, p.h);
    std::vector<std::string> lines;
    for (const BoxItem& t : p.texts) {
        lines.push_back(t.text);
        int black = 0;
        for (int x = t.x; x < std::min(s.w, t.x + font_width(t.text.c_str())) && t.y - 4 < s.h; ++x)
            black += s.at(x, t.y - 4) == BLACK;
        EXPECT_GT(black, 0) << "line \"" << t.text << "\" drawn";
    }
    return lines;
}

// What the program said on standard output after "title: ", up to the line's end.
std::string said(const kvdir& dir, const std::string& title)
{
    const std::string out = slurp(dir.at(".out")), head = title + ": ";
    const size_t at = out.find(head);
    if (at == std::string::npos) return "";
    return out.substr(at + head.size(), out.find('\n', at) - at - head.size());
}

// The text with each run of blanks made one, as a line break leaves it.
std::string one_blank(std::string s)
{
    for (size_t at = s.find("  "); at != std::string::npos; at = s.find("  ", at)) s.erase(at, 1);
    return s;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : " ") + l;
    return s;
}

// korvath refuses telk201 in order -1, an observation in a folder of a long name:
// its message begins with the file's path. The Generator Alert wraps it into lines
// on the screen, the path shortened to its name where no line holds it, and shows
// the reason to its end (one line cut to the screen showed the status and the path).
TEST_P(on_screen_of, theGeneratorAlertShowsWhy)
{
    kvdir dir;
    small_screen screen(dir.path, GetParam());
    ASSERT_FALSE(screen.name.empty()) << "no small X server";
    const std::string folder = "observations-of-the-southern-deep-field-" + std::string(60, 'x');
    ASSERT_EQ(mkdir(dir.at(folder).c_str(), 0755), 0);
    spill(dir.at(folder + "/telk201.obs"), sample("telk201", {{"ORDER", "ORDER -1"}}));
    const managed_run run(dir, {folder + "/telk201"}, {{"DISPLAY", screen.name}, {"PATH", path_with(korvath_dir())}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    ASSERT_EQ(robot_on(w, click(layout{}.of(actfield))), 0);
    const shot s = box_shot("Generator Alert", shot_name("generator-alert"));
    ASSERT_FALSE(s.px.empty()) << slurp(dir.at(".out")) << slurp(dir.at(".err"));
    ASSERT_TRUE(answer_box("Generator Alert", message_ok)) << "OK is on the screen";
    ASSERT_TRUE(choose(w, layout{}, iqfield, QUIT_NOSAV));
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    const std::string told = said(dir, "Generator Alert");
    EXPECT_NE(told.find(" for " + dir.at(folder + "/telk201.obs") + " (TELK2_Low"), std::string::npos) << told;
    const std::vector<std::string> lines = shown_lines(s, "Generator Alert", told);
    ASSERT_GT(lines.size(), 1u);
    const std::string shown = joined(lines);
    EXPECT_EQ(shown.find("\"korvath\" ended with status 2: No grism solution"), 0u) << shown;
    EXPECT_NE(shown.find(" for .../telk201.obs (TELK2_Low, order -1): no spectrum reaches the detector."),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.substr(shown.size() - 18), "Processing denied.") << shown;
}

// Nine lines not taken as written, seven refused, of long texts: the box at load
// names the first four with "and 5 more (5 refused)" and ends with its sentence,
// as a large screen shows it (it kept the count alone and cut the sentence).
TEST_P(on_screen_of, theRefusedLinesBoxNamesItsLines)
{
    kvdir dir;
    small_screen screen(dir.path, GetParam());
    ASSERT_FALSE(screen.name.empty()) << "no small X server";
    const std::string before = sample("voran01");
    const int n = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    std::string text = before + "POSITON 30\nTEMPERATURE 45\n";
    for (char d = '1'; d <= '7'; ++d) text += "EQUINOX  3500." + std::string(30, d) + "\n";
    spill(dir.at("voran01.obs"), text);
    const pid_t pid = start(dir, {"voran01"}, {{"DISPLAY", screen.name}});
    reaper guard{pid};
    const shot s = box_shot("Refused Lines", shot_name("refused-lines"));
    ASSERT_FALSE(s.px.empty()) << slurp(dir.at(".out"));
    ASSERT_TRUE(answer_box("Refused Lines", message_ok)) << "OK is on the screen";
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    ASSERT_TRUE(choose(w, layout{}, iqfield, QUIT_NOSAV));
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    // A refused line's text is cut to 40 characters.
    auto equinox = [&](int k) {
        return strfmt("line %d \"EQUINOX  3500.%s...\" (refused)", n + 2 + k, std::string(26, '0' + k).c_str());
    };
    const std::string told = strfmt("Not taken as written in \"voran01.obs\": line %d \"POSITON 30\", line %d "
                                    "\"TEMPERATURE 45\", ", n + 1, n + 2) +
                             equinox(1) + ", " + equinox(2) +
                             " and 5 more (5 refused); the values shown stand in their place (file \"voran01.obs\").";
    const std::vector<std::string> lines = shown_lines(s, "Refused Lines", told);
    EXPECT_GT(lines.size(), 2u);
    EXPECT_EQ(one_blank(joined(lines)), one_blank(told));
}

// The child window of w that holds the point (x, y) of w; 0 for none.
Window child_at(Window w, int x, int y)
{
    Window root, up, *kids = nullptr, found = 0;
    unsigned int n = 0;
    if (!XQueryTree(gwx_app->disp, w, &root, &up, &kids, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(gwx_app->disp, kids[i], &a) && x >= a.x && x < a.x + a.width && y >= a.y &&
            y < a.y + a.height)
            found = kids[i];
    }
    if (kids) XFree(kids);
    return found;
}

// voran01's grism takes orders -19 to 19: the Order field shows the file's -18 and
// a -19 typed into it whole, one unlike the other (both showed as "-1"), and meets
// no other control of the window.
TEST_P(on_screen_of, theOrderFieldShowsTheWholeOrder)
{
    kvdir dir;
    small_screen screen(dir.path, GetParam());
    ASSERT_FALSE(screen.name.empty()) << "no small X server";
    spill(dir.at("voran01.obs"), sample("voran01", {{"ORDER", "ORDER -18"}}));
    const managed_run run(dir, {"voran01"}, {{"DISPLAY", screen.name}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    const layout l;
    const BlockPlace p = gwx_EditPlace(&dw.fld[ordfield]);
    const Window field = child_at(w, p.x + p.w / 2, p.y + p.h / 2);
    ASSERT_NE(field, 0u);
    XWindowAttributes f;
    XGetWindowAttributes(gwx_app->disp, field, &f);
    EXPECT_GE(f.width, 3 * font_width("9")) << "three characters";
    Window root, up, *kids = nullptr;
    unsigned int n = 0;
    ASSERT_TRUE(XQueryTree(gwx_app->disp, w, &root, &up, &kids, &n));
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (kids[i] == field || !XGetWindowAttributes(gwx_app->disp, kids[i], &a) || a.map_state == IsUnmapped) continue;
        EXPECT_FALSE(a.x < f.x + f.width && f.x < a.x + a.width && a.y < f.y + f.height && f.y < a.y + a.height)
            << "a control at " << a.x << "," << a.y;
    }
    if (kids) XFree(kids);
    drawn(field, [](const shot& s) { return s.count(BLACK) > 0; }, "the order read");
    const shot read = settled(field);
    for (const std::string& act : {l.of(ordfield) + " sleep 0.3 key Escape", l.of(ordfield) + " key minus 1 9",
                                   l.of(ordfield) + " key Return"})
        ASSERT_EQ(robot_on(w, act), 0) << act;
    EXPECT_TRUE(wait_until("the Order field to show -19, unlike -18", [&] {
        const shot typed = take(field);
        return !typed.px.empty() && typed.count(BLACK) > 0 && typed.px != read.px;
    }));
    save(take(gwx_app->rwin), KV_ARTIFACTS, shot_name("order-field"));
    ASSERT_TRUE(choose(w, l, iqfield, QUIT_NOSAV));
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

INSTANTIATE_TEST_SUITE_P(window_test, on_screen_of, ::testing::Values("1024x768", "800x600"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string("screen") + i.param;
                         });

}  // namespace
