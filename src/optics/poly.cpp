// Polynomials of the optical model and the slicer subfield table.
#include "optics/poly.h"

#include <cstdlib>

#include "core/vecmath.h"
#include "optics/optread.h"

namespace {

// The order token of a polynomial line; -1 when it is out of range.
int readorder(const char** p)
{
    int n = optint(p);
    // The -1 makes read_poly and read_cpoly return null; for example, an order of 34 gives -1.
    return n < 0 || n > POLY_MAXORDER ? -1 : n;
}

bool inbox(double v, intval i)
{
    return v >= i.lo && v <= i.hi;
}

}  // namespace

poly* read_poly(const char* text)
{
    int n = readorder(&text);
    if (n < 0) return nullptr;
    // Order n needs n + 1 coefficients; tokens missing at the end of the text read as 0.
    double* c = static_cast<double*>(calloc(n + 1, sizeof(double)));
    for (int i = 0; i <= n; ++i) c[i] = optnum(&text);
    // A lone zero constant yields null, which eval already treats as 0, so no table is kept for
    // it.
    if (n == 0 && c[0] == 0) {
        free(c);
        return nullptr;
    }
    poly* p = static_cast<poly*>(calloc(1, sizeof(poly)));
    p->order = n;
    p->coef = c;
    return p;
}

cpoly* read_cpoly(const char* text)
{
    int n = readorder(&text);
    if (n < 0) return nullptr;
    vect2* c = static_cast<vect2*>(calloc(n + 1, sizeof(vect2)));
    for (int i = 0; i <= n; ++i) {
        c[i].x = optnum(&text);
        c[i].y = optnum(&text);
    }
    if (n == 0 && c[0].x == 0 && c[0].y == 0) {
        free(c);
        return nullptr;
    }
    cpoly* p = static_cast<cpoly*>(calloc(1, sizeof(cpoly)));
    p->order = n;
    p->coef = c;
    return p;
}

double eval(const poly* p, double x)
{
    if (!p || !p->coef || p->order < 0) return 0;
    double s = p->coef[p->order];
    // Horner from the top coefficient: for {1, 2, 3} at x = 2, s goes 3, 8, 17, that is 1 + 2*2 +
    // 3*4.
    for (int i = p->order - 1; i >= 0; --i) s = s * x + p->coef[i];
    return s;
}

vect2 ceval(const cpoly* p, vect2 z)
{
    if (!p || !p->coef || p->order < 0) return make2vect(0, 0);
    vect2 s = p->coef[p->order];
    for (int i = p->order - 1; i >= 0; --i) s = csum(cmul(s, z), p->coef[i]);
    return s;
}

vect2 deval(const cpoly* p, vect2 z)
{
    if (!p || !p->coef || p->order < 0) return make2vect(0, 0);
    const int n = p->order;
    const vect2* c = p->coef;
    // Order 0 returns the constant unchanged, since both parity loops below would otherwise reach
    // c[-1].
    if (n == 0) return c[0];
    vect2 zb = make2vect(z.x, -z.y);
    // For n = 2, a becomes c1 z and b becomes c2 conj(z) + c0, and their sum is the transform.
    vect2 a = c[n - 1];
    for (int i = n - 3; i >= 0; i -= 2) a = csum(cmul(a, z), c[i]);
    a = cmul(a, z);
    vect2 b = c[n];
    for (int j = n - 2; j >= 0; j -= 2) b = csum(cmul(b, zb), c[j]);
    return csum(a, b);
}

void showpoly(const poly* p, FILE* f)
{
    if (!p) return;
    fprintf(f, "(%d){", p->order);
    // A polynomial with no coefficient array prints only its order and empty braces.
    for (int i = 0; p->coef && i <= p->order && i < 34; ++i)
        fprintf(f, i ? ", %#14.7e" : "%#14.7e", p->coef[i]);
    fputs("}", f);
}

void showcpoly(const cpoly* p, FILE* f)
{
    if (!p) return;
    if (!p->coef) {
        fprintf(f, "(%d) -NULL coeficient array.", p->order);
        return;
    }
    fprintf(f, "(%d){", p->order);
    for (int i = 0; i <= p->order && i < 34; ++i)
        fprintf(f, i ? ", <%#14.7g, %#14.7g>" : "<%#14.7g, %#14.7g>", p->coef[i].x,
                p->coef[i].y);
    fputs("}", f);
}

int sfloc(vect2 p, const sfset* f)
{
    if (!f || !f->s) return -1;
    // Where boxes overlap, the subfield with the lower index wins.
    for (int i = 0; i < f->n; ++i)
        if (inbox(p.x, f->s[i].field.x) && inbox(p.y, f->s[i].field.y)) return i;
    return -1;
}
