// Runs the mask generator (korvath -s -c -d1) on object lists of 1,000, 10,000 and
// 100,000 targets spread over a VORAN field and prints, per size, the wall time,
// the peak resident memory of the run and the ratios between successive sizes
// beside what n log n growth would give. On one field the overlapping pairs grow
// as n squared, so the pairs the run found and the time per pair are printed too.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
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
constexpr double FIELD_RADIUS = 780;      // arcsec, inside the 309 mm mask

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

void write_list(const std::string& path, int n)
{
    std::mt19937 gen(20240501u + n);
    std::uniform_real_distribution<double> u(0, 1);
    std::ofstream f(path);
    f << "$ Benchmark field of " << n << " targets\n";
    for (int i = 0; i < n; ++i) {
        double r = FIELD_RADIUS * std::sqrt(u(gen)), t = 2 * M_PI * u(gen);
        double dec = FIELD_DEC + r * std::sin(t) / 3600;
        double ra = FIELD_RA + r * std::cos(t) / 3600 / 15 / std::cos(FIELD_DEC * M_PI / 180);
        f << "@b" << i << "  " << sexa(ra, 3) << " " << sexa(dec, 2) << "  " << 1 + i % 9 << "\n";
    }
}

void write_obs(const std::string& path, const std::string& name)
{
    std::ofstream f(path);
    f << "# Written By:  Plenor 4.70\n"
      << "FILENAME " << name << "\n"
      << "CENTER 03:32:28.000 -27:48:30.00\nEQUINOX 2000.0\nPOSITION 0.0\n"
      << "WLIMIT 5000.0 8000.0\nTELESCOPE Corvalen\nINSTRUMENT VORAN_sc\n"
      << "DISPERSER VORAN_grism_300\nSLITSIZE 1.000 4.000 4.000 0.000\n"
      << "REFLIMIT 0\nOBJFILE " << name << ".cat\n";
}

struct result {
    double seconds;
    long peak_kb;
    int status;
    long pairs;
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

result run(const std::string& prog, const std::string& dir, const std::string& name)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back("OPTICDEF=" + std::string(VQ_DATA_DIR));
    env.push_back("CUTDEF=" + std::string(VQ_DATA_DIR));
    env.push_back("VQPATH=" + dir);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {prog, "-s", "-c", "-d1", name};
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
        return {0, 0, -1, 0};
    }
    int st = 0;
    rusage ru{};
    wait4(pid, &st, 0, &ru);
    auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&fa);
    return {std::chrono::duration<double>(t1 - t0).count(), ru.ru_maxrss,
            WIFEXITED(st) ? WEXITSTATUS(st) : -1, pairs_found(report)};
}

}  // namespace

int main(int argc, char** argv)
{
    // The runs happen in a scratch folder: a relative program path is made absolute.
    std::string prog = std::filesystem::absolute(argc > 1 ? argv[1] : KORVATH_BIN).string();
    const int most = argc > 2 ? std::atoi(argv[2]) : 100000;  // largest size to run
    std::string dir = (std::filesystem::temp_directory_path() / "korvath_bench_XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    if (chdir(dir.c_str()) != 0) return 1;
    printf("%9s %10s %10s %10s %13s %7s %11s %11s\n", "targets", "seconds", "peak MB", "t ratio",
           "n log n ratio", "status", "pairs", "us/pair");
    double last = 0;
    int lastn = 0;
    for (int n : {1000, 10000, 100000}) {
        if (n > most) break;
        char name[16];
        snprintf(name, sizeof name, "kb%06d", n);
        write_list(dir + "/" + name + ".cat", n);
        write_obs(dir + "/" + name + ".obs", name);
        result r = run(prog, dir, name);
        double nlog = lastn ? (n * std::log(n)) / (lastn * std::log(lastn)) : 0;
        char ratios[2][16] = {"-", "-"};
        if (lastn) {
            snprintf(ratios[0], sizeof ratios[0], "%.2f", r.seconds / last);
            snprintf(ratios[1], sizeof ratios[1], "%.2f", nlog);
        }
        printf("%9d %10.3f %10.1f %10s %13s %7d %11ld %11.2f\n", n, r.seconds, r.peak_kb / 1024.0,
               ratios[0], ratios[1], r.status, r.pairs, r.pairs ? 1e6 * r.seconds / r.pairs : 0.0);
        fflush(stdout);
        last = r.seconds;
        lastn = n;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
