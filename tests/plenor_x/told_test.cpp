// What the window will write, told before it writes it, under twm: every line of the
// file that is not taken as written is named at load and asked about before a save
// onto that file, through any of its names; the boxes that tell it fit the screen
// with every button on it, their long texts shortened and given whole on standard
// output.
#include "designerx.h"
#include "smallx.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "core/strutil.h"

namespace {

using namespace xfix;

// The box of that title once it is viewable; 0 when none shows.
Window shown_box(const char* title)
{
    const Window box = find_managed(title, 10000);
    if (box) wait_viewable(box);
    return box;
}

// The text of the "Refused Lines" box at load, whole as standard output gives it;
// empty when the box was not shown.
std::string told_at_load(const std::string& out)
{
    const size_t told = out.find("Refused Lines: Not taken as written in \"");
    return told == std::string::npos ? "" : out.substr(told, out.find('\n', told) - told);
}

// voran01 with lines the reader reads its usual way but not as written: a title the
// window's field cannot hold (line 6), a telescope not found (13), an unknown
// keyword (22), a temperature not taken (23), and an hour angle read in part (24),
// which it refuses. Each is named in the box at load, and a save onto the file asks
// first; its cancel keeps the file.
TEST_F(window_test, everyLineNotTakenAsWrittenIsTold)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs");
    spill(file, sample("voran01", {{"TITLE", "TITLE   " + std::string(130, 'T')},
                                   {"TELESCOPE", "TELESCOPE  Corvalem"},
                                   {"POSITON", "POSITON 30"},
                                   {"TEMPERATURE", "TEMPERATURE 45"},
                                   {"HANGLE", "HANGLE 1h30m"}}));
    const std::string before = slurp(file);
    const pid_t pid = start(dir, {"voran01"});
    reaper guard{pid};
    ASSERT_TRUE(answer_box("Refused Lines", message_ok)) << slurp(dir.at(".out"));
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVEXIT)), 0);
    ASSERT_TRUE(answer_box("Refused Lines Alert", alert_cancel)) << slurp(dir.at(".out"));
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0) << "the window stays after a cancel";
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(file), before);
    const std::string out = slurp(dir.at(".out"));
    // The box's text, shortened in the box, whole on standard output.
    const std::string box = told_at_load(out);
    ASSERT_NE(box, "") << out;
    for (const char* named : {"line 6 \"TITLE   TTTT", "line 13 \"TELESCOPE  Corvalem\"", "line 22 \"POSITON 30\"",
                              "line 23 \"TEMPERATURE 45\" and", "and 1 more (1 refused)"})
        EXPECT_NE(box.find(named), std::string::npos) << named << "\n" << box;
    // The reader says what it left of the line it refuses.
    EXPECT_NE(out.find(" ** HANGLE \"1h30m\" is read only in part (\"h30m\" left); line ignored.\n"),
              std::string::npos)
        << out;
}

// Lines taken as the file means them, not as they say: a keyword without value
// (line 8), a guide star's catalogue id, which is 0 (10), a slit size read by
// position (16). The box names each at load, as korvath and `plenor -r` say them.
TEST_F(window_test, linesTakenAsTheFileMeansThemAreTold)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs");
    spill(file, sample("voran01", {{"EQUINOX", "EQUINOX"},
                                   {"GS1", "GS1   03:32:23.139 -27:33:07.50 2000.0 6983-01234"},
                                   {"SLITSIZE", "SLITSIZE 5.000 5.000 0.000"}}));
    const std::string before = slurp(file);
    const pid_t pid = start(dir, {"voran01"});
    reaper guard{pid};
    ASSERT_TRUE(answer_box("Refused Lines", message_ok)) << slurp(dir.at(".out"));
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(file), before);
    const std::string out = slurp(dir.at(".out"));
    const std::string box = told_at_load(out);
    ASSERT_NE(box, "") << out;
    for (const char* named : {"line 8 \"EQUINOX\", line 10 \"GS1   03:32:23.139",
                              ", line 16 \"SLITSIZE 5.000 5.000 0.000\"; the values shown"})
        EXPECT_NE(box.find(named), std::string::npos) << named << "\n" << box;
}

// voran01 in dir with five refused EQUINOX lines at its end, of `digits` digits
// after the point; the text written.
std::string five_refused(const kvdir& dir, size_t digits)
{
    std::string text = sample("voran01");
    for (char d = '1'; d <= '5'; ++d) text += "EQUINOX  3500." + std::string(digits, d) + "\n";
    spill(dir.at("voran01.obs"), text);
    return text;
}

// The "Refused Lines" box at load stands on the screen, and its OK answers it.
void answer_told(const kvdir& dir)
{
    const Window told = shown_box("Refused Lines");
    ASSERT_NE(told, 0u) << slurp(dir.at(".out"));
    EXPECT_TRUE(wholly_on_screen(told));
    ASSERT_TRUE(answer_box("Refused Lines", message_ok)) << "OK is on the screen";
}

// Five long refused lines: the box at load and the alert before a save fit the
// screen, so that OK and cancel can be clicked; the box was 3,528 pixels wide.
TEST_F(window_test, theBoxesOfLongRefusedLinesFitTheScreen)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs");
    const std::string before = five_refused(dir, 60);
    const pid_t pid = start(dir, {"voran01"});
    reaper guard{pid};
    answer_told(dir);
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVEXIT)), 0);
    const Window alert = shown_box("Refused Lines Alert");
    ASSERT_NE(alert, 0u) << slurp(dir.at(".out"));
    EXPECT_TRUE(wholly_on_screen(alert));
    ASSERT_TRUE(answer_box("Refused Lines Alert", alert_cancel)) << "cancel is on the screen";
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0) << "the window stays after a cancel";
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(file), before);
    EXPECT_NE(slurp(dir.at(".out")).find("Refused Lines Alert: Save the values shown over line "), std::string::npos)
        << slurp(dir.at(".out"));
}

// A save under another name of the same file, a hard link, writes over the refused
// line as a save under its own name does: the "Refused Lines Alert" asks, after the
// "Overwrite File Alert" that any other name asks, and its cancel keeps the file.
TEST_F(window_test, aSaveThroughAHardLinkAsksAboutTheRefusedLines)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs");
    spill(file, sample("voran01", {{"EQUINOX", "EQUINOX  3500"}}));
    ASSERT_EQ(link(file.c_str(), dir.at("alias.obs").c_str()), 0);
    const std::string before = slurp(file);
    const pid_t pid = start(dir, {"voran01"});
    reaper guard{pid};
    ASSERT_TRUE(answer_box("Refused Lines", message_ok)) << slurp(dir.at(".out"));
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    for (const std::string& act : {l.of(datafile) + " sleep 0.3 key Escape", l.of(datafile) + " type --delay 40 alias"})
        ASSERT_EQ(robot_on(w, act), 0) << act;
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVE)), 0);
    ASSERT_TRUE(answer_box("Overwrite File Alert", alert_ok)) << slurp(dir.at(".out"));
    ASSERT_TRUE(answer_box("Refused Lines Alert", alert_cancel)) << slurp(dir.at(".out"));
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0) << "the window stays after a cancel";
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(slurp(dir.at("alias.obs")), before);
}

// Object Files clicked in window w, of an observation whose object files are
// `names`: the box stands on the screen, and its Cancel, where the box's plan
// (*plan) puts it, takes the box away.
void cancel_object_files(Window w, const layout& l, const kvdir& dir, const std::vector<std::string>& names,
                         BoxPlan* plan)
{
    ASSERT_EQ(robot_on(w, click(l.of(objlfld))), 0);
    const Window box = shown_box("Object Files");
    ASSERT_NE(box, 0u) << slurp(dir.at(".out"));
    EXPECT_TRUE(wholly_on_screen(box));
    // The rows as the box makes them: a file each, three spare ones and a wide one.
    std::vector<const char*> labels(names.size() + 4, " "), values;
    labels.push_back("");
    const std::string blank = " ", wide(16, ' ');
    for (const std::string& n : names) values.push_back(n.c_str());
    values.insert(values.end(), {blank.c_str(), blank.c_str(), blank.c_str(), wide.c_str(), nullptr});
    *plan = gwx_MultiParPlan("Object Files", labels.data(), values.data(), font_width, gwx_BoxRoom(),
                             gwx_BoxHeightRoom());
    const BoxItem& cancel = plan->buttons[1];
    end_watch gone(box);
    ASSERT_EQ(robot_on(box, std::to_string(cancel.x + cancel.w / 2) + " " + std::to_string(cancel.y + cancel.h / 2) +
                                " sleep 0.2 click 1"),
              0);
    EXPECT_TRUE(gone.ended()) << "Cancel is on the screen";
    EXPECT_EQ(find_managed("Object Files", 1), 0u);
}

// The object-file box with a name of 79 characters (what its rows hold) fits the
// screen: its Cancel can be clicked, and its fields scroll the long name.
TEST_F(window_test, theObjectFilesBoxOfALongNameFitsTheScreen)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string name = std::string(75, 'o') + ".cat";
    spill(dir.at("voran01.obs"), sample("voran01", {{"OBJFILE", "OBJFILE  " + name}}));
    const managed_run run(dir, {"voran01"});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    BoxPlan plan;
    cancel_object_files(w, l, dir, {name, "voran01s.cat"}, &plan);
    ASSERT_EQ(robot_on(w, file_entry(w, l, EXIT)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

// The designer on a small screen with twm, in a test of its own (the test's
// connection on that screen).
class small_told : public ::testing::Test {
protected:
    void SetUp() override
    {
        signal(SIGALRM, on_alarm);
        alarm(80);
    }
    void TearDown() override { alarm(0); }
};

// Twenty object files on a 1024x768 screen: the Object Files box stands on it, in
// two columns, with its Cancel clickable (its buttons fell below the screen).
TEST_F(small_told, theObjectFilesBoxOfTwentyFilesFitsASmallScreen)
{
    kvdir dir;
    small_screen screen(dir.path, "1024x768");
    ASSERT_FALSE(screen.name.empty()) << "no small X server";
    std::vector<std::string> names;
    std::string text = sample("voran01", {{"OBJFILE", ""}, {"OBJFILE", ""}});
    for (int i = 0; i < 20; ++i) {
        names.push_back(strfmt("list%02d.cat", i));
        spill(dir.at(names.back()), slurp(std::string(VQ_DATA_DIR) + "/voran01.cat"));
        text += "OBJFILE  " + names.back() + "\n";
    }
    spill(dir.at("voran01.obs"), text);
    const managed_run run(dir, {"voran01"}, {{"DISPLAY", screen.name}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    BoxPlan plan;
    cancel_object_files(w, l, dir, names, &plan);
    ASSERT_EQ(plan.fields.size(), 24u);
    EXPECT_GT(plan.fields[12].x, plan.fields[0].x) << "two columns";
    ASSERT_TRUE(choose(w, l, iqfield, QUIT_NOSAV));
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

}  // namespace
