#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/files.h"
#include "filemodes.h"
#include "scratchdir.h"
#include "xattrs.h"

namespace {

// Takes ownership of a malloc'd string; "(null)" for null.
std::string own(char* s)
{
    std::unique_ptr<char, decltype(&free)> g(s, &free);
    return s ? s : "(null)";
}

// Sets or clears environment variables for one test and restores them after it.
class envguard {
public:
    void set(const std::string& name, const char* value)
    {
        if (!saved_.count(name)) {
            const char* old = getenv(name.c_str());
            saved_[name] = old ? std::make_unique<std::string>(old) : nullptr;
        }
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }
    ~envguard()
    {
        for (auto& [name, old] : saved_) {
            if (old) setenv(name.c_str(), old->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::unique_ptr<std::string>> saved_;
};

// Each test works inside a fresh temporary directory as its current directory,
// with the search-path variables cleared.
class Locate : public testing::Test {
protected:
    void SetUp() override
    {
        char* cwd = getcwd(nullptr, 0);
        home_ = cwd;
        free(cwd);
        ASSERT_EQ(chdir(d.path().c_str()), 0);
        for (const char* v : {"VQPATH", "OPTICDEF", "FOO", "X", "A", "B"}) env.set(v, nullptr);
    }
    void TearDown() override { EXPECT_EQ(chdir(home_.c_str()), 0); }

    // Creates the given files (relative to the scratch directory).
    void make(const std::vector<std::string>& files)
    {
        for (const std::string& f : files) d.write(f, "x\n");
    }

    scratchdir d;
    envguard env;
    std::string home_;
};

// A write through links goes to the end of their chain: each relative name taken
// from its link's folder, a dangling link's target named as it stands; a chain
// that comes back on itself is refused.
TEST(Files, LinkTargetFollowsTheChain)
{
    namespace fs = std::filesystem;
    scratchdir d;
    d.mkdir("shared");
    d.mkdir("work");
    d.write("shared/a.obs", "a\n");
    fs::create_symlink("../shared/a.obs", d.path("work/hop"));
    fs::create_symlink("hop", d.path("work/a.obs"));
    fs::create_symlink(d.path("shared/a.obs"), d.path("abs"));
    fs::create_symlink("../shared/none.obs", d.path("work/dangling"));
    fs::create_symlink("loop2", d.path("loop1"));
    fs::create_symlink("loop1", d.path("loop2"));
    const struct {
        std::string path, target;
    } cases[] = {
        {d.path("shared/a.obs"), d.path("shared/a.obs")},
        {d.path("work/a.obs"), d.path("work/../shared/a.obs")},
        {d.path("abs"), d.path("shared/a.obs")},
        {d.path("work/dangling"), d.path("work/../shared/none.obs")},
        {d.path("new.obs"), d.path("new.obs")},
    };
    for (const auto& c : cases) {
        std::string t;
        EXPECT_TRUE(link_target(c.path.c_str(), t)) << c.path;
        EXPECT_EQ(t, c.target) << c.path;
    }
    std::string t;
    errno = 0;
    EXPECT_FALSE(link_target(d.path("loop1").c_str(), t));
    EXPECT_EQ(errno, ELOOP);
}

}  // namespace

TEST_F(Locate, SuffixOrderInCurrentDirectory)
{
    struct {
        std::vector<std::string> files;
        const char* want;
    } cases[] = {
        {{"x", "x.obs", "x.obsl"}, "x"},
        {{"x.obs", "x.obsl"}, "x.obs"},
        {{"x.obsl"}, "x.obsl"},
        {{"y.obs"}, "(null)"},
    };
    for (const auto& c : cases) {
        scratchdir w;
        ASSERT_EQ(chdir(w.path().c_str()), 0);
        for (const std::string& f : c.files) w.write(f, "x\n");
        EXPECT_EQ(own(locfile("r", "x", ", .obs, .obsl", nullptr)), c.want);
        ASSERT_EQ(chdir(d.path().c_str()), 0);
    }
}

TEST_F(Locate, SearchPathReplacesCurrentDirectory)
{
    std::string a = d.mkdir("a"), b = d.mkdir("b");
    env.set("VQPATH", (a + ":" + b).c_str());
    struct {
        std::vector<std::string> files;
        std::string want;
    } cases[] = {
        {{"b/x", "a/x.obsl"}, a + "/x.obsl"},  // directory before suffix
        {{"a/x.obs", "a/x"}, a + "/x"},
        {{"b/x.obs", "x"}, b + "/x.obs"},  // the current directory is not searched
        {{"x", "x.obs"}, "(null)"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(a);
        std::filesystem::remove_all(b);
        std::filesystem::remove("x");
        std::filesystem::remove("x.obs");
        d.mkdir("a");
        d.mkdir("b");
        make(c.files);
        EXPECT_EQ(own(locfile("r", "x", ", .obs, .obsl", nullptr)), c.want) << c.files[0];
    }
}

TEST_F(Locate, NamesBeforeNextDirectory)
{
    std::string d1 = d.mkdir("d1"), d2 = d.mkdir("d2");
    make({"d1/b", "d2/a"});
    EXPECT_EQ(own(locfile("r", "a,b", nullptr, (d1 + "," + d2).c_str())), d1 + "/b");
    EXPECT_EQ(own(locfile("r", " a , b ", nullptr, (d1 + ":" + d2).c_str())), d1 + "/b");
}

TEST_F(Locate, NameNamingAVariableIsReplaced)
{
    make({"bar.dat", "FOO"});
    env.set("FOO", "bar.dat");
    EXPECT_EQ(own(locfile("r", "FOO", nullptr, "")), "bar.dat");
    env.set("FOO", "missing.dat");
    EXPECT_EQ(own(locfile("r", "FOO", nullptr, "")), "(null)");
}

TEST_F(Locate, DirectoryListsAndSearchPath)
{
    std::string v = d.mkdir("v");
    env.set("VQPATH", v.c_str());
    struct {
        const char* dirs;
        std::vector<std::string> files;
        std::string want;
    } cases[] = {
        {" ", {"x", "v/x"}, "x"},          // a blank: the current directory, then VQPATH
        {" ", {"v/x"}, v + "/x"},
        {"", {"v/x"}, "(null)"},           // empty: the current directory alone
        {"", {"x"}, "x"},
        {nullptr, {"x"}, "(null)"},        // none: VQPATH alone
        {"sub", {"sub/x", "v/x"}, "sub/x"},
        {"sub", {"v/x"}, v + "/x"},
    };
    for (const auto& c : cases) {
        for (const char* f : {"x", "v/x", "sub/x"}) std::filesystem::remove(f);
        make(c.files);
        EXPECT_EQ(own(locfile("r", "x", nullptr, c.dirs)), c.want)
            << testing::PrintToString(c.dirs) << " " << c.files[0];
    }
}

TEST_F(Locate, SearchPathWithEmptyParts)
{
    std::string v = d.mkdir("v");
    make({"x"});
    env.set("VQPATH", (v + "::").c_str());  // an empty part is the current directory
    EXPECT_EQ(own(locfile("r", "x", nullptr, nullptr)), "x");
    env.set("VQPATH", (v + ":").c_str());  // a trailing ':' adds nothing
    EXPECT_EQ(own(locfile("r", "x", nullptr, nullptr)), "(null)");
}

TEST_F(Locate, AbsoluteNameIsTriedAtItsOwnPlace)
{
    std::string v = d.mkdir("v");
    env.set("VQPATH", v.c_str());
    make({"obs/run1.obs"});
    std::string name = d.path("obs/run1");
    EXPECT_EQ(own(locfile("r", name.c_str(), ", .obs", nullptr)), name + ".obs");
}

TEST_F(Locate, AccessModes)
{
    make({"data", "tool"});
    ASSERT_EQ(chmod("data", 0644), 0);
    ASSERT_EQ(chmod("tool", 0755), 0);
    EXPECT_EQ(own(locfile("e", "data,tool", nullptr, "")), "tool");
    EXPECT_EQ(own(locfile("rw", "data", nullptr, "")), "data");
    EXPECT_EQ(own(locfile(nullptr, "data", nullptr, "")), "data");
    EXPECT_EQ(own(locfile("r", nullptr, nullptr, "")), "(null)");
    EXPECT_EQ(own(locfile("r", "", nullptr, "")), "(null)");
}

// Where modes hold: a file there that cannot be read is found when no readable one
// is, so that opening it says why; a readable one further along comes first.
TEST_F(Locate, UnreadableFileIsFoundAfterReadableOnes)
{
    if (!modes_can_hold()) GTEST_SKIP() << "file modes cannot be made to hold for this test";
    make({"a/x", "b/x", "c/y"});
    ASSERT_EQ(chmod("a/x", 0), 0);
    ASSERT_EQ(chmod("c/y", 0), 0);
    testing::internal::CaptureStderr();
    const int r = with_modes([] {
        const bool later = own(locread("x", nullptr, "a,b")) == "b/x";
        const bool alone = own(locread("y", nullptr, "a,c")) == "c/y";
        const bool none = own(locread("z", nullptr, "a,b,c")) == "(null)";
        const bool before = own(locfile("r", "y", nullptr, "a,c")) == "(null)";
        FILE* f = iopen("c/y", "r");
        return later && alone && none && before && !f ? 0 : 1;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Opening \"c/y\": " + std::string(strerror(EACCES)) + "\n");
    EXPECT_EQ(r, 0);
}

TEST_F(Locate, DataFileOrder)
{
    std::string d1 = d.mkdir("d1"), d2 = d.mkdir("d2"), v = d.mkdir("v");
    env.set("OPTICDEF", (d1 + ":" + d2).c_str());
    env.set("VQPATH", v.c_str());
    const char* f = "vq_optic_test.def";  // a name not in the fixed directories
    struct {
        std::vector<std::string> where;
        std::string want;
    } cases[] = {
        {{".", "d1", "d2", "v"}, f},
        {{"d1", "d2", "v"}, d1 + "/" + f},
        {{"d2", "v"}, d2 + "/" + f},
        {{"v"}, v + "/" + f},
    };
    for (const auto& c : cases) {
        for (const char* dir : {".", "d1", "d2", "v"})
            std::filesystem::remove(d.path(dir) + "/" + f);
        for (const std::string& dir : c.where) d.write(dir + "/" + f, "x\n");
        char* got = nullptr;
        data_file(&got, f, "OPTICDEF", 1);
        EXPECT_EQ(own(got), c.want);
    }
}

TEST_F(Locate, ThreeDirectoriesInVariableDoNotTripSafetyStop)
{
    std::string d1 = d.mkdir("d1"), d2 = d.mkdir("d2"), d3 = d.mkdir("d3");
    env.set("OPTICDEF", (d1 + ":" + d2 + ":" + d3).c_str());
    env.set("A", "a1:a2");
    env.set("B", "b1:b2");
    make({"d3/f.def", "b2/g"});
    testing::internal::CaptureStderr();
    char* got = nullptr;
    data_file(&got, "f.def", "OPTICDEF", 1);
    EXPECT_EQ(own(got), d3 + "/f.def");
    EXPECT_EQ(own(locfile("r", "g", nullptr, "A,B")), "b2/g");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Locate, SelfReferentialVariableStops)
{
    env.set("X", "X:X");
    make({"X/f"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(own(locfile("r", "f", nullptr, "X")), "X/f");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "XX locfile Break: dl=\"X\", dp=\"X\"\n");
}

TEST_F(Locate, MissingMandatoryFileIsReported)
{
    char stale[] = "stale";
    char* got = stale;  // overwritten with null
    testing::internal::CaptureStdout();
    data_file(&got, "vq_nowhere.cfg", "CUTDEF", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " ** Could not find \"vq_nowhere.cfg\" anywhere.\n"
              "  Please define CUTDEF as the proper directory;\n"
              "  Or set VQPATH to include possible directories.\n");
    EXPECT_EQ(got, nullptr);
    testing::internal::CaptureStdout();
    data_file(&got, "vq_nowhere.cfg", "CUTDEF", 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Locate, DebugTrace)
{
    int was = dodebug;
    dodebug = 5;
    make({"here.def"});
    char* got = nullptr;
    testing::internal::CaptureStdout();
    data_file(&got, "here.def", nullptr, 1);
    dodebug = was;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LOC..Start data_file for here.def.\n");
    EXPECT_EQ(own(got), "here.def");
}

TEST(Open, FailureIsReportedWithPath)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(iopen("nofile", "r"), nullptr);
    EXPECT_EQ(xopen("nofile", "r"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Opening \"nofile\": No such file or directory\n"
              "Opening \"nofile\": No such file or directory\n");
}

TEST(Open, RecordsWholePath)
{
    scratchdir d;
    std::string dir;
    for (int i = 0; i < 4; ++i) dir += std::string(90, 'a' + i) + "/";
    std::string path = d.write(dir + "long.smdf", "x\n");
    ASSERT_GT(path.size(), 300u);
    FILE* f = iopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LastXopen, path);
    EXPECT_EQ(own(fnt(fileno(f))), path);
    EXPECT_EQ(own(fhname(f)), "long.smdf");
    EXPECT_EQ(iclose(f), 0);

    std::string other = d.write("w.txt", "");
    FILE* g = xopen(other.c_str(), "w");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(LastXopen, path);  // xopen leaves it alone
    int fd = fileno(g);
    EXPECT_EQ(own(fnt(fd)), other);
    EXPECT_EQ(own(fnx(fd)), std::filesystem::canonical(other).string());
    iclose(g);
    EXPECT_EQ(own(fnt(fd)), "(null)");
}

// A file opened while standard input is closed takes descriptor 0: it is named by
// its path, as any other file, and standard input itself is still "stdin".
TEST(Open, FileOnAClosedStandardDescriptor)
{
    scratchdir d;
    const std::string path = d.write("on0.obs", "x\n");
    const int kept = dup(0);
    ASSERT_GE(kept, 0);
    close(0);
    FILE* f = iopen(path.c_str(), "r");
    const int fd = f ? fileno(f) : -1;
    const std::string name = f ? own(fhn(f)) : "";
    const std::string base = f ? own(fhname(f)) : "";
    if (f) iclose(f);
    dup2(kept, 0);
    close(kept);
    setfnt(0, "stdin");  // as it was before the file took the descriptor
    ASSERT_EQ(fd, 0);
    EXPECT_EQ(name, std::filesystem::canonical(path).string());
    EXPECT_EQ(base, "on0.obs");
    EXPECT_EQ(own(fhn(stdin)), "stdin");
}

TEST(Open, DescriptorNames)
{
    EXPECT_EQ(own(fnt(0)), "stdin");
    EXPECT_EQ(own(fnt(2)), "stderr");
    EXPECT_EQ(own(fnx(1)), "stdout");
    EXPECT_EQ(own(fnt(40)), "(null)");
    EXPECT_EQ(own(fnx(-1)), "(null)");
    setfnt(7, "seven");
    EXPECT_EQ(own(fnt(7)), "seven");
    setfnt(7, nullptr);
    EXPECT_EQ(own(fnt(7)), "(null)");
    EXPECT_EQ(own(fhname(stderr)), "stderr");
    EXPECT_EQ(own(fhn(nullptr)), "(null)");
    char* a = static_cast<char*>(malloc(4));
    dskill(&a);
    EXPECT_EQ(a, nullptr);
    dskill(&a);
}

// A replaced file is either the old one or the whole new one, never a mix, and no
// temporary file is left behind.
TEST(Open, TemporaryFileReplacesTargetOnlyWhenKept)
{
    scratchdir d;
    std::string target = d.write("out.txt", "old\n");
    auto entries = [&] {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(d.path())) (void)e, ++n;
        return n;
    };
    for (bool keep : {false, true}) {
        std::string tmp;
        FILE* f = topen(target.c_str(), tmp);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(tmp, target);
        fputs("new\n", f);
        EXPECT_EQ(slurp(target), "old\n");  // nothing shows before the close
        EXPECT_EQ(tclose(f, tmp, target.c_str(), keep), keep ? 0 : -1);
        EXPECT_EQ(slurp(target), keep ? "new\n" : "old\n");
        EXPECT_EQ(entries(), 1);
    }
    std::string tmp;
    testing::internal::CaptureStderr();
    EXPECT_EQ(topen(d.path("missing/dir/x").c_str(), tmp), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Opening"), std::string::npos);
}

// A replaced file keeps its permissions; a new one gets those of a plain create.
TEST(Open, TemporaryFileKeepsPermissions)
{
    scratchdir d;
    std::string old = d.write("old.txt", "old\n"), fresh = d.path("new.txt");
    chmod(old.c_str(), 0640);
    mode_t mask = umask(027);
    for (const std::string& target : {old, fresh}) {
        std::string tmp;
        FILE* f = topen(target.c_str(), tmp);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(tclose(f, tmp, target.c_str(), true), 0);
    }
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A new file gets the mode of any newly created file, whatever mode its temporary
// file was made with.
TEST(Open, TemporaryFileTakesTheModeTheUmaskGives)
{
    scratchdir d;
    const std::string target = d.path("out.txt");
    const mode_t was = umask(0);
    for (auto [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {027, 0640}}) {
        umask(mask);
        std::filesystem::remove(target);
        std::string tmp;
        FILE* f = topen(target.c_str(), tmp);
        ASSERT_NE(f, nullptr);
        fputs("text\n", f);
        ASSERT_EQ(tclose(f, tmp, target.c_str(), true), 0);
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mask;
    }
    umask(was);
}

// A write that fails (a full disk) is reported with its reason, and neither the
// target nor the temporary file remains.
TEST(Open, AFailedWriteSaysWhyAndLeavesNothing)
{
    scratchdir d;
    const std::string target = d.path("out.txt");
    std::string tmp;
    FILE* f = topen(target.c_str(), tmp);
    ASSERT_NE(f, nullptr);
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ASSERT_GE(dup2(full, fileno(f)), 0);
    close(full);
    for (int i = 0; i < 1000; i++) fputs("a line of the file that will not fit\n", f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tclose(f, tmp, target.c_str(), !ferror(f)), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Writing \"" + target + "\": " + strerror(ENOSPC) + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}

namespace {

// The inode of a file, 0 when there is none.
ino_t inode(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Writes text over target through kopen and kclose; kclose's result, or -2 when
// kopen refused (its message in *said). *in_place tells how it was written.
int keep_write(const std::string& target, const std::string& text, std::string* said, bool* in_place = nullptr)
{
    keepfile k;
    testing::internal::CaptureStderr();
    FILE* f = kopen(target.c_str(), k);
    if (in_place) *in_place = k.tmp.empty();
    if (f) fputs(text.c_str(), f);
    const int r = f ? kclose(f, k, !ferror(f)) : -2;
    *said = testing::internal::GetCapturedStderr();
    return r;
}

}  // namespace

// A save keeps the file it replaces: a file of one name is replaced whole by a
// temporary file (mode kept), one with other names is written where it stands (all
// its names show the new text, shorter or longer), a new file is made; a folder or
// a path through a file is refused before anything is written.
TEST(KeepFile, ReplacesKeepingWhatTheFileIs)
{
    scratchdir d;
    const mode_t mask = umask(0);
    umask(mask);
    struct row {
        const char* what;
        const char* before;  // null: no file there
        bool linked;
        const char* text;
        bool in_place;
    } rows[] = {
        {"plain", "old old old\n", false, "new\n", false},
        {"shorter", "old old old\n", true, "new\n", true},
        {"longer", "old\n", true, "new new new new\n", true},
        {"none yet", nullptr, false, "new\n", false},
    };
    for (const row& r : rows) {
        const std::string target = d.path(std::string(r.what) + ".txt"), other = target + ".link";
        if (r.before) {
            d.write(std::string(r.what) + ".txt", r.before);
            chmod(target.c_str(), 0640);
        }
        ASSERT_TRUE(!r.linked || link(target.c_str(), other.c_str()) == 0);
        const ino_t was = inode(target);
        std::string said;
        bool in_place;
        ASSERT_EQ(keep_write(target, r.text, &said, &in_place), 0) << r.what << said;
        EXPECT_EQ(said, "") << r.what;
        EXPECT_EQ(in_place, r.in_place) << r.what;
        EXPECT_EQ(slurp(target), r.text) << r.what;
        EXPECT_EQ(slurp(r.linked ? other : target), r.text) << r.what;
        EXPECT_TRUE(!r.in_place || inode(target) == was) << r.what;
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, r.before ? 0640u : 0666u & ~mask) << r.what;
    }
    d.mkdir("folder.obs");
    for (const auto& [path, why] : {std::pair<std::string, int>{d.path("folder.obs"), EISDIR},
                                    {d.path("plain.txt/x"), ENOTDIR}}) {
        std::string said;
        EXPECT_EQ(keep_write(path, "new\n", &said), -2) << path;
        EXPECT_EQ(said, "Writing \"" + path + "\": " + strerror(why) + "\n");
    }
    EXPECT_EQ(slurp(d.path("plain.txt")), "new\n");
}

// A write in place that finds no room (a file-size limit standing for a full disk)
// leaves the file whole under all its names, and says why.
TEST(KeepFile, AFailedWriteInPlaceLeavesTheFileWhole)
{
    scratchdir d;
    const std::string old(100, 'o'), target = d.write("out.txt", old), other = d.path("other.txt");
    ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
    keepfile k;
    FILE* f = kopen(target.c_str(), k);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(k.tmp.empty());
    fputs(std::string(300, 'n').c_str(), f);
    ASSERT_EQ(fflush(f), 0);
    auto was = signal(SIGXFSZ, SIG_IGN);
    rlimit lim{}, now{};
    getrlimit(RLIMIT_FSIZE, &lim);
    now = lim;
    now.rlim_cur = 150;
    setrlimit(RLIMIT_FSIZE, &now);
    testing::internal::CaptureStderr();
    const int r = kclose(f, k, true);
    const std::string said = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &lim);
    signal(SIGXFSZ, was);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(said, "Writing \"" + target + "\": " + strerror(EFBIG) + "\n");
    EXPECT_EQ(slurp(target), old);
    EXPECT_EQ(slurp(other), old);
}

// A file with extended attributes and an access control list keeps them through a
// save by the temporary file, which is given them before it takes the file's name.
TEST(KeepFile, KeepsExtendedAttributesAndAccessLists)
{
    scratchdir d;
    const std::string target = d.write("marked.txt", "old\n");
    if (!give_attributes(target))
        GTEST_SKIP() << "the scratch folder's file system takes no user attributes or access lists: "
                     << strerror(errno);
    const auto was = attributes(target);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    const mode_t mode = st.st_mode;
    std::string said;
    bool in_place;
    ASSERT_EQ(keep_write(target, "new\n", &said, &in_place), 0) << said;
    EXPECT_FALSE(in_place);
    EXPECT_EQ(slurp(target), "new\n");
    EXPECT_EQ(attributes(target), was);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, mode);
}

// A text that cannot even be held for a write in place (a file-size limit standing
// for a full disk, met as the text is written) says why, and leaves the file whole.
TEST(KeepFile, ATextTooLargeToHoldSaysWhy)
{
    scratchdir d;
    const std::string old(100, 'o'), target = d.write("out.txt", old);
    ASSERT_EQ(link(target.c_str(), d.path("other.txt").c_str()), 0);
    auto was = signal(SIGXFSZ, SIG_IGN);
    rlimit lim{}, now{};
    getrlimit(RLIMIT_FSIZE, &lim);
    now = lim;
    now.rlim_cur = 150;
    setrlimit(RLIMIT_FSIZE, &now);
    keepfile k;
    testing::internal::CaptureStderr();
    FILE* f = kopen(target.c_str(), k);
    const bool in_place = k.tmp.empty();
    if (f) fputs(std::string(300, 'n').c_str(), f);
    const bool failed = f && fflush(f) != 0;
    const int r = f ? kclose(f, k, !ferror(f)) : -2;
    const std::string said = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &lim);
    signal(SIGXFSZ, was);
    EXPECT_TRUE(in_place);
    EXPECT_TRUE(failed);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(said, "Writing \"" + target + "\": " + strerror(EFBIG) + "\n");
    EXPECT_EQ(slurp(target), old);
}

// Where modes hold (root gives up its way past them): a file that cannot be opened
// for writing is refused and stays as it was; a file in a folder that takes no new
// file is written where it stands.
TEST(KeepFile, ModesOfTheFileAndItsFolder)
{
    if (!modes_can_hold()) GTEST_SKIP() << "file modes cannot be made to hold for this test";
    scratchdir d;
    const std::string locked = d.write("locked.txt", "old\n"), shut = d.write("shut/in.txt", "old\n");
    chmod(locked.c_str(), 0444);
    chmod(d.path("shut").c_str(), 0555);
    const ino_t was = inode(shut);
    testing::internal::CaptureStderr();
    const int locked_r = with_modes([&] {
        keepfile k;
        return kopen(locked.c_str(), k) ? 1 : 0;
    });
    const int shut_r = with_modes([&] {
        keepfile k;
        FILE* f = kopen(shut.c_str(), k);
        if (!f || !k.tmp.empty()) return 1;
        fputs("new\n", f);
        return kclose(f, k, true) == 0 ? 0 : 2;
    });
    // A new file there is refused before anything is written.
    const int new_r = with_modes([&] { return kcheck(d.path("shut/new.txt").c_str()) == strerror(EACCES) ? 0 : 1; });
    const std::string said = testing::internal::GetCapturedStderr();
    chmod(d.path("shut").c_str(), 0755);
    EXPECT_EQ(new_r, 0);
    EXPECT_FALSE(std::filesystem::exists(d.path("shut/new.txt")));
    EXPECT_EQ(locked_r, 0);
    EXPECT_EQ(said, "Writing \"" + locked + "\": " + strerror(EACCES) + "\n");
    EXPECT_EQ(slurp(locked), "old\n");
    EXPECT_EQ(shut_r, 0);
    EXPECT_EQ(slurp(shut), "new\n");
    EXPECT_EQ(inode(shut), was);
}

TEST(Ask, AnswerEndsAtFirstControlByte)
{
    struct {
        std::string input;
        int blen;
        std::vector<std::string> answers;
    } cases[] = {
        {"yes\tno\n", 100, {"yes"}},
        {"", 100, {""}},                          // end of input
        {"abcdefghij\nsecond\n", 5, {"abcd", "seco"}},  // the rest of a long line is dropped
        {"caf\xc3\xa9 ok\nnext\n", 100, {"caf", "next"}},
        {"last", 100, {"last", ""}},
    };
    for (const auto& c : cases) {
        FILE* in = c.input.empty()
                       ? fopen("/dev/null", "r")
                       : fmemopen(const_cast<char*>(c.input.data()), c.input.size(), "r");
        ASSERT_NE(in, nullptr);
        char buf[100];
        testing::internal::CaptureStdout();
        for (const std::string& want : c.answers) {
            askin(in, buf, c.blen, "?");
            EXPECT_EQ(std::string(buf), want) << c.input;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.answers.size(), '?'));
        fclose(in);
    }
}

TEST(Ask, MessagePromptReadsStandardInput)
{
    scratchdir d;
    std::string answers = d.write("answers", "run7.obs\n");
    ASSERT_NE(freopen(answers.c_str(), "r", stdin), nullptr);
    char buf[100];
    testing::internal::CaptureStdout();
    askmestr(buf, sizeof buf, "Input observation file:");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " >>Input observation file: ");
    EXPECT_STREQ(buf, "run7.obs");
}

// Devices, FIFOs and folders are refused at once, for reading and writing alike:
// a reader would never come to their end, and a FIFO would hold the open.
TEST(Open, OnlyRegularFiles)
{
    scratchdir d;
    std::string fifo = d.path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& p : {std::string("/dev/zero"), fifo, d.path()}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(iopen(p.c_str(), "r"), nullptr) << p;
        EXPECT_EQ(xopen(p.c_str(), "a+"), nullptr) << p;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Opening \"" + p + "\": not a regular file\n" +
                      (p == d.path() ? "Opening \"" + p + "\": Is a directory\n"
                                     : "Opening \"" + p + "\": not a regular file\n"))
            << p;
    }
    std::string plain = d.write("plain.txt", "x\n");
    for (const char* mode : {"r", "r+", "a", "a+", "w", "w+"}) {
        FILE* f = xopen(plain.c_str(), mode);
        ASSERT_NE(f, nullptr) << mode;
        EXPECT_EQ(fputs("y", f) >= 0 && fflush(f) == 0, mode[0] != 'r' || mode[1] == '+') << mode;
        iclose(f);
    }
    EXPECT_EQ(slurp(plain), "y");
}

// A run that must end in the middle of its writes removes every temporary file it
// has not settled; files already settled stay.
TEST(Open, DiscardRemovesUnsettledTemporaryFiles)
{
    scratchdir d;
    std::string done = d.path("done.txt"), tmp0;
    FILE* f0 = topen(done.c_str(), tmp0);
    ASSERT_NE(f0, nullptr);
    ASSERT_EQ(tclose(f0, tmp0, done.c_str(), true), 0);
    std::string a = d.path("a.txt"), b = d.path("b.txt"), ta, tb;
    FILE* fa = topen(a.c_str(), ta);
    FILE* fb = topen(b.c_str(), tb);
    ASSERT_TRUE(fa && fb);
    fputs("half", fa);
    iclose(fa);
    iclose(fb);
    tdiscard();
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(d.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"done.txt"});
}
