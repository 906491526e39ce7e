#include "gaudit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "brenlow/gcode.h"
#include "brenlow/layouts.h"
#include "cutfixture.h"
#include "optics/classify.h"

namespace {

// Points a cut is checked at: one every 0.1 mm, at most this many per move.
constexpr double STEP_MM = 0.1;
constexpr int MOST_POINTS = 20000;
// A point closer than this inside the reach is no fault: the file's last decimal.
constexpr double SLACK_MM = 1e-3;

// The submask of a comment line, or the one before it.
int submaskof(const std::string& line, int before)
{
    int a = 0, b = 0;
    if (std::sscanf(line.c_str(), "( Submask %d", &a) == 1)
        return a;
    if (std::sscanf(line.c_str(), "( Mask %d.%d", &a, &b) == 2)
        return b;
    if (std::sscanf(line.c_str(), "( [%d]", &a) == 1)
        return a;
    // The trailer is written without a submask transform.
    return line.compare(0, 16, "( End cutting. )") == 0 ? -1 : before;
}

// The point the transform maps onto q, by Newton's method from the affine guess
// at the submask's centre.
vect2 invert(vect2 q)
{
    const double h = 1e-7;
    auto jacobian = [&](vect2 p, vect2 f, double* m) {
        vect2 fx = MMloc({p.x + h, p.y}), fy = MMloc({p.x, p.y + h});
        m[0] = (fx.x - f.x) / h;
        m[1] = (fy.x - f.x) / h;
        m[2] = (fx.y - f.y) / h;
        m[3] = (fy.y - f.y) / h;
    };
    auto solve = [](const double* m, vect2 r) {
        double det = m[0] * m[3] - m[1] * m[2];
        return vect2{(m[3] * r.x - m[1] * r.y) / det, (-m[2] * r.x + m[0] * r.y) / det};
    };
    double m[4];
    vect2 f0 = MMloc({0, 0});
    jacobian({0, 0}, f0, m);
    vect2 p = solve(m, {q.x - f0.x, q.y - f0.y});
    for (int k = 0; k < 40; k++) {
        vect2 f = MMloc(p);
        vect2 r = {f.x - q.x, f.y - q.y};
        if (std::hypot(r.x, r.y) < 1e-12)
            break;
        jacobian(p, f, m);
        vect2 d = solve(m, r);
        p = {p.x - d.x, p.y - d.y};
    }
    return p;
}

// Whether an object's opening is being cut: from its "( Obj: ...)" line to the
// next comment of something else (the object's own comment stays with it).
bool objectsection(const std::string& line, bool before)
{
    if (line.compare(0, 7, "( Obj: ") == 0)
        return true;
    for (const char* other : {"( Label", "( Central Hole", "( Centered", "( End cutting", "( ["})
        if (line.compare(0, std::strlen(other), other) == 0)
            return false;
    return before;
}

struct auditor {
    // Whether a point (mm, in the mask's frame) is a fault.
    std::function<bool(vect2)> faulty;
    bool openings;  // only the points an object's opening is cut at are checked
    const unplacer& unplace;
    std::vector<gfault> faults;
    double scale = 1;  // mm per unit of the file
    int submask = -1;
    bool inobject = false;
    int line = 0;

    vect2 frame(vect2 p) const
    {
        vect2 q = {p.x * scale, p.y * scale};
        return unplace ? unplace(submask, q) : q;
    }
    // One fault per line is enough.
    void check(vect2 p, const char* what)
    {
        if (!faults.empty() && faults.back().line == line)
            return;
        if (openings && (!inobject || std::strcmp(what, "move end") == 0))
            return;
        vect2 q = frame(p);
        if (faulty(q))
            faults.push_back({line, q, what});
    }
    void segment(vect2 a, vect2 b, const char* what)
    {
        int n = int(std::min<double>(MOST_POINTS, std::hypot(b.x - a.x, b.y - a.y) * scale / STEP_MM)) + 1;
        for (int i = 0; i <= n; i++)
            check({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n}, what);
    }
    // Clockwise about c from a to b; a full turn when they meet.
    void arc(vect2 a, vect2 b, vect2 c)
    {
        double r = std::hypot(a.x - c.x, a.y - c.y);
        double a0 = std::atan2(a.y - c.y, a.x - c.x), a1 = std::atan2(b.y - c.y, b.x - c.x);
        double sweep = std::fmod(a0 - a1 + 4 * M_PI, 2 * M_PI);
        if (sweep < 1e-9)
            sweep = 2 * M_PI;
        int n = int(std::min<double>(MOST_POINTS, r * sweep * scale / STEP_MM)) + 8;
        for (int i = 0; i <= n; i++)
            check({c.x + r * std::cos(a0 - sweep * i / n), c.y + r * std::sin(a0 - sweep * i / n)}, "cut");
    }
};

// Reads the file as the controller runs it and checks every place the auditor
// looks at.
std::vector<gfault> walk(const std::string& gcode, auditor& a)
{
    bool rel = false, arcs = false, on = false;
    vect2 at = {0, 0};
    for (const std::string& text : crlf_lines(gcode)) {
        a.line++;
        if (!text.empty() && text[0] == '(') {
            a.submask = submaskof(text, a.submask);
            a.inobject = objectsection(text, a.inobject);
            continue;
        }
        bool dwell = false;
        double X = NAN, Y = NAN, I = 0, J = 0;
        for (auto [c, v] : gwords(text)) {
            if (c == 'G') {
                rel = v == 91 ? true : v == 90 ? false : rel;
                arcs = v == 2 ? true : v == 1 ? false : arcs;
                dwell = dwell || v == 4;
                a.scale = v == 20 ? 25.4 : v == 21 ? 1 : a.scale;
            } else if (c == 'M' && (v == 4 || v == 5)) {
                on = v == 4;
                if (on)
                    a.check(at, "laser on");
            } else if (c == 'X' && !dwell) {
                X = v;
            } else if (c == 'Y') {
                Y = v;
            } else if (c == 'I') {
                I = v;
            } else if (c == 'J') {
                J = v;
            }
        }
        if (dwell && on)
            a.check(at, "pulse");
        if (std::isnan(X) && std::isnan(Y))
            continue;
        vect2 to = target(at, X, Y, rel);
        if (on && arcs)
            a.arc(at, to, {at.x + I, at.y + J});
        else
            a.segment(at, to, on ? "cut" : "slew");
        a.check(to, "move end");
        at = to;
    }
    return a.faults;
}

}  // namespace

std::vector<gfault> avoidaudit(const std::string& gcode, const avoids* circles, double tool,
                               const unplacer& unplace)
{
    auto within = [circles, tool](vect2 q) {
        for (const avoids* c = circles; c; c = c->next)
            if (std::hypot(q.x - c->x, q.y - c->y) < c->r + tool - SLACK_MM)
                return true;
        return false;
    };
    auditor a{within, false, unplace, {}};
    return walk(gcode, a);
}

std::vector<gfault> pieceaudit(const std::string& gcode, double hw, double hh, double r, double o,
                               double margin)
{
    auto outside = [=](vect2 q) {
        double x = std::fabs(q.x), y = std::fabs(q.y - o), cx = hw - r, cy = hh - r;
        double m = margin - SLACK_MM;
        return x + m > hw || y + m > hh || (x > cx && y > cy && std::hypot(x - cx, y - cy) + m > r);
    };
    const unplacer none;
    auditor a{outside, true, none, {}};
    return walk(gcode, a);
}

unplacer blankframe(int type, const opts& o)
{
    if (type != M_telk3 && type != M_brisa)
        return nullptr;
    return [type, o](int submask, vect2 p) {
        if (submask < 0)
            return p;
        inst = type;
        Cut.inchout = 1;
        Cut.SF = 1 / 25.4;
        if (type == M_telk3)
            telkplace(submask, o);
        else
            brisaplace(submask - 1, o);
        vect2 q = invert({p.x * Cut.SF, p.y * Cut.SF});
        setdisp(0, 0, 0, 0, 0);
        return vect2{q.x / Cut.SF, q.y / Cut.SF};
    };
}

std::string describe(const std::vector<gfault>& faults)
{
    std::ostringstream s;
    for (const gfault& f : faults)
        s << "line " << f.line << ": " << f.what << " at (" << f.at.x << ", " << f.at.y << ")\n";
    return s.str();
}
