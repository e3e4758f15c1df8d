// The complex exponential, logarithms, power and square root in the three
// precisions, with the special values of their tables.
//
// The finite cases are computed at 64-bit precision in long double
// (complex_private.h).  Where the plain formulas overflow or cancel, the
// parts are scaled: e^x (cos y, sin y) is m (cos y, sin y) 2^n with e^x =
// m 2^n, so that a part overflows (or underflows) only where its value
// does, and a zero y gives the exact y; log |z| is log a + log1p((b/a)^2)/2
// with a the larger part, or near |z| = 1 log1p(x^2 + y^2 - 1)/2 with the
// squares exact in halves and summed with their rounding errors.
#include "complex_private.h"

namespace {

using namespace math;

// How a NaN x is met: the double exponential returns its NaN quietly, the
// float and long double ones raise invalid unless y is a NaN too.
template <typename T>
struct ExpNan {
    static constexpr bool kRaises = true;
    static T nan() { return CxConst<T>::nan(); }
};
template <>
struct ExpNan<double> {
    static constexpr bool kRaises = false;
    static double nan() { return __builtin_bit_cast(double, 0x7fff000000000000ull); }
};

template <typename T, typename A>
[[gnu::noipa]] Cx<T> expFinite(A x, A y)
{
    ScaledExp e = scaledExpL(x);
    if (kindOf(y) == Kind::kZero)
        return {roundTo<T>(scaleL(e.m, e.n)), y};
    SinCos sc = sinCosL(y);
    return {roundTo<T>(scaleL(e.m * sc.c, e.n)), roundTo<T>(scaleL(e.m * sc.s, e.n))};
}

template <typename T>
Cx<T> expOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = ExpNan<T>::nan();
    Kind kx = kindOf(x), ky = kindOf(y);
    if (kx == Kind::kNan) {
        if (ExpNan<T>::kRaises && ky != Kind::kNan)
            raiseInvalid();
        return {nan, nan};
    }
    if (isFiniteKind(kx)) {
        if (!isFiniteKind(ky)) {
            raiseInvalid();
            return {nan, nan};
        }
        PrecisionGuard<long double> guard;
        return expFinite<T>(x, y);
    }
    // x infinite: +inf or +0 in the quadrant of y.
    bool fNeg = fields(x).fSign;
    T v = fNeg ? T(0) : x;
    if (ky == Kind::kZero)
        return {v, y};
    if (ky == Kind::kFinite) {
        SinCos sc = sinCosL(y);
        return {copySign(v, T(sc.c)), copySign(v, T(sc.s))};
    }
    if (fNeg)
        return {T(0), copySign(T(0), y)};
    if (ky == Kind::kInf)
        raiseInvalid();
    return {x, nan};
}

}  // namespace

namespace math {

long double logAbsL(long double x, long double y)
{
    long double a = absBits(x), b = absBits(y);
    if (a < b) {
        long double t = a;
        a = b;
        b = t;
    }
    int ea = fields(a).iExp, eb = fields(b).iExp;
    if (ea >= 0x3fff - 1 && ea <= 0x3fff) {
        long double r2 = a * a + b * b;
        if (r2 >= 0.5L && r2 <= 2.0L) {
            Sum sum;
            sum.add(-1.0L);
            addSquare(sum, a);
            // Far below a = 1 the square of b only adds an underflow.
            if (eb > 0x3fff - 8000 || a == 1.0L)
                addSquare(sum, b);
            // |z| = 1 exactly: +0 in every rounding mode.
            long double t = sum.value();
            return t == 0 ? 0.0L : 0.5L * _std_log1pl(t);
        }
    }
    long double r = _std_logl(a);
    if (ea - eb < 40) {
        long double q = b / a;
        r += 0.5L * _std_log1pl(q * q);
    }
    return r;
}

}  // namespace math

namespace {

using namespace math;

constexpr long double kLog10e = 0xd.e5bd8a937287195p-5L, kPiLog10e = 0xaea3e26597dd0587p-63L;

// log |z| and arg z of parts not NaN, not both zero (an infinite part
// gives +inf), times log10 e for the decimal logarithm.
template <typename T>
[[gnu::noipa]] Cx<T> logGuarded(T x, T y, bool f10)
{
    long double angle = _std_atan2l(y, x);
    long double r = isFinite(x) && isFinite(y) ? logAbsL(x, y) : __builtin_infl();
    if (f10) {
        angle *= kLog10e;
        r *= kLog10e;
    }
    return {roundTo<T>(r), roundTo<T>(angle)};
}

template <typename T>
Cx<T> logOf(Cx<T> z, bool f10)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan();
    Kind kx = kindOf(x), ky = kindOf(y);
    if (kx == Kind::kZero && ky == Kind::kZero) {
        volatile T vZero = absBits(x);
        T pi = f10 ? T(kPiLog10e) : CxConst<T>::kPi;
        return {T(-1) / vZero, copySign(fields(x).fSign ? pi : T(0), y)};
    }
    if (kx == Kind::kNan || ky == Kind::kNan)
        return {kx == Kind::kInf || ky == Kind::kInf ? T(__builtin_infl()) : nan, nan};
    PrecisionGuard<long double> guard;
    return logGuarded(x, y, f10);
}

template <typename T>
Cx<T> lnOf(Cx<T> z)
{
    return logOf(z, false);
}
template <typename T>
Cx<T> log10Of(Cx<T> z)
{
    return logOf(z, true);
}

// The root in the right half-plane: r = sqrt((|z| + x)/2) and s = y/(2r)
// for x > 0, the other way round otherwise, with parts near the ends of
// the 80-bit range scaled by 4 (or 2^-128) first.
template <typename T>
[[gnu::noipa]] Cx<T> sqrtFinite(T x, T y)
{
    long double a = x, b = y, k = 0;
    long double m = absBits(a) > absBits(b) ? absBits(a) : absBits(b);
    if (fields(m).iExp >= 0x7ffe - 2) {
        a *= 0.25L;
        b *= 0.25L;
        k = 1;
    } else if (fields(m).iExp < 0x3fff - 16000) {
        a *= 0x1p128L;
        b *= 0x1p128L;
        k = -64;
    }
    long double r, s;
    if (kindOf(y) == Kind::kZero) {
        long double t = sqrtRaw(absBits(a));
        r = a < 0 ? 0.0L : t;
        s = a < 0 ? t : 0.0L;
    } else if (kindOf(x) == Kind::kZero) {
        r = s = sqrtRaw(0.5L * absBits(b));
    } else {
        long double d = absL(a, b);
        if (a > 0) {
            r = sqrtRaw(0.5L * d + 0.5L * a);
            s = absBits((0.5L * b) / r);
        } else {
            s = sqrtRaw(0.5L * d - 0.5L * a);
            r = absBits((0.5L * b) / s);
        }
    }
    return {roundTo<T>(fscale(r, k)), copySign(roundTo<T>(fscale(s, k)), y)};
}

template <typename T>
Cx<T> sqrtOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan(), inf = T(__builtin_infl());
    Kind kx = kindOf(x), ky = kindOf(y);
    if (ky == Kind::kInf)
        return {inf, y};
    if (kx == Kind::kInf) {
        if (fields(x).fSign)
            return {ky == Kind::kNan ? nan : T(0), copySign(inf, y)};
        return {x, ky == Kind::kNan ? nan : copySign(T(0), y)};
    }
    if (kx == Kind::kNan || ky == Kind::kNan)
        return {nan, nan};
    PrecisionGuard<long double> guard;
    return sqrtFinite(x, y);
}

[[gnu::noipa]] Complex<long double> product(Complex<long double> a, Complex<long double> b) { return a * b; }

// z^c = e^(c log z), the product by the compiler's complex multiplication
// (which recovers the infinities of C's rules); the logarithm and the
// product are kept in long double, so that a float or double power does
// not inherit the rounding of a large c log z.  A product that is not
// finite goes through the exponential's table of the type.
template <typename T>
Cx<T> powOf(Cx<T> z, Cx<T> c)
{
    Cx<long double> l = logOf(Cx<long double>{z.re, z.im}, false);
    PrecisionGuard<long double> guard;
    Cx<long double> p = cx(product(cplx(Cx<long double>{c.re, c.im}), cplx(l)));
    if (isFinite(p.re) && isFinite(p.im))
        return expFinite<T>(p.re, p.im);
    return expOf(Cx<T>{roundTo<T>(p.re), roundTo<T>(p.im)});
}

}  // namespace

extern "C" {

COMPLEX_EXPORTS(cexp, expOf)
COMPLEX_EXPORTS(csqrt, sqrtOf)
COMPLEX_EXPORTS(clog, lnOf)
COMPLEX_EXPORTS(clog10, log10Of)
__complex__ double _std_cpow(__complex__ double z, __complex__ double c) { return cplx(powOf(cx(z), cx(c))); }
__complex__ float _std_cpowf(__complex__ float z, __complex__ float c) { return cplx(powOf(cx(z), cx(c))); }
__complex__ long double _std_cpowl(__complex__ long double z, __complex__ long double c)
{
    return cplx(powOf(cx(z), cx(c)));
}

}  // extern "C"
