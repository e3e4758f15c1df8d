// The parts of a complex value, its conjugate, absolute value, argument
// and projection on the Riemann sphere, in the three precisions; z_abs,
// the absolute value of a double pair given by its address; and the
// helpers the other complex functions share.
#include "complex_private.h"
#include <errno.h>

namespace math {

void raiseInvalid()
{
    volatile long double vInf = __builtin_infl();
    forceEval(vInf * 0.0L);
}

// FSINCOS reduces |v| < 2^63 by its own 66-bit pi, which near multiples
// of pi/2 loses the result; v is reduced exactly here instead, as the sum
// of a double and the small rest, each by the double reduction, and the
// instruction runs on the remainder (|r| <= pi/4).  From 2^63 on sincosl
// reduces exactly itself.
SinCos sinCosL(long double v)
{
    constexpr long double kPio2Hi = 0xc90fdaa22168c234p-63L, kPio2Lo = 0xc4c6628b80dc1cd1p-127L;
    SinCos r;
    long double a = absBits(v);
    if (a <= 0.78L || a >= 0x1p63L) {
        _std_sincosl(v, &r.s, &r.c);
        return r;
    }
    double vh = v;
    double vl = v - vh;
    double y[2];
    int n = __ieee754_rem_pio2(vh, y);
    Sum rem;
    rem.add(y[0]);
    rem.add(y[1]);
    if (vl != 0) {
        n += __ieee754_rem_pio2(vl, y);
        rem.add(y[0]);
        rem.add(y[1]);
        long double t = rem.value();
        if (t > kPio2Hi / 2 || t < -kPio2Hi / 2) {
            bool fUp = t > 0;
            rem.add(fUp ? -kPio2Hi : kPio2Hi);
            rem.add(fUp ? -kPio2Lo : kPio2Lo);
            n += fUp ? 1 : -1;
        }
    }
    long double s, c;
    _std_sincosl(rem.value(), &s, &c);
    switch (n & 3) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
    }
}

long double absL(long double x, long double y)
{
    int iErrno = errno;
    long double r = _std_hypotl(x, y);
    errno = iErrno;
    return r;
}

long double scaleL(long double a, long double n)
{
    return fscale(a, n);
}

ScaledExp scaledExpL(long double u)
{
    if (fields(u).iExp >= 0x3fff + 14)
        return {1.0L, u < 0 ? -32768.0L : 32768.0L};
    ExpParts e = expParts(u, false);
    return {1.0L + e.p, e.i};
}

}  // namespace math

namespace {

using namespace math;

template <typename T>
Cx<T> conjOf(Cx<T> c)
{
    Fields f = fields(c.im);
    return {c.re, fromFields<T>(!f.fSign, f.iExp, f.ullMan)};
}

// An infinite part (a NaN beside it included) projects to (+inf, +-0).
template <typename T>
Cx<T> projOf(Cx<T> c)
{
    if (kindOf(c.re) == Kind::kInf || kindOf(c.im) == Kind::kInf)
        return {T(__builtin_infl()), copySign(T(0), c.im)};
    return c;
}

}  // namespace

extern "C" {

double _std_creal(__complex__ double z) { return __real__ z; }
float _std_crealf(__complex__ float z) { return __real__ z; }
long double _std_creall(__complex__ long double z) { return __real__ z; }
double _std_cimag(__complex__ double z) { return __imag__ z; }
float _std_cimagf(__complex__ float z) { return __imag__ z; }
long double _std_cimagl(__complex__ long double z) { return __imag__ z; }

COMPLEX_EXPORTS(conj, conjOf)

double _std_cabs(__complex__ double z) { return _std_hypot(__real__ z, __imag__ z); }
float _std_cabsf(__complex__ float z) { return _std_hypotf(__real__ z, __imag__ z); }
long double _std_cabsl(__complex__ long double z) { return _std_hypotl(__real__ z, __imag__ z); }
double z_abs(const double *pz) { return _std_hypot(pz[0], pz[1]); }

double _std_carg(__complex__ double z) { return _std_atan2(__imag__ z, __real__ z); }
float _std_cargf(__complex__ float z) { return _std_atan2f(__imag__ z, __real__ z); }
long double _std_cargl(__complex__ long double z) { return _std_atan2l(__imag__ z, __real__ z); }

COMPLEX_EXPORTS(cproj, projOf)

}  // extern "C"
