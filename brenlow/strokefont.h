// The stroke font the mask labels are engraved with (Hershey simplex Roman), the
// text layout along a straight or circular baseline, and the cutter's engraving
// pen.
#pragma once

#include "core/vqtypes.h"

// Glyphs of the characters 32 to 126: [0] the number of points (at most 55), [1]
// the advance, then the (x, y) pairs; (-1, -1) lifts the pen before the next point.
// Font units: capitals are 21 high, the origin is the left end of the baseline,
// y runs up (descenders to -7, tops to 25).
extern const int simplex[95][112];

// Pen callback: pen -1 sets the glyph origin (p absolute), 0 moves to p and 1
// draws a stroke to p, both relative to the origin.
typedef void (*drawing_subr)(vect2 p, int pen, void* par);

// Advance in font units; 0 outside 32 to 126.
int chwid(int c);
// Width of a text in letter heights.
double strwid(const char* text);
// One glyph at start; base is the baseline direction with the letter height as
// its length; slant is the tangent of the slant angle. Returns the advance.
double chrplot(vect2 start, vect2 base, double slant, int c, drawing_subr pen, void* par);
// A text; curv is the baseline curvature (positive turns counter-clockwise), slant
// in degrees (-15 to 30). Each letter sits on the chord of its own advance.
// Returns the total advance.
double strplot(vect2 start, vect2 base, double curv, double slant, const char* text,
               drawing_subr pen, void* par);
// The cutter's engraving pen; par is the output file.
void pltvoran(vect2 point, int pen, void* par);
