/*
 * Starts the programs under test as child processes and reads back what they print, and edits the
 * text files they take. start_program writes stdin into the run's folder, builds the child's
 * environment from the test's own with fixed overrides, and execs in a child that dies with the
 * test; wait_program collects the status and output and deletes the stream files. The named
 * runners wrap these two. moving_clock sets shared state that clocked reads, so runs without their
 * own FAKETIME get its moments in turn.
 */
#include "kvtest.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "filemodes.h"

extern char** environ;

std::string sample(const std::string& stem, const edits& change)
{
    return altered(std::string(VQ_DATA_DIR) + "/" + stem + ".obs", change);
}

int line_of(const std::string& text, const std::string& key)
{
    // Counts lines from 1 and returns the first whose start matches key, 0 when none does; in "A
    // 1\nB 2", key "B" gives 2.
    std::istringstream in(text);
    int n = 0;
    for (std::string l; std::getline(in, l);)
        if (++n, l.compare(0, key.size(), key) == 0) return n;
    return 0;
}

namespace {

// The fields of the first line of the keyword, and where that line begins and ends.
std::vector<std::string> fields(const std::string& text, const std::string& keyword, size_t* b,
                                size_t* e)
{
    *b = text.compare(0, keyword.size() + 1, keyword + " ") == 0 ? 0 : text.find("\n" + keyword + " ") + 1;
    *e = text.find('\n', *b);
    // When the line is the last and has no newline, e is npos and substr takes the rest of the
    // text.
    std::istringstream in(text.substr(*b, *e - *b));
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    return f;
}

}  // namespace

std::string fieldof(const std::string& text, size_t k, const std::string& keyword)
{
    size_t b, e;
    // Field 0 is the keyword itself; at throws std::out_of_range when the line has fewer than k +
    // 1 fields.
    return fields(text, keyword, &b, &e).at(k);
}

std::string withfield(const std::string& text, size_t k, const std::string& value,
                      const std::string& keyword)
{
    size_t b, e;
    std::vector<std::string> f = fields(text, keyword, &b, &e);
    f.at(k) = value;
    std::string line;
    // The fields are joined again with single spaces, so the edited line loses its first spacing
    // while the rest of the text is kept as it was.
    for (const std::string& w : f) line += (line.empty() ? "" : " ") + w;
    return text.substr(0, b) + line + (e == std::string::npos ? "" : text.substr(e));
}

std::string altered(const std::string& path, const edits& change)
{
    std::istringstream in(slurp(path));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Each edit changes only the first line beginning with its key: empty text deletes it, other
    // text replaces it, and a key found nowhere appends the text. Edits apply in order, each on
    // the result of the last.
    for (const auto& [key, text] : change) {
        bool found = false;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (it->compare(0, key.size(), key) != 0) continue;
            found = true;
            if (text.empty()) lines.erase(it);
            else *it = text;
            // Breaking right after erase keeps the loop from advancing an iterator that erase has
            // made invalid.
            break;
        }
        if (!found && !text.empty()) lines.push_back(text);
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

namespace {

std::vector<std::string> environment(const std::string& folder, const edits& extra)
{
    // A value of "-" removes the variable: the inherited one is dropped below and no new one is
    // added, so DISPLAY and VQ_SIGNKEY are absent unless extra sets them.
    std::map<std::string, std::string> set = {
        {"OPTICDEF", VQ_DATA_DIR}, {"CUTDEF", VQ_DATA_DIR},
        {"VQPATH", folder + ":" + VQ_DATA_DIR}, {"VQ_FTPBASE", ""},
        {"VQ_SIGNKEY", "-"}, {"DISPLAY", "-"}};
    for (const auto& [k, x] : extra) set[k] = x;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (!set.count(v.substr(0, v.find('=')))) env.push_back(v);
    }
    for (const auto& [k, x] : set)
        if (x != "-") env.push_back(k + "=" + x);
    return env;
}

std::string stream(const std::string& folder, const char* name)
{
    return folder + "/" + name;
}

}  // namespace

const char* const FROZEN_AT = "2026-12-15 00:00:00";
const char* const HEAVY_AT = "2026-12-15 08:08:09";
const char* const LIGHT_AT = "2026-12-15 08:08:18";

edits frozen_clock(const std::string& at)
{
    // The sanitizer's runtime asks to be the first library loaded; the clock's comes
    // first here, and neither replaces a function of the other.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set are kept, with the link-order check added after a ':'.
    const std::string options = asan && *asan ? std::string(asan) + ":" : "";
    return {{"LD_PRELOAD", FAKETIME_LIB}, {"FAKETIME", at}, {"ASAN_OPTIONS", options + "verify_asan_link_order=0"}};
}

namespace {

// The moments of the live moving_clock (none: runs keep the clock they are given),
// and the next one's place.
std::vector<std::string> moments;
size_t next_moment = 0;

// The run's env, with the moving clock's next moment when it sets no clock itself.
edits clocked(const edits& env)
{
    // A run's own FAKETIME wins; with no moving_clock alive the env passes unchanged.
    const bool own = std::any_of(env.begin(), env.end(), [](const auto& e) { return e.first == "FAKETIME"; });
    if (own || moments.empty()) return env;
    edits all = env;
    // The index wraps, so with three moments the fourth run gets the first one again.
    for (auto& e : frozen_clock(moments[next_moment++ % moments.size()])) all.push_back(e);
    return all;
}

}  // namespace

moving_clock::moving_clock(std::vector<std::string> at)
{
    // The moments are shared by every run, so a second moving_clock replaces the first's and
    // starts again at its first moment.
    moments = std::move(at);
    next_moment = 0;
}

moving_clock::~moving_clock()
{
    moments.clear();
}

std::string unstamped(const std::string& gcode)
{
    std::string kept;
    std::istringstream in(gcode);
    int n = 0;
    for (std::string l; std::getline(in, l);) {
        // Carriage returns are dropped so CRLF output compares as LF.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // The first label or estimated-time comment ends the kept text; that line and all after it
        // are dropped.
        if (l.rfind("( Label:", 0) == 0 || l.rfind("( Edge Label:", 0) == 0 ||
            l.rfind("( Estimated cutting time", 0) == 0)
            break;
        // The second line read is always left out.
        if (++n != 2) kept += l + "\n";
    }
    return kept;
}

pid_t start_program(const launch& l)
{
    const std::string inp = stream(l.folder, ".in"), out = stream(l.folder, ".out"),
                      err = stream(l.folder, ".err");
    if (l.in) spill(inp, *l.in);
    std::vector<std::string> envs = environment(l.folder, clocked(l.env));
    std::vector<std::string> av = {l.prog};
    av.insert(av.end(), l.args.begin(), l.args.end());
    std::vector<char*> argv, envp;
    for (std::string& s : av) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    // With no input the child's stdin is closed, not empty.
    const bool closed = !l.in;
    // The address-space limit is set as both soft and hard limit, and only when space is non-zero.
    const rlimit as{l.space, l.space};
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t test = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // A run outlives no test, however the test ends.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test) _exit(127);
        // With merged, stderr goes to the same descriptor as stdout, so both land in .out in the
        // order written.
        int i = closed ? -1 : open(inp.c_str(), O_RDONLY),
            o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
            e = l.merged ? o : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Setup failures exit with 127 like a failed exec, which wait_program cannot tell apart
        // from a program's own 127.
        if ((!closed && i < 0) || o < 0 || e < 0 || chdir(l.folder.c_str()) != 0) _exit(127);
        if (l.space && setrlimit(RLIMIT_AS, &as) != 0) _exit(127);
        if (l.modes && !hold_modes()) _exit(126);
        if (closed) close(0);
        else dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        // execve does not search PATH, so prog must be a path.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

kvrun wait_program(pid_t pid, const std::string& folder)
{
    int st = 0;
    // A failed fork (pid < 0) or an abnormal end gives status -1, while the output files are still
    // read.
    const bool ended = pid > 0 && waitpid(pid, &st, 0) == pid;
    kvrun r{ended && WIFEXITED(st) ? WEXITSTATUS(st) : -1, slurp(stream(folder, ".out")),
            slurp(stream(folder, ".err"))};
    std::error_code ec;
    // The error_code keeps a missing stream file from throwing.
    for (const char* f : {".in", ".out", ".err"}) std::filesystem::remove(stream(folder, f), ec);
    return r;
}

kvrun run_program(const launch& l)
{
    return wait_program(start_program(l), l.folder);
}

pid_t kvstart(const std::vector<std::string>& args, const kvdir& dir, const input& in,
              const edits& env, const std::string& prog, size_t space)
{
    return start_program({prog, args, dir.path, in, env, space});
}

kvrun kvwait(pid_t pid, const kvdir& dir)
{
    return wait_program(pid, dir.path);
}

kvrun run_program(const std::string& prog, const std::vector<std::string>& args, const kvdir& dir,
                  const input& in, const edits& env)
{
    return run_program({prog, args, dir.path, in, env});
}

kvrun korvath(const std::vector<std::string>& args, const kvdir& dir, const input& in,
              const edits& env, const std::string& prog, size_t space)
{
    return run_program({prog, args, dir.path, in, env, space});
}

kvrun plenor(const std::vector<std::string>& args, const kvdir& dir, const input& in,
             const edits& env, const std::string& prog)
{
    return run_program({prog, args, dir.path, in, env});
}

const std::vector<std::string>& samples()
{
    static const std::vector<std::string> names = {"voran01", "voran02", "telk301",
                                                   "telk201", "brisa01", "quill01"};
    return names;
}

kvrun cut_whole(const kvdir& dir, const std::string& smf, const std::vector<std::string>& before)
{
    std::vector<std::string> args = before;
    args.push_back(smf);
    // Runs the cutter in dir on the mask file, then gathers the G-code of every .nc file in the
    // folder.
    kvrun r = run_program(BRENLOW_BIN, args, dir);
    EXPECT_EQ(r.status, 0) << smf << "\n" << r.out << r.err;
    std::string gcode;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        if (e.path().extension() == ".nc") gcode += slurp(e.path().string());
    const std::string text = slurp(dir.at(smf));
    // VORAN masks, and QUILL's in front of its cameras, are the ones with areas cut.
    const bool areas = text.find("\nINSTRUMENT VORAN") != std::string::npos;
    std::istringstream in(text);
    int openings = 0;
    for (std::string l; std::getline(in, l);) {
        std::istringstream words(l);
        std::string kw, name;
        words >> kw >> name;
        // Each SLIT, HOLE and counted AREA must have its name in an Obj comment in the G-code.
        if (kw != "SLIT" && kw != "HOLE" && (kw != "AREA" || !areas)) continue;
        ++openings;
        EXPECT_NE(gcode.find("( Obj: \"" + name + "\" )"), std::string::npos)
            << smf << ": " << kw << " " << name << " not cut\n" << r.out;
    }
    // A file with no openings fails, so an empty check cannot pass.
    EXPECT_GT(openings, 0) << smf;
    return r;
}
