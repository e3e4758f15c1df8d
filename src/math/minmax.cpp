// fmax, fmin, fdim, copysign and the bit forms of fabs.
#include "math_private.h"

namespace {

using math::fields;

// A NaN argument gives the other one (tested on the bits, so no exception
// is raised); of two values with different signs, fmax takes the positive
// one, so that fmax(-0, +0) is +0, and fmin the negative one.
template <typename T, bool fMax>
T pickT(T x, T y)
{
    if (math::isNan(x))
        return y;
    if (math::isNan(y))
        return x;
    bool fSignX = fields(x).fSign, fSignY = fields(y).fSign;
    if (fSignX != fSignY)
        return (fSignX == fMax) ? y : x;
    if constexpr (fMax)
        return x > y ? x : y;
    else
        return x < y ? x : y;
}

// The positive difference; the subtraction is rounded to T.
template <typename T>
T fdimT(T x, T y)
{
    if (math::isNan(x))
        return x;
    if (math::isNan(y))
        return y;
    return x > y ? math::roundTo<T>(x - y) : T(0);
}

}  // namespace

extern "C" {

double _std_fmax(double x, double y) { return pickT<double, true>(x, y); }
float _std_fmaxf(float x, float y) { return pickT<float, true>(x, y); }
long double _std_fmaxl(long double x, long double y) { return pickT<long double, true>(x, y); }
double _std_fmin(double x, double y) { return pickT<double, false>(x, y); }
float _std_fminf(float x, float y) { return pickT<float, false>(x, y); }
long double _std_fminl(long double x, long double y) { return pickT<long double, false>(x, y); }

double _std_fdim(double x, double y) { return fdimT(x, y); }
float _std_fdimf(float x, float y) { return fdimT(x, y); }
long double _std_fdiml(long double x, long double y) { return fdimT(x, y); }

double _std_copysign(double x, double y) { return math::copySign(x, y); }
float _std_copysignf(float x, float y) { return math::copySign(x, y); }
long double _std_copysignl(long double x, long double y) { return math::copySign(x, y); }

float _std_fabsf(float x) { return math::absBits(x); }
long double _std_fabsl(long double x) { return math::absBits(x); }

}  // extern "C"
