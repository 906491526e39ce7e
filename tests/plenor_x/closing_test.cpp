// How the designer's windows end, and what of the astronomer's work they keep: a
// window manager's close (twm's f.delete) of the main window, the IFU locator and a
// box; a window whose connection is killed with edits unsaved; and the X server
// lost while a box asks a question.
#include "designerx.h"

#include <algorithm>
#include <string>
#include <vector>

#include "xproxy.h"

namespace {

using namespace xfix;

// The window manager's close of an edited observation is File, Exit: the "Auto
// Save" question, and OK saves it; the next file's window, unchanged, closes at once.
TEST_F(window_test, aWindowManagersCloseIsExit)
{
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("voran01.obs"), sample("voran01"));
    spill(dir.at("telk301.obs"), sample("telk301"));
    const std::string telk = slurp(dir.at("telk301.obs"));
    const pid_t pid = start(dir, {"voran01", "telk301"});
    reaper guard{pid};
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    edit_observer(w, l);
    end_watch first(w);
    ASSERT_EQ(wm_close(w), 0);
    const Window ask = find_managed("Auto Save", 10000);
    ASSERT_NE(ask, 0u) << slurp(dir.at(".err"));
    EXPECT_GT(take(ask).count(BLACK), 100) << "Data changed.  Save?";
    ASSERT_EQ(robot_on(ask, alert_ok(ask)), 0);
    ASSERT_TRUE(file_holds(dir.at("voran01.obs"), "OBSERVER  Tester\n"));
    ASSERT_TRUE(first.ended());

    const Window next = managed_window();
    ASSERT_NE(next, 0u) << slurp(dir.at(".err"));
    ASSERT_EQ(wm_close(next), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".err")).find(" !!Automatic file save.\n"), std::string::npos);
    EXPECT_NE(slurp(dir.at(".out")).find(" Process file telk301.\n"), std::string::npos);
    EXPECT_EQ(slurp(dir.at("telk301.obs")), telk);
}

// The window manager's close of the "Auto Save" question is "not now": back to the
// window, nothing saved and nothing left.
TEST_F(window_test, aWindowManagersCloseOfTheQuestionIsNotNow)
{
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("voran01.obs"), sample("voran01"));
    const std::string before = slurp(dir.at("voran01.obs"));
    const managed_run run(dir, {"voran01"});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    edit_observer(w, l);
    ASSERT_EQ(robot_on(w, file_entry(w, l, EXIT)), 0);
    ASSERT_TRUE(answer_box("Auto Save", [](Window) { return std::string("5 5 sleep 0.3 key F9"); }));
    leave_unsaved(w, l);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at(".err")).find("Automatic file save"), std::string::npos);
    EXPECT_EQ(slurp(dir.at("voran01.obs")), before);
}

// Closes the IFU locator over the designer's window w through the window manager
// and waits until it has gone; the designer's window stays.
void close_locator(Window w)
{
    const Window u = find_managed("IFU Mode Locator", 5000);
    ASSERT_NE(u, 0u);
    end_watch locator(u);
    ASSERT_EQ(wm_close(u), 0);
    ASSERT_TRUE(locator.ended());
    EXPECT_EQ(find_managed(TITLE, 1), w) << "the designer's window stays";
}

// The window manager's close of the IFU locator puts it away and leaves the
// observation as it was, in IFU mode: the designer's window then closes without a
// question and leaves the file alone, and a save writes the IFU lines.
TEST_F(window_test, aWindowManagersCloseOfTheIfuLocator)
{
    kvdir dir;
    twm wm(dir.path);
    for (const std::string stem : {"ifu01", "ifu02"})
        spill(dir.at(stem + ".obs"), sample("voran01", {{"IFU", "IFU  1"}, {"FILENAME", "FILENAME  " + stem}}));
    const std::string before = slurp(dir.at("ifu01.obs"));
    const pid_t pid = start(dir, {"ifu01", "ifu02"});
    reaper guard{pid};

    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    ASSERT_NO_FATAL_FAILURE(close_locator(w));
    end_watch first(w);
    ASSERT_EQ(wm_close(w), 0);
    ASSERT_TRUE(first.ended()) << "no \"Auto Save\" question: nothing changed";
    EXPECT_EQ(slurp(dir.at("ifu01.obs")), before);

    const Window next = managed_window();
    ASSERT_NE(next, 0u) << slurp(dir.at(".err"));
    ASSERT_NO_FATAL_FAILURE(close_locator(next));
    layout l;
    ASSERT_EQ(robot_on(next, file_entry(next, l, SAVE)), 0);
    ASSERT_TRUE(file_holds(dir.at("ifu02.obs"), "! Edited")) << slurp(dir.at(".err"));
    const std::vector<std::string> v = lines_of(dir.at("ifu02.obs"));
    EXPECT_TRUE(has_line(v, "IFU  1")) << slurp(dir.at("ifu02.obs"));
    EXPECT_TRUE(std::any_of(v.begin(), v.end(), [](const std::string& x) { return x.rfind("OFFCENTER ", 0) == 0; }));
    EXPECT_TRUE(has_line(v, "INSTRUMENT VORAN_sc")) << "IFU mode keeps the lines after the telescope";
    ASSERT_EQ(wm_close(next), 0);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at(".out")).find(" *IFU window"), std::string::npos) << "closed, not lost";
}

// A window whose connection is killed with edits unsaved: the run goes on with the
// next file, names the one whose edits were lost and ends with a failure.
TEST_F(window_test, aKilledWindowNamesTheEditsItLost)
{
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    spill(dir.at("telk301.obs"), sample("telk301"));
    const std::string before = slurp(dir.at("voran01.obs"));
    designer_run run(dir, {"voran01", "telk301"});
    ASSERT_NE(run.w, 0u) << slurp(dir.at(".err"));
    layout l;
    edit_observer(run.w, l);
    end_watch first(run.w);
    ASSERT_EQ(system(("xkill -id " + std::to_string(run.w) + " >/dev/null").c_str()), 0);
    ASSERT_TRUE(first.ended());
    const Window next = drawn_window();
    ASSERT_NE(next, 0u) << slurp(dir.at(".err"));
    ASSERT_EQ(robot_on(next, file_entry(next, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_NOWINDOW) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".err")).find(" ** The designer's window went away.\n"
                                         " ** The edits of \"voran01.obs\" were not saved.\n"),
              std::string::npos)
        << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".out")).find(" Process file telk301.\n"), std::string::npos);
    EXPECT_EQ(slurp(dir.at("voran01.obs")), before);
}

// The X server lost while a box of the File menu is open (the "Auto Save" question
// of Exit, a WARNING of SavExit): the run ends as it does everywhere, with the
// status of a window failure, and names the edits that were not saved.
TEST_F(window_test, theServerLostUnderABoxEndsTheRun)
{
    const struct {
        const char* what;
        int entry;
        const char* box;
        edits change;
    } cases[] = {
        {"Exit", EXIT, "Auto Save", {}},
        {"SavExit", SAVEXIT, "WARNING", {{"GS1", ""}, {"GS2", ""}}},  // fewer than 2 guide stars
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xproxy server;
        ASSERT_FALSE(server.display.empty());
        kvdir dir;
        spill(dir.at("voran01.obs"), sample("voran01", c.change));
        const std::string before = slurp(dir.at("voran01.obs"));
        designer_run run(dir, {"voran01", "telk301"}, {{"DISPLAY", server.display}});
        ASSERT_NE(run.w, 0u) << slurp(dir.at(".err"));
        layout l;
        edit_observer(run.w, l);
        ASSERT_NE(box_after(run.w, file_entry(run.w, l, c.entry), c.box), 0u) << slurp(dir.at(".err"));
        server.cut();
        EXPECT_EQ(finish(run.pid, 15000), PL_NOWINDOW) << slurp(dir.at(".err"));
        EXPECT_NE(slurp(dir.at(".err")).find(" ** The X server \"" + server.display +
                                             "\" went away; the run ends here.\n"
                                             " ** The edits of \"voran01.obs\" were not saved.\n"),
                  std::string::npos)
            << slurp(dir.at(".err"));
        EXPECT_EQ(slurp(dir.at("voran01.obs")), before);
        EXPECT_EQ(slurp(dir.at(".out")).find(" Process file telk301."), std::string::npos);
    }
}

}  // namespace
