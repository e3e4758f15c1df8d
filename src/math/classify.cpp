// Classification of float, double and long double values by their bits.
// For long double the x87 80-bit rules hold: exponent 0 is zero or
// subnormal whatever the integer bit, the largest exponent is infinity when
// the 63 fraction bits below the integer bit are 0 (the integer bit is
// ignored) and NaN otherwise, and any other exponent is normal, unnormals
// included.
#include "libc.h"
#include "fpbits.h"
#include <math.h>

namespace {

struct Parts {
    unsigned exp, expMax;
    bool fSignificandZero;      // all significand bits, the integer bit too
    bool fFractionZero;         // the bits below the integer bit
    bool fNegative;
};

Parts parts(float x)
{
    IEEEf2bits u;
    u.f = x;
    bool fZero = u.bits.man == 0;
    return {u.bits.exp, kFloatExpMax, fZero, fZero, u.bits.sign != 0};
}

Parts parts(double x)
{
    IEEEd2bits u;
    u.d = x;
    bool fZero = u.bits.manh == 0 && u.bits.manl == 0;
    return {u.bits.exp, kDoubleExpMax, fZero, fZero, u.bits.sign != 0};
}

Parts parts(long double x)
{
    IEEEl2bits u;
    u.e = x;
    bool fFraction = (u.bits.manh & 0x7fffffffu) == 0 && u.bits.manl == 0;
    return {u.bits.exp, kLongExpMax, fFraction && !(u.bits.manh >> 31), fFraction, u.bits.sign != 0};
}

template <typename T>
int classify(T x)
{
    Parts p = parts(x);
    if (p.exp == 0)
        return p.fSignificandZero ? FP_ZERO : FP_SUBNORMAL;
    if (p.exp == p.expMax)
        return p.fFractionZero ? FP_INFINITE : FP_NAN;
    return FP_NORMAL;
}

template <typename T>
int infinite(T x)
{
    Parts p = parts(x);
    if (p.exp != p.expMax || !p.fFractionZero)
        return 0;
    return p.fNegative ? -1 : 1;
}

template <typename T>
int notANumber(T x)
{
    Parts p = parts(x);
    return p.exp == p.expMax && !p.fFractionZero;
}

template <typename T>
int finiteT(T x)
{
    return parts(x).exp != parts(x).expMax;
}

template <typename T>
int normal(T x)
{
    Parts p = parts(x);
    return p.exp != 0 && p.exp != p.expMax;
}

template <typename T>
int sign(T x)
{
    return parts(x).fNegative;
}

}  // namespace

extern "C" {

int __fpclassifyf(float x) { return classify(x); }
int __fpclassifyd(double x) { return classify(x); }
int __fpclassifyl(long double x) { return classify(x); }

int __isinff(float x) { return infinite(x); }
int __isinf(double x) { return infinite(x); }
int __isinfl(long double x) { return infinite(x); }

int __isnanf(float x) { return notANumber(x); }
int __isnan(double x) { return notANumber(x); }
int __isnanl(long double x) { return notANumber(x); }

int __isfinitef(float x) { return finiteT(x); }
int __isfinite(double x) { return finiteT(x); }
int __isfinitel(long double x) { return finiteT(x); }

int finite(double x) { return finiteT(x); }
int finitef(float x) { return finiteT(x); }

int __isnormalf(float x) { return normal(x); }
int __isnormal(double x) { return normal(x); }
int __isnormall(long double x) { return normal(x); }

int __signbitf(float x) { return sign(x); }
int __signbit(double x) { return sign(x); }
int __signbitl(long double x) { return sign(x); }

}  // extern "C"
