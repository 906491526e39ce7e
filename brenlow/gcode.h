// The G-code writer of the mask cutter and its motion model over the curved mask:
// block numbers, coordinate, height and feed words, machine-mode blocks, the
// surface height under a point, the submask transform of multi-mask blanks, and
// the one move `newloc` that follows the surface, steers around avoid circles and
// splits long moves.
//
// Lengths handed to this layer are output units (millimetres times SF), positions
// are in the cutter frame of the mask before the submask transform. Every line
// ends with CR LF; every word and trailing comment starts with one blank.
// One mask file is written at a time: the state below is program-wide.
#pragma once

#include <cstdio>

#include "core/vqtypes.h"
#include "engine/cutcfg.h"

// The output scale and the settings of the mask type being cut, most of them from
// its case of the cutting configuration (cutparams, setzoff). Lengths in output
// units unless stated.
struct cutsetup {
    // Output scale: 1/25.4 for inches (the default), 1 for millimetres, times the
    // thermal factor. Every number form takes its millimetre shape when SF > 0.1.
    double SF = 1 / 25.4;
    int inchout = 1;  // 1 inch output, 0 millimetre output
    // Beam width and the slew, cutting and fine feeds (per minute).
    double bwid = 0, quick = 0, slow = 0, vslow = 0;
    double avtool = 15.0;                   // tool radius, mm
    double LongSlit = 40.0, SlitGap = 0.5;  // long-slit threshold and uncut gap, mm
    double flange = 0;                      // flange radius of the mask type, mm
    double Zoff = 0;                        // Z of the surface reference
    // Expansion coefficient (1/K) and cutting temperature (C).
    double CTE = 0, Tcut = 20;
    // QUILL: y of the middle of the piece, mm (the offset of -y); a subfield's
    // openings are judged on the piece where its stacking position puts them.
    double piecey = 0;
};
extern cutsetup Cut;
void reset_cutsetup();

// Where the writer is in the file being written: the block number, the head's
// position and height, and the laser, autofocus and exact-stop modes. freshfile
// brings it back to this start.
struct headstate {
    int Lnum = 0;       // block-number counter, 0 when a file is opened
    // The file and the position just past the last block number written in it.
    const FILE* numfile = nullptr;
    long numbered = -1;
    int Autofocus = 0;  // bit value 2 autofocus on, 1 held
    int Laseron = 0;    // 1 while the laser is on (or wanted on, while held)
    // 1 while the path runs inside an avoid circle: the head waits on its edge with
    // the laser off, and switching the laser on or off only says what is wanted
    // when the path leaves the circle.
    int Lhold = 0;
    int SetSlew = 0;          // next laser-off move restores G90 and the slew feed
    int Astop = 0;            // exact-stop mode: split moves are framed by G64/G61
    vect2 lastloc = {0, 0};   // last position written by a move (untransformed)
    double lastz = 0;         // head height there
    double xbx = 0, ybx = 0;  // base of relative words (last absolute words)
    double zlast = 0;         // head height after the last feature
    int skipped = 0;          // features clearofavoid left out at an avoid circle
};
extern headstate Head;
void reset_head();

// Submask transform: displacement, angle (radians) with its sine and cosine, the
// sine and cosine of the displacement's angle on the sphere, cylinder mode and
// the rotate-first flag. The start is the identity, as setdisp with all zeros.
struct subxform {
    double qdx = 0, qdy = 0, qda = 0, sqa = 0, cqa = 1, sqt = 0, cqt = 1;
    int cf = 0, arot = 0;
};
extern subxform Sub;
void reset_subxform();

enum Laser_modes {
    Laser_on = 0,
    Laser_off,
    Autofocus_on,
    Autofocus_off,
    Autofocus_hold,
    Autofocus_release,
    Autofocus_restore,
    Laser_cutting,
    Laser_cutting2,
    Laser_roughcut,
    Laser_engraving,
    Exact_stop_on,
    Exact_stop_off,
    Pause
};

// Height handed to newloc for the second and later pieces of a split or
// detoured move: the piece starts at the remembered height lastz.
constexpr double ZCONT = -65536.0;

// Words. None reports errors.
void Feol(FILE* f);                  // CR LF
// "N%05d " with the next block number, unless the last one stands with nothing
// after it yet.
void IDent(FILE* f);
void Gpause(FILE* f, double s);      // dwell of s seconds on its own line
void XYout(FILE* f, double x, double y, int e);  // absolute X Y of a point
void VXYout(FILE* f, vect2 v, int e);
void XYdp(FILE* f, double dx, double dy, int e); // relative X Y from (xbx, ybx)
void VXYdp(FILE* f, vect2 v, int e);
void Zout(FILE* f, double z);
void Feedrate(FILE* f, const char* s, double r);  // s, then the feed word
void lasermode(int mode, FILE* f);
// The laser off (on, when wanted) at the edge of an avoid circle, Laseron unchanged:
// holdlaser sets Lhold, releaselaser clears it.
void holdlaser(FILE* f);
void releaselaser(FILE* f);
// The number forms every line shape is built from: " <letter><number>" for X, Y,
// I and J words, and " X<x>  Y<y>" for a pair. A value that is not finite is
// reported and written as 0: no coordinate is ever written as "nan".
void nword(FILE* f, char letter, double v);
void xyword(FILE* f, vect2 v);
// A whole-line comment "( ... )" from a printf format. Text from input files
// (names, observers, paths) cannot end the comment early: parentheses inside are
// written as brackets and control characters as blanks.
void gcomment(FILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Surface (millimetres unless stated).
double vhigh(double r, double c);     // sagitta at r of curvature c (1/m)
double dvhi(vect2 p, vect2 c);        // doubly curved surface at p
int onflange(vect2 p);                // p (output units) flat or beyond the flange
double maskz(vect2 p);                // Z under p, output units

// Submask transform. In spherical mode the displacement is millimetres along x on
// the sphere; in cylinder mode it is output units added before the mapping.
void setdisp(double disp, double ydisp, double angle, int cfflag, int arotflag);
vect2 MMloc(vect2 p);
vect2 qrot(vect2 v);
vect2 aqrot(vect2 v);
vect2 vdpx(vect2 p);
int nsides(double R, double Delt, double a);
vect2 uvpz(vect2 a, vect2 b);

// The move from a to b with the head at height h (or ZCONT); returns the height
// at b. A move that passes an avoid circle goes round it, a cut leaves that part
// uncut; a path that ends inside one leaves the head on its edge with the laser
// off (Lhold) until the path leaves the circle again.
double newloc(vect2 a, double h, vect2 b, FILE* u);
// The slew above the mask from a at height h to b, where the head arrives at height
// hb; the pieces of a way round the avoid circles stay at h. Returns the height at b.
double newlevel(vect2 a, double h, vect2 b, double hb, FILE* u);
// Whether the disc of radius r about p (output units) keeps clear of every avoid
// circle of the mask type with the tool radius; when not, says that the feature
// (what: "Hole", "Label" ...) is not cut and counts it in Head.skipped.
bool clearofavoid(vect2 p, double r, const char* what);
