// Dialog boxes on a real X server: each box runs in the test while a robot
// process finds its window, looks at it and answers it through XTest (xdotool).
#include "xfix.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kvtest.h"
#include "scratchdir.h"
#include "wmfix.h"

namespace {

using namespace xfix;

int font_width(const char* s) { return GWX_TextWidth_Ext(gwx_app->gfs.gc, gwx_app->gfs.f_struct, s); }

// Shell lines that wait (up to 10 s) for the box titled `title` to show and leave
// its window in $id; the robot fails when it does not come.
std::string find_box(const std::string& title)
{
    return "for i in $(seq 100); do id=$(xdotool search --onlyvisible --name '^" + title +
           "$' | head -1); [ -n \"$id\" ] && break; sleep 0.1; done; [ -n \"$id\" ] || exit 7; sleep 0.6; ";
}

std::string middle(const BoxItem& b) { return std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2); }

std::string click(const BoxItem& b) { return "xdotool mousemove --window $id " + middle(b) + " sleep 0.3 click 1; "; }

// Puts the pointer over a field (keys go to the window under it) and types.
std::string type_into(const BoxItem& f, const std::string& keys)
{
    return "xdotool mousemove --window $id " + middle(f) + " sleep 0.3 " + keys + "; sleep 0.3; ";
}

// The geometries "WxH+X+Y" of a window's children, as xwininfo lists them.
std::vector<std::string> children(const std::string& path)
{
    std::vector<std::string> out;
    std::istringstream in(slurp(path));
    std::string line;
    while (std::getline(in, line)) {
        size_t p = line.find("):");
        if (p == std::string::npos) continue;
        std::istringstream words(line.substr(p + 2));
        std::string w;
        while (words >> w)
            if (w.find('x') != std::string::npos && w.find('+') != std::string::npos) break;
        if (w.find('x') != std::string::npos) out.push_back(w);
    }
    return out;
}

class boxes : public window_test {
protected:
    // Starts the robot; the box then runs in the test.
    void robot_for(const std::string& script)
    {
        pid = robot(script);
        ASSERT_GT(pid, 0);
    }
    // The robot must have finished its work without fault.
    void robot_done()
    {
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "robot status " << st;
    }
    pid_t pid = -1;
    // What the robot's commands write for the test to read.
    scratchdir out;
    std::string sh(const char* name) const { return "'" + out.path(name) + "'"; }
};

TEST_F(boxes, anAlertBoxOpensCentredAndAnswersOK)
{
    BoxPlan p = gwx_AlertPlan("WARNING", "", font_width);
    robot_for(find_box("WARNING") +
              "xprop -id $id WM_ICON_NAME > " + sh("alert_icon.txt") +
              "; xwininfo -id $id > " + sh("alert_info.txt") +
              "; xwininfo -id $id -children > " + sh("alert_children.txt") + "; " +
              click(p.buttons[0]));
    EXPECT_EQ(GWX_AlertBox("WARNING", ""), 1);
    robot_done();
    EXPECT_NE(slurp(out.path("alert_icon.txt")).find("= \"Alert\""), std::string::npos);
    const std::string info = slurp(out.path("alert_info.txt"));
    EXPECT_NE(info.find("Width: 192\n"), std::string::npos);
    EXPECT_NE(info.find("Height: 90\n"), std::string::npos);
    int x, y;
    gwx_Position(GWX_CENTER, 192, 90, 1280, 1024, &x, &y);
    EXPECT_NE(info.find("-geometry 192x90+" + std::to_string(x) + "+" + std::to_string(y) + "\n"), std::string::npos)
        << info;
    const std::vector<std::string> kids = children(out.path("alert_children.txt"));
    EXPECT_NE(std::find(kids.begin(), kids.end(), "60x22+18+54"), kids.end());
    EXPECT_NE(std::find(kids.begin(), kids.end(), "84x22+102+54"), kids.end());
}

// A release outside OK answers nothing; the box stays until cancel is clicked.
TEST_F(boxes, anAlertReleasedOutsideOKStaysOpenUntilCancel)
{
    BoxPlan p = gwx_AlertPlan("Auto Save", "Data changed.  Save?", font_width);
    const BoxItem& ok = p.buttons[0];
    robot_for(find_box("Auto Save") + "import -window $id dialog_alert.png; xdotool mousemove --window $id " +
              middle(ok) + " sleep 0.3 mousedown 1 sleep 0.4 mousemove --window $id " +
              std::to_string(ok.x + ok.w / 2) + " 10 sleep 0.4 mouseup 1 sleep 0.6; " + find_box("Auto Save") +
              click(p.buttons[1]));
    EXPECT_EQ(GWX_AlertBox("Auto Save", "Data changed.  Save?"), 0);
    robot_done();
}

// In a font wider than 12 pixels a character the box grows after it opened, and
// the window manager is told the grown size as the only one.
TEST_F(boxes, aBoxGrowsToItsMeasuredTextAndKeepsThatSize)
{
    const GfC normal = gwx_app->gfs;
    gwx_app->gfs = GWX_CreateGfC_Ext(gwx_app->disp, "lucidatypewriter", "bold", 24);
    ASSERT_NE(gwx_app->gfs.f_struct, nullptr);
    const char* message = "Data changed.  Save?";
    BoxPlan first = gwx_AlertPlan("Wide", message, [](const char* s) { return s ? 12 * (int)strlen(s) : 0; });
    BoxPlan p = gwx_AlertPlan("Wide", message, font_width);
    robot_for(find_box("Wide") + "xprop -id $id WM_NORMAL_HINTS > " + sh("wide_hints.txt") +
              "; xwininfo -id $id > " + sh("wide_info.txt") + "; " +
              click(p.buttons[0]));
    EXPECT_EQ(GWX_AlertBox("Wide", message), 1);
    robot_done();
    XFreeFont(gwx_app->disp, gwx_app->gfs.f_struct);
    XFreeGC(gwx_app->disp, gwx_app->gfs.gc);
    gwx_app->gfs = normal;
    EXPECT_GT(p.w, first.w);
    const std::string size = std::to_string(p.w) + " by 90";
    const std::string hints = slurp(out.path("wide_hints.txt"));
    EXPECT_NE(hints.find("program specified minimum size: " + size), std::string::npos) << hints;
    EXPECT_NE(hints.find("program specified maximum size: " + size), std::string::npos) << hints;
    EXPECT_NE(slurp(out.path("wide_info.txt")).find("Width: " + std::to_string(p.w) + "\n"), std::string::npos);
}

// A message longer than the screen is wide: the box fits the screen, the message
// wrapped into lines, and its OK below them can be clicked. A message longer than
// the screen's lines hold is shortened in its last line and given whole on standard
// output after the box's title.
TEST_F(boxes, aLongMessageIsWrappedAndItsBoxFitsTheScreen)
{
    std::string words;
    for (int i = 0; i < 1500; ++i) words += " word" + std::to_string(i);
    const struct {
        std::string message;
        bool whole;  // shown to its end
    } rows[] = {{"Not taken as written: " + std::string(300, 'x'), true}, {"Too many:" + words, false}};
    for (const auto& r : rows) {
        const char* message = r.message.c_str();
        const BoxPlan p =
            gwx_MessagePlan("Long", message, font_width, gwx_BoxRoom(), gwx_BoxHeightRoom(), gwx_BoxLine());
        ASSERT_LE(p.w, gwx_app->sw);
        ASSERT_LE(p.h, gwx_app->sh);
        ASSERT_GT(p.texts.size(), 1u);
        EXPECT_EQ(GWX_BoxShowsWhole("Long", message), r.whole);
        robot_for(find_box("Long") + "xwininfo -id $id > " + sh("long_info.txt") + "; " + click(p.buttons[0]));
        testing::internal::CaptureStdout();
        GWX_MessageBox("Long", message);
        const std::string said = testing::internal::GetCapturedStdout();
        robot_done();
        EXPECT_EQ(said, r.whole ? "" : "Long: " + r.message + "\n");
        const std::string info = slurp(out.path("long_info.txt"));
        EXPECT_NE(info.find("Width: " + std::to_string(p.w) + "\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Height: " + std::to_string(p.h) + "\n"), std::string::npos) << info;
        std::string shown;
        for (const BoxItem& t : p.texts) shown += t.text;
        EXPECT_EQ(shown == "Not taken as written:" + std::string(300, 'x'), r.whole) << shown;
        EXPECT_EQ(p.texts.back().text.substr(p.texts.back().text.size() - 3) == "...", !r.whole);
    }
}

TEST_F(boxes, aParameterBoxTakesTheTypedTextOnReturn)
{
    char value[128] = "2000.00";
    BoxPlan p = gwx_ParameterPlan("Equinox", value, font_width);
    robot_for(find_box("Equinox") + "xprop -id $id WM_ICON_NAME > " + sh("param_icon.txt") + "; " +
              type_into(p.fields[0], "key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace "
                                     "type --delay 60 1950.5") +
              "xdotool key Return");
    EXPECT_EQ(GWX_ParameterBox("Equinox", value), 1);
    robot_done();
    EXPECT_STREQ(value, "1950.5");
    EXPECT_NE(slurp(out.path("param_icon.txt")).find("= \"ParBox\""), std::string::npos);
}

// Escape empties the field and the box stays; OK then takes the new text.
TEST_F(boxes, escapeEmptiesTheParameterFieldWithoutClosingTheBox)
{
    char value[128] = "abc";
    BoxPlan p = gwx_ParameterPlan("Preset", value, font_width);
    robot_for(find_box("Preset") + type_into(p.fields[0], "key Escape") + find_box("Preset") +
              type_into(p.fields[0], "type --delay 60 xy") + click(p.buttons[0]));
    EXPECT_EQ(GWX_ParameterBox("Preset", value), 1);
    robot_done();
    EXPECT_STREQ(value, "xy");
}

TEST_F(boxes, cancelLeavesTheParameterUntouched)
{
    char value[128] = "abc";
    BoxPlan p = gwx_ParameterPlan("Keep", value, font_width);
    robot_for(find_box("Keep") + type_into(p.fields[0], "type --delay 60 def") + click(p.buttons[1]));
    EXPECT_EQ(GWX_ParameterBox("Keep", value), 0);
    robot_done();
    EXPECT_STREQ(value, "abc");
}

// The caller's buffer may be smaller than a field's 127 characters: the answer is
// cut to it, and nothing beyond it is written.
TEST_F(boxes, anAnswerLongerThanTheCallersBufferIsCut)
{
    struct {
        char value[8];
        char guard[8];
    } v{"ab", "guard"};
    BoxPlan p = gwx_ParameterPlan("Short", v.value, font_width);
    robot_for(find_box("Short") + type_into(p.fields[0], "type --delay 30 cdefghijklmnop") + "xdotool key Return");
    EXPECT_EQ(GWX_ParameterBox("Short", v.value, sizeof v.value), 1);
    robot_done();
    EXPECT_STREQ(v.value, "abcdefg");
    EXPECT_STREQ(v.guard, "guard");
}

TEST_F(boxes, aMultiFieldBoxCopiesEveryFieldBackOnOK)
{
    char name[80] = "M31", locked[80] = "keep";
    char* values[] = {name, locked};
    const char* labels[] = {"Name:", "Locked:", ""};
    const int ro[] = {0, 1};
    BoxPlan p = gwx_MultiParPlan("Parameters", labels, values, font_width);
    robot_for(find_box("Parameters") +
              "xprop -id $id WM_ICON_NAME > " + sh("mpar_props.txt") +
              "; xwininfo -id $id > " + sh("mpar_info.txt") +
              "; xwininfo -id $id -children > " + sh("mpar_children.txt") + "; " +
              type_into(p.fields[0], "type --delay 60 x") + type_into(p.fields[1], "type --delay 60 zz") +
              "import -window $id dialog_multipar.png; " + click(p.buttons[0]));
    EXPECT_EQ(GWX_MultiParBox("Parameters", labels, values, ro, 80), 1);
    robot_done();
    EXPECT_STREQ(name, "M31x");
    EXPECT_STREQ(locked, "keep");
    EXPECT_NE(slurp(out.path("mpar_props.txt")).find("= \"MParBox\""), std::string::npos);
    EXPECT_NE(slurp(out.path("mpar_info.txt")).find("Height: 116\n"), std::string::npos);
    const std::vector<std::string> kids = children(out.path("mpar_children.txt"));
    const std::string fx = "+" + std::to_string(p.fields[0].x) + "+";
    EXPECT_NE(std::find(kids.begin(), kids.end(), std::to_string(p.fields[0].w) + "x22" + fx + "9"), kids.end());
    EXPECT_NE(std::find(kids.begin(), kids.end(), std::to_string(p.fields[0].w) + "x22" + fx + "40"), kids.end());
    EXPECT_NE(std::find(kids.begin(), kids.end(), "36x22+" + std::to_string(p.w / 4 - 18) + "+85"), kids.end());
}

TEST_F(boxes, aMultiFieldBoxCancelledLeavesTheValues)
{
    char name[128] = "M31";
    char* values[] = {name};
    const char* labels[] = {"Name:", ""};
    BoxPlan p = gwx_MultiParPlan("Cancel me", labels, values, font_width);
    robot_for(find_box("Cancel me") + type_into(p.fields[0], "type --delay 60 x") + click(p.buttons[1]));
    EXPECT_EQ(GWX_MultiParBox("Cancel me", labels, values, nullptr), 0);
    robot_done();
    EXPECT_STREQ(name, "M31");
}

// Shell lines that keep the screenshot of the box in $id (an X window dump, which
// holds its size) at path once two taken 100 ms apart agree, within 10 s; the robot
// fails (status 8) when the box never settles.
std::string settled_shot(const std::string& path)
{
    const std::string p = "'" + path + "'", n = "'" + path + ".new'";
    return "for i in $(seq 100); do xwd -silent -id $id -out " + n + " || exit 8; [ -f " + p + " ] && cmp -s " + p +
           " " + n + " && break; mv " + n + " " + p + "; sleep 0.1; done; cmp -s " + p + " " + n +
           " || { echo 'the box never settled' >&2; exit 8; }; ";
}

// The font has no glyph for a control character: korvath's bell, an escape, a line
// end or a tab, in a message box's text and in a dialog's text and button label,
// are drawn as nothing (the bell was a box glyph), a space-like one as a blank: the
// boxes look as they do without them.
TEST_F(boxes, controlCharactersAreLeftOutOfWhatABoxDraws)
{
    alarm(85);  // eight boxes, each looked at until it has settled
    const struct {
        const char* with;
        const char* without;
    } rows[] = {
        {"ended with status 2: No grism solution\a", "ended with status 2: No grism solution"},
        {"line one\nline\ttwo\x1b[0m", "line one line two[0m"},
    };
    int k = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.without);
        for (const char* m : {r.with, r.without}) {
            const std::string shot = out.path(std::to_string(k) + (m == r.with ? "with" : "without"));
            BoxPlan p = gwx_MessagePlan("Control", r.without, font_width);
            robot_for(find_box("Control") + settled_shot(shot) + click(p.buttons[0]));
            GWX_MessageBox("Control", m);
            robot_done();
            const std::string labels = std::string(m) + "|No";
            BoxPlan d = gwx_DialogPlan("Control dialog", r.without, (std::string(r.without) + "|No").c_str(), font_width);
            robot_for(find_box("Control dialog") + settled_shot(shot + "d") + click(d.buttons[1]));
            EXPECT_EQ(GWX_DialogBox("Control dialog", m, labels.c_str()), 2);
            robot_done();
        }
        for (const char* part : {"", "d"}) {
            const std::string with = out.path(std::to_string(k) + "with" + part),
                              without = out.path(std::to_string(k) + "without" + part);
            EXPECT_FALSE(slurp(without).empty()) << part;
            EXPECT_TRUE(slurp(with) == slurp(without)) << "the box" << part << " differs";
        }
        ++k;
    }
}

TEST_F(boxes, aMessageBoxWaitsForOK)
{
    BoxPlan p = gwx_MessagePlan("No Save Done", "No Save -- NULL Data File not allowed.", font_width);
    robot_for(find_box("No Save Done") + "xprop -id $id WM_ICON_NAME > " + sh("message_icon.txt") + "; " +
              click(p.buttons[0]));
    GWX_MessageBox("No Save Done", "No Save -- NULL Data File not allowed.");
    robot_done();
    EXPECT_NE(slurp(out.path("message_icon.txt")).find("= \"Message\""), std::string::npos);
}

TEST_F(boxes, theChoiceBoxesReportTheClickedLabel)
{
    BoxPlan d = gwx_DialogPlan("Question", "Which one?", "Yes|No|Maybe", font_width);
    robot_for(find_box("Question") + click(d.buttons[2]));
    EXPECT_EQ(GWX_DialogBox("Question", "Which one?", "Yes|No|Maybe"), 3);
    robot_done();

    const char* labels[] = {"Mask", "Detector", "Sky", ""};
    BoxPlan s = gwx_SelectPlan("Views", labels, font_width);
    robot_for(find_box("Views") + click(s.buttons[1]));
    EXPECT_EQ(GWX_SelectBox("Views", labels), 1);
    robot_done();
    robot_for(find_box("Views") + click(s.buttons[3]));
    EXPECT_EQ(GWX_SelectBox("Views", labels), -1);
    robot_done();

    // Turn "Detector" on, all on, all off, then "Sky" on.
    int states[] = {1, 0, 0};
    BoxPlan m = gwx_MultiSelPlan("Shown", labels, font_width);
    robot_for(find_box("Shown") + click(m.buttons[1]) + click(m.buttons[4]) + click(m.buttons[4]) +
              click(m.buttons[2]) + click(m.buttons[3]));
    EXPECT_EQ(GWX_MultiSelBox("Shown", labels, states, gwx_app->red), 1);
    robot_done();
    EXPECT_EQ(states[0], 0);
    EXPECT_EQ(states[1], 0);
    EXPECT_EQ(states[2], 1);
}

// A box whose connection is killed (as a window manager's close does) or whose
// window is destroyed ends with the cancel answer.
TEST_F(boxes, aBoxWhoseWindowGoesAwayEnds)
{
    robot_for(find_box("Killed") + "xkill -id $id > /dev/null");
    EXPECT_EQ(GWX_AlertBox("Killed", "by xkill"), 0);
    robot_done();
    char value[128] = "abc";
    robot_for(find_box("Destroyed") + "xdotool windowclose $id");
    // Closing the box then destroys a window that is gone, which the server reports.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GWX_ParameterBox("Destroyed", value), 0);
    testing::internal::GetCapturedStderr();
    robot_done();
    EXPECT_STREQ(value, "abc");
    EXPECT_EQ(gwx_app->mw_list[0], nullptr);
}

// A box takes a window manager's close (twm's f.delete) as cancel; its window
// declares the request.
TEST_F(boxes, aWindowManagersCloseOfABoxIsCancel)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string props = dir.at("protocols.txt");
    robot_for(find_box("Closed") + "xprop -id $id WM_PROTOCOLS > " + props +
              "; xdotool mousemove --window $id 5 5 sleep 0.3 key F9");
    char value[128] = "abc";
    EXPECT_EQ(GWX_ParameterBox("Closed", value), 0);
    robot_done();
    EXPECT_STREQ(value, "abc");
    EXPECT_NE(slurp(props.c_str()).find("WM_DELETE_WINDOW"), std::string::npos) << slurp(props.c_str());
    robot_for(find_box("Closed too") + "xdotool mousemove --window $id 5 5 sleep 0.3 key F9");
    EXPECT_EQ(GWX_AlertBox("Closed too", "by the window manager"), 0);
    robot_done();
    EXPECT_EQ(gwx_app->mw_list[0], nullptr);
}

TEST_F(boxes, aBoxThatCannotOpenItsWindowCancelsAtOnce)
{
    char server[sizeof gwx_app->xserver];
    memcpy(server, gwx_app->xserver, sizeof server);
    snprintf(gwx_app->xserver, sizeof gwx_app->xserver, ":4999");
    char value[128] = "abc";
    EXPECT_EQ(GWX_AlertBox("Nowhere", "x"), 0);
    EXPECT_EQ(GWX_ParameterBox("Nowhere", value), 0);
    EXPECT_EQ(GWX_SelectBox("Nowhere", nullptr), -1);
    memcpy(gwx_app->xserver, server, sizeof server);
    EXPECT_STREQ(value, "abc");
}

}  // namespace
