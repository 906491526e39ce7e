// What the benchmarks that run korvath share: the dwarf-galaxy field they observe
// (positions, magnitudes and priorities drawn the same with any library), its
// observation file, and a run of a program in the field's folder.
//
// The field is what astronomers meet in a dwarf spheroidal: members drawn from a
// Plummer sphere of 3' scale radius about the field centre (cut at 13'), an RGB
// luminosity function (counts rising as 10^(0.35 I) from I = 18 to 23.5) with
// priorities by magnitude class, a few must-haves, some foreground marked down, and
// alignment stars spread over the mask; slits of 1" x 10" as in the bundled VORAN
// sample.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace dwarf {

constexpr double FIELD_RA = 3.5411111;    // hours: 03:32:28
constexpr double FIELD_DEC = -27.808333;  // degrees: -27:48:30
constexpr double PLUMMER_A = 180;         // scale radius, arcsec
constexpr double FIELD_CUT = 780;         // arcsec, inside the 309 mm mask

// "[-]hh:mm:ss.s" with places decimals of the seconds.
inline std::string sexa(double v, int places)
{
    double a = std::fabs(v);
    long scale = places ? static_cast<long>(std::pow(10, places)) : 1;
    long t = std::lround(a * 3600 * scale);
    long d = t / (3600 * scale), m = t / (60 * scale) % 60;
    double s = static_cast<double>(t % (60 * scale)) / scale;
    char buf[40];
    snprintf(buf, sizeof buf, "%s%02ld:%02ld:%0*.*f", v < 0 ? "-" : "", d, m, places + 3, places,
             s);
    return buf;
}

// Uniform in [0, 1) from the generator's raw words, the same with any library.
struct draw {
    std::mt19937 gen;
    explicit draw(uint32_t seed) : gen(seed) {}
    double operator()() { return gen() / 4294967296.0; }
};

// Sky position (R.A. hours, Dec. degrees) at radius r (arcsec) and angle t from the
// field centre.
inline void sky(double r, double t, double* ra, double* dec)
{
    *dec = FIELD_DEC + r * std::sin(t) / 3600;
    *ra = FIELD_RA + r * std::cos(t) / 3600 / 15 / std::cos(FIELD_DEC * M_PI / 180);
}

// The same position as "hh:mm:ss.sss -dd:mm:ss.ss".
inline std::string place(double r, double t)
{
    double ra, dec;
    sky(r, t, &ra, &dec);
    return sexa(ra, 3) + " " + sexa(dec, 2);
}

// Projected Plummer profile, Sigma ~ (1 + R^2/a^2)^-2: R = a sqrt(u / (1 - u)) for u
// uniform below the share enclosed by the cut (Plummer 1911, MNRAS 71, 460).
inline double plummer_radius(draw& u)
{
    const double inside = FIELD_CUT * FIELD_CUT / (FIELD_CUT * FIELD_CUT + PLUMMER_A * PLUMMER_A);
    double v = u() * inside;
    return PLUMMER_A * std::sqrt(v / (1 - v));
}

// I magnitude with counts rising as 10^(0.35 m) between 18 and 23.5.
inline double rgb_magnitude(draw& u)
{
    const double alpha = 0.35, lo = 18, hi = 23.5;
    return lo + std::log10(1 + u() * (std::pow(10, alpha * (hi - lo)) - 1)) / alpha;
}

// Brighter members matter more; known members are must-haves (below -2), likely
// foreground goes last.
inline int priority(double mag, draw& u)
{
    double w = u();
    if (w < 0.002) return -3;
    if (w < 0.052) return 8;
    return mag < 20.5 ? 1 : mag < 21.5 ? 2 : mag < 22.5 ? 3 : 4;
}

// The observation of the field with the list name.cat, VORAN with its 300 grism.
inline void write_obs(const std::string& path, const std::string& name)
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

struct spawned {
    double seconds;  // wall time
    rusage ru;       // the child's resources
    int status;      // exit status, -1 when it did not start or end normally
};

// argv run in dir with the bundled data and VQPATH=dir, standard input empty,
// standard output to out and standard error to err.
inline spawned run_in(const std::string& dir, std::vector<std::string> argv,
                      const std::string& out, const std::string& err)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back("OPTICDEF=" + std::string(VQ_DATA_DIR));
    env.push_back("CUTDEF=" + std::string(VQ_DATA_DIR));
    env.push_back("VQPATH=" + dir);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& s : argv) args.push_back(s.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return {0, {}, -1};
    }
    int st = 0;
    rusage ru{};
    wait4(pid, &st, 0, &ru);
    auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&fa);
    return {std::chrono::duration<double>(t1 - t0).count(), ru,
            WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

// The SLIT lines of a mask file.
inline int slits_written(const std::string& smdf)
{
    std::ifstream f(smdf);
    int n = 0;
    for (std::string line; std::getline(f, line);) n += line.compare(0, 5, "SLIT ") == 0;
    return n;
}

}  // namespace dwarf
