// asinl, acosl, atanl and atan2l on the x87's FPATAN, the arc tangent of
// st(1)/st(0) with the quadrant taken from both signs.  acosl and asinl
// store EDOM in errno when their result is a NaN (|x| > 1 or a NaN x).
#include "math_private.h"

namespace {

inline long double fpatan(long double y, long double x)
{
    long double r;
    __asm__("fpatan" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
}

// sqrt(1 - x^2) formed as sqrt((1 - x)(1 + x)): 1 - x is exact near |x| = 1,
// where 1 - x*x would lose the low bits of x^2.
inline long double cosineOf(long double x)
{
    return math::sqrtRaw((1.0L - x) * (1.0L + x));
}

long double domainChecked(long double r)
{
    if (math::isNan(r))
        *_errno() = 33;                         // EDOM
    return r;
}

}  // namespace

extern "C" {

long double _std_acosl(long double x) { return domainChecked(fpatan(cosineOf(x), x)); }

// atan(x / sqrt(1 - x^2)) taken as the angle of (sqrt(1 - x^2), x), which
// needs no quotient: asinl(±1) is ±pi/2 without a division by zero.
long double _std_asinl(long double x) { return domainChecked(fpatan(x, cosineOf(x))); }

long double _std_atanl(long double x) { return fpatan(x, 1.0L); }
long double _std_atan2l(long double y, long double x) { return fpatan(y, x); }

}  // extern "C"
