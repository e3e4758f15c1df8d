// Log-gamma ln|G(x)| with the sign of G in three precisions, and its
// wrappers: lgamma, gamma and their float and long double forms leave the
// sign in signgam, the _r forms store it through their pointer.
//
// One algorithm: tiny |x| gives -log|x|; a negative x is reflected,
// lnG(x) = log(pi/|x sin(pi x)|) - lnG(-x); below 2 the argument is taken
// to an approximation around 1, the minimum or 2; up to 8 it is
// G(2 + y) times the product (y + 2)...(y + i - 1); beyond, Stirling's
// series.  Float and double share the published approximations (a
// polynomial around 2, one around the minimum and rational ones); long
// double has rational approximations of its own in each case.
#include "math_private.h"
#include "lgamma_tables.h"
#include "trig_tables.h"

namespace {

using namespace math;

template <typename T>
struct Lg;

template <>
struct Lg<double> {
    static constexpr unsigned kTiny = 0x3b900000;   // 2^-70
    static constexpr unsigned kInteger = 0x43300000; // 2^52: every value an integer
    static constexpr unsigned kNine = 0x3feccccd, kA = 0x3fe76944, kB = 0x3fcda661;  // 0.9, 0.7316, 0.2316
    static constexpr unsigned kC = 0x3ffbb4c3, kD = 0x3ff3b4c4;                      // 1.7316, 1.2316
    static constexpr unsigned kTwo = 0x40000000, kEight = 0x40200000, kHuge = 0x43900000;  // 2^58
    static constexpr double kPi = trig::kPi;
    static double log(double x) { return _std_log(x); }
};

// The tiny threshold is 2^-21 (where -log|x| is already rounded right):
// below 2^-63 the reflection's pi x^2 is beyond float's range.
template <>
struct Lg<float> {
    static constexpr unsigned kTiny = 0x35000000, kInteger = 0x4b000000, kNine = 0x3f666667,
                              kA = 0x3f3b4a20, kB = 0x3e6d3308, kC = 0x3fdda618, kD = 0x3f9da620,
                              kTwo = 0x40000000, kEight = 0x41000000, kHuge = 0x5c800000;
    static constexpr float kPi = trig::kPiF;
    static float log(float x) { return _std_logf(x); }
};

template <>
struct Lg<long double> {
    static constexpr unsigned kTiny = 0x3fc08000;   // 2^-63
    static constexpr unsigned kInteger = 0x7fff0000; // none: sinPi settles the integers
    static constexpr unsigned kNine = 0x3ffee666, kA = 0x3ffebb4a, kB = 0x3ffced33, kC = 0x3fffdda6,
                              kD = 0x3fff9da6, kTwo = 0x40008000, kEight = 0x40028000, kHuge = 0x40418000;
    static constexpr long double kPi = 0xc90fdaa22168c235p-62L;
    static long double log(long double x) { return _std_logl(x); }
};

// ---- sin(pi x) for x < 0 ----------------------------------------------------
// The argument y = -x is taken modulo 2 without raising inexact for an
// integer; the kernel on the octant's remainder gives sin(pi y), and the
// result is its negation.  A negative integer gives 0.

inline double kSin(double x) { return __kernel_sin(x, 0.0, 0); }
inline double kCos(double x) { return __kernel_cos(x, 0.0); }
inline float kSin(float x) { return __kernel_sinf(x, 0.0f, 0); }
inline float kCos(float x) { return __kernel_cosf(x, 0.0f); }
inline long double kSin(long double x) { return _std_sinl(x); }
inline long double kCos(long double x) { return _std_cosl(x); }
inline double floorOf(double x) { return _std_floor(x); }
inline float floorOf(float x) { return _std_floorf(x); }
inline long double floorOf(long double x) { return _std_floorl(x); }

// The parity limits: from 2^(kDigits - 1) every value is an integer, from
// 2^kDigits an even one.
template <typename T>
bool parity(T y, bool *pOdd)
{
    Fields f = fields(y);
    int e = f.iExp - Format<T>::kBias;
    if (e >= Format<T>::kDigits) {
        *pOdd = false;
        return true;
    }
    if (e < Format<T>::kDigits - 1)
        return false;
    *pOdd = (f.ullMan & 1) != 0;
    return true;
}

template <typename T>
T sinPi(T x)
{
    using G = Lg<T>;
    if (absBits(x) < T(0.25))
        return kSin(G::kPi * x);
    T y = -x;
    bool fOdd = false;
    int n;
    T z = floorOf(y);
    if (z != y) {
        y = T(0.5) * y;
        y = 2 * (y - floorOf(y));   // y mod 2 in [0, 2)
        n = int(y * 4);
    } else if (parity(y, &fOdd)) {
        y = fOdd ? T(1) : T(0);
        n = fOdd ? 4 : 0;
    } else {
        // An integer below 2^(digits - 1): the parity of its floor taken
        // without inexact (it is exact).
        T h = T(0.5) * y;
        fOdd = floorOf(h) != h;
        y = fOdd ? T(1) : T(0);
        n = fOdd ? 4 : 0;
    }
    switch (n) {
    case 0: y = kSin(G::kPi * y); break;
    case 1:
    case 2: y = kCos(G::kPi * (T(0.5) - y)); break;
    case 3:
    case 4: y = kSin(G::kPi * (1 - y)); break;
    case 5:
    case 6: y = -kCos(G::kPi * (y - T(1.5))); break;
    default: y = kSin(G::kPi * (y - 2)); break;
    }
    return -y;
}

// ---- The approximations below 2 (case 0 around 2, 1 around the minimum,
// 2 around 1) and from 2 to 8 --------------------------------------------------

template <typename T>
struct Tables;

template <>
struct Tables<double> {
    static constexpr auto &kA = coeffs::kLgA, &kT = coeffs::kLgT, &kU = coeffs::kLgU, &kV = coeffs::kLgV,
                          &kS = coeffs::kLgS, &kR = coeffs::kLgR, &kW = coeffs::kLgW;
    static constexpr double kTc = coeffs::kLgTc, kTf = coeffs::kLgTf, kTt = coeffs::kLgTt;
};

template <>
struct Tables<float> {
    static constexpr auto &kA = coeffs::kLgAF, &kT = coeffs::kLgTF, &kU = coeffs::kLgUF, &kV = coeffs::kLgVF,
                          &kS = coeffs::kLgSF, &kR = coeffs::kLgRF, &kW = coeffs::kLgWF;
    static constexpr float kTc = coeffs::kLgTcF, kTf = coeffs::kLgTfF, kTt = coeffs::kLgTtF;
};

// Float and double: the published forms.
template <typename T>
struct Approx {
    using C = Tables<T>;
    static constexpr T kTc = C::kTc;

    // lnG(2 - y) = y (a0 + a1 y + ...) - y/2, even and odd terms apart.
    static T case0(T y)
    {
        const T *a = C::kA;
        T z = y * y;
        T p1 = a[10], p2 = a[11];
        for (int i = 8; i >= 0; i -= 2) {
            p1 = a[i] + z * p1;
            p2 = a[i + 1] + z * p2;
        }
        p2 = z * p2;
        T p = y * p1 + p2;
        return p - T(0.5) * y;
    }

    // lnG(tc + y) = tf - tt + y^2 (t0 + t1 y + ...), the terms in three
    // interleaved sums of y^3.
    static T case1(T y)
    {
        const T *t = C::kT;
        T z = y * y;
        T w = z * y;
        T p1 = t[12], p2 = t[13], p3 = t[14];
        for (int i = 9; i >= 0; i -= 3) {
            p1 = t[i] + w * p1;
            p2 = t[i + 1] + w * p2;
            p3 = t[i + 2] + w * p3;
        }
        T p = z * p1 - (C::kTt - w * (p2 + y * p3));
        return C::kTf + p;
    }

    // lnG(1 + y) = -y/2 + y U(y)/V(y).
    static T case2(T y)
    {
        T p1 = y * poly(y, C::kU);
        T p2 = poly1(y, C::kV);
        return T(-0.5) * y + p1 / p2;
    }

    // lnG(2 + y) = y/2 + y S(y)/R(y), 0 <= y < 1.
    static T two(T y)
    {
        T p = y * poly(y, C::kS);
        T q = poly1(y, C::kR);
        return T(0.5) * y + p / q;
    }

    // Stirling: (x - 1/2)(log x - 1) + w(1/x).
    static T stirling(T x, T t)
    {
        const T *c = C::kW;
        T z = 1 / x;
        T y = z * z;
        T w = c[6];
        for (int i = 5; i >= 2; i--)
            w = c[i] + y * w;
        w = c[0] + z * (c[1] + y * w);
        return (x - T(0.5)) * (t - 1) + w;
    }
};

// Long double: rational approximations of its own.
template <>
struct Approx<long double> {
    static constexpr long double kTc = coeffs::kLgTcL;

    static long double case0(long double y)
    {
        long double p = y * poly(y, coeffs::kLgP0L);
        long double q = polyMonic(y, coeffs::kLgQ0L);
        return -0.5L * y + p / q;
    }
    static long double case1(long double y)
    {
        long double p = y * poly(y, coeffs::kLgP1L);
        long double q = polyMonic(y, coeffs::kLgQ1L);
        return coeffs::kLgTfL + (p / q + coeffs::kLgTtL);
    }
    static long double case2(long double y)
    {
        long double p = y * poly(y, coeffs::kLgP2L);
        long double q = polyMonic(y, coeffs::kLgQ2L);
        return -0.5L * y + p / q;
    }
    static long double two(long double y)
    {
        long double p = y * poly(y, coeffs::kLgP3L);
        long double q = polyMonic(y, coeffs::kLgQ3L);
        return 0.5L * y + p / q;
    }
    static long double stirling(long double x, long double t)
    {
        long double z = 1 / x;
        long double w = coeffs::kLgW0L + z * poly(z * z, coeffs::kLgWL);
        return (x - 0.5L) * (t - 1) + w;
    }
};

template <typename T>
[[gnu::noipa]] T lgammaOf(T x, int *pSign)
{
    using G = Lg<T>;
    using A = Approx<T>;
    *pSign = 1;
    if (!isFinite(x))
        return x * x;
    Fields f = fields(x);
    unsigned ix = key(x);
    if (x == 0)
        return roundTo<T>(1 / absBits(x));
    if (ix < G::kTiny) {
        if (f.fSign) {
            *pSign = -1;
            return roundTo<T>(-G::log(-x));
        }
        return roundTo<T>(-G::log(x));
    }
    T nadj = 0;
    if (f.fSign) {
        T zero = 0;
        if (ix >= G::kInteger)
            return roundTo<T>(1 / zero);
        T t = sinPi(x);
        if (t == 0)
            return roundTo<T>(1 / zero);
        nadj = G::log(G::kPi / absBits(t * x));
        if (t < 0)
            *pSign = -1;
        x = -x;
    }
    T r;
    if (x == 1 || x == 2)
        r = 0;
    else if (ix < G::kTwo) {
        T y;
        int iCase;
        if (ix < G::kNine) {
            r = -G::log(x);
            if (ix >= G::kA) {
                y = 1 - x;
                iCase = 0;
            } else if (ix >= G::kB) {
                y = x - (A::kTc - 1);
                iCase = 1;
            } else {
                y = x;
                iCase = 2;
            }
        } else {
            r = 0;
            if (ix >= G::kC) {
                y = 2 - x;
                iCase = 0;
            } else if (ix >= G::kD) {
                y = x - A::kTc;
                iCase = 1;
            } else {
                y = x - 1;
                iCase = 2;
            }
        }
        T s = iCase == 0 ? A::case0(y) : iCase == 1 ? A::case1(y) : A::case2(y);
        r = r + s;
    } else if (ix < G::kEight) {
        int i = int(x);
        T y = x - T(i);
        r = A::two(y);
        // lnG(i + y) = lnG(2 + y) + log((y + 2)(y + 3)...(y + i - 1)).
        T z = 1;
        for (int k = i - 1; k >= 2; k--)
            z = z * (y + T(k));
        if (i >= 3)
            r = r + G::log(z);
    } else if (ix < G::kHuge) {
        r = A::stirling(x, G::log(x));
    } else {
        r = x * (G::log(x) - 1);
    }
    if (f.fSign)
        r = nadj - r;
    return roundTo<T>(r);
}

}  // namespace

extern "C" {

// The sign of G left by the last lgamma, lgammaf, lgammal, gamma or
// gammaf; one word of the process, written without a lock (the _r forms
// are the ones for threads).
int _std_signgam;

double _std_lgamma_r(double x, int *pSign) { return lgammaOf(x, pSign); }
float _std_lgammaf_r(float x, int *pSign) { return lgammaOf(x, pSign); }

long double _std_lgammal_r(long double x, int *pSign)
{
    PrecisionGuard<long double> guard;
    return lgammaOf(x, pSign);
}

double _std_lgamma(double x) { return _std_lgamma_r(x, &_std_signgam); }
float _std_lgammaf(float x) { return _std_lgammaf_r(x, &_std_signgam); }
long double _std_lgammal(long double x) { return _std_lgammal_r(x, &_std_signgam); }
long double _std_gammal(long double x) __attribute__((alias("_std_lgammal")));

// gamma is log-gamma here, as lgamma.
double _std_gamma(double x) { return _std_lgamma_r(x, &_std_signgam); }
float _std_gammaf(float x) { return _std_lgammaf_r(x, &_std_signgam); }
double _std_gamma_r(double x, int *pSign) { return _std_lgamma_r(x, pSign); }
float _std_gammaf_r(float x, int *pSign) { return _std_lgammaf_r(x, pSign); }

}  // extern "C"
