// The exponential and logarithm in extra precision that the gamma function
// of double stands on: __exp__D(x, c) = e^(x + c) for a small correction
// c, and __log__D(x) = ln x as a double-double.
#include "dd.h"
#include "exp_tables.h"
#include "tgamma_tables.h"

namespace {

using namespace math;

// Beyond these e^x overflows or underflows whatever c is.
constexpr double kLnHuge = 716.0210375184236, kLnTiny = -751.3715437269807;

}  // namespace

extern "C" {

// x = k ln 2 + hi - lo with hi exact and the correction folded into lo;
// e^r = 1 + r + r c'/(2 - c') on the reduced r = hi - lo.
double __exp__D(double x, double c)
{
    if (isNan(x))
        return x;
    if (x > kLnHuge)
        return isFinite(x) ? roundTo<double>(_std_scalb(1.0, 5000.0)) : x;
    if (x < kLnTiny)
        return isFinite(x) ? roundTo<double>(_std_scalb(1.0, -5000.0)) : 0.0;
    double t = x * coeffs::kInvLn2;
    int k = int(t < 0 ? t - 0.5 : t + 0.5);
    double hi = x - k * coeffs::kLn2Hi;
    double lo = k * coeffs::kLn2Lo - c;
    double r = hi - lo;
    double z = r * r;
    double cc = r - z * poly(z, coeffs::kExpP);
    double e = 1 + (hi - (lo - (r * cc) / (2 - cc)));
    return roundTo<double>(_std_scalb(e, double(k)));
}

// x = 2^m g, g in [1, 2), g = F + f with F = 1 + j/128: ln x =
// m ln 2 + ln F + ln(1 + f/F), the last as 2 atanh(u/2), u = 2f/(2F + f),
// split into u1 (a head whose products with F are exact) and u2; the heads
// of the table make m ln 2 + ln F exact.
Double __log__D(double x)
{
    int m = int(_std_logb(x));
    double g = _std_ldexp(x, -m);
    if (m == -1022) {
        int j = int(_std_logb(g));
        m += j;
        g = _std_ldexp(g, -j);
    }
    int j = int(128 * (g - 1) + 0.5);
    double F = (1.0 / 128) * j + 1;
    double f = g - F;
    double r2 = 1 / (2 * F + f);
    double u = 2 * f * r2;
    double v = u * u;
    double q = u * v * poly(v, coeffs::kLogDA);
    double u1;
    if (m != 0 || j != 0) {
        u1 = u + 513;
        u1 -= 513;
    } else
        u1 = trunc26(u);
    double u2 = (2 * (f - F * u1) - u1 * f) * r2;
    u1 += m * coeffs::kLogFHead[128] + coeffs::kLogFHead[j];
    u2 += coeffs::kLogFTail[j];
    u2 += q;
    u2 += coeffs::kLogFTail[128] * m;
    Double r;
    r.a = trunc26(u1 + u2);
    double t = u1 - r.a;
    r.b = t + u2;
    return r;
}

}  // extern "C"
