// Runs the mask generator's whole road (korvath -s) on dwarf-galaxy fields of
// 1,000, 3,000, 10,000 and 30,000 targets and prints, per size, the conflicting
// pairs the run found, its wall time, the time per pair, the peak resident memory
// and the memory per pair. The pairs are the design's work; the cost of each is ours.
//
// The field is what astronomers meet in a dwarf spheroidal: members drawn from a
// Plummer sphere of 3' scale radius about the field centre (cut at 13'), an RGB
// luminosity function (counts rising as 10^(0.35 I) from I = 18 to 23.5) with
// priorities by magnitude class, a few must-haves, some foreground marked down, and
// three dozen alignment stars spread over the mask; slits of 1" x 10" as in the
// bundled VORAN sample. Arguments: the korvath program, the sizes to run (comma-
// separated) and a folder to keep the fields and outputs in.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double FIELD_RA = 3.5411111;    // hours: 03:32:28
constexpr double FIELD_DEC = -27.808333;  // degrees: -27:48:30
constexpr double PLUMMER_A = 180;         // scale radius, arcsec
constexpr double FIELD_CUT = 780;         // arcsec, inside the 309 mm mask
constexpr int STARS = 36;                 // alignment stars

std::string sexa(double v, int places)
{
    double a = std::fabs(v);
    long scale = places ? static_cast<long>(std::pow(10, places)) : 1;
    long t = std::lround(a * 3600 * scale);
    long d = t / (3600 * scale), m = t / (60 * scale) % 60;
    double s = static_cast<double>(t % (60 * scale)) / scale;
    char buf[40];
    snprintf(buf, sizeof buf, "%s%02ld:%02ld:%0*.*f", v < 0 ? "-" : "", d, m, places + 3, places, s);
    return buf;
}

// Uniform in [0, 1) from the generator's raw words, the same with any library.
struct draw {
    std::mt19937 gen;
    explicit draw(uint32_t seed) : gen(seed) {}
    double operator()() { return gen() / 4294967296.0; }
};

// Sky position at radius r (arcsec) and angle t from the field centre.
std::string place(double r, double t)
{
    double dec = FIELD_DEC + r * std::sin(t) / 3600;
    double ra = FIELD_RA + r * std::cos(t) / 3600 / 15 / std::cos(FIELD_DEC * M_PI / 180);
    return sexa(ra, 3) + " " + sexa(dec, 2);
}

// Projected Plummer profile, Sigma ~ (1 + R^2/a^2)^-2: R = a sqrt(u / (1 - u)) for u
// uniform below the share enclosed by the cut (Plummer 1911, MNRAS 71, 460).
double plummer_radius(draw& u)
{
    const double inside = FIELD_CUT * FIELD_CUT / (FIELD_CUT * FIELD_CUT + PLUMMER_A * PLUMMER_A);
    double v = u() * inside;
    return PLUMMER_A * std::sqrt(v / (1 - v));
}

// I magnitude with counts rising as 10^(0.35 m) between 18 and 23.5.
double rgb_magnitude(draw& u)
{
    const double alpha = 0.35, lo = 18, hi = 23.5;
    return lo + std::log10(1 + u() * (std::pow(10, alpha * (hi - lo)) - 1)) / alpha;
}

// Brighter members matter more; known members are must-haves (below -2), likely
// foreground goes last.
int priority(double mag, draw& u)
{
    double w = u();
    if (w < 0.002) return -3;
    if (w < 0.052) return 8;
    return mag < 20.5 ? 1 : mag < 21.5 ? 2 : mag < 22.5 ? 3 : 4;
}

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

void write_obs(const std::string& path, const std::string& name)
{
    std::ofstream f(path);
    f << "# Written By:  Plenor 4.70\n"
      << "FILENAME " << name << "\n"
      << "CENTER 03:32:28.000 -27:48:30.00\nEQUINOX 2000.0\nPOSITION 0.0\n"
      << "GS1 03:32:23.139 -27:33:07.50 2000.0\nGS2 03:32:25.513 -28:04:00.00 2000.0\n"
      << "WLIMIT 5000.0 8000.0\nTELESCOPE Corvalen\nINSTRUMENT VORAN_sc\n"
      << "DISPERSER VORAN_grism_300\nSLITSIZE 1.000 5.000 5.000 0.000\n"
      << "REFHOLE 5.000 1 2.500 2.500 0.000\nSLEXTEND 1\n"
      << "REFLIMIT 12\nOBJFILE " << name << ".cat\n";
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

int slits_written(const std::string& smdf)
{
    std::ifstream f(smdf);
    int n = 0;
    for (std::string line; std::getline(f, line);) n += line.compare(0, 5, "SLIT ") == 0;
    return n;
}

// korvath with args in dir, standard output kept as name.out; wall time, peak
// resident memory and exit status.
result spawn(const std::string& prog, const std::string& dir, const std::string& name,
             std::vector<std::string> args)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back("OPTICDEF=" + std::string(VQ_DATA_DIR));
    env.push_back("CUTDEF=" + std::string(VQ_DATA_DIR));
    env.push_back("VQPATH=" + dir);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), prog);
    args.push_back(name);
    const std::string report = dir + "/" + name + ".out";
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return {0, 0, -1, 0, 0};
    }
    int st = 0;
    rusage ru{};
    wait4(pid, &st, 0, &ru);
    auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&fa);
    return {std::chrono::duration<double>(t1 - t0).count(), ru.ru_maxrss,
            WIFEXITED(st) ? WEXITSTATUS(st) : -1, 0, 0};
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
