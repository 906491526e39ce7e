// The painter interface of the programs' own drawing (maps, bars, labels), with the
// plain types it takes. It needs neither X nor the toolkit, so that drawing code
// compiles against this alone; the painters themselves are in gwx/paint.h.
#pragma once

#include <vector>

// The fifteen standard colours, in the order of the toolkit's Application fields.
enum gwx_colour {
    GWX_WHITE,
    GWX_BLACK,
    GWX_GREY,
    GWX_LGREY,
    GWX_RED,
    GWX_GREEN,
    GWX_BLUE,
    GWX_YELLOW,
    GWX_ANTIQUE,
    GWX_BEIGE,
    GWX_BROWN,
    GWX_ORANGE,
    GWX_IVORY,
    GWX_LEMON,
    GWX_OFFWHITE,
    GWX_COLOURS
};

// A vertex of a polyline, in X's 16 bits.
struct gwx_point {
    short x, y;
};

// Pixel coordinates of the window, x to the right and y down. Angles are X's:
// 1/64 degree, counter-clockwise from three o'clock. Colour, line style and font
// hold for what follows; a painter starts black, solid, in the library's font.
struct GWX_Painter {
    virtual ~GWX_Painter() = default;
    virtual void clear() = 0;  // the whole window in its background
    virtual void colour(gwx_colour c) = 0;
    virtual void dashed(int on) = 0;  // on: width 1, on-off dashes, round caps and joins
    virtual void font(const char* family, const char* weight, int size) = 0;
    virtual void point(int x, int y) = 0;
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    virtual void polyline(const std::vector<gwx_point>& p) = 0;
    // Outline through (x, y) and (x + w, y + h); the filled form covers w by h pixels.
    virtual void rectangle(int x, int y, int w, int h) = 0;
    virtual void fill_rectangle(int x, int y, int w, int h) = 0;
    // Arc of radius r about (x, y) from a1 through a2 (both 1/64 degree).
    virtual void arc(int x, int y, int r, int a1, int a2) = 0;
    virtual void disc(int x, int y, int r) = 0;
    // Text with its baseline at y; the image form on a white cell.
    virtual void text(int x, int y, const char* s) = 0;
    virtual void image_text(int x, int y, const char* s) = 0;
    virtual int text_width(const char* s) = 0;

    void circle(int x, int y, int r) { arc(x, y, r, 0, 360 * 64); }
};
