// What the complex functions share: the value as two parts, the constants
// of each type, and the 80-bit helpers their finite cases compute with.
//
// A complex value crosses the interface as the compiler's own complex type
// (__complex__ T), which gives the calling convention the library's users
// expect: a float complex result in EAX:EDX, a double or long double one
// through the hidden pointer the callee pops.  Inside, the functions work
// on Cx<T>, the two parts.
//
// The finite cases of every precision are computed in long double at
// 64-bit precision (the functions set it for their computation, keeping
// the caller's rounding direction) and rounded to the type once, so that a
// float or double part errs by little more than that rounding.  Nothing
// here sets errno: the complex functions report only through the flags.
#pragma once

#include "math_private.h"

namespace math {

template <typename T>
struct Cx {
    T re, im;
};

// The compiler's complex type of each part type.
template <typename T>
struct ComplexOf;
template <>
struct ComplexOf<float> {
    using Type = __complex__ float;
};
template <>
struct ComplexOf<double> {
    using Type = __complex__ double;
};
template <>
struct ComplexOf<long double> {
    using Type = __complex__ long double;
};
template <typename T>
using Complex = typename ComplexOf<T>::Type;

inline Cx<float> cx(__complex__ float z) { return {__real__ z, __imag__ z}; }
inline Cx<double> cx(__complex__ double z) { return {__real__ z, __imag__ z}; }
inline Cx<long double> cx(__complex__ long double z) { return {__real__ z, __imag__ z}; }
template <typename T>
inline Complex<T> cplx(T re, T im)
{
    Complex<T> z;
    __real__ z = re;
    __imag__ z = im;
    return z;
}
template <typename T>
inline Complex<T> cplx(Cx<T> c)
{
    return cplx(c.re, c.im);
}

// The class of a part: zero, finite (not zero), infinite or NaN, by the bits.
enum class Kind { kZero, kFinite, kInf, kNan };
template <typename T>
inline Kind kindOf(T x)
{
    Fields f = fields(x);
    if (f.iExp == Format<T>::kExpMax)
        return isNan(x) ? Kind::kNan : Kind::kInf;
    return f.iExp == 0 && f.ullMan == 0 ? Kind::kZero : Kind::kFinite;
}
inline bool isFiniteKind(Kind k) { return k == Kind::kZero || k == Kind::kFinite; }

// The constants in each type (pi, pi/2, pi/4, 3pi/4 rounded to it) and the
// quiet NaN of the tables.  long double takes the x87's own pi.
template <typename T>
struct CxConst;
template <>
struct CxConst<float> {
    static constexpr float kPi = 0x1.921fb6p+1f, kPi2 = 0x1.921fb6p+0f, kPi4 = 0x1.921fb6p-1f,
                           k3Pi4 = 0x1.2d97c8p+1f;
    static float nan() { return __builtin_nanf(""); }
};
template <>
struct CxConst<double> {
    static constexpr double kPi = 0x1.921fb54442d18p+1, kPi2 = 0x1.921fb54442d18p+0, kPi4 = 0x1.921fb54442d18p-1,
                            k3Pi4 = 0x1.2d97c7f3321d2p+1;
    static double nan() { return __builtin_nan(""); }
};
template <>
struct CxConst<long double> {
    static constexpr long double kPi = 0xc.90fdaa22168c235p-2L, kPi2 = 0xc.90fdaa22168c235p-3L,
                                 kPi4 = 0xc.90fdaa22168c235p-4L, k3Pi4 = 0x9.6cbe3f9990e91a8p-2L;
    static long double nan() { return __builtin_nanl(""); }
};

// A sum of exact terms with the rounding error of each addition kept (the
// terms given largest first do best).
struct Sum {
    long double s = 0, c = 0;
    void add(long double t)
    {
        long double u = s + t;
        c += absBits(s) >= absBits(t) ? (s - u) + t : (t - u) + s;
        s = u;
    }
    long double value() const { return s + c; }
};

// Adds a^2 to a sum as three exact terms (the halves of a have 32
// significant bits).
inline void addSquare(Sum &sum, long double a)
{
    long double h = high32(a), l = a - h;
    sum.add(h * h);
    sum.add(2 * h * l);
    sum.add(l * l);
}

// log |x + iy| for finite parts, not both zero: log1p of the exactly summed
// x^2 + y^2 - 1 near the unit circle, log a + log1p((b/a)^2)/2 elsewhere
// (a the larger part).
long double logAbsL(long double x, long double y);

// Raises invalid (infinity times zero, as the x87 computes it).
void raiseInvalid();

// ---- 80-bit helpers (called at 64-bit precision) -------------------------------

// sin v and cos v.
struct SinCos {
    long double s, c;
};
SinCos sinCosL(long double v);

// |x + iy| without spurious overflow or underflow and without errno.
long double absL(long double x, long double y);

// a * 2^n for a finite, rounding once (overflow to infinity, underflow to
// zero or a subnormal, with their flags).
long double scaleL(long double a, long double n);

// e^u for finite u as m 2^n (m in [1, 2) up to rounding), for any u: beyond
// the range where it is finite n is +-32768, so that scaleL(m c, n) gives
// the overflow or underflow of e^u c for any c not zero.
struct ScaledExp {
    long double m, n;
};
ScaledExp scaledExpL(long double u);

}  // namespace math

// The three exports of a function of one complex argument: _std_NAME,
// _std_NAMEf and _std_NAMEl, each calling OF (a template over the part
// type) on the parts.
#define COMPLEX_EXPORTS(name, of)                                                                         \
    __complex__ double _std_##name(__complex__ double z) { return math::cplx(of(math::cx(z))); }          \
    __complex__ float _std_##name##f(__complex__ float z) { return math::cplx(of(math::cx(z))); }         \
    __complex__ long double _std_##name##l(__complex__ long double z) { return math::cplx(of(math::cx(z))); }

// The real functions the complex ones are made of (their own precision).
extern "C" {
double _std_atan2(double, double);
float _std_atan2f(float, float);
long double _std_atan2l(long double, long double);
double _std_hypot(double, double);
float _std_hypotf(float, float);
long double _std_hypotl(long double, long double);
long double _std_sinhl(long double);
long double _std_coshl(long double);
long double _std_asinl(long double);
long double _std_acosl(long double);
}
