// The generator and the cutter as an installation runs them: linked into one
// program, writing files under any umask and file-size limit, refusing a signing
// key they cannot use before the first file, and waiting for a dead FTP server at
// most once in a run.
#include <gtest/gtest.h>
#include <pty.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "brenlow/driver.h"
#include "brenlow/layouts.h"
#include "fsizelimit.h"
#include "korvath.h"
#include "kvtest.h"
#include "signing/fetch.h"
#include "standin.h"

namespace {

namespace fs = std::filesystem;

const std::string YES = "yes\nyes\nyes\n";

// Files of dir other than the runs' own input and output.
std::set<std::string> files(const kvdir& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) {
        std::string n = e.path().filename().string();
        if (n != ".in" && n != ".out" && n != ".err") names.insert(n);
    }
    return names;
}

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t p = 0; (p = text.find(part, p)) != std::string::npos; p += part.size()) n++;
    return n;
}

kvrun brenlow(const std::vector<std::string>& args, const kvdir& dir, const edits& env = {})
{
    return korvath(args, dir, "", env, BRENLOW_BIN);
}

}  // namespace

// Both libraries are linked whole into this program: every program-wide value
// they share has one definition, which both programs' texts then show.
TEST(OneProgram, GeneratorAndCutterShareTheirProgramWideValues)
{
    Pvfs* cp = makevfs();
    setversion(cp);
    kill_pvfs(cp);
    testing::internal::CaptureStdout();
    banner(runopts{});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Mask Generation, Version 3.37.16\n");
}

// Every file of a run, masks, object files and G-code alike, gets the mode the
// umask gives a newly created file.
TEST(Installation, WrittenFilesTakeTheModeOfTheUmask)
{
    const mode_t was = umask(0);
    for (auto [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}}) {
        SCOPED_TRACE(std::to_string(mask));
        umask(mask);
        kvdir dir;
        ASSERT_EQ(korvath({"-s", "-f", "voran01", "telk301", "quill01"}, dir, YES).status, 0);
        ASSERT_EQ(brenlow({"voran01.SMF", "telk301.SMF", "quill01.SMF"}, dir).status, 0);
        std::set<std::string> written = files(dir);
        EXPECT_GE(written.size(), 12u);
        for (const std::string& n : written) {
            struct stat st {};
            ASSERT_EQ(stat(dir.at(n).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode) << n;
        }
    }
    umask(was);
}

// A write beyond the file-size limit fails like any other: the run says why,
// leaves neither the file nor its temporary file, and ends with a failure status
// instead of being killed, its closing line saying nothing was written.
TEST(Installation, AWriteBeyondTheFileSizeLimitFailsAndSaysWhy)
{
    kvdir dir;
    ASSERT_EQ(korvath({"-s", "telk301"}, dir).status, 0);
    const std::set<std::string> before = files(dir);
    const std::string too_large = std::string("\": ") + strerror(EFBIG) + "\n";
    {
        fsizelimit limit(2048);
        kvrun k = korvath({"-s", "voran01"}, dir);
        EXPECT_EQ(k.status, KV_REFUSED) << k.err;
        EXPECT_EQ(count(k.err, "Writing \"voran01.obw" + too_large), 1) << k.err;
        EXPECT_EQ(count(k.err, "Writing \"voran01.SMF" + too_large), 1) << k.err;
        EXPECT_EQ(count(k.out, " -- Nothing written for voran01.\n"), 1) << k.out;
        // The blank is named by the cutting day of the run: either side of a turn
        // of the day will do.
        const std::string day = datecode(time(nullptr), 0);
        kvrun b = brenlow({"telk301.SMF"}, dir);
        const std::string next = datecode(time(nullptr), 0);
        EXPECT_GT(b.status, 0) << b.out;
        int told = count(b.err, "Writing \"T" + day + "01.nc" + too_large);
        if (next != day) told += count(b.err, "Writing \"T" + next + "01.nc" + too_large);
        EXPECT_EQ(told, 1) << b.err << b.out;
    }
    EXPECT_EQ(files(dir), before);
}

namespace {

struct keycase {
    const char* what;
    std::string path, why;
};

}  // namespace

// A signing key that cannot be used ends the run before its first file, saying so
// once; nothing is written.
TEST(Installation, AnUnusableSigningKeyEndsTheRunAtStart)
{
    kvdir keys;
    keypair locked(keys.path, "locked", 960, "secret");
    keypair large(keys.path, "large", 2048);
    const keycase rows[] = {
        {"missing", keys.at("none.pem"), "cannot be read: No such file or directory"},
        {"passphrase", locked.priv, "is protected by a passphrase"},
        {"2048 bits", large.priv,
         "has 2048 bits, too many for its signatures to fit in the status line; the largest key"
         " that works has 1680 bits"},
    };
    for (const keycase& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string said = " ** Signing key \"" + r.path + "\" (VQ_SIGNKEY) " + r.why + ".\n";
        kvdir dir;
        kvrun k = korvath({"-s", "voran01"}, dir, "", {{"VQ_SIGNKEY", r.path}});
        EXPECT_EQ(k.status, KV_NODATA);
        EXPECT_EQ(count(k.err, said), 1) << k.err;
        kvrun b = brenlow({"voran01.SMF"}, dir, {{"VQ_SIGNKEY", r.path}});
        EXPECT_EQ(b.status, 1);
        EXPECT_EQ(count(b.err, said), 1) << b.err;
        EXPECT_TRUE(files(dir).empty());
    }
}

// A key protected by a passphrase is refused, never asked for: the programs run on
// a terminal of their own and must end without a prompt.
TEST(Installation, NoPassphraseIsAskedFor)
{
    kvdir keys;
    keypair locked(keys.path, "locked", 960, "secret");
    const std::string env_key = "VQ_SIGNKEY=" + locked.priv;
    for (const char* prog : {KORVATH_BIN, BRENLOW_BIN}) {
        SCOPED_TRACE(prog);
        int master = -1;
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            char* argv[] = {const_cast<char*>(prog), const_cast<char*>("x"), nullptr};
            char* envp[] = {const_cast<char*>(env_key.c_str()), const_cast<char*>("VQ_FTPBASE="), nullptr};
            execve(prog, argv, envp);
            _exit(127);
        }
        std::string seen;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (char buf[256]; std::chrono::steady_clock::now() < end;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;  // the program closed the terminal
            seen.append(buf, static_cast<size_t>(n));
        }
        int st = 0;
        bool ended = false;
        while (!(ended = waitpid(pid, &st, WNOHANG) == pid) && std::chrono::steady_clock::now() < end)
            usleep(20000);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            ADD_FAILURE() << "still running, waiting for an answer: " << seen;
        }
        close(master);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) != 0) << seen;
        EXPECT_EQ(seen.find("pass phrase"), std::string::npos) << seen;
        EXPECT_NE(seen.find("is protected by a passphrase"), std::string::npos) << seen;
    }
}

namespace {

// A program started with kvstart, with the time it took.
struct timed {
    const kvdir& dir;
    pid_t pid;
    std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
    double seconds = -1;
    int status = -1;
    std::string err;
    timed(const kvdir& d, pid_t p) : dir(d), pid(p) {}
};

// Waits for every run, each timed to its own end.
void await(std::vector<timed*> runs)
{
    for (size_t left = runs.size(); left > 0; usleep(50000)) {
        for (timed* r : runs) {
            int st = 0;
            if (r->seconds >= 0 || waitpid(r->pid, &st, WNOHANG) != r->pid) continue;
            r->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r->begin).count();
            r->status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            r->err = slurp(r->dir.at(".err"));
            left--;
        }
    }
}

void copy(const kvdir& from, const kvdir& to, const std::string& suffix)
{
    for (const auto& e : fs::directory_iterator(from.path))
        if (e.path().extension() == suffix) fs::copy_file(e.path(), to.at(e.path().filename().string()));
}

class DeadServer : public testing::TestWithParam<const char*> {};

}  // namespace

// A server that accepts and never answers, or logs in and stalls the transfer: a
// run of three observation files, and brenlow on six masks, each wait for it once
// (one bound in all, and one connection), say so once and go on to the end.
TEST_P(DeadServer, IsWaitedForOnceInARun)
{
    kvdir made, gen, cut, base, genbase;
    ASSERT_EQ(korvath({"-s", "voran01", "voran02", "telk301", "telk201", "brisa01", "quill01"}, made, YES).status,
              0);
    copy(made, cut, ".SMF");
    copy(made, base, ".SMF");
    const std::vector<std::string> masks = {"voran01.SMF", "voran02.SMF", "telk301.SMF",
                                            "telk201.SMF", "brisa01.SMF", "quill01.SMF"};
    kvdir served;
    fs::create_directory(served.at("k"));
    fs::create_directory(served.at("b"));
    ftpstandin fk(served.path + "/k", {}, GetParam()), fb(served.path + "/b", {}, GetParam());
    // Each run beside the same run without a server, so that only the wait counts.
    const std::vector<std::string> obs = {"-s", "voran01", "telk301", "quill01"};
    timed k{gen, kvstart(obs, gen, YES, {{"VQ_FTPBASE", fk.base}})};
    timed b{cut, kvstart(masks, cut, "", {{"VQ_FTPBASE", fb.base}}, BRENLOW_BIN)};
    timed kq{genbase, kvstart(obs, genbase, YES)};
    timed bq{base, kvstart(masks, base, "", {}, BRENLOW_BIN)};
    await({&k, &b, &kq, &bq});

    // A second wait would take at least one more bound.
    const double bound = FETCH_CONNECT_S;
    for (auto [run, quiet, server, name] : {std::tuple{&k, &kq, &fk, "korvath"}, std::tuple{&b, &bq, &fb, "brenlow"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run->status, 0) << run->err;
        EXPECT_EQ(quiet->status, 0) << quiet->err;
        EXPECT_EQ(server->connects(), 1);
        EXPECT_LT(run->seconds - quiet->seconds, 2 * bound) << run->seconds << " " << quiet->seconds;
        const std::string said = " ** FTP server " + server->base + " did not answer (";
        EXPECT_EQ(count(run->err, said), 1) << run->err;
    }
    EXPECT_TRUE(gen.has("quill01.SMF"));
    EXPECT_TRUE(cut.has("Vvoran02.nc"));
}

INSTANTIATE_TEST_SUITE_P(Installation, DeadServer, testing::Values("mute", "stall"));
