// Bessel functions of integer order, Jn and Yn, in the three precisions.
//
// Jn: forward recurrence from J0 and J1 while n <= |x| (or, very far out,
// the asymptotic form); for n > |x| the series (x/2)^n/n! at tiny x, else
// the ratio J(n)/J(n-1) from a continued fraction, carried down to order 0
// by the backward recurrence (rescaled where it would overflow) and
// normalised by J0, or by J1 where |J1| is the larger.  Yn: forward recurrence from Y0 and Y1, which is stable
// for Y; it stops once the value has reached -infinity.
#include "bessel.h"

namespace {

using namespace math;
using namespace math::bessel;

inline double j0(double x) { return _std_j0(x); }
inline float j0(float x) { return _std_j0f(x); }
inline long double j0(long double x) { return _std_j0l(x); }
inline double j1(double x) { return _std_j1(x); }
inline float j1(float x) { return _std_j1f(x); }
inline long double j1(long double x) { return _std_j1l(x); }
inline double y0(double x) { return _std_y0(x); }
inline float y0(float x) { return _std_y0f(x); }
inline long double y0(long double x) { return _std_y0l(x); }
inline double y1(double x) { return _std_y1(x); }
inline float y1(float x) { return _std_y1f(x); }
inline long double y1(long double x) { return _std_y1l(x); }

// sqrt(2/(pi x)) cos(x - (2n + 1) pi/4) for Jn (fY false) or the sine for
// Yn, from sin x and cos x by n mod 4.
template <typename T>
long double asymptotic(long long n, T x, bool fY)
{
    using B = Traits<T>;
    long double s, c;
    B::trig(x, &s, &c);
    long double t;
    switch (n & 3) {
    case 0: t = fY ? s - c : c + s; break;
    case 1: t = fY ? -s - c : -c + s; break;
    case 2: t = fY ? -s + c : -c - s; break;
    default: t = fY ? s + c : c - s; break;
    }
    return B::kInvSqrtPi * t / B::sqrt(x);
}

// The order is taken as a long long, so that -n and 2n of every int are
// exact; the recurrences run in extended precision.
template <typename T>
long double jnOf(long long n, T x)
{
    using B = Traits<T>;
    if (isNan(x))
        return (long double)x + x;
    if (n < 0) {
        n = -n;
        x = -x;
    }
    if (n == 0)
        return j0(x);
    if (n == 1)
        return j1(x);
    bool fNeg = (n & 1) && fields(x).fSign;
    x = absBits(x);
    unsigned ix = key(x);
    long double b;
    if (x == 0 || !isFinite(x))
        b = 0;
    else if (n <= x) {
        if (ix >= B::kAsymptotic)
            b = asymptotic(n, x, false);
        else {
            long double a = j0(x);
            b = j1(x);
            for (long long i = 1; i < n; i++) {
                long double t = b;
                b = b * ((long double)(i + i) / x) - a;
                a = t;
            }
        }
    } else if (ix < B::kJnTiny) {
        if (n > B::kJnTinyOrder)
            b = 0;
        else {
            long double t = 0.5L * x;
            b = t;
            long double a = 1;
            for (long long i = 2; i <= n; i++) {
                a = a * (long double)i;
                b = b * t;
            }
            b = b / a;
        }
    } else {
        // The continued fraction of J(n)/J(n-1): its length k from the
        // recurrence q until q passes the limit.
        long double w = (long double)(n + n) / x, h = 2 / (long double)x;
        long double q0 = w, z = w + h, q1 = w * z - 1;
        long long k = 1;
        while (q1 < B::kFraction) {
            k++;
            z = z + h;
            long double t = z * q1 - q0;
            q0 = q1;
            q1 = t;
        }
        long double t = 0;
        for (long long i = 2 * (n + k); i >= n + n; i -= 2)
            t = 1 / ((long double)i / x - t);
        long double a = t;
        b = 1;
        // Down to order 0; b can overflow the type when n log(2n/x) is
        // large, and is then scaled back to 1 with a and t.
        long double tmp = (long double)n * B::log(T((long double)(n + n) / x));
        long double di = (long double)(2 * (n - 1));
        bool fRescale = tmp >= B::kLogLimit;
        for (long long i = n - 1; i > 0; i--) {
            long double u = b;
            b = b * di;
            b = b / x - a;
            a = u;
            di = di - 2;
            if (fRescale && b > B::kRescale) {
                a = a / b;
                t = t / b;
                b = 1;
            }
        }
        // b and a are now J0 and J1 up to one factor: normalise by the
        // larger of the two, which near a zero of J0 keeps the digits that
        // J0's own absolute error would cost.
        long double z0 = j0(x), z1 = j1(x);
        b = absBits(z0) >= absBits(z1) ? t * z0 / b : t * z1 / a;
    }
    return fNeg ? -b : b;
}

template <typename T>
long double ynOf(long long n, T x)
{
    using B = Traits<T>;
    if (isNan(x))
        return (long double)x + x;
    long double zero = 0;
    if (x == 0)
        return -1 / zero;
    if (x < 0)
        return zero / zero;
    int iSign = 1;
    if (n < 0) {
        n = -n;
        iSign = 1 - ((n & 1) << 1);
    }
    if (n == 0)
        return y0(x);
    if (n == 1)
        return iSign * (long double)y1(x);
    if (!isFinite(x))
        return 0;
    long double b;
    if (key(x) >= B::kAsymptotic)
        b = asymptotic(n, x, true);
    else {
        long double a = y0(x);
        b = y1(x);
        for (long long i = 1; i < n && !B::isMinusInf(b); i++) {
            long double t = b;
            b = ((long double)(i + i) / x) * b - a;
            a = t;
        }
    }
    return iSign > 0 ? b : -b;
}

// At 64-bit precision, rounded once to the type.
template <typename T, long double (*pfn)(long long, T)>
[[gnu::noipa]] long double guarded(long long n, T x)
{
    return pfn(n, x);
}

template <typename T, long double (*pfn)(long long, T)>
T rounded(int n, T x)
{
    long double r;
    {
        PrecisionGuard<long double> guard;
        r = guarded<T, pfn>(n, x);
    }
    return roundTo<T>(T(r));
}

}  // namespace

extern "C" {

double _std_jn(int n, double x) { return rounded<double, jnOf<double>>(n, x); }
float _std_jnf(int n, float x) { return rounded<float, jnOf<float>>(n, x); }
long double _std_jnl(int n, long double x) { return rounded<long double, jnOf<long double>>(n, x); }
double _std_yn(int n, double x) { return rounded<double, ynOf<double>>(n, x); }
float _std_ynf(int n, float x) { return rounded<float, ynOf<float>>(n, x); }
long double _std_ynl(int n, long double x) { return rounded<long double, ynOf<long double>>(n, x); }

}  // extern "C"
