// Ray transforms through the elements of the optical model and their inverse.
#include "optics/transform.h"
#include "core/constants.h"

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdio>

#include "core/vecmath.h"
#include "optics/poly.h"

int* GRorder = nullptr;
double* GRangle = nullptr;
element* Cur_grating = nullptr;
element* Cur_grism = nullptr;

namespace {

// Limits of a walk through nested instruments: real instruments nest a level or
// two, so deeper or wider walks come from instruments that contain each other.
constexpr int MAXDEPTH = 16;
constexpr int MAXVISITS = 1024;
// Steps of the wavelength refinement; the bundled dispersers take at most 15.
constexpr int REFINE_MAX = 200;

struct walk {
    int depth = 0;
    int visits = 0;
    bool exhausted(const element* p)
    {
        if (depth < MAXDEPTH && ++visits <= MAXVISITS) return false;
        static bool told = false;
        if (!told)
            fprintf(stderr, " ** Instrument %s nests deeper than %d levels or holds more than %d"
                            " members; the ray stops there.\n",
                    p->name ? p->name : "", MAXDEPTH, MAXVISITS);
        told = true;
        return true;
    }
};

int order_or(int dflt)
{
    return GRorder ? *GRorder : dflt;
}

// A unit direction with the given x and y.
vect3 dir(double x, double y)
{
    vect3 v = make3vect(x, y, 0);
    v.z = znorm(v);
    return v;
}

// Telescope, camera, collimator, reimager (f-theta mapping). Source: the focal
// surface of a camera is scale x field angle, with optional distortion (r^2),
// chromatic (1/lambda^2) and thermal (degrees C) terms.
vect3 focus(vect3 A, const focdat* f, double rls, double temp)
{
    pvec3 a = polar3(A);
    double r = a.r;
    if (A.z != 0) r = atan(r / A.z);
    double R = f->scale * r * (1 + eval(f->rmod, r * r)) * (1 + eval(f->wmod, rls)) *
               (1 + eval(f->tmod, temp));
    if (A.z != 0) return make3vect(R * cos(a.t), R * sin(a.t), 0);
    return make3vect(-sin(R) * cos(a.t), -sin(R) * sin(a.t), cos(R));
}

// Reflection grating of L lines/mm tilted by GRangle: in the grating's frame the
// tangential component gains m lambda / d (grating equation) and the beam reverses.
vect3 grating(vect3 A, double L, double rho, double wavl)
{
    double theta = GRangle ? *GRangle : 0;
    vect3 B = rotate(rotate(A, theta, 1), rho, 3);
    B.y += 1e-7 * wavl * order_or(1) * L;
    B = rotate(B, -rho, 3);
    B.z = -znorm(B);
    return rotate(B, -theta, 1);
}

// Prism of index n with the entrance face normal to z and the grating on the face
// inclined by phi; undeviated where m lambda / d = (n - 1) sin phi.
vect3 grism(vect3 A, element* p, double rho, double wavl, double rls)
{
    stgrism* g = static_cast<stgrism*>(p->data);
    if (g->lpmm == 0) return A;
    double phi = g->angle * D2R;
    double n = indxref(g->glass, &g->eg, p->next, rls);
    vect3 B = rotate(rotate(dir(A.x / n, A.y / n), rho, 3), phi, 1);
    int m = order_or(phi < 0 ? -1 : 1);
    vect3 W = dir(B.x * n, B.y * n + 1e-7 * wavl * m * g->lpmm);
    return rotate(rotate(W, -phi, 1), -rho, 3);
}

// Entry face, grating between two glasses, exit face (volume-phase grisms and
// compound prisms).
vect3 xgrism(vect3 A, element* p, double rho, double wavl, double rls)
{
    egrism* g = static_cast<egrism*>(p->data);
    double a1 = g->inangle * D2R, a2 = g->gangle * D2R, a3 = g->eangle * D2R;
    double n1 = indxref(g->inglass, &g->ig, p, rls);
    double n2 = indxref(g->eglass, &g->eg, p, rls);
    vect3 B = rotate(rotate(A, rho, 3), a1, 1);
    vect3 W = rotate(dir(B.x / n1, B.y / n1), a2 - a1, 1);
    double v = 1e-7 * wavl * order_or(1) * g->lpmm;
    vect3 D = rotate(dir(W.x * n1 / n2, (v + W.y * n1) / n2), a3 - a2, 1);
    vect3 E = dir(D.x * n2, D.y * n2);
    return rotate(rotate(E, -a3, 1), -rho, 3);
}

// Prism in double pass before a reflection grating (echellette).
vect3 echelle(vect3 A, element* p, double rho, double wavl, double rls)
{
    stechel* e = static_cast<stechel*>(p->data);
    double n = indxref(e->glass, &e->eg, p, rls);
    double g = 1e-7 * wavl * order_or(1) * e->lpmm;
    vect3 B = snell(rotate(A, rho, 3), e->pris1, n);
    B = snell(B, e->pris2, 1 / n);
    if (e->gtnor.x == -999.0) {
        double tau = e->gtilt * D2R;
        e->gtnor = sum3vect(mul3vect(e->grnor, cos(tau)), mul3vect(e->grdis, sin(tau)));
        e->gtdis = sub3vect(mul3vect(e->grdis, cos(tau)), mul3vect(e->grnor, sin(tau)));
    }
    B = diffract(B, e->gtnor, e->gtdis, g);
    B = snell(B, e->pris2, n);
    B = snell(B, e->pris1, 1 / n);
    return rotate(B, -rho, 3);
}

// The element a member name stands for: the current disperser for the placeholders,
// else the cached element, else the name looked up from p onward (and cached).
element* member(datlist* d, element* p)
{
    if (strcasecmp(d->data, "GRATING") == 0) return Cur_grating;
    if (strcasecmp(d->data, "GRISM") == 0) return Cur_grism;
    if (!d->eg) d->eg = find_element(p, d->data);
    return d->eg;
}

// A slicer subfield maps focal-plane positions through its transform; a subfield
// without transform passes them unchanged.
vect3 subfield(vect3 A, const sfset* s)
{
    if (A.z != 0) return A;
    int k = sfloc(make2vect(A.x, A.y), s);
    if (k < 0 || !s->s[k].trans) return A;
    vect2 v = deval(s->s[k].trans, make2vect(A.x, A.y));
    return make3vect(v.x, v.y, 0);
}

vect3 xform(vect3 A, element* p, double wavl, double temp, walk& w);

vect3 instrument(vect3 A, element* p, double wavl, double temp, walk& w)
{
    if (w.exhausted(p)) return A;
    ++w.depth;
    for (datlist* d = p->head; d; d = d->next) A = xform(A, member(d, p), wavl, temp, w);
    --w.depth;
    return A;
}

vect3 xform(vect3 A, element* p, double wavl, double temp, walk& w)
{
    if (!p) return A;
    if (dodebug > 2) {
        printf("  Xform %s (%s) %6.3e %6.3e\n", p->name ? p->name : "", keyname(p->kw), A.x, A.y);
        printf("  (= %4.3f %4.3f Inches;  %4.3f %4.3f Degrees)\n", A.x / 25.4, A.y / 25.4,
               A.x / D2R, A.y / D2R);
    }
    double lmu = wavl * 1e-7 / 0.001;
    double rls = lmu != 0 ? 1 / (lmu * lmu) : 0;
    Etype t = type_of(p->kw);
    if (t == Instrument) return instrument(A, p, wavl, temp, w);
    if (!p->data) return A;
    double rho = t == Grism || t == Echelle || t == EGrism || t == FloatValue ? alignrot(p) : 0;
    switch (t) {
    case Focuser: return focus(A, static_cast<focdat*>(p->data), rls, temp);
    case FloatValue:
        if (p->kw == GRAting) return grating(A, *static_cast<double*>(p->data), rho, wavl);
        if (p->kw != ANgle) return A;
        if (dodebug > 1) printf("  Angle = %7.3f Deg.\n", *static_cast<double*>(p->data));
        return rotate(A, *static_cast<double*>(p->data) * D2R, 1);
    case Grism: return grism(A, p, rho, wavl, rls);
    case EGrism: return xgrism(A, p, rho, wavl, rls);
    case Echelle: return echelle(A, p, rho, wavl, rls);
    case Subfield: return subfield(A, static_cast<sfset*>(p->data));
    default: return A;
    }
}

double zdepth(element* p, int depth)
{
    if (!p) return 1;
    switch (type_of(p->kw)) {
    case Focuser: return p->data && static_cast<focdat*>(p->data)->scale <= 1 ? 0 : 1;
    case Instrument: {
        datlist* d = p->head;
        if (!d || depth >= MAXDEPTH) return 1;
        if (strcasecmp(d->data, "GRATING") == 0 || strcasecmp(d->data, "GRISM") == 0) return 1;
        if (!d->eg) d->eg = find_element(p, d->data);
        return zdepth(d->eg, depth + 1);
    }
    default: return 1;
    }
}

int allgrisms(element* e, walk& w)
{
    if (!e) return 0;
    if (e->kw == GRIsm || e->kw == EGRIsm) return 1;
    if (e->kw != INSTrument || w.exhausted(e)) return 0;
    ++w.depth;
    int all = 1;
    for (datlist* d = e->head; d && all; d = d->next) {
        if (!d->eg) d->eg = find_element(e, d->data);
        all = allgrisms(d->eg, w);
    }
    --w.depth;
    return all;
}

bool stands_for_grating(const element* d)
{
    return d && (d->kw == GRAting || d->kw == ECHelle);
}

const char* unfilled(element* e, element* d, walk& w)
{
    if (!e || type_of(e->kw) != Instrument || w.exhausted(e)) return nullptr;
    ++w.depth;
    const char* hole = nullptr;
    for (datlist* m = e->head; m && !hole; m = m->next) {
        if (strcasecmp(m->data, "GRATING") == 0) hole = stands_for_grating(d) ? nullptr : "GRATING";
        else if (strcasecmp(m->data, "GRISM") == 0) hole = d && isgrism(d) ? nullptr : "GRISM";
        else hole = unfilled(member(m, e), d, w);
    }
    --w.depth;
    return hole;
}

}  // namespace

void set_curdisp(element* d)
{
    Cur_grating = Cur_grism = nullptr;
    if (!d) return;
    if (stands_for_grating(d)) Cur_grating = d;
    else if (isgrism(d)) Cur_grism = d;
}

const char* unfilled_member(element* inst, element* d)
{
    walk w;
    return unfilled(inst, d, w);
}

vect3 Op_transform(vect3 A, element* p, double wavl, double temp)
{
    walk w;
    return xform(A, p, wavl, temp, w);
}

double zval(element* p)
{
    return zdepth(p, 0);
}

int isgrism(element* e)
{
    walk w;
    return allgrisms(e, w);
}

vect3 zfix(vect2 v, double z)
{
    if (z == 0) return make3vect(v.x, v.y, 0);
    double w = 1 - v.x * v.x - v.y * v.y;
    return make3vect(v.x, v.y, w < 0 ? 0 : sqrt(w));
}

// Secant-updated Newton iteration on the two input coordinates: one Jacobian column
// is renewed per step, along the larger component of the Newton step.
vect3 Inv_transform(vect3 B, element* p, double wavl, double temp)
{
    if (!p) return B;
    const vect2 T = make2vect(B.x, B.y);
    const double z = zval(p);
    const double tol = z == 0 ? 0.00707 : 3.428e-7;
    double d = z == 0 ? 0.1 : 1e-4;
    auto f = [&](vect2 x) { return get2de3v(Op_transform(zfix(x, z), p, wavl, temp)); };
    auto jcol = [](vect2 y1, vect2 y0, double h) { return mul2vect(sub2vect(y1, y0), 1 / h); };
    // The matrix whose columns are J1 and J2 (matrix2 holds rows).
    auto inverse = [](vect2 J1, vect2 J2) {
        return minv2(matrix2{make2vect(J1.x, J2.x), make2vect(J1.y, J2.y)});
    };
    vect2 x0 = make2vect(0, 0), y0 = f(x0);
    vect2 J1 = jcol(f(make2vect(d, 0)), y0, d), J2 = jcol(f(make2vect(0, d)), y0, d);
    matrix2 M;
    vect2 delta;
    bool stopped = false;
    for (int updates = 0; updates <= 50; ++updates) {
        M = inverse(J1, J2);
        delta = mmul2v(M, sub2vect(T, y0));
        if (fabs(d) < tol) {
            stopped = true;
            break;
        }
        bool alongx = fabs(delta.x) > fabs(delta.y);
        d = alongx ? delta.x : delta.y;
        if (!alongx && fabs(d) < tol) {
            stopped = true;
            break;
        }
        vect2 x1 = sum2vect(x0, alongx ? make2vect(d, 0) : make2vect(0, d));
        vect2 y1 = f(x1);
        (alongx ? J1 : J2) = jcol(y1, y0, d);
        x0 = x1;
        y0 = y1;
    }
    // After the last allowed update one component of delta is already applied:
    // take a fresh Newton step from where the iteration stands.
    if (!stopped) {
        M = inverse(J1, J2);
        delta = mmul2v(M, sub2vect(T, y0));
    }
    vect2 x1 = sum2vect(x0, delta);
    vect2 x2 = sum2vect(x1, mmul2v(M, sub2vect(T, f(x1))));
    return zfix(x2, z);
}

// Vector form of Snell's law: the tangential part scales by 1/ndx, the normal part
// keeps its side; past the critical angle the ray is reflected.
vect3 snell(vect3 a, vect3 s, double ndx)
{
    vect3 A = norm3vect(a);
    if (ndx == 1 || ndx == 0) return A;
    vect3 S = norm3vect(s);
    double h = dot3vect(A, S);
    vect3 P = mul3vect(S, h);
    vect3 V = mul3vect(sub3vect(A, P), 1 / ndx);
    double w = 1 - dot3vect(V, V);
    vect3 Q = w < 0 ? mul3vect(P, -1 / ndx) : mul3vect(S, h < 0 ? -sqrt(w) : sqrt(w));
    return norm3vect(sum3vect(V, Q));
}

// Vector grating equation: the tangential part along the dispersion direction
// gains v = m lambda / d, the part along the grooves is kept.
vect3 diffract(vect3 a, vect3 s, vect3 g, double v)
{
    vect3 A = norm3vect(a), S = norm3vect(s), G = norm3vect(g);
    double h = dot3vect(A, S);
    vect3 V = sub3vect(A, mul3vect(S, h));
    vect3 U = mul3vect(G, dot3vect(V, G));
    V = sub3vect(V, U);
    U = sum3vect(U, mul3vect(G, v));
    double w = 1 - dot3vect(U, U) - dot3vect(V, V);
    double m = w < 0 ? fabs(h) : sqrt(w);
    return norm3vect(sum3vect(sum3vect(U, V), mul3vect(S, m)));
}

// Glass dispersion in the Laurent (old Schott catalogue) form
// n^2 = c0 l^2 + c1 + c2 l^-2 + c3 l^-4 + ..., l in micrometres, rls = 1/l^2.
double indxref(const char* gn, element** ge, element* gs, double rls)
{
    if (!gn || rls == 0) return 1;
    element* g = ge && *ge ? *ge : find_etype(gs, gn, Glass, nullptr);
    if (ge) *ge = g;
    if (!g || !g->data) return 1;
    double n2 = eval(static_cast<poly*>(g->data), rls) / rls;
    return n2 > 0 && std::isfinite(n2) ? sqrt(n2) : 1;
}

// With the camera at angle C from the collimator, the grating equation for a tilt
// theta reads k = sin(theta) + sin(C - theta) = 2 sin(C/2) cos(theta - C/2), with
// k = m lambda / d; the root nearer the plain mirror (k = 0) is the tilt.
double Gr_Angle(double lambda, double density, double Camangle, int order)
{
    double k = lambda * 1e-7 * order * density;
    double R = 2 * sin(Camangle / 2);
    if (!(fabs(k) <= fabs(R)) || R == 0) {
        fprintf(stderr,
                " ** No grating angle sends %.2f A in order %d at %g lines/mm into the camera.\n",
                lambda, order, density);
        return std::nan("");
    }
    double c = k / R;
    return Camangle / 2 - acos(c > 1 ? 1 : c < -1 ? -1 : c);
}

double grooves(const element* d)
{
    if (!d || !d->data) return 0;
    switch (d->kw) {
    case GRAting: return *static_cast<const double*>(d->data);
    case GRIsm: return static_cast<const stgrism*>(d->data)->lpmm;
    case EGRIsm: return static_cast<const egrism*>(d->data)->lpmm;
    case ECHelle: return static_cast<const stechel*>(d->data)->lpmm;
    default: return 0;
    }
}

int highest_order(double density, double lambda)
{
    double m = std::floor(2 / (std::fabs(density) * lambda * 1e-7));
    return std::isfinite(m) && m < INT_MAX ? static_cast<int>(m) : INT_MAX;
}

double wavsolve(const std::function<double(double)>& y)
{
    double w = 300, fw = y(w);
    if (fw == 0) return w;
    double b, fb;
    for (;;) {
        b = w + 500;
        fb = y(b);
        if (fb == 0) return b;
        if ((fw < 0 && fb > 0) || (fw > 0 && fb < 0)) break;
        if (b > 15000) return 0;
        w = b;
        fw = fb;
    }
    // Regula falsi from the end with the smaller residual, blended with bisection
    // (weights 4k : 1) so that a one-sided approach still shrinks the interval.
    auto secant = [&] {
        return fabs(fb) > fabs(fw) ? w - (b - w) * fw / (fb - fw) : b - (b - w) * fb / (fb - fw);
    };
    // A residual that stays tiny on one side holds the secant at that end while the
    // bisection's weight fades: past REFINE_MAX steps plain bisection finishes.
    for (int k = 1; b - w > 1e-6; ++k) {
        double e = k > REFINE_MAX ? (w + b) / 2 : (4 * k * secant() + (w + b) / 2) / (4 * k + 1);
        double fe = y(e);
        if (fe == 0) return e;
        if ((fw < 0 && fe < 0) || (fw > 0 && fe > 0)) w = e, fw = fe;
        else b = e, fb = fe;
    }
    return secant();
}

double grwavc(element* te, double cur_temp)
{
    if (!te) {
        printf(" **No current grism.\n");
        return 0;
    }
    if (!isgrism(te)) {
        printf(" **Element %s is not a grism.\n", te->name ? te->name : "");
        return 0;
    }
    auto y = [&](double w) { return Op_transform(make3vect(0, 0, 1), te, w, cur_temp).y; };
    if (y(5150) == 0) return 5150;
    if (fabs(y(5650) - y(4650)) < ARCSEC) return 5150;
    double w = wavsolve(y);
    if (w == 0) printf("  **No grism solution found for %s.\n", te->name ? te->name : "");
    return w;
}
