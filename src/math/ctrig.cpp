// The complex sine, cosine and tangent and their hyperbolic twins in the
// three precisions, with the special values of their tables.
//
// csin, ccos and ctan are csinh, ccosh and ctanh of i z turned back; the
// finite cases are computed at 64-bit precision in long double
// (complex_private.h).  From |u| = 40 on, sinh u and cosh u are both
// e^|u|/2, kept as m 2^n, so that a part overflows only where its value
// does and a zero sine gives a zero part, not infinity times zero.
// tanh(u + iv) is taken as (sinh u cosh u, sin v cos v)/(cos^2 v +
// sinh^2 u), whose denominator never cancels (cosh 2u + cos 2v does near
// the poles, and overflows with cosh 2u); from |u| = 23 on the real part is
// +-1 and the imaginary part 2 sin 2v e^(-2|u|).
#include "complex_private.h"

namespace {

using namespace math;

// (sinh u cos v, cosh u sin v), or with fCosh (cosh u cos v, sinh u sin v).
template <typename T>
[[gnu::noipa]] Cx<T> hyperFinite(T u, T v, bool fCosh)
{
    SinCos sc = sinCosL(v);
    long double au = absBits((long double)u), sh, ch, n = 0;
    if (au < 40.0L) {
        sh = _std_sinhl(u);
        ch = _std_coshl(au);
    } else {
        ScaledExp e = scaledExpL(au);
        sh = copySign(e.m, (long double)u);
        ch = e.m;
        n = e.n - 1;
    }
    long double re = (fCosh ? ch : sh) * sc.c, im = (fCosh ? sh : ch) * sc.s;
    return {roundTo<T>(scaleL(re, n)), roundTo<T>(scaleL(im, n))};
}

template <typename T>
Cx<T> hyperGuarded(T u, T v, bool fCosh)
{
    PrecisionGuard<long double> guard;
    return hyperFinite(u, v, fCosh);
}

inline bool sign(long double x) { return fields(x).fSign; }
template <typename T>
inline T neg(T x, bool f)
{
    return f ? -x : x;
}

template <typename T>
Cx<T> sinhOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan(), inf = T(__builtin_infl());
    Kind kx = kindOf(x), ky = kindOf(y);
    bool fNeg = sign(x);
    if (isFiniteKind(kx) && isFiniteKind(ky)) {
        Cx<T> r = hyperGuarded(absBits(x), y, false);
        return {neg(r.re, fNeg), r.im};
    }
    if (kx == Kind::kZero) {
        if (ky == Kind::kInf)
            raiseInvalid();
        return {x, nan};
    }
    if (kx == Kind::kFinite) {
        raiseInvalid();
        return {nan, nan};
    }
    if (kx == Kind::kInf) {
        if (ky == Kind::kZero)
            return {x, y};
        if (ky == Kind::kFinite) {
            SinCos sc = sinCosL(y);
            return {neg(copySign(inf, T(sc.c)), fNeg), copySign(inf, T(sc.s))};
        }
        if (ky == Kind::kInf)
            raiseInvalid();
        return {inf, nan};
    }
    return {nan, ky == Kind::kZero ? y : nan};
}

template <typename T>
Cx<T> coshOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan(), inf = T(__builtin_infl());
    Kind kx = kindOf(x), ky = kindOf(y);
    if (isFiniteKind(kx)) {
        if (isFiniteKind(ky))
            return hyperGuarded(x, y, true);
        if (ky == Kind::kInf)
            raiseInvalid();
        return {nan, kx == Kind::kZero ? T(0) : nan};
    }
    if (kx == Kind::kInf) {
        bool fNeg = sign(x);
        if (ky == Kind::kZero)
            return {inf, neg(y, fNeg)};
        if (ky == Kind::kFinite) {
            SinCos sc = sinCosL(y);
            return {copySign(inf, T(sc.c)), neg(copySign(inf, T(sc.s)), fNeg)};
        }
        if (ky == Kind::kInf)
            raiseInvalid();
        return {inf, nan};
    }
    return {nan, ky == Kind::kZero ? y : nan};
}

// The table of the sine is that of the hyperbolic sine with the parts'
// roles exchanged; the finite case is csinh(y + i|x|) turned back.
template <typename T>
Cx<T> sinOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan(), inf = T(__builtin_infl());
    Kind kx = kindOf(x), ky = kindOf(y);
    bool fNeg = sign(x);
    if (isFiniteKind(ky) && isFiniteKind(kx)) {
        Cx<T> r = hyperGuarded(y, absBits(x), false);
        return {neg(r.im, fNeg), r.re};
    }
    if (ky == Kind::kZero) {
        if (kx == Kind::kInf)
            raiseInvalid();
        return {nan, y};
    }
    if (ky == Kind::kFinite) {
        raiseInvalid();
        return {nan, nan};
    }
    if (ky == Kind::kInf) {
        if (kx == Kind::kZero)
            return {x, y};
        if (kx == Kind::kFinite) {
            SinCos sc = sinCosL(absBits(x));
            return {neg(copySign(inf, T(sc.s)), fNeg), neg(copySign(inf, T(sc.c)), sign(y))};
        }
        if (kx == Kind::kInf)
            raiseInvalid();
        return {nan, inf};
    }
    return {kx == Kind::kZero ? x : nan, nan};
}

template <typename T>
Cx<T> cosOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan(), inf = T(__builtin_infl());
    Kind kx = kindOf(x), ky = kindOf(y);
    if (!isFiniteKind(kx) || ky == Kind::kNan) {
        if (kx == Kind::kZero || ky == Kind::kZero) {
            if (kx == Kind::kInf)
                raiseInvalid();
            return {nan, T(0)};
        }
        if (ky == Kind::kInf) {
            if (kx == Kind::kInf)
                raiseInvalid();
            return {inf, nan};
        }
        if (isFiniteKind(ky))
            raiseInvalid();
        return {nan, nan};
    }
    return coshOf(Cx<T>{-y, x});
}

// tanh(u + iv) for finite parts.
template <typename T>
[[gnu::noipa]] Cx<T> tanhFinite(T u, T v)
{
    long double au = absBits((long double)u);
    if (au >= 23.0L) {
        SinCos sc = sinCosL(v);
        ScaledExp e = scaledExpL(-2.0L * au);
        long double im = scaleL(e.m * (4.0L * sc.s * sc.c), e.n);
        // 2 sin 2v/(e^2|u| + 2 cos 2v + e^-2|u|) to the last bit.
        if (e.n > -200.0L)
            im /= 1.0L + 2.0L * (sc.c - sc.s) * (sc.c + sc.s) * scaleL(e.m, e.n);
        return {roundTo<T>(sign(u) ? 0x1p-100L - 1.0L : 1.0L - 0x1p-100L), roundTo<T>(im)};
    }
    SinCos sc = sinCosL(v);
    long double s = _std_sinhl(u), ch = _std_coshl(au);
    long double d = sc.c * sc.c + (fields(s).iExp > 0x3fff - 8000 ? s * s : 0.0L);
    return {roundTo<T>(ch * s / d), roundTo<T>(sc.s * sc.c / d)};
}

template <typename T>
Cx<T> tanhGuarded(T u, T v)
{
    PrecisionGuard<long double> guard;
    return tanhFinite(u, v);
}

template <typename T>
Cx<T> tanhOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan();
    Kind kx = kindOf(x), ky = kindOf(y);
    if (isFiniteKind(kx) && isFiniteKind(ky))
        return tanhGuarded(x, y);
    if (kx == Kind::kInf)
        return {copySign(T(1), x), copySign(T(0), y)};
    if (ky == Kind::kZero)
        return z;
    if (ky == Kind::kInf)
        raiseInvalid();
    return {nan, nan};
}

// tan z = -i tanh(iz).
template <typename T>
Cx<T> tanOf(Cx<T> z)
{
    T x = z.re, y = z.im, nan = CxConst<T>::nan();
    Kind kx = kindOf(x), ky = kindOf(y);
    if (isFiniteKind(kx) && isFiniteKind(ky)) {
        Cx<T> w = tanhGuarded(T(-y), x);
        return {w.im, -w.re};
    }
    if (ky == Kind::kInf)
        return {copySign(T(0), x), copySign(T(1), y)};
    if (kx == Kind::kZero)
        return z;
    if (kx == Kind::kInf)
        raiseInvalid();
    return {nan, nan};
}

}  // namespace

extern "C" {

COMPLEX_EXPORTS(csin, sinOf)
COMPLEX_EXPORTS(ccos, cosOf)
COMPLEX_EXPORTS(ctan, tanOf)
COMPLEX_EXPORTS(csinh, sinhOf)
COMPLEX_EXPORTS(ccosh, coshOf)
COMPLEX_EXPORTS(ctanh, tanhOf)

}  // extern "C"
