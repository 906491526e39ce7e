// The object lists at the size of a survey field: reads a list of 10,000 targets
// (fill_objects), writes its object file with use counts (write_obf) and runs
// korvath -s on it, and prints per record the instructions and the time of the
// reader and of the writer, and the instructions and time of the whole run with
// the reader's share of it.
//
// Instructions come from the processor's counter where the kernel gives it; where
// it does not (most virtual machines), -c counts them under valgrind's callgrind:
// the reader and the writer each in a run of this program that does them once,
// korvath in a run of its own. The list is the dwarf-galaxy field of dwarffield.h
// written as the bundled lists are: file comments and a title, positions
// sexagesimal, in decimal hours and degrees and in degrees after RADEGREE,
// priorities and use counts by position or key, some slits of their own (width,
// shape, lengths, tilt or sky position angle), comments after most records and
// some before and after. Arguments: [-c] [korvath program [targets [folder to keep
// the list and outputs in]]].
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "benchfield.h"
#include "core/lists.h"
#include "dwarffield.h"
#include "engine/objlist.h"
#include "signing/status.h"

namespace {

using namespace dwarf;

constexpr int REPEATS = 5;             // timed runs of each part; the fastest counts
constexpr int TARGETS_PER_STAR = 250;  // one alignment star to so many targets
constexpr int MIN_STARS = 36;          // and as many as the korvath bench gives at least

// The processor's count of instructions retired in user space by this process and
// by the children it starts while counting; none where the kernel offers none.
class counter {
public:
    counter()
    {
        perf_event_attr a{};
        a.size = sizeof a;
        a.type = PERF_TYPE_HARDWARE;
        a.config = PERF_COUNT_HW_INSTRUCTIONS;
        a.disabled = 1;
        a.exclude_kernel = 1;
        a.exclude_hv = 1;
        a.inherit = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
    }
    ~counter()
    {
        if (fd_ >= 0) close(fd_);
    }
    counter(const counter&) = delete;
    counter& operator=(const counter&) = delete;

    bool ok() const { return fd_ >= 0; }
    void start()
    {
        if (!ok()) return;
        ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    }
    // The count since start, -1 without a counter.
    long long stop()
    {
        if (!ok()) return -1;
        ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
        long long v = 0;
        return read(fd_, &v, sizeof v) == sizeof v ? v : -1;
    }

private:
    int fd_;
};

// One record's fields after its position, in one of the forms the bundled lists use.
std::string fields(draw& u, int pri)
{
    char t[96];
    double w = u();
    if (w < 0.62) snprintf(t, sizeof t, "%d", pri);
    else if (w < 0.72) snprintf(t, sizeof t, "Pri=%d Use=1", pri);
    else if (w < 0.80) snprintf(t, sizeof t, "%d 0 1.5", pri);
    else if (w < 0.85)
        snprintf(t, sizeof t, "%d 0 1.0 2 6 6 %d", pri, static_cast<int>(u() * 40) - 20);
    else if (w < 0.89) snprintf(t, sizeof t, "Pri=%d PA=%d", pri, static_cast<int>(u() * 180));
    else if (w < 0.92) snprintf(t, sizeof t, "%d 1", pri);
    else if (w < 0.94) snprintf(t, sizeof t, "Pri=%d Shape=circle Width=2", pri);
    else if (w < 0.95) snprintf(t, sizeof t, "Pri=%d Width=1.2 Alen=4 Blen=7.5", pri);
    else snprintf(t, sizeof t, "%s", "");
    return t;
}

// The list of n targets and n/250 alignment stars, at least 36.
void write_list(const std::string& path, int n)
{
    draw u(20261216u + n);
    std::ofstream f(path);
    f << "!= Benchmark field: dwarf galaxy members around 03:32:28.0 -27:48:30 (J2000)\n"
      << "$ Dwarf galaxy benchmark field of " << n << " members\n"
      << "! I magnitudes from the project's photometry; priority 1 is the most important.\n"
      << "# name       RA (h)        Dec (d)      pri use width\n";
    const int degrees_from = n * 8 / 10, degrees_to = n * 9 / 10;
    for (int i = 0; i < n; ++i) {
        double r = plummer_radius(u), t = 2 * M_PI * u();
        double mag = rgb_magnitude(u);
        int pri = priority(mag, u);
        double ra, dec;
        sky(r, t, &ra, &dec);
        if (i == degrees_from) f << "&RADEGREE\n";
        if (i == degrees_to) f << "&RAHOUR\n";
        char pos[64];
        if (i >= degrees_from && i < degrees_to)
            snprintf(pos, sizeof pos, "%11.6f %11.6f", ra * 15, dec);
        else if (u() < 0.15)
            snprintf(pos, sizeof pos, "%11.7f %11.6f", ra, dec);
        else
            snprintf(pos, sizeof pos, "%s", place(r, t).c_str());
        if (u() < 0.02) f << "!. seen on the pre-image, check the slit\n";
        char name[16], note[48] = "";
        snprintf(name, sizeof name, "d%05d", i);
        if (u() < 0.85) snprintf(note, sizeof note, "! I=%.2f zph=%.2f", mag, 2 * u());
        char line[256];
        snprintf(line, sizeof line, "@%-10s %s  %-24s %s\n", name, pos, fields(u, pri).c_str(),
                 note);
        f << line;
        if (u() < 0.02) f << "!- blended with a neighbour\n";
    }
    for (int i = 0; i < std::max(MIN_STARS, n / TARGETS_PER_STAR); ++i) {
        double r = FIELD_CUT * std::sqrt(u()), t = 2 * M_PI * u();
        char line[128];
        snprintf(line, sizeof line, "*s%03d       %s                            ! V=%.1f\n", i,
                 place(r, t).c_str(), 15 + 3 * u());
        f << line;
    }
}

// Counts and times of one part: instructions (-1 unknown) and seconds, the fastest
// of its runs.
struct cost {
    long long instructions = -1;
    double seconds = 0;
};

cost measure(counter& c, int runs, const std::function<void()>& part)
{
    cost best;
    for (int k = 0; k < runs; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        c.start();
        part();
        long long n = c.stop();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (k == 0 || s < best.seconds) best.seconds = s;
        if (n >= 0 && (best.instructions < 0 || n < best.instructions)) best.instructions = n;
    }
    return best;
}

// The observation of the field, read and its status line checked as korvath does
// (which readies the digest the writer signs with).
Obs* observation(element* gs, const std::string& dir, const std::string& name)
{
    std::string path = dir + "/" + name + ".obs";
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return nullptr;
    Obs* a = read_obsfile(f, gs);
    verifide(f, -1);
    fclose(f);
    a->dlevel = -1;
    return a;
}

// The list read and its file written, with what the readers say (the guide stars'
// verdict, the echo of the file comments) put aside; the count of records read, -1
// when none.
struct parts {
    cost read, write;
    int records = -1;
};

parts read_and_write(element* gs, const std::string& dir, const std::string& name, int runs)
{
    parts p;
    fflush(stdout);
    fflush(stderr);
    int saved[2] = {dup(1), dup(2)};
    FILE* null = fopen("/dev/null", "w");
    if (null) {
        dup2(fileno(null), 1);
        dup2(fileno(null), 2);
    }
    Obs* a = observation(gs, dir, name);
    setenv("VQPATH", dir.c_str(), 1);
    counter c;
    if (a) {
        p.read = measure(c, runs, [a] { fill_objects(a); });
        p.records = a->ob ? listcount(a->ob) : -1;
        // As after deconfliction: one object in three on the mask.
        objq* q = a->ob;
        for (int i = 0; i < p.records; ++i, q = q->next)
            if (i % 3 == 0) q->flag |= OBF_ACTIVE;
        p.write = measure(c, runs, [a] { write_obf(a, 0); });
        kill_obs(a);
    }
    fflush(stdout);
    fflush(stderr);
    for (int fd : {1, 2})
        if (saved[fd - 1] >= 0) {
            dup2(saved[fd - 1], fd);
            close(saved[fd - 1]);
        }
    if (null) fclose(null);
    return p;
}

// The instructions valgrind's callgrind counts for argv, in the functions that
// match collect when it is given; -1 when it could not run or said nothing.
long long callgrind(const std::string& dir, std::vector<std::string> argv, const char* collect)
{
    std::vector<std::string> vg = {"valgrind", "--tool=callgrind",
                                   "--callgrind-out-file=/dev/null"};
    if (collect) vg.push_back(std::string("--toggle-collect=") + collect);
    argv.insert(argv.begin(), vg.begin(), vg.end());
    const std::string log = dir + "/callgrind.log";
    run_in(dir, argv, "/dev/null", log);
    std::ifstream f(log);
    long long n = -1;
    for (std::string line; std::getline(f, line);) {
        std::size_t at = line.find("Collected : ");
        if (at != std::string::npos) n = std::atoll(line.c_str() + at + 12);
    }
    return n;
}

// A count with its thousands marked, "-" when unknown.
std::string grouped(long long n)
{
    if (n < 0) return "-";
    std::string t = std::to_string(n);
    for (int at = static_cast<int>(t.size()) - 3; at > 0; at -= 3) t.insert(at, ",");
    return t;
}

std::string per_record(long long n, int records)
{
    return grouped(n < 0 || records <= 0 ? -1 : std::llround(static_cast<double>(n) / records));
}

}  // namespace

int main(int argc, char** argv)
{
    element* gs = optics(0, nullptr);
    if (!gs) return 1;
    // The part of a -c run under callgrind: read and write once in the given folder.
    if (argc == 4 && std::strcmp(argv[1], "--parts") == 0) {
        parts p = read_and_write(gs, argv[2], argv[3], 1);
        return p.records > 0 ? 0 : 1;
    }
    int arg = 1;
    const bool grind = argc > 1 && std::strcmp(argv[1], "-c") == 0;
    arg += grind;
    // The runs happen in a scratch folder: a relative program path is made absolute.
    std::string prog =
        std::filesystem::absolute(argc > arg ? argv[arg] : KORVATH_BIN).string();
    long n = argc > arg + 1 ? std::strtol(argv[arg + 1], nullptr, 10) : 10000;
    if (n < 1 || n > 1000000) {
        fprintf(stderr, "The target count is from 1 to 1000000: %s\n", argv[arg + 1]);
        return 1;
    }
    const bool keep = argc > arg + 2;
    std::string dir;
    if (keep) {
        dir = std::filesystem::absolute(argv[arg + 2]).string();
        std::filesystem::create_directories(dir);
    } else {
        dir = (std::filesystem::temp_directory_path() / "objlist_bench_XXXXXX").string();
        if (!mkdtemp(dir.data())) return 1;
    }
    if (chdir(dir.c_str()) != 0) return 1;
    char name[16];
    snprintf(name, sizeof name, "ol%06ld", n);
    const std::string list = dir + "/" + name + ".cat";
    write_list(list, static_cast<int>(n));
    write_obs(dir + "/" + name + ".obs", name);

    parts p = read_and_write(gs, dir, name, REPEATS);
    if (p.records <= 0) {
        fprintf(stderr, "No records read from %s\n", list.c_str());
        return 1;
    }
    counter c;
    c.start();
    spawned k = run_in(dir, {prog, "-s", name}, dir + "/" + name + ".out", "/dev/null");
    long long run = c.stop();
    const char* how = c.ok() ? "counter" : "-";
    if (grind) {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        p.read.instructions = callgrind(dir, {self, "--parts", dir, name}, "fill_objects(*");
        p.write.instructions = callgrind(dir, {self, "--parts", dir, name}, "write_obf(*");
        run = callgrind(dir, {prog, "-s", name}, nullptr);
        how = "callgrind";
    }

    printf("%s records (%s targets) in %s, %s bytes; instructions: %s\n",
           grouped(p.records).c_str(), grouped(n).c_str(), list.c_str(),
           grouped(static_cast<long long>(std::filesystem::file_size(list))).c_str(), how);
    printf("  %-32s %14s %12s\n", "", "instr/record", "ns/record");
    printf("  %-32s %14s %12.0f\n", "read the list (fill_objects)",
           per_record(p.read.instructions, p.records).c_str(), 1e9 * p.read.seconds / p.records);
    printf("  %-32s %14s %12.0f\n", "write the .obw (write_obf)",
           per_record(p.write.instructions, p.records).c_str(), 1e9 * p.write.seconds / p.records);
    printf("  korvath -s: %s instructions, %.3f s wall, %.3f s user, %d slits, status %d\n",
           grouped(run).c_str(), k.seconds,
           k.ru.ru_utime.tv_sec + k.ru.ru_utime.tv_usec / 1e6,
           slits_written(dir + "/" + name + ".SMF"), k.status);
    if (run > 0 && p.read.instructions >= 0 && p.write.instructions >= 0)
        printf("  share of the run: reading %.1f %%, writing %.1f %%\n",
               100.0 * p.read.instructions / run, 100.0 * p.write.instructions / run);
    if (!c.ok() && !grind)
        printf("  (no instruction counter here: objlist_bench -c counts them under callgrind)\n");
    if (grind && (run < 0 || p.read.instructions < 0 || p.write.instructions < 0))
        printf("  (valgrind did not count them all: see %s/callgrind.log)\n", dir.c_str());
    if (!keep) std::filesystem::remove_all(dir);
    return k.status == 0 ? 0 : 1;
}
