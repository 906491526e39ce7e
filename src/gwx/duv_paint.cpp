// The painters: Xlib drawing into a window, and the recorder of the tests.
#include "gwx/paint.h"

#include <algorithm>
#include <climits>
#include <cstring>

// ---- Xlib

// X carries coordinates and sizes in 16 bits: anything beyond is held at the limit
// instead of wrapping to the other side of the window.
static short xc(long v) { return (short)std::clamp<long>(v, SHRT_MIN, SHRT_MAX); }
// Sizes are held to 0..USHRT_MAX, so a negative width becomes 0 and 70000 becomes 65535.
static unsigned short xs(long v) { return (unsigned short)std::clamp<long>(v, 0, USHRT_MAX); }

GWX_XPainter::GWX_XPainter(Display* d, Window w) : d_(d), w_(w), gc_(nullptr), font_(nullptr)
{
    // The GC starts as black on white, with the application's font when it has one.
    gc_ = XCreateGC(d, w, 0, nullptr);
    XSetForeground(d, gc_, GWX_ColourPixel(GWX_BLACK));
    XSetBackground(d, gc_, GWX_ColourPixel(GWX_WHITE));
    if (gwx_app->gfs.f_struct) XSetFont(d, gc_, gwx_app->gfs.f_struct->fid);
}

GWX_XPainter::~GWX_XPainter()
{
    // Each loaded font is freed; patterns that failed to load are recorded as null and skipped.
    for (const loaded& l : fonts_)
        if (l.f) XFreeFont(d_, l.f);
    XFreeGC(d_, gc_);
}

void GWX_XPainter::clear() { XClearWindow(d_, w_); }

void GWX_XPainter::colour(gwx_colour c) { XSetForeground(d_, gc_, GWX_ColourPixel(c)); }

void GWX_XPainter::dashed(int on)
{
    // On gives 1-pixel dashes with round caps; off gives width 0, X's thin solid line.
    if (on)
        XSetLineAttributes(d_, gc_, 1, LineOnOffDash, CapRound, JoinRound);
    else
        XSetLineAttributes(d_, gc_, 0, LineSolid, CapButt, JoinMiter);
}

// Each font is loaded once; a pattern that matches nothing keeps the font in use.
void GWX_XPainter::font(const char* family, const char* weight, int size)
{
    const std::string p = gwx_FontPattern(family, weight, size);
    // Failed loads are cached as well, so a pattern that matches nothing is not asked for again.
    auto it = std::find_if(fonts_.begin(), fonts_.end(), [&](const loaded& l) { return l.pattern == p; });
    if (it == fonts_.end()) {
        fonts_.push_back({p, XLoadQueryFont(d_, p.c_str())});
        it = fonts_.end() - 1;
    }
    if (!it->f) return;
    font_ = it->f;
    XSetFont(d_, gc_, font_->fid);
}

void GWX_XPainter::point(int x, int y) { XDrawPoint(d_, w_, gc_, xc(x), xc(y)); }

void GWX_XPainter::line(int x1, int y1, int x2, int y2)
{
    XDrawLine(d_, w_, gc_, xc(x1), xc(y1), xc(x2), xc(y2));
}

void GWX_XPainter::polyline(const std::vector<gwx_point>& p)
{
    if (p.empty()) return;
    std::vector<XPoint> xp;
    xp.reserve(p.size());
    for (const gwx_point& q : p) xp.push_back(XPoint{q.x, q.y});
    XDrawLines(d_, w_, gc_, xp.data(), (int)xp.size(), CoordModeOrigin);
}

void GWX_XPainter::rectangle(int x, int y, int w, int h)
{
    XDrawRectangle(d_, w_, gc_, xc(x), xc(y), xs(w), xs(h));
}

void GWX_XPainter::fill_rectangle(int x, int y, int w, int h)
{
    XFillRectangle(d_, w_, gc_, xc(x), xc(y), xs(w), xs(h));
}

void GWX_XPainter::arc(int x, int y, int r, int a1, int a2)
{
    // A centre and radius become the bounding box; e.g. r 5 at (10, 10) gives (5, 5, 10, 10). The
    // angles are passed to X unchanged.
    XDrawArc(d_, w_, gc_, xc((long)x - r), xc((long)y - r), xs(2L * r), xs(2L * r), a1, a2);
}

void GWX_XPainter::disc(int x, int y, int r)
{
    XFillArc(d_, w_, gc_, xc((long)x - r), xc((long)y - r), xs(2L * r), xs(2L * r), 0, 360 * 64);
}

void GWX_XPainter::text(int x, int y, const char* s)
{
    if (s) XDrawString(d_, w_, gc_, xc(x), xc(y), s, (int)strlen(s));
}

void GWX_XPainter::image_text(int x, int y, const char* s)
{
    if (s) XDrawImageString(d_, w_, gc_, xc(x), xc(y), s, (int)strlen(s));
}

int GWX_XPainter::text_width(const char* s)
{
    // Width uses the last font loaded, or the application's font before any; a null string
    // measures 0.
    return gwx_Width(font_ ? font_ : gwx_app->gfs.f_struct, s, s ? (int)strlen(s) : 0);
}

// ---- Recorder

void GWX_Recorder::add(gwx_shape s, std::vector<int> at, const char* text)
{
    // Each mark captures the current colour, dash state and font pattern; null text is stored as
    // "".
    marks.push_back(GWX_Mark{s, colour_, dashed_, std::move(at), text ? text : "", font_});
}

void GWX_Recorder::font(const char* family, const char* weight, int size)
{
    font_ = gwx_FontPattern(family, weight, size);
}

void GWX_Recorder::polyline(const std::vector<gwx_point>& p)
{
    std::vector<int> at;
    // The points are flattened into pairs, e.g. (1,2),(3,4) becomes 1,2,3,4.
    for (const gwx_point& q : p) at.insert(at.end(), {q.x, q.y});
    add(GWX_POLYLINE, at);
}

// Every character counts one cell; with cell 6, "abc" measures 18.
int GWX_Recorder::text_width(const char* s) { return s ? cell * (int)strlen(s) : 0; }

std::vector<GWX_Mark> GWX_Recorder::of(gwx_shape s, gwx_colour c) const
{
    std::vector<GWX_Mark> out;
    for (const GWX_Mark& m : marks)
        if (m.shape == s && (c == GWX_COLOURS || m.colour == c)) out.push_back(m);
    return out;
}
