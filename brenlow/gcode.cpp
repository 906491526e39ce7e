// Words and machine-mode blocks of the cutter's G-code dialect.
#include "brenlow/gcode.h"

#include <cmath>
#include <cstdarg>
#include <string>

cutsetup Cut;
headstate Head;

constexpr size_t COMMENT_MOST = 249;  // characters of a comment line, its end not counted

void reset_cutsetup()
{
    Cut = cutsetup();
}

void reset_head()
{
    Head = headstate();
}

static bool metric()
{
    return Cut.SF > 0.1;
}

void Feol(FILE* f)
{
    std::fputs("\r\n", f);
}

void IDent(FILE* f)
{
    // A block left without words (its feature was not cut) takes the next block's:
    // each line keeps one block number.
    long at = std::ftell(f);
    if (at >= 0 && f == Head.numfile && at == Head.numbered)
        return;
    std::fprintf(f, "N%05d ", ++Head.Lnum);
    Head.numfile = f;
    Head.numbered = std::ftell(f);
}

void Gpause(FILE* f, double s)
{
    std::fprintf(f, " G04 X %.2f  ( Pause )", s);
    Feol(f);
}

void nword(FILE* f, char letter, double v)
{
    if (!std::isfinite(v)) {
        std::printf(" ** Coordinate %c is not a number; written as 0.\n", letter);
        v = 0;
    }
    std::fprintf(f, metric() ? " %c%7.3f" : " %c%9.5f", letter, v);
}

void xyword(FILE* f, vect2 v)
{
    nword(f, 'X', v.x);
    std::fputc(' ', f);
    nword(f, 'Y', v.y);
}

void XYout(FILE* f, double x, double y, int e)
{
    xyword(f, MMloc({x, y}));
    Head.xbx = x;
    Head.ybx = y;
    if (e)
        Feol(f);
}

void VXYout(FILE* f, vect2 v, int e)
{
    XYout(f, v.x, v.y, e);
}

void XYdp(FILE* f, double dx, double dy, int e)
{
    vect2 from = MMloc({Head.xbx, Head.ybx});
    vect2 to = MMloc({Head.xbx + dx, Head.ybx + dy});
    xyword(f, {to.x - from.x, to.y - from.y});
    Head.xbx += dx;
    Head.ybx += dy;
    if (e)
        Feol(f);
}

void VXYdp(FILE* f, vect2 v, int e)
{
    XYdp(f, v.x, v.y, e);
}

void Zout(FILE* f, double z)
{
    if (!std::isfinite(z)) {
        std::printf(" ** Height is not a number; written as 0.\n");
        z = 0;
    }
    std::fprintf(f, metric() ? "  Z%7.3f" : "  Z%8.4f", z);
}

void Feedrate(FILE* f, const char* s, double r)
{
    std::fprintf(f, metric() ? "%s F%5.1f" : "%s F%4.1f", s, r);
}

void gcomment(FILE* f, const char* fmt, ...)
{
    va_list ap, aq;
    va_start(ap, fmt);
    va_copy(aq, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string line(n > 0 ? n : 0, '\0');
    if (n > 0)
        std::vsnprintf(&line[0], line.size() + 1, fmt, aq);
    va_end(aq);
    // Only the outer pair may delimit the comment; the controller would read
    // anything after an inner ')' as words.
    size_t open = line.find('(');
    size_t close = line.rfind(')');
    for (size_t i = 0; i < line.size(); i++) {
        unsigned char c = line[i];
        if (c < 32 || c == 127)
            line[i] = ' ';
        else if (i > open && i < close && c == '(')
            line[i] = '[';
        else if (i > open && i < close && c == ')')
            line[i] = ']';
    }
    // A controller takes lines of at most 255 characters and the time estimate reads
    // back 249 at a time: a longer comment (a long name or path) is cut and closed.
    if (line.size() > COMMENT_MOST)
        line = line.substr(0, COMMENT_MOST - 2) + " )";
    std::fputs(line.c_str(), f);
    Feol(f);
}

// Text of each machine-mode block; the dwells and state changes follow in
// lasermode.
static const char* const modetext[] = {
    " M04 ( Laser On )",
    " M05 ( Laser Off )",
    " M16 M19 ( Autofocus On )",
    " M17 M19 ( Autofocus Off )",
    " M18 ( Autofocus Hold )",
    " M19 ( Autofocus Release )",
    nullptr,
    " G80 P1 ( Cutting )",
    " G80 P2 ( Cutting-2 )",
    " G80 P4 ( Quick-cutting )",
    " G80 P3 ( Engraving )",
    " G61  ( Exact Stop Mode )",
    " G64 ( Not exact stop )",
    " M15 ( Shutter closed )\r\n M09 ( Gas off )\r\n M0  ( Program Stop )\r\n"
    " ( Press CYCLE START to continue. )",
};

void holdlaser(FILE* f)
{
    if (Head.Lhold)
        return;
    if (Head.Laseron) {
        std::fputs(modetext[Laser_off], f);
        Feol(f);
    }
    Head.Lhold = 1;
}

void releaselaser(FILE* f)
{
    if (!Head.Lhold)
        return;
    Head.Lhold = 0;
    if (Head.Laseron) {
        std::fputs(modetext[Laser_on], f);
        Feol(f);
    }
}

void lasermode(int mode, FILE* f)
{
    if (mode == Autofocus_restore) {
        if (!(Head.Autofocus & 2))
            lasermode(Autofocus_on, f);
        else if (Head.Autofocus & 1)
            lasermode(Autofocus_release, f);
        return;
    }
    if (mode < Laser_on || mode > Pause)
        return;
    if (Head.Lhold && (mode == Laser_on || mode == Laser_off)) {
        Head.Laseron = mode == Laser_on;
        Head.SetSlew = !Head.Laseron;
        return;
    }
    std::fputs(modetext[mode], f);
    Feol(f);
    switch (mode) {
    case Laser_on:
        Head.Laseron = 1;
        Head.SetSlew = 0;
        break;
    case Laser_off:
        Head.Laseron = 0;
        Head.SetSlew = 1;
        break;
    case Autofocus_on:
        Head.Autofocus = 2;
        Gpause(f, 0.25);
        break;
    case Autofocus_off:
        Head.Autofocus = 0;
        break;
    case Autofocus_hold:
        Head.Autofocus |= 1;
        break;
    case Autofocus_release:
        Head.Autofocus &= ~1;
        Gpause(f, 0.25);
        break;
    default:
        break;
    }
}
