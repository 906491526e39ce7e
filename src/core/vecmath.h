// Plane and space geometry on the shared value types: vectors, complex numbers,
// polar forms, distances, rotations, the sphere, matrices and modular arithmetic.
// Angles are radians unless a name says hours (had) or the comment says degrees.
#pragma once

#include "core/vqtypes.h"

// Complex numbers held in vect2 (x + iy).
vect2 csum(vect2 a, vect2 b);
vect2 cmul(vect2 a, vect2 b);

// Construction and arithmetic.
vect2 make2vect(double x, double y);
vect3 make3vect(double x, double y, double z);
vect3 get3de2v(vect2 v, double z);
vect2 get2de3v(vect3 v);
vect2 sum2vect(vect2 a, vect2 b);
vect3 sum3vect(vect3 a, vect3 b);
vect2 sub2vect(vect2 a, vect2 b);
vect3 sub3vect(vect3 a, vect3 b);
vect2 mul2vect(vect2 a, double b);
vect3 mul3vect(vect3 a, double b);
vect2 neg2vect(vect2 a);
double dot2vect(vect2 a, vect2 b);
double dot3vect(vect3 a, vect3 b);
double vect2norm(vect2 a);
double vect3norm(vect3 a);
vect2 norm2vect(vect2 a);
vect3 norm3vect(vect3 a);
vect3 cross3vect(vect3 a, vect3 b);
double cross2vect(vect2 a, vect2 b);
double znorm(vect3 a);

// Polar and cylindrical forms.
pvec2 polar2(vect2 a);
vect2 rect2(pvec2 a);
pvec3 polar3(vect3 a);
vect3 rect3(pvec3 a);
vect2 pol2vec(double r, double a);
void vec2pol(double* r, double* a, vect2 v);

// Distances; a segment runs from the origin to a.
double dist2(vect2 a, vect2 b);
double dist3(vect3 a, vect3 b);
double nearp2(vect2 a, vect2 p);
double nearp3(vect3 a, vect3 p);
double dseg2(vect2 a, vect2 p);
int inside(double a, double x, double b);
double dparel(vect2 a, vect2 b, vect2 p);

// Rotations about axis 1 (x), 2 (y) or 3 (z), and the sphere.
vect3 rotate(vect3 v, double angle, int axis);
vect2 rot2(vect2 v, double angle);
vect3 sph2vec(double lng, double lat);
vect3 had2vec(double lng, double lat);
void vec2sph(double* lng, double* lat, vect3 v);
void vec2had(double* lng, double* lat, vect3 v);

// Matrices as arrays of rows, changed in place.
void smatrix(vect3* a, vect3 v);
void mrotate(vect3* a, double angle, int axis);
vect3 mmult3(const vect3* a, vect3 v);
void trpose3(vect3* a);
vect2 mmult2(const vect2* a, vect2 v);

// Matrix records by value.
vect2 mmul2v(matrix2 mx, vect2 v);
vect3 mmul3v(matrix3 mx, vect3 v);
matrix2 mtr2(matrix2 a);
matrix3 mtr3(matrix3 a);
matrix2 minv2(matrix2 a);
matrix3 mul3m(matrix3 a, matrix3 b);
matrix3 rot3m(double angle, int axis);

// Modular arithmetic on angles of period c and on integers (floor division).
double fdifmod(double a, double b, double c);
double fabsdif(double a, double b, double c);
double fmodsum(double a, double b, double c);
int Nint(double a);
void qrem(long* q, long* r, long n, long d);
long mod(long n, long d);
