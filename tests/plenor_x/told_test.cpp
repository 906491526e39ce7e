// What the window will write, told before it writes it, under twm: every line of the
// file that is not taken as written is named at load and asked about before a save
// onto that file, through any of its names; the boxes that tell it fit the screen
// with every button on it, their long texts shortened and given whole on standard
// output.
#include "designerx.h"

#include <unistd.h>

#include <string>

namespace {

using namespace xfix;

// The box of that title once it is viewable; 0 when none shows.
Window shown_box(const char* title)
{
    const Window box = find_managed(title, 10000);
    if (box) wait_viewable(box);
    return box;
}

// Whether window w lies wholly on the screen.
bool on_screen(Window w)
{
    XWindowAttributes a;
    XGetWindowAttributes(gwx_app->disp, w, &a);
    const root_point p = on_root(w, 0, 0);
    return p.x >= 0 && p.y >= 0 && p.x + a.width <= gwx_app->sw && p.y + a.height <= gwx_app->sh;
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
    const size_t told = out.find("Refused Lines: Not taken as written in \"");
    ASSERT_NE(told, std::string::npos) << out;
    const std::string box = out.substr(told, out.find('\n', told) - told);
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
    const size_t told = out.find("Refused Lines: Not taken as written in \"");
    ASSERT_NE(told, std::string::npos) << out;
    const std::string box = out.substr(told, out.find('\n', told) - told);
    for (const char* named : {"line 8 \"EQUINOX\", line 10 \"GS1   03:32:23.139",
                              ", line 16 \"SLITSIZE 5.000 5.000 0.000\"; the values shown"})
        EXPECT_NE(box.find(named), std::string::npos) << named << "\n" << box;
}

// Five long refused lines: the box at load and the alert before a save fit the
// screen, so that OK and cancel can be clicked; the box was 3,528 pixels wide.
TEST_F(window_test, theBoxesOfLongRefusedLinesFitTheScreen)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs");
    std::string text = sample("voran01");
    for (char d = '1'; d <= '5'; ++d) text += "EQUINOX  3500." + std::string(60, d) + "\n";
    spill(file, text);
    const std::string before = slurp(file);
    const pid_t pid = start(dir, {"voran01"});
    reaper guard{pid};
    const Window told = shown_box("Refused Lines");
    ASSERT_NE(told, 0u) << slurp(dir.at(".out"));
    EXPECT_TRUE(on_screen(told));
    ASSERT_TRUE(answer_box("Refused Lines", message_ok)) << "OK is on the screen";
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVEXIT)), 0);
    const Window alert = shown_box("Refused Lines Alert");
    ASSERT_NE(alert, 0u) << slurp(dir.at(".out"));
    EXPECT_TRUE(on_screen(alert));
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
    ASSERT_EQ(robot_on(w, click(l.of(objlfld))), 0);
    const Window box = shown_box("Object Files");
    ASSERT_NE(box, 0u) << slurp(dir.at(".out"));
    EXPECT_TRUE(on_screen(box));
    const char* labels[] = {" ", " ", " ", " ", " ", " ", ""};
    const std::string wide(16, ' ');
    const char* values[] = {name.c_str(), "voran01s.cat", " ", " ", " ", wide.c_str(), nullptr};
    const BoxPlan plan = gwx_MultiParPlan(
        "Object Files", labels, values,
        [](const char* s) { return GWX_TextWidth_Ext(gwx_app->gfs.gc, gwx_app->gfs.f_struct, s); }, gwx_BoxRoom());
    const BoxItem& cancel = plan.buttons[1];
    end_watch gone(box);
    ASSERT_EQ(robot_on(box, std::to_string(cancel.x + cancel.w / 2) + " " + std::to_string(cancel.y + cancel.h / 2) +
                                " sleep 0.2 click 1"),
              0);
    EXPECT_TRUE(gone.ended()) << "Cancel is on the screen";
    EXPECT_EQ(find_managed("Object Files", 1), 0u);
    ASSERT_EQ(robot_on(w, file_entry(w, l, EXIT)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

}  // namespace
