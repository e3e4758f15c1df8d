// Double-double values of the gamma function of double (tgamma.cpp) and of
// its exponential and logarithm (exp_log_d.cpp): a head truncated to 26
// significant bits, so that products of heads are exact, and a tail.
//
// The steps rely on each assignment rounding to double (-ffloat-store):
// a sum assigned once is rounded once, whatever the caller's precision.
#pragma once

#include "math_private.h"

namespace math {

struct Double {
    double a, b;
};

// x with the 27 lowest bits of its significand cleared.
inline double trunc26(double x)
{
    return withLowWord(x, lowWord(x) & 0xf8000000u);
}

// a + b as a truncated head and a tail, for |a| much larger than |b|.
inline Double ddSum(double a, double b)
{
    Double r;
    double s = a + b;
    r.a = trunc26(s);
    double t = a - r.a;
    r.b = t + b;
    return r;
}

}  // namespace math

extern "C" {
math::Double __log__D(double x);
double __exp__D(double x, double c);
}
