// The inverse complex circular and hyperbolic functions in the three
// precisions, with the special values of their tables.
//
// casin and cacos of a + ib (a, b >= 0) follow the method of Hull,
// Fairgrieve and Tang: with R = |z + 1|, S = |z - 1|, A = (R + S)/2 and
// B = a/A, the real parts are asin B and acos B, or near B = 1 arc tangents
// of quotients free of cancellation, and the imaginary part is
// log(A + sqrt(A^2 - 1)), near A = 1 as log1p of A - 1 formed without
// subtracting; casinh and cacosh are the same values turned, and the signs
// come from the symmetries.  catanh of a + ib is (log1p(4a/((1 - a)^2 +
// b^2))/4, atan2(2b, 1 - a^2 - b^2)/2) with the squares of the last
// summed exactly; catan is catanh turned.  All run at 64-bit precision in
// long double (complex_private.h); parts beyond 2^8000 take the
// asymptotic forms, whose squares would overflow.
#include "complex_private.h"

namespace {

using namespace math;

constexpr long double kLn2 = 0xb.17217f7d1cf79acp-4L;
constexpr long double kHuge = 0x1p8000L;

inline long double fpatan(long double y, long double x) { return _std_atan2l(y, x); }

// b^2, or 0 where it would only underflow beside the other terms.
inline long double squareOf(long double b) { return fields(b).iExp > 0x3fff - 8000 ? b * b : 0.0L; }

// casin(a + ib) for finite a, b >= 0: its imaginary part and the real
// part of the kind asked for (only that one, so that exact values stay
// exact): asin's, acos's, or pi less acos's.
enum class Real { kAsin, kAcos, kPiLessAcos };
struct AsinParts {
    long double re, im;
};

inline long double realOf(Real real, long double y, long double x)
{
    if (real == Real::kAsin)
        return fpatan(y, x);
    long double r = fpatan(x, y);
    return real == Real::kAcos ? r : CxConst<long double>::kPi - r;
}

[[gnu::noipa]] AsinParts asinCore(long double a, long double b, Real real)
{
    constexpr long double kBcross = 0.6417L, kAcross = 1.5L, kTiny = 0x1p-33L;
    if (a > kHuge || b > kHuge)
        return {realOf(real, a, b), logAbsL(a, b) + kLn2};
    if (a < kTiny && b < kTiny)
        return {real == Real::kAsin ? a : realOf(real, a, 1.0L), b};
    long double r = absL(a + 1.0L, b), s = absL(a - 1.0L, b);
    long double big = 0.5L * (r + s), q = a / big;
    long double y2 = squareOf(b);
    AsinParts p;
    if (q <= kBcross) {
        p.re = realOf(real, q, sqrtRaw((1.0L - q) * (1.0L + q)));
    } else {
        long double d;
        if (a <= 1.0L)
            d = sqrtRaw(0.5L * (big + a) * (y2 / (r + (a + 1.0L)) + (s + (1.0L - a))));
        else
            d = b * sqrtRaw(0.5L * ((big + a) / (r + (a + 1.0L)) + (big + a) / (s + (a - 1.0L))));
        // (Signed zeros of the directed modes would turn the angle.)
        p.re = realOf(real, a, absBits(d));
    }
    if (big <= kAcross) {
        long double am1;
        if (a < 1.0L) {
            // b^2 underflows: the value is b/sqrt(1 - a^2) to the last bit.
            if (fields(b).iExp < 0x3fff - 8000) {
                p.im = b / sqrtRaw((1.0L - a) * (1.0L + a));
                return p;
            }
            am1 = 0.5L * (y2 / (r + (a + 1.0L)) + y2 / (s + (1.0L - a)));
        } else {
            am1 = 0.5L * (y2 / (r + (a + 1.0L)) + (s + (a - 1.0L)));
        }
        // A - 1 = 0 (z on the real segment [-1, 1]): +0 in every mode.
        p.im = am1 == 0 ? 0.0L : _std_log1pl(am1 + sqrtRaw(am1 * (big + 1.0L)));
    } else {
        p.im = _std_logl(big + sqrtRaw(big * big - 1.0L));
    }
    return p;
}

AsinParts asinGuarded(long double a, long double b, Real real)
{
    PrecisionGuard<long double> guard;
    return asinCore(a, b, real);
}

[[gnu::noipa]] long double difference(long double a, long double b) { return a - b; }

// catanh(a + ib) for finite a, b >= 0.
[[gnu::noipa]] Cx<long double> atanhCore(long double a, long double b)
{
    if (a > kHuge || b > kHuge) {
        long double h = absL(a, b);
        return {(a / h) / h, 0.5L * fpatan(2.0L * ((b / h) / h), -1.0L)};
    }
    long double re;
    long double am = 1.0L - a;
    if (am == 0 && fields(b).iExp < 0x3fff - 8000)
        re = 0.5L * (kLn2 - _std_logl(b));
    else
        re = 0.25L * _std_log1pl(4.0L * a / (am * am + squareOf(b)));
    Sum d;
    d.add(1.0L);
    Sum sq;
    if (squareOf(a) != 0)
        addSquare(sq, a);
    if (squareOf(b) != 0)
        addSquare(sq, b);
    d.add(-sq.s);
    d.add(-sq.c);
    long double den = d.value();
    return {re, 0.5L * fpatan(2.0L * b, den == 0 ? 0.0L : den)};
}

Cx<long double> atanhGuarded(long double a, long double b)
{
    PrecisionGuard<long double> guard;
    return atanhCore(a, b);
}

template <typename T>
Cx<T> asinhOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan(), inf = T(__builtin_infl());
    Kind kx = kindOf(x), ky = kindOf(y);
    if (!isFiniteKind(kx) || !isFiniteKind(ky)) {
        if (ky == Kind::kInf)
            return {copySign(inf, x), kx == Kind::kNan ? nan : copySign(isFiniteKind(kx) ? CxConst<T>::kPi2 : CxConst<T>::kPi4, y)};
        if (!isFiniteKind(kx)) {
            bool fZero = (kx == Kind::kInf && isFiniteKind(ky)) || (kx == Kind::kNan && ky == Kind::kZero);
            return {x, fZero ? copySign(T(0), y) : nan};
        }
        return {nan, nan};
    }
    if (kx == Kind::kZero && ky == Kind::kZero)
        return z;
    // asinh z = -i asin(iz): the parts of casin(|y| + i|x|) exchanged.
    AsinParts p = asinGuarded(absBits(y), absBits(x), Real::kAsin);
    return {copySign(roundTo<T>(p.im), x), copySign(roundTo<T>(p.re), y)};
}

template <typename T>
Cx<T> asinOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan();
    Kind kx = kindOf(x), ky = kindOf(y);
    if (kx == Kind::kNan || ky == Kind::kNan) {
        if (kx == Kind::kZero)
            return z;
        if (kx == Kind::kInf || ky == Kind::kInf)
            return {nan, copySign(T(__builtin_infl()), y)};
        return {nan, nan};
    }
    Cx<T> w = asinhOf(Cx<T>{T(-y), x});
    return {w.im, T(-w.re)};
}

template <typename T>
Cx<T> acosOf(Cx<T> z)
{
    T x = z.re, y = z.im;
    if (isFiniteKind(kindOf(x)) && isFiniteKind(kindOf(y))) {
        // pi/2 - asin z would cancel where acos z is small.
        AsinParts p = asinGuarded(absBits(x), absBits(y), fields(x).fSign ? Real::kPiLessAcos : Real::kAcos);
        return {roundTo<T>(p.re), T(-copySign(roundTo<T>(p.im), y))};
    }
    Cx<T> w = asinOf(z);
    PrecisionGuard<long double> guard;
    return {roundTo<T>(difference(CxConst<T>::kPi2, w.re)), T(-w.im)};
}

template <typename T>
Cx<T> acoshOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan(), inf = T(__builtin_infl());
    Kind kx = kindOf(x), ky = kindOf(y);
    bool fNeg = fields(x).fSign;
    if (!isFiniteKind(kx) || !isFiniteKind(ky)) {
        if (ky == Kind::kInf) {
            T angle = kx == Kind::kInf ? (fNeg ? CxConst<T>::k3Pi4 : CxConst<T>::kPi4) : CxConst<T>::kPi2;
            return {inf, kx == Kind::kNan ? nan : copySign(angle, y)};
        }
        if (kx == Kind::kInf)
            return {inf, ky == Kind::kNan ? nan : copySign(fNeg ? CxConst<T>::kPi : T(0), y)};
        return {nan, nan};
    }
    if (kx == Kind::kZero && ky == Kind::kZero)
        return {T(0), copySign(CxConst<T>::kPi2, y)};
    // acosh z = +-i acos z on the principal branch: (|Im acos z|, Re acos z
    // with the sign of y).
    AsinParts p = asinGuarded(absBits(x), absBits(y), fNeg ? Real::kPiLessAcos : Real::kAcos);
    return {roundTo<T>(p.im), copySign(roundTo<T>(p.re), y)};
}

template <typename T>
Cx<T> atanhOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan();
    Kind kx = kindOf(x), ky = kindOf(y);
    if (!isFiniteKind(kx) || !isFiniteKind(ky)) {
        if (ky == Kind::kInf)
            return {copySign(T(0), x), copySign(CxConst<T>::kPi2, y)};
        if (kx == Kind::kInf || kx == Kind::kZero)
            return {copySign(T(0), x), isFiniteKind(ky) ? copySign(CxConst<T>::kPi2, y) : nan};
        return {nan, nan};
    }
    if (kx == Kind::kZero && ky == Kind::kZero)
        return z;
    Cx<long double> w = atanhGuarded(absBits(x), absBits(y));
    return {copySign(roundTo<T>(w.re), x), copySign(roundTo<T>(w.im), y)};
}

// atan z = -i atanh(iz): the parts of catanh(|y| + i|x|) exchanged.
template <typename T>
Cx<T> atanOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan();
    Kind kx = kindOf(x), ky = kindOf(y);
    if (!isFiniteKind(kx) || !isFiniteKind(ky)) {
        if (kx == Kind::kInf)
            return {copySign(CxConst<T>::kPi2, x), copySign(T(0), y)};
        if (ky == Kind::kInf)
            return {isFiniteKind(kx) ? copySign(CxConst<T>::kPi2, x) : nan, copySign(T(0), y)};
        if (ky == Kind::kZero)
            return {nan, copySign(T(0), y)};
        return {nan, nan};
    }
    if (kx == Kind::kZero && ky == Kind::kZero)
        return z;
    Cx<long double> w = atanhGuarded(absBits(y), absBits(x));
    return {copySign(roundTo<T>(w.im), x), copySign(roundTo<T>(w.re), y)};
}

}  // namespace

extern "C" {

COMPLEX_EXPORTS(casinh, asinhOf)
COMPLEX_EXPORTS(cacosh, acoshOf)
COMPLEX_EXPORTS(catanh, atanhOf)
COMPLEX_EXPORTS(casin, asinOf)
COMPLEX_EXPORTS(cacos, acosOf)
COMPLEX_EXPORTS(catan, atanOf)

}  // extern "C"
