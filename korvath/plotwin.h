// Drawing of the plot window on its own X connection, in world millimetres of the
// current view; the views and layout are in plotview.h, the toolkit records are
// plotwin.cpp's own.
#pragma once

#include <sys/time.h>

#include "engine/obs.h"
#include "plotview.h"

// Foreground colour and a solid 1-pixel line with round caps and joins.
GC gcsetup(GC g, unsigned long colour);
double tsince(const timeval& then, timeval* now);

// Primitives: positions in world mm; cross and fcircle sizes in pixels, scircle's
// radius in mm; type nonzero gives an "x" cross or a filled circle.
void vect(unsigned long colour, double x1, double y1, double x2, double y2);
void v2line(unsigned long colour, vect2 a, vect2 b);
void cross(unsigned long colour, double x, double y, int r, int type);
void scircle(unsigned long colour, vect2 p, double r, int type);
void fcircle(unsigned long colour, vect2 p, int r, int type);
void rectangle(unsigned long colour, double x1, double x2, double y1, double y2);
void quadralat(unsigned long colour, vect2 p1, vect2 p2, vect2 p3, vect2 p4);

void set_sizes(const XWindowAttributes& att);
void setup_window();
void handle_vmenu(void* param);

// The current view; request bit 2 adds the located point's text.
void draw_window(Obs* ob, int request);
void plot_spect(spect* s, unsigned long colour, int type);
void plot_edge(const sp_edge& e, unsigned long colour);
void ob_label(vect2 p, const char* name);
