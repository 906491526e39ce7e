// Records and value types shared by every subsystem of the suite.
#pragma once

#include <cstddef>

// The two links that begin every list record. A list is either a ring (the head's
// `last` is the tail, the tail's `next` the head) or a null-terminated chain.
struct g_link {
    g_link* next;
    g_link* last;
};

// Plane and space vectors in doubles, passed by value. A vect2 also serves as the
// complex number x + iy.
struct vect2 {
    double x, y;
};
struct vect3 {
    double x, y, z;
};

// Polar (r, t) and cylindrical (r, t, z) forms; t in radians.
struct pvec2 {
    double r, t;
};
struct pvec3 {
    double r, t, z;
};

// Matrices held as their rows.
struct matrix2 {
    vect2 x, y;
};
struct matrix3 {
    vect3 x, y, z;
};

// Closed interval and axis-aligned box in mask or detector millimetres.
struct intval {
    double lo, hi;
};
struct bbox {
    intval x, y;
};

// Growing text buffer: `buf` is a heap string of `size` bytes, or null when empty.
struct Dbuf {
    char* buf;
    int size;
};

// A ring of owned strings, held by its head entry. `name` may be null for an
// empty field.
struct namlist {
    namlist* next;
    namlist* last;
    char* name;
};

// Slit shapes and one slit: lengths in millimetres on the two sides of the object,
// angle in radians.
enum slitshape { CIRCLE = 0, SQUARE = 1, RECTANGLE = 2, SPACED_CROSS = 3 };

struct slit {
    int dummy;
    int shape;
    double width;
    double alen;
    double blen;
    double angle;
};

// One edge of a spectrum footprint in detector millimetres: the curve
// x(y) = p.x + a (y - p.y)^2 + b (y - p.y) through the images of a slit end at the
// mean (p), red (r) and blue (u) wavelengths.
typedef struct edge_tag {
    vect2 p;
    vect2 r;
    vect2 u;
    double a;
    double b;
} sp_edge;

// One spectrum footprint of an object for one diffraction order.
typedef struct sod_tag {
    struct sod_tag* next;  // next footprint of the same object (a chain)
    int order;
    sp_edge e1;   // edge from the left slit end
    sp_edge e2;   // edge from the right slit end
    bbox bb;      // box of the six edge points
    bbox bd;      // box used for the detector limits
    vect2 center; // image of the slit centre at the mean wavelength
    int on_det;   // overlap class of bb with the detector box
} spect;

// Program-wide debug level: 0 the normal report, higher levels add detail, a
// negative level suppresses the normal report too.
extern int dodebug;
