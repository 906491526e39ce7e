// Plane and space geometry on the shared value types.
#include "core/vecmath.h"
#include "core/constants.h"

#include <algorithm>
#include <cmath>

namespace {


// Brings a value of (-c, c) into [0, c). Adding c to a tiny negative value rounds to
// c itself, which must read as 0 (the same direction), never as a full turn.
double wrap(double a, double c)
{
    if (a < 0)
        a += c;
    return a >= c ? 0.0 : a;
}

// c·p + s·q on numbers or on matrix rows, so that one rotation serves both.
double lin(double c, double p, double s, double q) { return c * p + s * q; }
vect3 lin(double c, vect3 p, double s, vect3 q) { return sum3vect(mul3vect(p, c), mul3vect(q, s)); }

// Turns (x, y, z) by angle about axis 1, 2 or 3; every new value is taken from the old
// ones. Angle 0 or another axis leaves them as they are.
template <class T>
void turn(T* x, T* y, T* z, double angle, int axis)
{
    if (angle == 0)
        return;
    double c = std::cos(angle), s = std::sin(angle);
    T old;
    switch (axis) {
    case 3:
        old = *x;
        *x = lin(c, *x, -s, *y);
        *y = lin(c, *y, s, old);
        break;
    case 2:
        old = *x;
        *x = lin(c, *x, s, *z);
        *z = lin(c, *z, -s, old);
        break;
    case 1:
        old = *y;
        *y = lin(c, *y, -s, *z);
        *z = lin(c, *z, s, old);
        break;
    default:
        break;
    }
}

// Latitude of a direction, radians.
double latof(vect3 v) { return std::atan2(v.z, std::hypot(v.x, v.y)); }

}  // namespace

vect2 csum(vect2 a, vect2 b) { return sum2vect(a, b); }

vect2 cmul(vect2 a, vect2 b) { return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x}; }

vect2 make2vect(double x, double y) { return {x, y}; }

vect3 make3vect(double x, double y, double z) { return {x, y, z}; }

vect3 get3de2v(vect2 v, double z) { return {v.x, v.y, z}; }

vect2 get2de3v(vect3 v) { return {v.x, v.y}; }

vect2 sum2vect(vect2 a, vect2 b) { return {a.x + b.x, a.y + b.y}; }

vect3 sum3vect(vect3 a, vect3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

vect2 sub2vect(vect2 a, vect2 b) { return {a.x - b.x, a.y - b.y}; }

vect3 sub3vect(vect3 a, vect3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

vect2 mul2vect(vect2 a, double b) { return {a.x * b, a.y * b}; }

vect3 mul3vect(vect3 a, double b) { return {a.x * b, a.y * b, a.z * b}; }

vect2 neg2vect(vect2 a) { return {-a.x, -a.y}; }

double dot2vect(vect2 a, vect2 b) { return a.x * b.x + a.y * b.y; }

double dot3vect(vect3 a, vect3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double vect2norm(vect2 a) { return std::hypot(a.x, a.y); }

double vect3norm(vect3 a) { return std::sqrt(dot3vect(a, a)); }

vect2 norm2vect(vect2 a)
{
    double r = vect2norm(a);
    return r == 0 ? a : mul2vect(a, 1.0 / r);
}

vect3 norm3vect(vect3 a)
{
    double r = vect3norm(a);
    return r == 0 ? a : mul3vect(a, 1.0 / r);
}

vect3 cross3vect(vect3 a, vect3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double cross2vect(vect2 a, vect2 b) { return a.x * b.y - a.y * b.x; }

// Third component of the unit vector whose first two are a.x, a.y; off the unit disk
// it falls back to -a.z, which callers read as "not on the sphere".
double znorm(vect3 a)
{
    double s = a.x * a.x + a.y * a.y;
    return s > 1 ? -a.z : std::sqrt(1 - s);
}

pvec2 polar2(vect2 a) { return {std::hypot(a.y, a.x), std::atan2(a.y, a.x)}; }

vect2 rect2(pvec2 a) { return pol2vec(a.r, a.t); }

pvec3 polar3(vect3 a)
{
    pvec2 p = polar2(get2de3v(a));
    return {p.r, p.t, a.z};
}

vect3 rect3(pvec3 a) { return get3de2v(pol2vec(a.r, a.t), a.z); }

vect2 pol2vec(double r, double a) { return {r * std::cos(a), r * std::sin(a)}; }

// Length and angle of v, the angle in [0, 2π) radians.
void vec2pol(double* r, double* a, vect2 v)
{
    *r = vect2norm(v);
    *a = wrap(std::atan2(v.y, v.x), TWOPI);
}

double dist2(vect2 a, vect2 b) { return vect2norm(sub2vect(a, b)); }

double dist3(vect3 a, vect3 b) { return vect3norm(sub3vect(a, b)); }

double nearp2(vect2 a, vect2 p)
{
    double aa = dot2vect(a, a);
    return aa == 0 ? 0 : dot2vect(a, p) / aa;
}

double nearp3(vect3 a, vect3 p)
{
    double aa = dot3vect(a, a);
    return aa == 0 ? 0 : dot3vect(a, p) / aa;
}

double dseg2(vect2 a, vect2 p)
{
    double t = std::clamp(nearp2(a, p), 0.0, 1.0);
    return dist2(p, mul2vect(a, t));
}

int inside(double a, double x, double b)
{
    if (a <= b)
        return x < a ? -1 : x > b ? 1 : 0;
    return x > a ? -1 : x < b ? 1 : 0;
}

// Distance from p to the edges of the parallelogram 0, a, b, a + b; negative inside.
// A zero edge leaves the segment along the other one.
double dparel(vect2 a, vect2 b, vect2 p)
{
    if (vect2norm(a) == 0)
        return dseg2(b, p);
    if (vect2norm(b) == 0)
        return dseg2(a, p);
    bool within = inside(0, cross2vect(a, p), cross2vect(a, b)) == 0 &&
                  inside(0, cross2vect(b, p), cross2vect(b, a)) == 0;
    double d = std::min({dseg2(a, p), dseg2(b, p), dseg2(a, sub2vect(p, b)), dseg2(b, sub2vect(p, a))});
    return within ? -d : d;
}

vect3 rotate(vect3 v, double angle, int axis)
{
    turn(&v.x, &v.y, &v.z, angle, axis);
    return v;
}

vect2 rot2(vect2 v, double angle)
{
    double c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Unit vector of longitude lng and latitude lat, radians.
vect3 sph2vec(double lng, double lat)
{
    return {std::cos(lng) * std::cos(lat), std::sin(lng) * std::cos(lat), std::sin(lat)};
}

// Unit vector of longitude lng in hours and latitude lat in degrees.
vect3 had2vec(double lng, double lat) { return sph2vec(lng * H2R, lat * D2R); }

// Longitude in [0, 2π) and latitude of v, radians.
void vec2sph(double* lng, double* lat, vect3 v)
{
    *lng = wrap(std::atan2(v.y, v.x), TWOPI);
    *lat = latof(v);
}

// Longitude in hours, in [0, 24), and latitude in degrees of v. The hours are brought
// into range after scaling, so that rounding cannot give 24.
void vec2had(double* lng, double* lat, vect3 v)
{
    *lng = wrap(std::atan2(v.y, v.x) * R2H, 24.0);
    *lat = latof(v) * R2D;
}

// Orthonormal frame with row 0 along v. A zero v gives rows 0 and 2 zero, which
// callers never ask for (they pass sky directions).
void smatrix(vect3* a, vect3 v)
{
    a[0] = norm3vect(v);
    vect3 w = {-a[0].y, a[0].x, 0};
    a[1] = vect3norm(w) < 0.001 ? vect3{0, 1, 0} : norm3vect(w);
    a[2] = norm3vect(cross3vect(a[0], a[1]));
}

void mrotate(vect3* a, double angle, int axis) { turn(&a[0], &a[1], &a[2], angle, axis); }

vect3 mmult3(const vect3* a, vect3 v) { return mmul3v({a[0], a[1], a[2]}, v); }

void trpose3(vect3* a)
{
    matrix3 t = mtr3({a[0], a[1], a[2]});
    a[0] = t.x;
    a[1] = t.y;
    a[2] = t.z;
}

vect2 mmult2(const vect2* a, vect2 v) { return mmul2v({a[0], a[1]}, v); }

vect2 mmul2v(matrix2 mx, vect2 v) { return {dot2vect(mx.x, v), dot2vect(mx.y, v)}; }

vect3 mmul3v(matrix3 mx, vect3 v) { return {dot3vect(mx.x, v), dot3vect(mx.y, v), dot3vect(mx.z, v)}; }

matrix2 mtr2(matrix2 a) { return {{a.x.x, a.y.x}, {a.x.y, a.y.y}}; }

matrix3 mtr3(matrix3 a)
{
    return {{a.x.x, a.y.x, a.z.x}, {a.x.y, a.y.y, a.z.y}, {a.x.z, a.y.z, a.z.z}};
}

matrix2 minv2(matrix2 a)
{
    double det = a.x.x * a.y.y - a.y.x * a.x.y;
    if (det == 0)
        return {{1, 0}, {0, 1}};
    return {{a.y.y / det, -a.x.y / det}, {-a.y.x / det, a.x.x / det}};
}

matrix3 mul3m(matrix3 a, matrix3 b)
{
    matrix3 bt = mtr3(b);
    return {mmul3v(bt, a.x), mmul3v(bt, a.y), mmul3v(bt, a.z)};
}

matrix3 rot3m(double angle, int axis)
{
    vect3 r[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mrotate(r, angle, axis);
    return {r[0], r[1], r[2]};
}

// a - b brought into [-c/2, c/2], c > 0 the period (360 for degrees). Non-finite
// values pass through unchanged.
double fdifmod(double a, double b, double c)
{
    double d = a - b;
    if (!std::isfinite(d))
        return d;
    d = std::fmod(d, c);
    if (d > c / 2)
        d -= c;
    else if (d < -c / 2)
        d += c;
    return d;
}

double fabsdif(double a, double b, double c) { return std::fabs(fdifmod(a, b, c)); }

// a + b brought into [0, c), c > 0 the period. Non-finite values pass through.
double fmodsum(double a, double b, double c)
{
    double s = a + b;
    return std::isfinite(s) ? wrap(std::fmod(s, c), c) : s;
}

// Nearest integer under the current rounding mode (ties to even by default).
int Nint(double a) { return static_cast<int>(std::lrint(a)); }

// Floor division: q = floor(n/d), r = n - q·d with the sign of d; d = 0 gives q = n.
void qrem(long* q, long* r, long n, long d)
{
    if (d == 0) {
        *q = n;
        *r = 0;
        return;
    }
    *q = n / d;
    *r = n % d;
    if (*r != 0 && (*r < 0) != (d < 0)) {
        *q -= 1;
        *r += d;
    }
}

long mod(long n, long d)
{
    long q, r;
    qrem(&q, &r, n, d);
    return r;
}
