// Real and complex polynomials of the optical model and the slicer subfield table.
#pragma once

#include <cstdio>

#include "optics/element.h"

// Highest order accepted from a file (showpoly prints at most 34 terms).
inline constexpr int POLY_MAXORDER = 33;

// "n c0 c1 ... cn" (missing coefficients 0) and "n re0 im0 re1 im1 ...". Null when
// n is 0 with a zero constant, and when n is negative or above POLY_MAXORDER.
poly* read_poly(const char* text);
cpoly* read_cpoly(const char* text);

// Horner evaluation; a null polynomial is 0.
double eval(const poly* p, double x);
vect2 ceval(const cpoly* p, vect2 z);
// The subfield transform: for even n, c0 + sum over k of c(2k-1) z^k + c(2k) conj(z)^k;
// for odd n the terms of n's parity form the polynomial in conj(z) (c1 constant)
// and the others, times z, the one in z. (0, 0) for null or negative n, c0 for 0.
vect2 deval(const cpoly* p, vect2 z);

// "(n){c0, c1, ...}" with "%#14.7e" terms ("<re, im>" with "%#14.7g" for complex).
void showpoly(const poly* p, FILE* f);
void showcpoly(const cpoly* p, FILE* f);

// Index of the first subfield whose box holds p (ends included); -1 for none or null.
int sfloc(vect2 p, const sfset* f);
