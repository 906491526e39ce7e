// The designer's actions that leave the window, without a display: the observing
// catalogue, Save As, the object-file rows, the generator's refusals and its start
// (a stand-in generator on PATH records what it was given). Boxes cannot open
// without a display: an alert then answers cancel.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

// gtest before Xlib, whose macros clash with gtest names.
#include "plentest.h"

#include "core/constants.h"
#include "core/lists.h"
#include "designer.h"
#include "kvtest.h"
#include "standin.h"

namespace {

std::vector<std::string> names_of(const Obs* a)
{
    std::vector<std::string> v;
    for (namlist* n : members(a->objfiles)) v.push_back(n->name);
    return v;
}

TEST_F(Plenor, HighestSequenceNumberOfACatalogue)
{
    const struct {
        const char* text;  // null: no file
        int high;
    } rows[] = {
        {"001 a\n007 b\n003 c\n", 7},
        {nullptr, 0},
        {"", 0},
        {"008 x\n009 y\n", 9},  // decimal, not octal
        {"# notes\n  012 indented\nabc 99\n005\n", 12},
        {"004\n2147483647 too far\n99999999999999999999\n", 4},  // no next number
    };
    for (const auto& r : rows) {
        const std::string path = dir.path("cat");
        std::remove(path.c_str());
        if (r.text) dir.write("cat", r.text);
        EXPECT_EQ(hsn(path.c_str()), r.high) << (r.text ? r.text : "(no file)");
    }
    // A device named as the catalogue is refused, not read without end.
    EXPECT_EQ(hsn("/dev/zero"), 0);
}

// The catalogue line: the rotator angle is that of the mask file's rotator line,
// within the rotator's range [-180, 180).
TEST_F(Plenor, ObservingCatalogueLines)
{
    rs.RotOff = -46.15;
    const struct {
        double pa;  // degrees
        int n;
        gpos g1;
        const char* line;
    } rows[] = {
        {0, 1, {}, "001 Unnamed 06:00:00.000 +00:00:00.00 2000.0 0.0 0.0 -136.15 OFF  0.0 0.0 0.0 0.0 0.0 0.0 \n"},
        {-90, 12, {}, "012 Unnamed 06:00:00.000 +00:00:00.00 2000.0 0.0 0.0  133.85 OFF  0.0 0.0 0.0 0.0 0.0 0.0 \n"},
        {200, 999, {3.5, -27.5, 0, 5},
         "999 Unnamed 06:00:00.000 +00:00:00.00 2000.0 0.0 0.0   63.85 OFF  03:30:00.0 -27:30:00 2000.0 0.0 0.0 0.0 \n"},
    };
    make(nullptr, nullptr);
    snprintf(a->fname, sizeof a->fname, "Unnamed");
    a->ra = HALFPI;
    a->dec = 0;
    for (const auto& r : rows) {
        a->angle = r.pa * D2R;
        a->gp1 = r.g1;
        EXPECT_EQ(obscat_line(a, r.n), r.line) << r.pa;
    }
}

TEST_F(Designer, ImageModeAppendsToTheCatalogueNamedByTheTitle)
{
    run.IMAGUI = 1;
    make(nullptr, nullptr);
    snprintf(a->fname, sizeof a->fname, "Unnamed");
    reopen();
    EXPECT_STREQ(a->title, "observing.cat");
    EXPECT_STREQ(dw.but[actfield].label, "Obscat");
    // The catalogue is what the title field holds when the button is pressed.
    const std::string cat = dir.write("obs.cat", "001 earlier\n");
    snprintf(dw.fld[titlefld].ew->text, sizeof dw.fld[titlefld].ew->text, "%s", cat.c_str());
    testing::internal::CaptureStderr();
    handle_active(&dw.bu[actfield]);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line =
        "002 Unnamed 06:00:00.000 +00:00:00.00 2000.0 0.0 0.0 -136.15 OFF  0.0 0.0 0.0 0.0 0.0 0.0 \n";
    EXPECT_EQ(slurp(cat), "001 earlier\n" + line);
    EXPECT_EQ(err, line);
}

TEST_F(Plenor, SaveAsTargets)
{
    const struct {
        const char *answer, *name, *path;
    } rows[] = {
        {"/tmp/xy.z/longfilename.obs", "longfile", "/tmp/xy.z/longfile.obs"},
        {"./..", "", ""},
        {"/tmp/", "", ""},
        {"abc", "abc", "abc.obs"},
        {"dir/a b;c.obsl", "a b;c", "dir/a b;c.obs"},
    };
    for (const auto& r : rows) {
        const saveas_target t = saveas_of(r.answer);
        EXPECT_EQ(t.name, r.name) << r.answer;
        EXPECT_EQ(t.path, r.path) << r.answer;
    }
}

TEST_F(Designer, SaveAsWritesUnderTheNewName)
{
    open("VORAN_lc", "VORAN_600A");
    a->objfiles = pushtxt("voran01.cat", a->objfiles);
    f.changed = 1;
    dir.mkdir("xy.z");
    const std::string answer = dir.path("xy.z/longfilename.obs"), path = dir.path("xy.z/longfile.obs");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    save_answer(&f, answer.c_str());
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" !From request " + answer + " at longfilename.obs got filename longfile\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(" !File longfile.obs part of spec: " + path + "\n"), std::string::npos) << err;
    EXPECT_STREQ(f.filename, path.c_str());
    EXPECT_STREQ(a->fname, "longfile");
    EXPECT_EQ(field_text(datafile), "longfile");
    EXPECT_EQ(f.changed, 0);
    EXPECT_EQ(cur.writ, 1);
    EXPECT_EQ(line_of(slurp(path), "FILENAME  longfile"), 5);

    // An existing file is overwritten only when the user agrees: here no box can ask.
    snprintf(a->fname, sizeof a->fname, "other");
    f.changed = 1;
    testing::internal::CaptureStderr();
    save_answer(&f, path.c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(a->fname, "other");
    EXPECT_EQ(f.changed, 1);
    EXPECT_EQ(cur.writ, 1);

    // Nothing but dots and slashes: no name, no save.
    testing::internal::CaptureStderr();
    save_answer(&f, "./..");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No Save -- NULL Data File not allowed.\n"),
              std::string::npos);
    EXPECT_EQ(cur.writ, 1);

    // A path the file record cannot hold is refused whole, never cut.
    const std::string deep = dir.mkdir(std::string(110, 'd'));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    save_answer(&f, (deep + "/n.obs").c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("is too long: 120 bytes or more."), std::string::npos);
    struct stat st;
    EXPECT_NE(stat((deep + "/n.obs").c_str(), &st), 0);
    EXPECT_STREQ(f.filename, path.c_str());
}

// The file-name box at -f 18: ph 18 and pw 11 pixels; texts of 10 pixels a
// character.
TEST(FileNameBox, Geometry)
{
    const gridscale g = grid_scale(18);
    Hunit = g.Hunit;
    Vunit = g.Vunit;
    auto ten = [](const char* s) { return 10 * static_cast<int>(strlen(s)); };
    const BoxPlan p = zel_plan("Save As", "Filespec to save data into:", "/tmp/a.obs", ten);
    // The widest of 16 pw, pw (7 + 3), pw (10 + 15), pw (27 + 1) and the measured
    // title + 3 pw, answer + 15 pw, text + pw.
    EXPECT_EQ(p.w, 308);
    EXPECT_EQ(p.h, 5 * 18 + 2 * 9 + 12);
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_EQ(p.texts[0].x, (308 - 270) / 2 + 5);
    EXPECT_EQ(p.texts[0].y, 27);
    ASSERT_EQ(p.fields.size(), 1u);
    const BoxItem& f = p.fields[0];
    EXPECT_EQ(std::vector<int>({f.x, f.y, f.w, f.h}), std::vector<int>({11, 45, 286, 24}));
    EXPECT_EQ(f.text, "/tmp/a.obs");
    ASSERT_EQ(p.buttons.size(), 2u);
    const BoxItem &ok = p.buttons[0], &no = p.buttons[1];
    EXPECT_EQ(std::vector<int>({ok.x, ok.y, ok.w, ok.h}), std::vector<int>({77 - 22, 87, 44, 24}));
    EXPECT_EQ(std::vector<int>({no.x, no.y, no.w, no.h}), std::vector<int>({205 - 35, 87, 71, 24}));
    EXPECT_EQ(ok.text, "OK");
    EXPECT_EQ(no.text, "cancel");
    // A long answer widens the box by its measured width.
    const std::string answer(60, 'a');
    EXPECT_EQ(zel_plan("Save As", "Filespec to save data into:", answer.c_str(), ten).w, 11 * 75);
}

TEST_F(Plenor, ObjectFileRows)
{
    make();
    for (const char* n : {"one.cat", "two.cat"}) a->objfiles = pushtxt(n, a->objfiles);
    const std::vector<std::string> shown = objfile_rows(a);
    ASSERT_EQ(shown, (std::vector<std::string>{"one.cat", "two.cat", " ", " ", " ", std::string(16, ' ')}));
    using rows = std::vector<std::string>;
    EXPECT_FALSE(take_objfile_rows(a, shown));
    EXPECT_EQ(names_of(a), (rows{"one.cat", "two.cat"}));

    // Only the last spare row filled: appended.
    rows last = shown;
    last.back() = "  three.cat\t ";
    EXPECT_TRUE(take_objfile_rows(a, last));
    EXPECT_EQ(names_of(a), (rows{"one.cat", "two.cat", "three.cat"}));

    // A file's row emptied drops it; one renamed keeps its place.
    EXPECT_TRUE(take_objfile_rows(a, {"", "\xA0two.cat", "four.cat", " ", " ", " "}));
    EXPECT_EQ(names_of(a), (rows{"two.cat", "four.cat"}));

    // What an edit window can return (127 characters) is taken whole.
    const std::string longest(127, 'x');
    EXPECT_TRUE(take_objfile_rows(a, {"two.cat", "four.cat", longest, " ", " ", " "}));
    EXPECT_EQ(names_of(a).back(), longest);
}

TEST_F(Designer, RefusalsInTheirOrder)
{
    open("VORAN_lc", "VORAN_600A");
    a->objfiles = pushtxt("voran01.cat", a->objfiles);
    a->dec = DEC_MAX;  // 61 degrees itself is reached
    EXPECT_EQ(launch_refusal(a), nullptr);
    // The south pole is the southern limit.
    a->dec = -DEC_POLE * D2R;
    EXPECT_EQ(launch_refusal(a), nullptr);
    a->dec = -DEC_POLE * D2R - 1e-9;
    ASSERT_NE(launch_refusal(a), nullptr);
    EXPECT_STREQ(launch_refusal(a)->title, "Invalid position found.");
    a->dec = DEC_MAX;

    // Each row adds its fault to those before it: the refusal shown is the first of
    // the order that applies.
    const struct {
        std::function<void()> fault;
        const char *title, *text;
    } rows[] = {
        {[&] { a->dec = DEC_MAX + 1e-9; }, "Invalid position found.", "Please enter a valid position."},
        {[&] { a->objfiles = kill_name(a->objfiles); }, "No object files found.", "Please enter an object file."},
        {[&] { a->Disperser = nullptr; }, "No disperser found.", "Please enter a disperser."},
        {[&] { a->Instr_mt = nullptr; }, "No instrument found.", "Please enter an instrument."},
        {[&] { snprintf(a->fname, sizeof a->fname, "Unnamed"); }, "No file name found.", "Please enter a file name."},
        {[&] { a->fname[0] = '\0'; }, "No file name found.", "Please enter a file name."},
    };
    for (const auto& r : rows) {
        r.fault();
        const refusal* got = launch_refusal(a);
        ASSERT_NE(got, nullptr) << r.title;
        EXPECT_STREQ(got->title, r.title);
        EXPECT_STREQ(got->text, r.text);
    }
}

TEST(Generator, ProgramByTheDesignersName)
{
    EXPECT_EQ(generator_program("plenor"), "korvath");
    EXPECT_EQ(generator_program("tplenor"), "tkorvath");
    EXPECT_EQ(generator_program("tplenor2"), "tkorvath");
    EXPECT_EQ(generator_program("gplenor"), "./korvath");
}

// A stand-in generator on PATH that records its arguments, one a line, and ends
// with STUB_EXIT.
class Launch : public Designer {
protected:
    std::unique_ptr<envvars> env;
    std::string log;
    void SetUp() override
    {
        Designer::SetUp();
        log = dir.path("argv.log");
        const std::string stub = dir.write("bin/korvath", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                                              log + "\"\nexit ${STUB_EXIT:-0}\n");
        chmod(stub.c_str(), 0755);
        env.reset(new envvars{{"PATH", dir.path("bin") + ":" + getenv("PATH")}});
    }
    void TearDown() override
    {
        env.reset();
        Designer::TearDown();
    }
    bool started() const { return std::ifstream(log).good(); }
};

TEST_F(Launch, ArgumentsArriveAsGiven)
{
    for (const char* name : {"abc12345.obs", "a;b c.obs", "-x.obs", "sp ace/$(touch pwned).obs"}) {
        std::remove(log.c_str());
        const std::string path = dir.path(name);
        testing::internal::CaptureStdout();
        const int st = run_generator("korvath", path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(st, 0) << name;
        EXPECT_EQ(lines_of(log), (std::vector<std::string>{"-q", "-c", "--", path})) << name;
        EXPECT_EQ(out, "-Executing: \"korvath -q -c -- " + path + "\" \n");
    }
    struct stat s;
    EXPECT_NE(stat(dir.path("pwned").c_str(), &s), 0);

    // A path relative to the current folder is handed on in full.
    indir here(dir.path());
    testing::internal::CaptureStdout();
    run_generator("korvath", "rel.obs");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines_of(log).back(), std::filesystem::current_path().string() + "/rel.obs");
}

TEST_F(Launch, FailuresAreReported)
{
    envvars e{{"STUB_EXIT", "3"}};
    const struct {
        const char* prog;
        int status;
        const char* err;
    } rows[] = {
        {"korvath", 3 << 8, " ** The generator \"korvath\" ended with status 3.\n"},
        {"nosuchkorvath", -1, " ** The generator \"nosuchkorvath\" could not be started: No such file or directory\n"},
    };
    for (const auto& r : rows) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_generator(r.prog, dir.path("x.obs")), r.status);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.err);
    }
}

// The real generator as the button runs it on the observations of folder look: found
// along PATH, with the bundled data and no display.
void as_the_button_runs(envvars& env, const std::string& look)
{
    env.set("PATH", std::filesystem::path(KORVATH_BIN).parent_path().string() + ":" + getenv("PATH"));
    env.set("OPTICDEF", VQ_DATA_DIR);
    env.set("CUTDEF", VQ_DATA_DIR);
    env.set("VQPATH", look + ":" + VQ_DATA_DIR);
    env.set("VQ_FTPBASE", "");
    env.unset("DISPLAY");
}

// run_generator as the button runs it, with standard input read from the file in
// (no console): its result, and what it said on standard output in *out.
int run_reading(const std::string& in, const std::string& path, std::string* out)
{
    const int console = dup(STDIN_FILENO);
    const int from = open(in.c_str(), O_RDONLY);
    if (console < 0 || from < 0) {
        ADD_FAILURE() << "no input from " << in << ": " << strerror(errno);
        if (console >= 0) close(console);
        if (from >= 0) close(from);
        return -1;
    }
    dup2(from, STDIN_FILENO);
    close(from);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int st = run_generator("korvath", path);
    *out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    dup2(console, STDIN_FILENO);
    close(console);
    return st;
}

// The quick look of a TELK3 observation with one alignment star on its mask: the
// generator asks whether to go on, and without an answer ends. The alert tells the
// refusal that led to the question, without its frame of stars, and how the
// question was answered; the last build told only the question.
TEST_F(Plenor, TheGeneratorAlertTellsTheRefusalBeforeItsQuestion)
{
    const std::string path = dir.write("look/telk301.obs", sample("telk301"));
    dir.write("look/telk301.cat", altered(std::string(VQ_DATA_DIR) + "/telk301.cat",
                                          {{"*t3s02", ""}, {"*t3s03", ""}, {"*t3s04", ""}}));
    dir.write("answer", "no\n");
    envvars env;
    as_the_button_runs(env, dir.path("look"));
    const std::string refusal = "Generator Alert: \"korvath\" ended with status 2: 1 alignment objects exist on the "
                                "mask!  This mask may not be observable!  ";
    const struct {
        const char* what;
        std::string in;
        const char* told;
    } rows[] = {
        {"no input", "/dev/null",
         "Its question \"Do you wish to continue [no|yes] ?\" was answered no for want of input.\n"},
        {"answered no", dir.path("answer"), "It asked \"Do you wish to continue [no|yes] ?\".\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::string out;
        EXPECT_EQ(run_reading(r.in, path, &out), 2 << 8);
        EXPECT_NE(out.find(" **  1 alignment objects exist on the mask! **\n"), std::string::npos) << out;
        EXPECT_NE(out.find(refusal + r.told), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir.path("look/telk301.SMF")));
    }
}

// The quick look of an observation whose second list is not read (named wrongly,
// or one that opens but gives no object): the real generator, run as the button
// runs it and with no console to answer its question, refuses the file, and the
// designer tells the refusal with the list, its line and what it held. The last
// build made the mask of the first list alone, with status 0.
TEST_F(Plenor, AQuickLookOfAListNotReadIsRefusedAndTold)
{
    const struct {
        const char* what;
        edits change;
        const char* list;  // written empty when the observation names it
        const char* held;
    } rows[] = {
        {"named wrongly", {{"OBJFILE  voran01s.cat", "OBJFILE  vbx.cat"}}, "vbx.cat", ""},
        {"empty", {}, "voran01s.cat", ", empty"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = dir.write("look/voran01.obs", sample("voran01", r.change));
        if (r.change.empty()) dir.write(std::string("look/") + r.list, "");
        const std::string read = std::filesystem::canonical(path).string();
        envvars env;
        as_the_button_runs(env, dir.path("look"));
        std::string out;
        EXPECT_EQ(run_reading("/dev/null", path, &out), 2 << 8);
        const std::string line =
            std::to_string(line_of(sample("voran01", r.change), std::string("OBJFILE  ") + r.list));
        EXPECT_NE(out.find(" ** Do you wish to continue [no|yes] ? \n"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("Generator Alert: \"korvath\" ended with status 2: Object list not read: ") +
                           r.list + " (line " + line + r.held + ") of " + read + ".  Processing denied.\n"),
                  std::string::npos)
            << out;
        EXPECT_FALSE(std::filesystem::exists(dir.path("look/voran01.SMF")));
    }
}

// What run_generator returned in a designer on a terminal of its own; ended is false
// when it had not returned in time.
struct termrun {
    bool ended = false;
    int status = -1;
};

// Reads n bytes from fd before end; false when they had not all come by then.
bool read_within(int fd, void* buf, size_t n, std::chrono::steady_clock::time_point end)
{
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd pf{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&pf, 1, static_cast<int>(left.count())) <= 0) return false;
        const ssize_t got = read(fd, p, n);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// Runs the generator as the button does, in a designer that is a session's process
// on a new pseudo-terminal: in the terminal's foreground process group, or in a
// group of its own in the background, as a shell's background job. Its console goes
// to file console, and typed is typed on the terminal once it is there. Whatever
// has not ended within 60 s is killed.
termrun on_a_terminal(bool background, const std::string& typed, const std::string& obs,
                      const std::string& console)
{
    termrun r;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << strerror(errno);
        if (master >= 0) close(master);
        return r;
    }
    const std::string tty = ptsname(master);
    int report[2];
    if (pipe(report) != 0) {
        ADD_FAILURE() << "no pipe: " << strerror(errno);
        close(master);
        return r;
    }
    const pid_t leader = fork();
    if (leader == 0) {
        close(report[0]);
        const int t = setsid() < 0 ? -1 : open(tty.c_str(), O_RDWR);
        if (t < 0 || ioctl(t, TIOCSCTTY, 0) != 0) _exit(1);
        const pid_t designer = fork();
        if (designer == 0) {
            const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if ((background && setpgid(0, 0) != 0) || out < 0 || dup2(t, STDIN_FILENO) < 0 ||
                dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0)
                _exit(1);
            const pid_t me = getpid();
            if (write(report[1], &me, sizeof me) != sizeof me) _exit(1);
            const int st = run_generator("korvath", obs);
            _exit(write(report[1], &st, sizeof st) == sizeof st ? 0 : 1);
        }
        int st;
        while (designer > 0 && waitpid(designer, &st, 0) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(report[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t designer = 0;
    if (leader > 0 && read_within(report[0], &designer, sizeof designer, end)) {
        if (!typed.empty() && write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
            ADD_FAILURE() << "nothing typed: " << strerror(errno);
        r.ended = read_within(report[0], &r.status, sizeof r.status, end);
    }
    if (!r.ended) {
        if (designer > 0) kill(-designer, SIGKILL);
        if (leader > 0) kill(-leader, SIGKILL);
    }
    int st;
    if (leader > 0) waitpid(leader, &st, 0);
    close(report[0]);
    close(master);
    return r;
}

// The quick look of an observation with a list not there, the designer on a
// terminal. In its foreground the generator asks there and takes the answer typed;
// in its background, as a shell's background job, reading the terminal would stop
// both programs, so the generator reads end of input, which answers no, and the
// alert says why. The last build stopped there until killed.
TEST_F(Plenor, TheGeneratorAsksOnlyWhereItsQuestionCanBeAnswered)
{
    const edits wrong = {{"OBJFILE  voran01s.cat", "OBJFILE  vbx.cat"}};
    const std::string path = dir.write("look/voran01.obs", sample("voran01", wrong));
    const std::string read = std::filesystem::canonical(path).string();
    const std::string line = std::to_string(line_of(sample("voran01", wrong), "OBJFILE  vbx.cat"));
    envvars env;
    as_the_button_runs(env, dir.path("look"));
    const std::string refused = "Object list not read: vbx.cat (line " + line + ") of " + read + ".  Processing denied.";
    const struct {
        bool background;
        const char* told;  // the alert's end; null: the answer typed was taken, so no refusal
    } rows[] = {
        {false, nullptr},
        {true, "  No question of it could be answered: the designer runs in the background of its terminal.\n"},
    };
    for (const auto& r : rows) {
        const std::string where = r.background ? "in the background" : "in the foreground";
        const std::string console = dir.path("console");
        const termrun run = on_a_terminal(r.background, "yes\nyes\n", path, console);
        const std::string out = slurp(console);
        ASSERT_TRUE(run.ended) << "the generator had not ended within 60 s of the button, the designer " << where
                               << " of its terminal:\n"
                               << out;
        EXPECT_NE(out.find(" ** Do you wish to continue [no|yes] ? "), std::string::npos) << where << "\n" << out;
        if (r.told) {
            EXPECT_EQ(run.status, 2 << 8) << where << "\n" << out;
            EXPECT_NE(out.find("Generator Alert: \"korvath\" ended with status 2: " + refused + r.told),
                      std::string::npos)
                << where << "\n" << out;
        } else {
            EXPECT_EQ(out.find("Processing denied"), std::string::npos) << where << "\n" << out;
            EXPECT_EQ(out.find("background"), std::string::npos) << where << "\n" << out;
        }
    }
}

TEST_F(Launch, TheButtonSavesWhatChangedAndRunsTheSavedFile)
{
    open("VORAN_lc", "VORAN_600A");
    a->objfiles = pushtxt("voran01.cat", a->objfiles);
    const std::string path = dir.path("test01.obs");

    // A refusal: nothing written, nothing started.
    a->dec = 1.1;
    f.changed = 1;
    handle_active(&dw.bu[actfield]);
    EXPECT_FALSE(started());
    EXPECT_FALSE(std::ifstream(path).good());
    a->dec = -0.5;

    // Changed: saved, then the generator reads that file.
    testing::internal::CaptureStdout();
    handle_active(&dw.bu[actfield]);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" == Writing to \"" + path + "\"\n"), std::string::npos) << out;
    EXPECT_EQ(lines_of(log), (std::vector<std::string>{"-q", "-c", "--", path}));
    EXPECT_EQ(f.changed, 0);
    const std::string saved = slurp(path);
    ASSERT_NE(line_of(saved, "FILENAME  test01"), 0);

    // Unchanged: the file is not written again.
    std::remove(log.c_str());
    const std::string marked = saved + "! untouched\n";
    dir.write("test01.obs", marked);
    testing::internal::CaptureStdout();
    handle_active(&dw.bu[actfield]);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(" == Writing"), std::string::npos);
    EXPECT_TRUE(started());
    EXPECT_EQ(slurp(path), marked);
}

// BRISA and TELK-2 have no row in the instrument menu, which shows "-Select-" for
// them: the observation's own instrument and disperser send it to the generator.
// The slicer's aperture mode has no disperser row, so it is refused as having no
// disperser even when its file still names one; without an instrument, refused.
TEST_F(Launch, WhatTheButtonRunsByTheObservationsInstrument)
{
    const struct {
        const char *inst, *disp, *front;
        const char* refused;  // the box's title; null: the generator runs
    } rows[] = {
        {"BRISA", "BRISA_G1", nullptr, nullptr},
        {"TELK-2", "TELK2_Low", nullptr, nullptr},
        {"VORAN_gdl", "VORAN_direct", "QUILL", "No disperser found."},
        {"VORAN_gdl", "VORAN_600A", "QUILL", "No disperser found."},
        {nullptr, nullptr, nullptr, "No instrument found."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.inst ? r.inst : "-") + " " + (r.disp ? r.disp : "-"));
        std::remove(log.c_str());
        open(r.inst, r.disp, r.front);
        a->objfiles = pushtxt("x.cat", a->objfiles);
        a->dec = -0.5;
        if (r.inst && !r.front) {
            EXPECT_EQ(sel(instfield), INST_sel);
        }
        if (r.front) {
            ASSERT_NE(a->Disperser, nullptr);
        }
        const refusal* got = launch_refusal(a);
        if (r.refused) {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got->title, r.refused);
        } else {
            EXPECT_EQ(got, nullptr);
        }
        testing::internal::CaptureStdout();
        handle_active(&dw.bu[actfield]);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(started(), r.refused == nullptr);
    }
}

}  // namespace
