// Text layout with the stroke font.
#include "brenlow/strokefont.h"

#include <algorithm>
#include <cmath>

#include "core/constants.h"

int chwid(int c)
{
    return c >= 32 && c <= 126 ? simplex[c - 32][1] : 0;
}

double strwid(const char* text)
{
    int sum = 0;
    for (const char* p = text ? text : ""; *p; p++)
        sum += chwid(static_cast<unsigned char>(*p));
    return sum / 21.0;
}

double chrplot(vect2 start, vect2 base, double slant, int c, drawing_subr pen, void* par)
{
    if (c < 32 || c > 126)
        return 0;
    const int* g = simplex[c - 32];
    double s = base.y / 21, k = base.x / 21;
    pen(start, -1, par);
    int code = 0;  // pen code of the last point; the first point is a move
    vect2 q = {0, 0};
    for (int i = 0, up = 1; i < g[0]; i++) {
        int X = g[2 + 2 * i], Y = g[3 + 2 * i];
        if (X == -1 && Y == -1) {
            up = 1;
            continue;
        }
        double xs = X + slant * Y;
        q = {k * xs - s * Y, k * Y + s * xs};
        code = up ? 0 : 1;
        pen(q, code, par);
        up = 0;
    }
    if (g[0] > 1 && code == 1)
        pen(q, 0, par);
    return g[1] * std::hypot(base.x, base.y) / 21;
}

// Turns v counter-clockwise by the angle whose sine is h and cosine hc.
static vect2 turn(vect2 v, double h, double hc)
{
    return {hc * v.x - h * v.y, hc * v.y + h * v.x};
}

double strplot(vect2 start, vect2 base, double curv, double slant, const char* text,
               drawing_subr pen, void* par)
{
    double bl = std::hypot(base.x, base.y);
    if (!text || !*text || bl == 0)
        return 0;
    // Not slant * D2R, which rounds otherwise for some slants.
    double ts = std::tan(std::clamp(slant, -15.0, 30.0) * PI / 180);
    vect2 P = start, b = base;
    double sum = 0;
    for (const char* p = text; *p; p++) {
        int c = static_cast<unsigned char>(*p);
        double w = chwid(c) * bl / 21;
        // A letter wider than the circle's diameter turns by half a circle.
        double h = std::clamp(w * curv / 2, -1.0, 1.0), hc = std::sqrt(1 - h * h);
        vect2 b1 = turn(b, h, hc);
        sum += chrplot(P, b1, ts, c, pen, par);
        P = {P.x + b1.x * w / bl, P.y + b1.y * w / bl};
        b = turn(b1, h, hc);
    }
    return sum;
}
