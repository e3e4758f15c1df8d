// The exponent of a value: frexp, ilogb, and scalbl with its special cases.
#include "math_private.h"
#include <math.h>

namespace {

using math::Fields;
using math::Format;
using math::fields;
using math::fromFields;

// The mantissa in [1/2, 1) with the sign of x, *pe the exponent.  Zero,
// infinity and NaN come back as they are, *pe 0; for long double the
// infinities and NaNs leave *pe alone.  A subnormal is normalised on its
// bits (a multiplication by a power of two would round its significand
// under a precision control below the type's).
template <typename T>
T frexpT(T x, int *pe)
{
    using F = Format<T>;
    Fields f = fields(x);
    if (f.iExp == F::kExpMax) {
        if constexpr (F::kManBits != 63)
            *pe = 0;
        return x;
    }
    if (f.ullMan == 0 && (F::kManBits == 63 || f.iExp == 0)) {
        *pe = 0;
        return x;
    }
    if (f.iExp == 0) {
        int iShift = __builtin_clzll(f.ullMan) - (63 - F::kManBits);
        f.ullMan <<= iShift;
        if constexpr (F::kManBits != 63)
            f.ullMan &= (1ull << F::kManBits) - 1;     // the hidden bit
        f.iExp = 1 - iShift;
    }
    *pe = f.iExp - (F::kBias - 1);
    return fromFields<T>(f.fSign, F::kBias - 1, f.ullMan);
}

constexpr int kIlogbZero = int(0x80000001u), kIlogbNan = 0x7fffffff;

// The unbiased exponent; a subnormal's is that of its top set bit.
template <typename T>
int ilogbT(T x)
{
    using F = Format<T>;
    Fields f = fields(x);
    if (f.iExp == F::kExpMax)
        return kIlogbNan;
    if (f.iExp != 0)
        return f.iExp - F::kBias;
    if (f.ullMan == 0)
        return kIlogbZero;
    int iTop = 63 - __builtin_clzll(f.ullMan);
    return F::kMinExp - (F::kManBits - iTop);
}

}  // namespace

extern "C" {

double _std_frexp(double x, int *pe) { return frexpT(x, pe); }
float _std_frexpf(float x, int *pe) { return frexpT(x, pe); }
long double _std_frexpl(long double x, int *pe) { return frexpT(x, pe); }

int _std_ilogb(double x) { return ilogbT(x); }
int _std_ilogbf(float x) { return ilogbT(x); }
int _std_ilogbl(long double x) { return ilogbT(x); }

// x·2^n for an integral n; n = -infinity gives a signed zero (NaN for an
// infinite or NaN x), a NaN n a quiet NaN, a non-integral n NaN.
long double _std_scalbl(long double x, long double n)
{
    if (math::isNan(n))
        return __builtin_nanl("");
    if (math::isNan(x))
        return x;
    if (!math::isFinite(n) && fields(n).fSign) {
        if (!math::isFinite(x))
            return math::roundTo<long double>(0.0L) / math::roundTo<long double>(0.0L);
        return math::copySign(0.0L, x);
    }
    long double nInt = n;
    __asm__("frndint" : "+t"(nInt));
    if (nInt != n)
        return math::roundTo<long double>(0.0L) / math::roundTo<long double>(0.0L);
    long double r;
    __asm__("fscale" : "=t"(r) : "0"(x), "u"(n));
    return r;
}

}  // extern "C"
