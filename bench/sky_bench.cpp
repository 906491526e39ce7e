// The star list's costs: a local fetch of 10^6 USNO-A records (the catalogue made
// by tools/mkcatalog.py), sorting and thinning 10^5 stars, and writing and reading
// a star-cache file of 10^5 stars. Prints the time of each. SKY_BENCH_TREE names a
// folder that keeps the catalogue tree between runs (made when it is missing).
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/constants.h"
#include "sky/cache.h"
#include "sky/catalog.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

extern char** environ;

namespace {

using clk = std::chrono::steady_clock;

double ms(clk::time_point a, clk::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Output of the library's reports goes to /dev/null while f runs.
template <typename F>
double quietly(F f)
{
    std::fflush(stdout);
    int keep = dup(1);
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    auto t0 = clk::now();
    f();
    auto t1 = clk::now();
    std::fflush(stdout);
    dup2(keep, 1);
    close(keep);
    return ms(t0, t1);
}

// n stars spread evenly over a circle of radius r arcsec about (12 h, -30).
void write_field(const std::string& path, int n, double r)
{
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> u(0, 1);
    FILE* f = std::fopen(path.c_str(), "w");
    for (int i = 0; i < n; ++i) {
        double rho = r * std::sqrt(u(rng)) / 3600, t = TWOPI * u(rng);
        double dec = -30 + rho * std::sin(t);
        double ra = 12 + rho * std::cos(t) / (15 * std::cos(dec * D2R));
        std::fprintf(f, "%.8f %.7f %.2f col=%.1f\n", ra, dec, 10 + 9.4 * u(rng), 2 * u(rng) - 1);
    }
    std::fclose(f);
}

bool mkcatalog(const std::string& list, const std::string& root)
{
    std::vector<std::string> args = {"/usr/bin/python3", VQ_TOOLS_DIR "/mkcatalog.py", list, root,
                                     "--layouts", "usno-a"};
    std::vector<char*> av;
    for (auto& a : args) av.push_back(&a[0]);
    av.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, av[0], nullptr, nullptr, av.data(), environ) == 0) waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main()
{
    char tmpl[] = "/tmp/sky_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    Skyrun.now = 946684800;

    // A local fetch: USNO-A at its widest scale, 15"/pixel over 800 x 650 pixels.
    const int N = 1000000;
    const double rx = 400 * 15, ry = 325 * 15;
    const char* kept = std::getenv("SKY_BENCH_TREE");
    std::string tree = kept ? kept : dir + "/cats";
    auto t0 = clk::now();
    if (!std::filesystem::exists(tree + "/usno-o/zone1795.idx")) {
        std::printf("making a USNO-A tree of %d stars ...\n", N);
        write_field(dir + "/stars", N, 1.3225 * std::hypot(rx, ry) - 50);
        if (!mkcatalog(dir + "/stars", tree)) return 1;
        std::printf("  tree written in %.1f s\n", ms(t0, clk::now()) / 1000);
    }
    setenv("CATPATH", tree.c_str(), 1);
    setenv("CATCACHE", "/dev/null", 1);
    double open = quietly([] { cat_open(CAT_USNO_AO); });
    int n = 0;
    double fetch = quietly([&] { n = map_getlist(12, -30, rx, ry); });
    std::printf("USNO-A index load (360 files):  %8.1f ms\n", open);
    std::printf("local fetch of %d records:  %8.1f ms (%.0f ns per record), %d stars kept after thinning\n", N,
                fetch, fetch * 1e6 / N, n);

    // Sorting and thinning 10^5 stars.
    const int M = 100000;
    std::vector<CATstar> stars(M);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> mag(8, 21);
    for (int i = 0; i < M; ++i) {
        stars[i].id = i + 1;
        stars[i].mag = mag(rng);
        setpos(&stars[i], 12 + i * 1e-6, -30);
    }
    std::vector<CATstar> list = stars;
    take_list(list);
    t0 = clk::now();
    map_sort(Stars.maplist.data(), 0, M - 1);
    int keep = thin_count(M);
    double sort = ms(t0, clk::now());
    std::printf("sort and thin of %d stars:  %8.1f ms, %d kept\n", M, sort, keep);

    // A cache file of 10^5 stars, written and read back.
    std::filesystem::create_directory(dir + "/cache");
    setenv("CATCACHE", (dir + "/cache").c_str(), 1);
    reset_cache();
    std::vector<CATstar> back;
    quietly([&] { get_cache(0, 0, 1, back); });
    double put = quietly([&] { put_cache(12, -30, 10000, stars); });
    int got = 0;
    double read = quietly([&] { got = get_cache(12, -30, 5000, back); });
    std::printf("cache file of %d stars:  written in %8.1f ms, read in %8.1f ms (%d stars)\n", M, put, read, got);

    std::filesystem::remove_all(dir);
    return 0;
}
