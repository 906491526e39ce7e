// The designer's rotator prediction over declinations -89 to +60 degrees by 1 and
// slit position angles 0 to 350 by 10, with the default limits and with widened
// ones (the instrument-angle search on), and for fields passing within a hundredth
// of a degree of the zenith: mean, 99th percentile and longest time per call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "rotator.h"

namespace {

struct figures {
    std::vector<double> times;  // seconds per call
    long bands = 0;
};

void time_call(figures& f, double dec, double pa)
{
    auto t0 = std::chrono::steady_clock::now();
    rot.pdx = pdata{dec, SITE_LAT, pa, 0, 0, SIDE_SIGN};
    find_rotator(1, 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.times.push_back(s);
    f.bands += static_cast<long>(rot.rotcq.size());
}

void report(const char* what, figures f)
{
    std::sort(f.times.begin(), f.times.end());
    double total = 0;
    for (double t : f.times) total += t;
    size_t n = f.times.size();
    printf("%-34s %5zu calls %7.1f us mean %7.1f us 99%% %7.1f us longest %5.2f bands/call\n", what, n,
           1e6 * total / n, 1e6 * f.times[n * 99 / 100], 1e6 * f.times.back(),
           static_cast<double>(f.bands) / n);
}

figures grid()
{
    figures f;
    for (int d = -89; d <= 60; ++d)
        for (int pa = 0; pa <= 350; pa += 10) time_call(f, d, pa);
    return f;
}

}  // namespace

int main()
{
    reset_rotsettings();
    report("grid, default limits", grid());
    rs.RotLim1 = -160;
    report("grid, low limit -160", grid());
    reset_rotsettings();
    figures z;
    for (double d : {SITE_LAT - 0.01, SITE_LAT + 0.01})
        for (int pa = 0; pa <= 350; pa += 10) time_call(z, d, pa);
    report("zenith +- 0.01 deg, default limits", z);
    return 0;
}
