// Runs the mask generator's whole road (korvath -s) on dwarf-galaxy fields of
// 1,000, 3,000, 10,000 and 30,000 targets and prints, per size, the conflicting
// pairs the run found, its wall time, the time per pair, the peak resident memory
// and the memory per pair. The pairs are the design's work; the cost of each is ours.
//
// The field is dwarffield.h's, with three dozen alignment stars spread over the
// mask. Arguments: the korvath program, the sizes to run (comma-separated) and a
// folder to keep the fields and outputs in.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dwarffield.h"

namespace {

using namespace dwarf;

constexpr int STARS = 36;  // alignment stars

void write_list(const std::string& path, int n)
{
    draw u(20240611u + n);
    std::ofstream f(path);
    f << "$ Dwarf galaxy benchmark field of " << n << " members\n";
    for (int i = 0; i < n; ++i) {
        double r = plummer_radius(u), t = 2 * M_PI * u();
        double mag = rgb_magnitude(u);
        char tail[48];
        snprintf(tail, sizeof tail, "  %d   ! I=%.2f", priority(mag, u), mag);
        f << "@d" << i << "  " << place(r, t) << tail << "\n";
    }
    for (int i = 0; i < STARS; ++i) {
        double r = FIELD_CUT * std::sqrt(u()), t = 2 * M_PI * u();
        char tail[32];
        snprintf(tail, sizeof tail, "   ! V=%.1f", 15 + 3 * u());
        f << "*s" << i << "  " << place(r, t) << tail << "\n";
    }
}

struct result {
    double seconds;
    long peak_kb;
    int status;
    long pairs;
    int slits;
};

// The pair count of the run's report line " Found %d conflicts.".
long pairs_found(const std::string& report)
{
    std::ifstream f(report);
    for (std::string line; std::getline(f, line);) {
        long n;
        if (sscanf(line.c_str(), " Found %ld conflicts.", &n) == 1) return n;
    }
    return 0;
}

// korvath with args in dir, standard output kept as name.out; wall time, peak
// resident memory and exit status.
result spawn(const std::string& prog, const std::string& dir, const std::string& name,
             std::vector<std::string> args)
{
    args.insert(args.begin(), prog);
    args.push_back(name);
    spawned r = run_in(dir, args, dir + "/" + name + ".out", "/dev/null");
    return {r.seconds, r.ru.ru_maxrss, r.status, 0, 0};
}

// korvath -s as a user runs it, timed; then once more with -d1 for the pair count
// its report gives (the clock of its phases would weigh on the time).
result run(const std::string& prog, const std::string& dir, const std::string& name)
{
    result r = spawn(prog, dir, name, {"-s"});
    r.slits = slits_written(dir + "/" + name + ".SMF");
    if (spawn(prog, dir, name, {"-s", "-d1"}).status == r.status)
        r.pairs = pairs_found(dir + "/" + name + ".out");
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    // The runs happen in a scratch folder: a relative program path is made absolute.
    std::string prog = std::filesystem::absolute(argc > 1 ? argv[1] : KORVATH_BIN).string();
    std::vector<int> sizes;
    for (const char* p = argc > 2 ? argv[2] : "1000,3000,10000,30000"; *p;) {
        char* end;
        long n = std::strtol(p, &end, 10);
        if (end == p || n < 1 || n > 1000000) {
            fprintf(stderr, "Sizes are counts of targets from 1 to 1000000: %s\n", argv[2]);
            return 1;
        }
        sizes.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
    }
    const bool keep = argc > 3;
    std::string dir;
    if (keep) {
        dir = std::filesystem::absolute(argv[3]).string();
        std::filesystem::create_directories(dir);
    } else {
        dir = (std::filesystem::temp_directory_path() / "korvath_bench_XXXXXX").string();
        if (!mkdtemp(dir.data())) return 1;
    }
    if (chdir(dir.c_str()) != 0) return 1;
    printf("%8s %11s %9s %9s %9s %9s %7s %6s\n", "targets", "pairs", "wall s", "us/pair",
           "peak MiB", "B/pair", "slits", "status");
    for (int n : sizes) {
        char name[16];
        snprintf(name, sizeof name, "dw%06d", n);
        write_list(dir + "/" + name + ".cat", n);
        write_obs(dir + "/" + name + ".obs", name);
        result r = run(prog, dir, name);
        const double bytes = r.peak_kb * 1024.0;
        printf("%8d %11ld %9.3f %9.3f %9.1f %9.1f %7d %6d\n", n, r.pairs, r.seconds,
               r.pairs ? 1e6 * r.seconds / r.pairs : 0.0, bytes / (1 << 20),
               r.pairs ? bytes / r.pairs : 0.0, r.slits, r.status);
        fflush(stdout);
    }
    if (!keep) std::filesystem::remove_all(dir);
    return 0;
}
