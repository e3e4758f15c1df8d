// The gamma function G(x).
//
// double: in double-double arithmetic with truncated heads.  From 6 on
// e^lnG by Stirling's series; from 1.066 a rational approximation around
// the minimum, G(x0 + 1 + z) = a0 + z^2 P(z)/Q(z) for -0.3955 <= z <= 0.6045,
// reached through the recurrence G(x) = (x - 1) G(x - 1); below it
// G(x) = G(x + 1)/x (or G(x + 2)/(x^2 + x)); negative x by the reflection
// G(x) = pi/(sin(pi x) G(1 - x)), through logarithms below -170.  Negative
// integers and -infinity give NaN with invalid, and G overflows from
// 171.63 on with the overflow flag (not a division by zero).
//
// float and long double: exp of log-gamma with its sign, after the poles:
// +-0 give +-infinity with divide-by-zero, negative integers and -infinity
// NaN with invalid.  The absolute error of log-gamma becomes the relative
// error of the result, growing with |lnG|; expl sets ERANGE on overflow.
#include "dd.h"
#include "trig_tables.h"
#include "tgamma_tables.h"
#include <errno.h>

extern "C" {
double _std_tgamma(double);
float _std_lgammaf_r(float, int *);
long double _std_lgammal_r(long double, int *);
}

namespace {

using namespace math;

constexpr double kLeft = -0.3955078125;             // L: the left end of the approximation
constexpr double kX0 = coeffs::kTgX0;               // the minimum of G, minus 1
constexpr double kSmallFrom = 1 + kLeft + kX0;      // 1.0661...: G by the approximation above it
constexpr double kTiny = 1e-300, kHuge = 1e300;

// (a + b) y for a double y.
Double ddMul(Double p, double y)
{
    double ya = trunc26(y);
    double yb = y - ya;
    double t = p.a * ya;
    double u = p.a * yb + p.b * y;
    return ddSum(t, u);
}

// n/d with a quotient truncated to 26 bits and its remainder carried.
double ddDiv(Double n, Double d)
{
    double q = (n.a + n.b) / (d.a + d.b);
    double qa = trunc26(q);
    double r = n.a - qa * d.a;
    r = (r - qa * d.b) + n.b;
    return qa + r / (d.a + d.b);
}

// The exact sum y + x0 (x0 as head and tail) as z + c.
void shift(double y, double *pz, double *pc)
{
    double z = y - kX0;
    double bb = z - y;
    double err = (y - (z - bb)) + (-kX0 - bb);
    *pz = z;
    *pc = err - coeffs::kTgX0Lo;
}

// G(x0 + 1 + z + c) for kLeft <= z <= 1 + kLeft.
Double ratfun(double z, double c)
{
    double p = poly(z, coeffs::kTgRatP);
    double q = coeffs::kTgRatQ0 + z * poly(z, coeffs::kTgRatQ);
    double r = p / q;
    // (z + c)^2 = zh^2 + zl (2 zh + zl), z + c = zh + zl.
    double zh = trunc26(z);
    double zl = (z - zh) + c;
    double sqa = zh * zh;
    double sqb = zl * (zh + z + c);
    double t = sqa * r;
    t += sqb * r + coeffs::kTgA0Lo;
    return ddSum(coeffs::kTgA0Hi, t);
}

// lnG(x) for x >= 6: (x - 1/2)(ln x - 1) + (ln sqrt(2 pi) - 1/2) + P(1/x^2)/x.
Double largeGam(double x)
{
    double z = 1 / (x * x);
    double p = poly(z, coeffs::kTgLarge);
    p = p / x;
    Double u = __log__D(x);
    u.a -= 1.0;
    double xm = x - 0.5;
    double va = trunc26(xm);
    double vb = xm - va;
    double ta = va * u.a;
    double tb = vb * u.a + xm * u.b;
    Double r = ddSum(ta, coeffs::kTgLns2piHi);
    r.b += tb + (coeffs::kTgLns2piLo + p);
    return r;
}

// G(x) for kSmallFrom <= x < 6.
double smallGam(double x)
{
    double y = x - 1;
    double z, c;
    if (y <= kSmallFrom) {
        shift(y, &z, &c);
        Double g = ratfun(z, c);
        return g.a + g.b;
    }
    double ya = trunc26(y);
    Double prod = {ya, y - ya};
    y -= 1;
    while (y > kSmallFrom) {
        prod = ddMul(prod, y);
        y -= 1;
    }
    shift(y, &z, &c);
    Double g = ratfun(z, c);
    double ga = trunc26(g.a + g.b);
    double gb = (g.a - ga) + g.b;
    double t = prod.a * ga;
    double u = prod.a * gb + prod.b * (g.a + g.b);
    return t + u;
}

// G(x) for 1e-17 < x < kSmallFrom: G(x + 1)/x, or G(x + 2)/(x^2 + x)
// where x + 1 would leave the approximation.
double smallerGam(double x)
{
    double z, c;
    Double d;
    if (x < kX0 + kLeft) {
        // x + 2 - 1 - x0 = x + w + wErr, w = 1 - x0 rounded.
        double w = 1 - kX0;
        double wErr = (1 - w) - kX0;
        z = x + w;
        double bb = z - x;
        c = (((x - (z - bb)) + (w - bb)) + wErr) - coeffs::kTgX0Lo;
        d = ddSum(x, x * x);
    } else {
        shift(x, &z, &c);
        double xa = trunc26(x);
        d = {xa, x - xa};
    }
    return ddDiv(ratfun(z, c), d);
}

// pi/(m t sin(pi z)) (sin(pi z) as cos(pi (1/2 - z)) from z = 1/4 on),
// in extended precision and rounded once by the caller.
[[gnu::noipa]] long double reflect(double m, double t, double z)
{
    constexpr long double kPiL = 0xc90fdaa22168c235p-62L;
    long double s = z < 0.25 ? _std_sinl(kPiL * z) : _std_cosl(kPiL * (0.5 - z));
    return kPiL / ((long double)m * t * s);
}

// G(x) for x < -1e-17, not an integer.
double negGam(double x)
{
    double y = _std_floor(x + 0.5);
    if (y == x)
        return (x - x) / (x - x);
    double z = x - y;
    if (z < 0)
        z = -z;
    double h = 0.5 * _std_ceil(x);
    int iSign = h == _std_ceil(h) ? -1 : 1;
    if (x < -170) {
        double s = z < 0.25 ? _std_sin(trig::kPi * z) : _std_cos(trig::kPi * (0.5 - z));
        if (x < -190)
            return iSign * kTiny * kTiny;
        // |G(x)| = e^(ln(pi/s) - lnG(1 - x)); the heads' difference is exact.
        Double ls = __log__D(trig::kPi / s);
        Double lg = largeGam(1 - x);
        ls.a -= lg.a;
        ls.b -= lg.b;
        double r = __exp__D(ls.a, ls.b);
        return iSign < 0 ? -r : r;
    }
    // G(1 - x), as -x G(-x) where 1 - x is not exact.
    y = 1 - x;
    bool fExact = 1 - y == x;
    double t = _std_tgamma(fExact ? y : -x);
    double m = fExact ? 1.0 : -x;
    if (iSign < 0)
        m = -m;
    PrecisionGuard<long double> guard;
    return double(reflect(m, t, z));
}

// The special cases of the long double and float forms; false when x is
// one, with *pr its result and *pSign 0.
template <typename T>
bool gammaSpecial(T x, T *pr, int *pSign)
{
    Fields f = fields(x);
    if (!isFinite(x)) {
        if (isNan(x))
            *pr = x;
        else if (f.fSign)
            *pr = x - x;
        else
            return false;
    } else if (x == 0) {
        *pr = 1 / x;
    } else if (f.fSign && _std_rintl(x) == x) {
        *pr = (x - x) / (x - x);
    } else
        return false;
    *pSign = 0;
    return true;
}

}  // namespace

extern "C" {

double _std_tgamma(double x)
{
    if (isNan(x))
        return x + x;
    if (x >= 6) {
        if (x > 171.63)
            return isFinite(x) ? roundTo<double>(kHuge * kHuge) : x;
        Double u = largeGam(x);
        return __exp__D(u.a, u.b);
    }
    if (x >= kSmallFrom)
        return roundTo<double>(smallGam(x));
    if (x > 1e-17)
        return roundTo<double>(smallerGam(x));
    if (x > -1e-17) {
        if (x != 0)
            forceEval(1 - kTiny);
        return roundTo<double>(1 / x);
    }
    if (!isFinite(x))
        return x - x;
    return roundTo<double>(negGam(x));
}

long double _std_gammal_r(long double x, int *pSign)
{
    long double r;
    if (gammaSpecial(x, &r, pSign))
        return r;
    return _std_expl(_std_lgammal_r(x, pSign));
}

long double _std_tgammal(long double x)
{
    int iSign;
    long double y = _std_gammal_r(x, &iSign);
    return iSign < 0 ? -y : y;
}

float _std_tgammaf(float x)
{
    int iSign;
    float r;
    if (gammaSpecial(x, &r, &iSign))
        return r;
    float y = _std_expf(_std_lgammaf_r(x, &iSign));
    return iSign < 0 ? -y : y;
}

}  // extern "C"
