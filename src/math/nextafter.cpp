// The neighbours of a value: nextafter and nexttoward, on the integer
// representation.
#include "math_private.h"

namespace {

using math::Fields;
using math::Format;
using math::fields;
using math::fromFields;

// One step of the magnitude of a non-zero value, up or down.  The 80-bit
// format keeps its integer bit in the significand: it is set whenever the
// exponent field is not 0, so a step up from the largest subnormal gives
// LDBL_MIN (never an unnormal) and a step down from LDBL_MIN the largest
// subnormal.
template <typename T>
Fields step(Fields f, bool fUp)
{
    using F = Format<T>;
    if constexpr (F::kManBits == 63) {
        constexpr unsigned long long kInt = 1ull << 63;
        if (fUp) {
            if (++f.ullMan == 0) {          // past the largest significand
                f.ullMan = kInt;
                f.iExp++;
            } else if (f.iExp == 0 && f.ullMan == kInt)
                f.iExp = 1;                 // subnormal to normal
        } else if (f.iExp != 0 && f.ullMan == kInt) {
            f.iExp--;
            f.ullMan = f.iExp ? ~0ull : kInt - 1;
        } else
            f.ullMan--;
    } else {
        constexpr unsigned long long kFraction = (1ull << F::kManBits) - 1;
        unsigned long long u = (unsigned long long)f.iExp << F::kManBits | f.ullMan;
        u += fUp ? 1 : -1ull;
        f.iExp = int(u >> F::kManBits);
        f.ullMan = u & kFraction;
    }
    return f;
}

// The neighbour of x in the direction of y (compared in y's type, which is
// long double for nexttoward).
template <typename T, typename Y>
T nextT(T x, Y y)
{
    if (math::isNan(x) || math::isNan(y))
        return math::roundTo<T>(T(Y(x) + y));
    if (Y(x) == y)
        return T(y);
    // A subnormal or zero result raises underflow and inexact (the square
    // of the smallest subnormal), an infinite one overflow and inexact;
    // the infinity is made on the bits, whatever the rounding direction.
    const T tiny = fromFields<T>(false, 0, 1);
    if (x == 0) {
        math::forceEval(tiny * tiny);
        return fromFields<T>(fields(y).fSign, 0, 1);
    }
    Fields f = fields(x);
    bool fUp = (Y(x) < y) == (x > 0);
    f = step<T>(f, fUp);
    if (f.iExp == Format<T>::kExpMax) {
        math::forceEval(x * x);
        return fromFields<T>(f.fSign, f.iExp, Format<T>::kManBits == 63 ? 1ull << 63 : 0);
    }
    if (f.iExp == 0)
        math::forceEval(tiny * tiny);
    return fromFields<T>(f.fSign, f.iExp, f.ullMan);
}

}  // namespace

extern "C" {

double _std_nextafter(double x, double y) { return nextT(x, y); }
float _std_nextafterf(float x, float y) { return nextT(x, y); }
long double _std_nextafterl(long double x, long double y) { return nextT(x, y); }
double _std_nexttoward(double x, long double y) { return nextT(x, y); }
float _std_nexttowardf(float x, long double y) { return nextT(x, y); }

}  // extern "C"

// nexttowardl is nextafterl: both arguments are long double already.
extern "C" long double _std_nexttowardl(long double, long double) __attribute__((alias("_std_nextafterl")));
