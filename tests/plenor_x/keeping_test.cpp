// What the designer keeps of an astronomer's edits on the way out, under twm: a save
// that fails keeps the window and its edits; a name typed over another
// observation's asks before its file is replaced; a save through a symbolic link
// writes the file the link leads to, and a save keeps the file it replaces; a
// number typed without Return is an edit.
#include "designerx.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filemodes.h"
#include "fsizelimit.h"
#include "xattrs.h"

namespace {

using namespace xfix;
namespace fs = std::filesystem;

// The ways of asking for a save: File, Save; File, SavExit; File, Exit and OK in
// "Auto Save"; the window manager's close and OK; the generator button.
enum route { SAVE_IT, SAVEXIT_IT, EXIT_OK, CLOSE_OK, KORVATH_IT };

bool ask_save(Window w, const layout& l, route r)
{
    switch (r) {
    case SAVE_IT: return robot_on(w, file_entry(w, l, SAVE)) == 0;
    case SAVEXIT_IT: return robot_on(w, file_entry(w, l, SAVEXIT)) == 0;
    case EXIT_OK: return robot_on(w, file_entry(w, l, EXIT)) == 0 && answer_box("Auto Save", alert_ok);
    case CLOSE_OK: return wm_close(w) == 0 && answer_box("Auto Save", alert_ok);
    case KORVATH_IT: return robot_on(w, click(l.of(actfield))) == 0;
    }
    return false;
}

// Names in the folder beginning with a prefix (temporary files beside a file).
std::vector<std::string> named(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0) v.push_back(e.path().filename().string());
    return v;
}

// A save that fails on the way out: what the console says of it, and the box the
// astronomer answers before it (a WARNING cancelled), if any.
struct failing {
    const char* what;
    std::vector<std::string> args;  // none: a new observation, still "Unnamed"
    edits change;
    rlim_t limit;  // a file-size limit standing for a full disk (bytes), 0 none
    route r;
    bool warned;
    const char* stream;
    const char* said;
};

// Its name stands for it in the test's name.
void PrintTo(const failing& c, std::ostream* os) { *os << c.what; }

class failed_save : public window_test, public ::testing::WithParamInterface<failing> {};

// The "Error Alert" is shown and the window stays, its observation still changed;
// leaving then is the astronomer's choice, and the file is as it was.
TEST_P(failed_save, keepsTheWindowAndItsEdits)
{
    const failing& c = GetParam();
    kvdir dir;
    twm wm(dir.path);
    if (!c.args.empty()) spill(dir.at("voran01.obs"), sample("voran01", c.change));
    const std::string before = slurp(dir.at("voran01.obs"));
    pid_t pid;
    {
        std::unique_ptr<fsizelimit> full(c.limit ? new fsizelimit(c.limit) : nullptr);
        pid = start(dir, c.args);
    }
    reaper guard{pid};
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    edit_observer(w, l);
    ASSERT_TRUE(ask_save(w, l, c.r));
    if (c.warned) {
        ASSERT_TRUE(answer_box("WARNING", alert_cancel)) << slurp(dir.at(".out"));
    }
    ASSERT_TRUE(answer_box("Error Alert", message_ok)) << slurp(dir.at(".out")) << slurp(dir.at(".err"));
    leave_unsaved(w, l);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(c.stream)).find(c.said), std::string::npos) << slurp(dir.at(c.stream));
    EXPECT_EQ(slurp(dir.at("voran01.obs")), before);
    EXPECT_EQ(named(dir.path, "voran01.obs."), std::vector<std::string>{});
    EXPECT_EQ(named(dir.path, "Unnamed"), std::vector<std::string>{});
}

// Root ignores a folder's modes, so a folder that cannot be written is not one of
// the cases: the file-size limit fails the write the same way.
INSTANTIATE_TEST_SUITE_P(
    window_test, failed_save,
    ::testing::Values(
        failing{"unnamedSavExit", {}, {}, 0, SAVEXIT_IT, false, ".out", " ** We don't write \"Unnamed\" as a file.\n"},
        failing{"fullDiskExitOk", {"voran01"}, {}, 600, EXIT_OK, false, ".err",
                "Writing \"voran01.obs\": File too large\n"},
        failing{"warningCancelledCloseOk", {"voran01"}, {{"GS1", ""}, {"GS2", ""}}, 0, CLOSE_OK, true, ".err",
                " !!Automatic file save.\n"}),
    [](const ::testing::TestParamInfo<failing>& i) { return std::string(i.param.what); });

class typed_name : public window_test, public ::testing::WithParamInterface<route> {};

// voran02 typed into voran01's "Observ. File": each way of saving asks before
// voran02.obs is replaced; cancel leaves it, OK replaces it; voran01.obs stays.
TEST_P(typed_name, overAnotherObservationAsksFirst)
{
    const char OTHER[] = "another observation\n";
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("voran01.obs"), sample("voran01"));
    spill(dir.at("voran02.obs"), OTHER);
    const std::string mine = slurp(dir.at("voran01.obs"));
    // A generator that does nothing, for the generator button.
    dir.write("bin/korvath", "#!/bin/sh\nexit 0\n");
    chmod(dir.at("bin/korvath").c_str(), 0755);
    const managed_run run(dir, {"voran01"}, {{"PATH", dir.at("bin") + ":" + getenv("PATH")}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    for (const std::string& act :
         {l.of(datafile) + " sleep 0.3 key Escape", l.of(datafile) + " type --delay 40 voran02"})
        ASSERT_EQ(robot_on(w, act), 0) << act;
    ASSERT_TRUE(ask_save(w, l, GetParam()));
    ASSERT_TRUE(answer_box("Overwrite File Alert", alert_cancel)) << slurp(dir.at(".out"));
    EXPECT_EQ(slurp(dir.at("voran02.obs")), OTHER);
    ASSERT_TRUE(ask_save(w, l, GetParam())) << "the window stays after a cancel";
    ASSERT_TRUE(answer_box("Overwrite File Alert", alert_ok)) << slurp(dir.at(".out"));
    ASSERT_TRUE(file_holds(dir.at("voran02.obs"), "FILENAME  voran02\n")) << slurp(dir.at(".out"));
    if (GetParam() == SAVE_IT || GetParam() == KORVATH_IT) {
        ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    }
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at("voran01.obs")), mine);
    // Said once, for the write that went ahead, not before the question cancelled.
    const std::string out = slurp(dir.at(".out")), said = " == Writing to \"voran02.obs\"\n";
    EXPECT_EQ(out.find(said), out.rfind(said)) << out;
    EXPECT_NE(out.find(said), std::string::npos) << out;
}

const char* const ROUTES[] = {"save", "savExit", "exitOk", "closeOk", "korvath"};
void PrintTo(route r, std::ostream* os) { *os << ROUTES[r]; }
std::string route_name(const ::testing::TestParamInfo<route>& i) { return ROUTES[i.param]; }

INSTANTIATE_TEST_SUITE_P(window_test, typed_name, ::testing::Values(SAVE_IT, SAVEXIT_IT, EXIT_OK, KORVATH_IT),
                         route_name);

// voran01.obs -> ../shared/voran01.obs: Save writes the shared file, asks nothing
// (it is the observation's own) and leaves the link in place.
TEST_F(window_test, aSaveThroughALinkWritesItsTarget)
{
    kvdir dir;
    twm wm(dir.path);
    fs::create_directories(dir.at("work"));
    fs::create_directories(dir.at("shared"));
    spill(dir.at("shared/voran01.obs"), sample("voran01"));
    fs::create_symlink("../shared/voran01.obs", dir.at("work/voran01.obs"));
    const managed_run run(dir, {"work/voran01"});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    edit_observer(w, l);
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVE)), 0);
    ASSERT_TRUE(file_holds(dir.at("shared/voran01.obs"), "OBSERVER  Tester\n")) << slurp(dir.at(".out"));
    ASSERT_TRUE(fs::is_symlink(dir.at("work/voran01.obs")));
    EXPECT_EQ(fs::read_symlink(dir.at("work/voran01.obs")), "../shared/voran01.obs");
    EXPECT_EQ(named(dir.at("shared"), ""), std::vector<std::string>{"voran01.obs"});
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

// A file a save replaces, and what becomes of it.
struct replaced {
    const char* what;
    mode_t file, folder;
    bool linked;
    bool written;
};

void PrintTo(const replaced& c, std::ostream* os) { *os << c.what; }

class kept_file : public window_test, public ::testing::WithParamInterface<replaced> {};

// Save keeps the file it replaces: one with another name (a hard link) is written
// where it stands, both names showing the edit; so is one in a folder that takes no
// new file. One that cannot be opened for writing is a failed save: the "Error
// Alert", the window kept, the file as it was. The last two where file modes can be
// made to hold, for root too.
TEST_P(kept_file, saveKeepsTheFileItReplaces)
{
    const replaced& c = GetParam();
    if (!c.linked && !modes_can_hold()) GTEST_SKIP() << "file modes cannot be made to hold here";
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("work/voran01.obs"), text = sample("voran01");
    fs::create_directories(dir.at("work"));
    spill(file, text);
    ASSERT_TRUE(!c.linked || link(file.c_str(), dir.at("work/other.obs").c_str()) == 0);
    chmod(file.c_str(), c.file);
    chmod(dir.at("work").c_str(), c.folder);
    struct stat was {}, now {};
    stat(file.c_str(), &was);
    const pid_t pid = start_program(
        launch{PLENOR_BIN, {"work/voran01"}, dir.path, std::nullopt, {{"DISPLAY", display_name()}}, 0, false, true});
    reaper guard{pid};
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    edit_observer(w, l);
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVE)), 0);
    if (c.written) {
        ASSERT_TRUE(file_holds(file, "OBSERVER  Tester\n")) << slurp(dir.at(".err"));
        ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    } else {
        ASSERT_TRUE(answer_box("Error Alert", message_ok)) << slurp(dir.at(".err"));
        leave_unsaved(w, l);
    }
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    chmod(dir.at("work").c_str(), 0755);
    stat(file.c_str(), &now);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(now.st_nlink, was.st_nlink);
    EXPECT_EQ(slurp(c.linked ? dir.at("work/other.obs") : file), slurp(file));
    EXPECT_EQ(slurp(file) == text, !c.written);
    EXPECT_EQ(named(dir.at("work"), "voran01.obs."), std::vector<std::string>{});
    if (!c.written) {
        EXPECT_NE(slurp(dir.at(".err")).find("Writing \"work/voran01.obs\": Permission denied\n"), std::string::npos)
            << slurp(dir.at(".err"));
    }
}

INSTANTIATE_TEST_SUITE_P(window_test, kept_file,
                         ::testing::Values(replaced{"linked", 0644, 0755, true, true},
                                           replaced{"folderTakesNoNewFile", 0644, 0555, false, true},
                                           replaced{"readOnly", 0444, 0755, false, false}),
                         [](const ::testing::TestParamInfo<replaced>& i) { return std::string(i.param.what); });

// A save keeps the file's extended attributes and its access control list, from
// the window and with -r.
TEST_F(window_test, aSaveKeepsTheFilesAttributes)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs");
    spill(file, sample("voran01"));
    if (!give_attributes(file)) GTEST_SKIP() << "the scratch folder's file system takes no user attributes or access lists";
    const auto was = attributes(file);
    const kvrun r = plenor({"-r", "voran01"}, dir);
    ASSERT_EQ(r.status, PL_OK) << r.out << r.err;
    EXPECT_EQ(attributes(file), was);
    const managed_run run(dir, {"voran01"});
    ASSERT_NE(run.w, 0u) << slurp(dir.at(".err"));
    layout l;
    edit_observer(run.w, l);
    ASSERT_EQ(robot_on(run.w, file_entry(run.w, l, SAVEXIT)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(file).find("OBSERVER  Tester\n"), std::string::npos);
    EXPECT_EQ(attributes(file), was);
}

// A new name typed in a folder that takes no new file is refused at once: the
// "Error Alert" before the WARNING the file's missing guide stars would bring, and
// nothing said of writing. Where file modes can be made to hold, for root too.
TEST_F(window_test, aNewNameInAFolderThatTakesNoNewFileIsRefusedFirst)
{
    if (!modes_can_hold()) GTEST_SKIP() << "file modes cannot be made to hold here";
    kvdir dir;
    twm wm(dir.path);
    fs::create_directories(dir.at("work"));
    spill(dir.at("work/voran01.obs"), sample("voran01", {{"GS1", ""}, {"GS2", ""}}));
    chmod(dir.at("work").c_str(), 0555);
    const pid_t pid = start_program(
        launch{PLENOR_BIN, {"work/voran01"}, dir.path, std::nullopt, {{"DISPLAY", display_name()}}, 0, false, true});
    reaper guard{pid};
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    for (const std::string& act :
         {l.of(datafile) + " sleep 0.3 key Escape", l.of(datafile) + " type --delay 40 voran02"})
        ASSERT_EQ(robot_on(w, act), 0) << act;
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVE)), 0);
    ASSERT_TRUE(answer_box("Error Alert", message_ok)) << slurp(dir.at(".out"));
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0) << "the window stays, changed";
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    chmod(dir.at("work").c_str(), 0755);
    EXPECT_NE(slurp(dir.at(".err")).find("Writing \"work/voran02.obs\": Permission denied\n"), std::string::npos)
        << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at(".out")).find(" == Writing to"), std::string::npos) << slurp(dir.at(".out"));
    EXPECT_EQ(named(dir.at("work"), ""), std::vector<std::string>{"voran01.obs"});
}

// A save written in place (the file has another name) that fails says why, with -r
// and from the window: a file-size limit stands for a full disk. The file stays whole.
TEST_F(window_test, aFailedSaveInPlaceSaysWhy)
{
    kvdir dir;
    twm wm(dir.path);
    const std::string file = dir.at("voran01.obs"), why = "Writing \"voran01.obs\": File too large\n";
    spill(file, sample("voran01"));
    ASSERT_EQ(link(file.c_str(), dir.at("other.obs").c_str()), 0);
    const std::string before = slurp(file);
    pid_t pid;
    {
        fsizelimit full(600);
        const kvrun r = plenor({"-r", "voran01"}, dir);
        EXPECT_EQ(r.status, PL_NOTWRITTEN) << r.out << r.err;
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
        pid = start(dir, {"voran01"});
    }
    reaper guard{pid};
    const Window w = managed_window();
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    edit_observer(w, l);
    ASSERT_TRUE(ask_save(w, l, SAVE_IT));
    ASSERT_TRUE(answer_box("Error Alert", message_ok)) << slurp(dir.at(".err"));
    leave_unsaved(w, l);
    EXPECT_EQ(finish(pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".err")).find(why), std::string::npos) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(slurp(dir.at("other.obs")), before);
}

// 1.5 typed into the slit width without Return: Exit asks "Auto Save", and OK
// saves the width typed.
TEST_F(window_test, aNumberTypedWithoutReturnIsAnEdit)
{
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("voran01.obs"), sample("voran01"));
    const managed_run run(dir, {"voran01"});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, l.of(swidfield) + " sleep 0.3 type --delay 40 1.5"), 0);
    ASSERT_TRUE(ask_save(w, l, EXIT_OK)) << "no Auto Save question";
    ASSERT_TRUE(file_holds(dir.at("voran01.obs"), "\nSLITSIZE  1.500 ")) << slurp(dir.at("voran01.obs"));
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

}  // namespace
