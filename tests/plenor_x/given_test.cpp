// The designer writes no value the astronomer did not give, under twm: lines the
// reader refused are told at load and not written over unasked; a number typed that
// its field refuses stops every way out; an emptied field keeps its value; the IFU
// locator's typed values survive its close, and the IFU mode stays what its Options
// entry shows; no question is asked before a save that is refused anyway.
#include "designerx.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fsizelimit.h"

namespace {

using namespace xfix;

// Whether the window shows typed text not yet taken in field f: white on red.
bool shows_typing(Window w, fieldid f)
{
    const BlockPlace p = gwx_EditPlace(&dw.fld[f]);
    auto red = [&](const shot& t) {
        int n = 0;
        for (int y = p.y + 2; y < p.y + p.h - 2; ++y)
            for (int x = p.x + 2; x < p.x + p.w - 2; ++x) n += t.at(x, y) == RED;
        return n > (p.w - 4) * (p.h - 4) / 4;
    };
    const shot s = wait_for(w, red);
    return !s.px.empty() && red(s);
}

// voran01 with an equinox, a passband and a disperser the reader refuses (lines 8,
// 12 and 15), opened in the window, as the file named or after a refresh that
// refused it: the box at load names the refused lines; SavExit asks before writing
// over them, and its cancel keeps the file and the window; OK writes what is shown.
class refused_lines : public window_test, public ::testing::WithParamInterface<bool> {};

TEST_P(refused_lines, areToldAndWrittenOverOnlyWhenSaid)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs");
    spill(file, sample("voran01", {{"EQUINOX", "EQUINOX  3500"},
                                  {"WLIMIT", "WLIMIT  6000.0 6000.0"},
                                  {"DISPERSER", "DISPERSER  VORAN_600A"}}));
    const std::string before = slurp(file);
    std::vector<std::string> args = {"voran01"};
    if (GetParam()) args.insert(args.begin(), "-r");
    const pid_t pid = start(dir, args);
    reaper guard{pid};
    ASSERT_TRUE(answer_box("Refused Lines", message_ok)) << slurp(dir.at(".out"));
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVEXIT)), 0);
    ASSERT_TRUE(answer_box("Refused Lines Alert", alert_cancel)) << slurp(dir.at(".out"));
    EXPECT_EQ(slurp(file), before);
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVEXIT)), 0) << "the window stays after a cancel";
    ASSERT_TRUE(answer_box("Refused Lines Alert", alert_ok));
    ASSERT_TRUE(answer_box("WARNING", alert_ok)) << "no disperser is shown";
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(line_with(file, "EQUINOX"), "EQUINOX  2000.00000");
    EXPECT_EQ(line_with(file, "# NULL disperser"), "# NULL disperser");
    // Said once, for the write that went ahead, not before the question cancelled.
    const std::string out = slurp(dir.at(".out")), said = " == Writing to \"voran01.obs\"\n";
    EXPECT_NE(out.find(said), std::string::npos) << out;
    EXPECT_EQ(out.find(said), out.rfind(said)) << out;
}

INSTANTIATE_TEST_SUITE_P(window_test, refused_lines, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "afterARefresh" : "opened");
                         });

// A way out (as keeping_test's routes, without the answers that a save would ask).
enum way { SAVE_WAY, SAVEXIT_WAY, EXIT_WAY, CLOSE_WAY, KORVATH_WAY };

// A number typed without Return that its field refuses, and the way out taken.
struct refused_typing {
    const char* what;
    way out;
    fieldid field;
    const char* typed;
    const char* said;
};

void PrintTo(const refused_typing& c, std::ostream* os) { *os << c.what; }

class typed_refusal : public window_test, public ::testing::WithParamInterface<refused_typing> {};

// Every way out stops at the "Refused Value" box: the window stays with the text
// typed in its field, nothing is saved or run, and leaving is then the astronomer's
// choice. A text that is no number says so.
TEST_P(typed_refusal, stopsTheWayOut)
{
    const refused_typing& c = GetParam();
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("voran01.obs"), sample("voran01"));
    const std::string before = slurp(dir.at("voran01.obs"));
    dir.write("bin/korvath", "#!/bin/sh\nexit 0\n");
    chmod(dir.at("bin/korvath").c_str(), 0755);
    const managed_run run(dir, {"voran01"}, {{"PATH", dir.at("bin") + ":" + getenv("PATH")}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, l.of(c.field) + " sleep 0.3 type --delay 40 " + c.typed), 0);
    int asked = 0;
    switch (c.out) {
    case SAVE_WAY: asked = robot_on(w, file_entry(w, l, SAVE)); break;
    case SAVEXIT_WAY: asked = robot_on(w, file_entry(w, l, SAVEXIT)); break;
    case EXIT_WAY: asked = robot_on(w, file_entry(w, l, EXIT)); break;
    case CLOSE_WAY: asked = wm_close(w); break;
    case KORVATH_WAY: asked = robot_on(w, click(l.of(actfield))); break;
    }
    ASSERT_EQ(asked, 0);
    ASSERT_TRUE(answer_box("Refused Value", message_ok)) << slurp(dir.at(".out"));
    EXPECT_TRUE(shows_typing(w, c.field)) << "the text typed stays in its field";
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0) << "the window is gone";
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".out")).find(c.said), std::string::npos) << slurp(dir.at(".out"));
    EXPECT_EQ(slurp(dir.at(".out")).find("-Executing"), std::string::npos);
    EXPECT_EQ(slurp(dir.at("voran01.obs")), before);
}

INSTANTIATE_TEST_SUITE_P(
    window_test, typed_refusal,
    ::testing::Values(
        refused_typing{"save", SAVE_WAY, RAfield, "25:00:00",
                       " ** R.A. \"25:00:00\" is refused: the field takes 0 to 24 hours.\n"},
        refused_typing{"savExit", SAVEXIT_WAY, swidfield, "1.2.3", " ** Slit width \"1.2.3\" is no number.\n"},
        refused_typing{"exit", EXIT_WAY, slafield, "4000",
                       " ** Slit length \"4000\" is refused: the field takes 0 to 3600 arcsec.\n"},
        refused_typing{"close", CLOSE_WAY, DECfield, "95",
                       " ** Dec. \"95\" is refused: the field takes -90 to 90 degrees.\n"},
        refused_typing{"korvath", KORVATH_WAY, RAfield, "24:00:01",
                       " ** R.A. \"24:00:01\" is refused: the field takes 0 to 24 hours.\n"}),
    [](const ::testing::TestParamInfo<refused_typing>& i) { return std::string(i.param.what); });

class emptied_field : public window_test, public ::testing::WithParamInterface<int> {};

// One BackSpace in R.A. empties what is typed there, and that is no value: SavExit
// writes the centre as it was; Exit finds nothing changed and leaves at once.
TEST_P(emptied_field, keepsItsValue)
{
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("voran01.obs"), sample("voran01"));
    const managed_run run(dir, {"voran01"});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, l.of(RAfield) + " sleep 0.3 key BackSpace"), 0);
    ASSERT_EQ(robot_on(w, file_entry(w, l, GetParam())), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << "no question: " << slurp(dir.at(".err"));
    EXPECT_EQ(line_with(dir.at("voran01.obs"), "CENTER"), "CENTER   03:32:28.000 -27:48:30.00");
    EXPECT_EQ(slurp(dir.at("voran01.obs")).find("! Edited") != std::string::npos, GetParam() == SAVEXIT);
}

INSTANTIATE_TEST_SUITE_P(window_test, emptied_field, ::testing::Values(int(SAVEXIT), int(EXIT)),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == SAVEXIT ? "savExit" : "exit");
                         });

// A Dec. typed without Return into the locator is taken by the window manager's
// close as Return takes it: the file then saved holds it. One the field refuses
// keeps the locator open, with the box.
TEST_F(window_test, theLocatorsTypedValuesSurviveItsClose)
{
    ifu_run r;
    ASSERT_NE(r.w, 0u) << slurp(r.dir.at(".err"));
    ASSERT_NE(r.locator, 0u) << slurp(r.dir.at(".out"));
    ASSERT_EQ(robot_on(r.locator, locator_dec() + " sleep 0.3 type --delay 40 95"), 0);
    ASSERT_EQ(wm_close(r.locator), 0);
    ASSERT_TRUE(answer_box("Refused Value", message_ok)) << slurp(r.dir.at(".out"));
    EXPECT_EQ(find_managed(LOCATOR, 1), r.locator) << "the locator stays open";
    ASSERT_EQ(robot_on(r.locator, locator_dec() + " sleep 0.3 key Escape key minus type --delay 40 27:50:00"), 0);
    ASSERT_TRUE(r.put_away());
    layout l;
    ASSERT_EQ(robot_on(r.w, file_entry(r.w, l, EXIT)), 0);
    ASSERT_TRUE(answer_box("Auto Save", alert_ok)) << "the value typed is an edit";
    EXPECT_EQ(finish(r.run->pid, 15000), PL_OK) << slurp(r.dir.at(".err"));
    const std::string off = line_with(r.file(), "OFFCENTER");
    EXPECT_NE(off.find(" -27:50:00.00"), std::string::npos) << slurp(r.file());
    EXPECT_NE(slurp(r.dir.at(".out")).find(" ** IFU Dec. \"95\" is refused"), std::string::npos);
}

// After the window manager's close of the locator the observation is still in IFU
// mode, and one choice of the Options entry " IFU " leaves it: no locator opens,
// and the file saved is whole again.
TEST_F(window_test, oneChoiceOfTheEntryLeavesTheIfuMode)
{
    ifu_run r;
    ASSERT_NE(r.w, 0u) << slurp(r.dir.at(".err"));
    ASSERT_NE(r.locator, 0u) << slurp(r.dir.at(".out"));
    ASSERT_TRUE(r.put_away());
    layout l;
    ASSERT_TRUE(choose(r.w, l, OPTfield, OPT_IFU));
    EXPECT_EQ(find_managed(LOCATOR, 2000), 0u) << "the choice left the mode, it did not open the locator";
    ASSERT_EQ(robot_on(r.w, file_entry(r.w, l, SAVEXIT)), 0);
    EXPECT_EQ(finish(r.run->pid, 15000), PL_OK) << slurp(r.dir.at(".err"));
    EXPECT_EQ(line_with(r.file(), "IFU"), "") << slurp(r.file());
    EXPECT_EQ(line_with(r.file(), "INSTRUMENT"), "INSTRUMENT VORAN_sc");
}

// With the locator put away, a centre typed in the main window takes the IFU with
// it: the OFFCENTER saved lies beside the CENTER saved, not where the old centre
// put it four minutes of R.A. away.
TEST_F(window_test, aCentreTypedMovesTheIfuWithIt)
{
    ifu_run r;
    ASSERT_NE(r.w, 0u) << slurp(r.dir.at(".err"));
    ASSERT_NE(r.locator, 0u) << slurp(r.dir.at(".out"));
    ASSERT_TRUE(r.put_away());
    layout l;
    for (const std::string& act : {l.of(RAfield) + " sleep 0.3 type --delay 40 03:36:28", l.of(RAfield) + " key Return"})
        ASSERT_EQ(robot_on(r.w, act), 0) << act;
    ASSERT_EQ(robot_on(r.w, file_entry(r.w, l, SAVEXIT)), 0);
    // Four minutes away the file's guide stars leave their guider areas.
    ASSERT_TRUE(answer_box("WARNING", alert_ok));
    EXPECT_EQ(finish(r.run->pid, 15000), PL_OK) << slurp(r.dir.at(".err"));
    const double centre = hours_after(line_with(r.file(), "CENTER"), "CENTER");
    const double ifu = hours_after(line_with(r.file(), "OFFCENTER"), "OFFCENTER");
    EXPECT_NEAR(centre, 3 + 36 / 60.0 + 28 / 3600.0, 1e-6) << slurp(r.file());
    EXPECT_NEAR(ifu, centre, 2 / 3600.0) << slurp(r.file());
}

// No question that cannot lead anywhere: a save that is refused anyway (the name
// "Unnamed", a folder where the file would go) shows its "Error Alert" without the
// "Overwrite File Alert" first. A new observation unchanged leaves after it.
TEST_F(window_test, aRefusedSaveAsksNothingFirst)
{
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("Unnamed.obs"), "another observation\n");
    spill(dir.at("voran01.obs"), sample("voran01"));
    dir.mkdir("voran02.obs");
    const pid_t pid = start(dir, {}, {}, PLENOR_BIN, std::string("\n"));
    reaper guard{pid};
    Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVEXIT)), 0);
    ASSERT_TRUE(answer_box("Error Alert", message_ok)) << slurp(dir.at(".out"));
    EXPECT_EQ(finish(pid, 15000), PL_OK) << "nothing to lose: " << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at("Unnamed.obs")), "another observation\n");

    const managed_run run(dir, {"voran01"});
    ASSERT_NE(run.w, 0u) << slurp(dir.at(".err"));
    for (const std::string& act :
         {l.of(datafile) + " sleep 0.3 key Escape", l.of(datafile) + " type --delay 40 voran02"})
        ASSERT_EQ(robot_on(run.w, act), 0) << act;
    ASSERT_EQ(robot_on(run.w, file_entry(run.w, l, SAVE)), 0);
    ASSERT_TRUE(answer_box("Error Alert", message_ok)) << slurp(dir.at(".out"));
    ASSERT_EQ(robot_on(run.w, file_entry(run.w, l, QUIT_NOSAV)), 0) << "the window stays, changed";
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".err")).find("Writing \"voran02.obs\": Is a directory\n"), std::string::npos)
        << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at(".out")).find(" == Writing to"), std::string::npos);
}

// SavExit of an unchanged observation whose save fails (a full disk) leaves after
// the "Error Alert": nothing is lost, and the file is as it was.
TEST_F(window_test, aFailedSavExitWithNothingChangedLeaves)
{
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("voran01.obs"), sample("voran01"));
    const std::string before = slurp(dir.at("voran01.obs"));
    pid_t pid;
    {
        fsizelimit full(600);
        pid = start(dir, {"voran01"});
    }
    reaper guard{pid};
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVEXIT)), 0);
    ASSERT_TRUE(answer_box("Error Alert", message_ok)) << slurp(dir.at(".err"));
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at("voran01.obs")), before);
}

}  // namespace
