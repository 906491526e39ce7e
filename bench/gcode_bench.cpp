// Writes a curved VORAN mask of 2,000 slits (long moves split by dmx, avoid
// circles tested on every move), then reads it back with the time estimator, and
// prints lines per second for both and the estimator's speed against a plain read
// of the same file.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "brenlow/estimate.h"
#include "brenlow/gcode.h"
#include "brenlow/shapes.h"

namespace {

using clk = std::chrono::steady_clock;

double seconds(clk::time_point a, clk::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// A VORAN table: curvature 0.6 /m, dmx 20 mm, four avoid circles near the rim.
cdata table[7];
avoids ring[4] = {{&ring[1], nullptr, 0, 330, 5},
                  {&ring[2], &ring[0], 330, 0, 5},
                  {&ring[3], &ring[1], 0, -330, 5},
                  {nullptr, &ring[2], -330, 0, 5}};

void setup()
{
    table[0].curve = {0.6, 0.6};
    table[0].dmx = 20;
    table[0].av = ring;
    CDhead = table;
    inst = 0;
    Cut.SF = 1 / 25.4;
    Cut.bwid = 0.05 * Cut.SF;
    Cut.quick = 2032 * Cut.SF;
    Cut.slow = 254 * Cut.SF;
    Cut.vslow = 127 * Cut.SF;
    Cut.flange = 313.05;
    Cut.Zoff = Cut.SF * 1.27 - vhigh(Cut.flange, 0.6) * Cut.SF;
    Timing.Acon = 5e-4;
    Head.Autofocus = 2;
    Head.Astop = 1;
}

// 2,000 slits 6 mm long in rings, alternately tilted; the path crosses the mask
// between rings.
void writemask(FILE* f)
{
    Head.Lnum = 0;
    Head.lastloc = {0, 0};
    Head.lastz = 0;
    Feedrate(f, " G01", Cut.quick);
    Feol(f);
    lasermode(Laser_off, f);
    double h = 0;
    int n = 0;
    for (int ring = 1; n < 2000; ring++) {
        double r = 8.0 * ring;
        int k = int(2 * M_PI * r / 9);
        for (int i = 0; i < k && n < 2000; i++, n++) {
            double a = 2 * M_PI * i / k + (ring % 2) * M_PI;
            vect2 c = {Cut.SF * r * std::cos(a), Cut.SF * r * std::sin(a)};
            vect2 u = {std::cos(a + 0.3 * (i % 3)), std::sin(a + 0.3 * (i % 3))};
            gcomment(f, "( Obj: \"s%04d\" )", n);
            IDent(f);
            h = crect({c.x - 3 * Cut.SF * u.x, c.y - 3 * Cut.SF * u.y},
                      {6 * Cut.SF * u.x, 6 * Cut.SF * u.y}, 0.7 * Cut.SF, h, Cut.slow, 1, f);
        }
    }
}

long lines(FILE* f)
{
    std::rewind(f);
    char buf[512];
    long n = 0;
    while (std::fgets(buf, sizeof buf, f))
        n++;
    return n;
}

}  // namespace

int main()
{
    setup();
    FILE* f = std::tmpfile();
    double write = 1e9, est = 1e9, plain = 1e9, minutes = 0;
    long n = 0;
    for (int rep = 0; rep < 5; rep++) {
        std::rewind(f);
        auto t0 = clk::now();
        writemask(f);
        std::fflush(f);
        auto t1 = clk::now();
        write = std::fmin(write, seconds(t0, t1));
        n = lines(f);
        auto t2 = clk::now();
        lines(f);
        auto t3 = clk::now();
        plain = std::fmin(plain, seconds(t2, t3));
        std::rewind(f);
        mlist* head = Read_ncfile(f, -1, -1);
        minutes = find_times(head);
        while (head)
            head = freeml(head);
        auto t4 = clk::now();
        est = std::fmin(est, seconds(t3, t4));
    }
    std::fclose(f);
    std::printf("mask of 2,000 slits: %ld lines, %d timed segments, %.1f minutes of cutting\n",
                n, Timing.seg, minutes);
    std::printf("writer     %10.0f lines/s  (%.1f ms)\n", n / write, write * 1e3);
    std::printf("estimator  %10.0f lines/s  (%.1f ms)\n", n / est, est * 1e3);
    std::printf("plain read %10.0f lines/s  (%.1f ms)\n", n / plain, plain * 1e3);
    std::printf("estimator speed / plain read speed = %.3f\n", plain / est);
    return 0;
}
