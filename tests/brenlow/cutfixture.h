// A cutting table built by hand and the writer's state set to a known start, for
// tests of the G-code writer; the output is caught in a temporary file.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "brenlow/gcode.h"
#include "brenlow/layouts.h"

struct cuttable {
    cdata rec[7] = {};
    std::vector<avoids> circles;

    // Millimetre output unless inch is asked for; flat mask of type 1 (TELK-2).
    explicit cuttable(bool inch = false, int type = 1)
    {
        for (cdata& r : rec)
            r.dmx = 125;
        CDhead = rec;
        inst = type;
        reset_cutsetup();
        Cut.SF = inch ? 1 / 25.4 : 1;
        Cut.inchout = inch;
        Cut.bwid = 0.05 * Cut.SF;
        Cut.quick = 2032 * Cut.SF;
        Cut.slow = 254 * Cut.SF;
        Cut.vslow = 127 * Cut.SF;
        Cut.avtool = 15;
        Cut.LongSlit = 40;
        Cut.SlitGap = 0.5;
        Cut.flange = 313.05;
        Cut.Zoff = 0;
        freshfile();
    }
    ~cuttable() { CDhead = nullptr; }
    cuttable(const cuttable&) = delete;
    cuttable& operator=(const cuttable&) = delete;

    // Avoid circles of the current type, in ring order (call once, before use).
    void avoid(std::vector<avoids> ring)
    {
        circles = std::move(ring);
        for (size_t i = 0; i < circles.size(); i++)
            circles[i].next = i + 1 < circles.size() ? &circles[i + 1] : nullptr;
        rec[inst].av = circles.empty() ? nullptr : &circles[0];
    }
};

// Everything fn writes to its file.
inline std::string capture(const std::function<void(FILE*)>& fn)
{
    FILE* f = std::tmpfile();
    fn(f);
    std::string out;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        out += char(c);
    std::fclose(f);
    return out;
}

// The lines of a text with CR LF ends (the CR LF removed).
inline std::vector<std::string> crlf_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t b = 0;
    for (size_t e; (e = text.find("\r\n", b)) != std::string::npos; b = e + 2)
        lines.push_back(text.substr(b, e - b));
    if (b < text.size())
        lines.push_back(text.substr(b));
    return lines;
}

// How often word stands in s, overlaps counted.
inline int count(const std::string& s, const std::string& word)
{
    int n = 0;
    for (size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1))
        n++;
    return n;
}

// One step of a replayed program: a straight move or a clockwise arc about centre.
struct gstep {
    vect2 from, to;
    double z;   // height after the step
    bool on;    // laser on
    bool arc;
    vect2 centre;
    bool rel;   // written in relative mode
};

inline double length(const gstep& s)
{
    return std::hypot(s.to.x - s.from.x, s.to.y - s.from.y);
}

// The words of a G-code line before its comment, letter and value in order
// ("G91 X -0.200" gives G 91, X -0.2); a letter without a number reads as 0.
inline std::vector<std::pair<char, double>> gwords(const std::string& line)
{
    std::vector<std::pair<char, double>> words;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c == '(')
            break;
        if (c < 'A' || c > 'Z')
            continue;
        char* end;
        words.emplace_back(c, std::strtod(line.c_str() + i + 1, &end));
        i = end - line.c_str() - 1;
    }
    return words;
}

// Where X and Y words (NAN when absent) take the head from at, in absolute or
// relative mode.
inline vect2 target(vect2 at, double X, double Y, bool rel)
{
    vect2 to = at;
    if (!std::isnan(X))
        to.x = rel ? at.x + X : X;
    if (!std::isnan(Y))
        to.y = rel ? at.y + Y : Y;
    return to;
}

// Replays G90/G91 X Y Z words, G1/G2 with I J (relative to the start) and laser
// switches of the writer's output from a start point. Comments are skipped.
inline std::vector<gstep> simulate(const std::string& out, vect2 start, double z0, bool on = false)
{
    std::vector<gstep> steps;
    bool rel = false, arcmode = false;
    vect2 at = start;
    double z = z0;
    for (const std::string& line : crlf_lines(out)) {
        if (line.empty() || line[0] == '(')
            continue;
        double X = NAN, Y = NAN, Z = NAN, I = 0, J = 0;
        for (auto [c, v] : gwords(line)) {
            if (c == 'G' && v == 90)
                rel = false;
            else if (c == 'G' && v == 91)
                rel = true;
            else if (c == 'G' && v == 2)
                arcmode = true;
            else if (c == 'G' && v == 1)
                arcmode = false;
            else if (c == 'M' && v == 4)
                on = true;
            else if (c == 'M' && v == 5)
                on = false;
            else if (c == 'X')
                X = v;
            else if (c == 'Y')
                Y = v;
            else if (c == 'Z')
                Z = v;
            else if (c == 'I')
                I = v;
            else if (c == 'J')
                J = v;
        }
        bool dwell = line.find(" G4") != std::string::npos || line.find(" G04") != std::string::npos;
        if (dwell || (std::isnan(X) && std::isnan(Y) && std::isnan(Z)))
            continue;
        vect2 to = target(at, X, Y, rel);
        if (!std::isnan(Z))
            z = rel ? z + Z : Z;
        steps.push_back({at, to, z, on, arcmode, {at.x + I, at.y + J}, rel});
        at = to;
    }
    return steps;
}
