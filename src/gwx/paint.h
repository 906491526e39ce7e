// The painters of the programs' own drawing: the Xlib painter draws into a window,
// the recorder keeps every primitive with its colour, line style and coordinates,
// so that tests see what is drawn without pixels.
#pragma once

#include "gwx/duv.h"
#include "gwx/painter.h"

#include <string>
#include <vector>

// Draws into a window with Xlib directly, without the library mutex, like the
// programs' own drawing; coordinates beyond X's 16 bits are held at its limits.
class GWX_XPainter : public GWX_Painter {
public:
    GWX_XPainter(Display* d, Window w);
    ~GWX_XPainter() override;
    GWX_XPainter(const GWX_XPainter&) = delete;
    GWX_XPainter& operator=(const GWX_XPainter&) = delete;

    void clear() override;
    void colour(gwx_colour c) override;
    void dashed(int on) override;
    void font(const char* family, const char* weight, int size) override;
    void point(int x, int y) override;
    void line(int x1, int y1, int x2, int y2) override;
    void polyline(const std::vector<gwx_point>& p) override;
    void rectangle(int x, int y, int w, int h) override;
    void fill_rectangle(int x, int y, int w, int h) override;
    void arc(int x, int y, int r, int a1, int a2) override;
    void disc(int x, int y, int r) override;
    void text(int x, int y, const char* s) override;
    void image_text(int x, int y, const char* s) override;
    int text_width(const char* s) override;

private:
    struct loaded {
        std::string pattern;
        XFontStruct* f;
    };
    Display* d_;
    Window w_;
    GC gc_;
    XFontStruct* font_;  // the font in gc_, null for the library's
    std::vector<loaded> fonts_;
};

// What a recorder keeps of each primitive.
enum gwx_shape { GWX_CLEAR, GWX_POINT, GWX_LINE, GWX_POLYLINE, GWX_RECTANGLE, GWX_FILLRECT,
                 GWX_ARC, GWX_DISC, GWX_TEXT, GWX_IMAGETEXT };
struct GWX_Mark {
    gwx_shape shape;
    gwx_colour colour;
    int dashed;
    std::vector<int> at;  // the primitive's numbers in its call's order (a polyline's x, y pairs)
    std::string text;     // of a text; the font pattern in use
    std::string font;
};

// Keeps everything drawn; texts measure `cell` pixels a character.
class GWX_Recorder : public GWX_Painter {
public:
    std::vector<GWX_Mark> marks;
    int cell = 6;

    void clear() override { add(GWX_CLEAR, {}); }
    void colour(gwx_colour c) override { colour_ = c; }
    void dashed(int on) override { dashed_ = on; }
    void font(const char* family, const char* weight, int size) override;
    void point(int x, int y) override { add(GWX_POINT, {x, y}); }
    void line(int x1, int y1, int x2, int y2) override { add(GWX_LINE, {x1, y1, x2, y2}); }
    void polyline(const std::vector<gwx_point>& p) override;
    void rectangle(int x, int y, int w, int h) override { add(GWX_RECTANGLE, {x, y, w, h}); }
    void fill_rectangle(int x, int y, int w, int h) override { add(GWX_FILLRECT, {x, y, w, h}); }
    void arc(int x, int y, int r, int a1, int a2) override { add(GWX_ARC, {x, y, r, a1, a2}); }
    void disc(int x, int y, int r) override { add(GWX_DISC, {x, y, r}); }
    void text(int x, int y, const char* s) override { add(GWX_TEXT, {x, y}, s); }
    void image_text(int x, int y, const char* s) override { add(GWX_IMAGETEXT, {x, y}, s); }
    int text_width(const char* s) override;

    // The marks of a shape (and of a colour, unless GWX_COLOURS is given).
    std::vector<GWX_Mark> of(gwx_shape s, gwx_colour c = GWX_COLOURS) const;

private:
    void add(gwx_shape s, std::vector<int> at, const char* text = nullptr);
    gwx_colour colour_ = GWX_BLACK;
    int dashed_ = 0;
    std::string font_;
};
