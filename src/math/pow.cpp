// pow and powf: 2^(y log2|x|) in double-extended arithmetic, with a table
// for the logarithm and, for pow, one for the exponential.
//
// |x| = 2^e m, m in [1, 2) (FXTRACT), falls in one of 129 intervals of m;
// the table's c (11 bits, so that m c is exact) makes r = m c - 1 small,
// and log2|x| = e + log2(1/c) + log2(1 + r), the last from a polynomial.
// pow keeps the logarithm as a head and a tail and forms y times it
// exactly as t + tl, since |y log2 x| up to 1075 needs some 70 bits; powf
// needs neither.  Then for pow t = k/128 + u, 2^t = 2^(k>>7) 2^((k&127)/128)
// (1 + u E(u)), for powf 2^t = 2^n P(t - n) with n the integer nearest t,
// put together by FSCALE.
//
// All of it runs at 64-bit precision rounding to nearest, whatever the
// caller's word (the splits and two-sums need it); the result is rounded
// to its type once, after the caller's word is back, so that it is rounded
// in the caller's mode and overflow and underflow are raised by that
// rounding as the type has them.  This file is compiled without
// -ffloat-store (CMakeLists.txt): its values stay in registers.
//
// pow(1, y) and pow(-1, +-inf) are 1
// for every y, NaN included (as ISO C has them, and as powl has them).
#include "math_private.h"
#include "pow_tables.h"

namespace {

using namespace math;

// FXTRACT: |x| = m 2^e, m in [1, 2).
inline long double significand(long double x, long double *pe)
{
    long double e, m;
    __asm__("fxtract" : "=t"(m), "=u"(e) : "0"(x));
    *pe = e;
    return m;
}

// FISTP: x rounded to an integer as the control word says.
inline int toInt(long double x)
{
    int i;
    __asm__("fistpl %0" : "=m"(i) : "t"(x) : "st");
    return i;
}

// The head of x: its top 11 bits (Veltkamp), so that it multiplies a
// double exactly in 64 bits.
inline long double head11(long double x)
{
    long double c = x * 0x1.00000000000008p53L;   // 2^53 + 1
    return c - (c - x);
}

// y as an integer: 0 not one, 1 odd, 2 even (every y from 2^p on).
template <typename T>
int integerKind(T y)
{
    constexpr int kMan = Format<T>::kManBits;
    Fields f = fields(y);
    int e = f.iExp - Format<T>::kBias;
    if (e > kMan)
        return 2;
    if (e < 0)
        return 0;
    unsigned long long m = f.ullMan | 1ull << kMan;
    int iUnit = kMan - e;
    if (m & ((1ull << iUnit) - 1))
        return 0;
    return (m >> iUnit & 1) ? 1 : 2;
}

// Beyond these |y log2 x| the result overflows or underflows its type
// whatever the rest; 2^+-2000 then rounds to what the mode gives.
template <typename T>
struct Pow;
template <>
struct Pow<double> {
    static constexpr long double kOver = 1025, kUnder = -1080;
};
template <>
struct Pow<float> {
    static constexpr long double kOver = 129, kUnder = -152;
};

// |x|^y for finite x > 0 not 1 and finite y, unrounded; at 64-bit
// precision rounding to nearest.
template <typename T>
[[gnu::always_inline]] inline long double powCore(T ax, T y, unsigned uTop)
{
    using namespace coeffs;
    constexpr int kShift = TopWord<T>::kShift;
    long double le;
    long double m = significand(ax, &le);
    if (uTop < 1u << kShift)
        uTop = topWord(roundTo<T>(T(m)));   // subnormal: the bits of m
    unsigned i = ((uTop & ((1u << kShift) - 1)) + (1u << (kShift - 8))) >> (kShift - 7);
    const PowLog &c = kPowLog[i];
    long double r = m * c.dInvC - 1.0L;     // exact
    long double r2 = r * r;
    long double t, tl;
    if constexpr (sizeof(T) == sizeof(double)) {
        // e + log2(1/c) + r/ln2 as h + l: e + the head is exact, so is r
        // times the 8-bit head of 1/ln2, and so is their sum (fast two-sum).
        const long double *RH = kPowRH;
        const double *R = kPowR;
        long double s = le + c.dLogHi;
        long double p = r * kPowInvLn2H;
        long double h = s + p;
        long double q = ((RH[0] + r * RH[1]) + r2 * (R[0] + r * R[1])) + (r2 * r2) * ((R[2] + r * R[3]) + r2 * R[4]);
        long double l = (p - (h - s)) + ((c.dLogLo + r * kPowInvLn2L) + r2 * q);
        long double lh = h + l;
        long double ll = (h - lh) + l;
        // y (lh + ll) = t + tl: y times the 11-bit head of h (which lh
        // nearly is) is exact, and so is its difference from t; the rest
        // is some 2^-11 of t, its rounding error negligible.
        long double ah = head11(h);
        t = y * lh;
        tl = (y * ah - t) + y * ((lh - ah) + ll);
    } else {
        const double *R = kPowRF;
        long double q = (R[0] + r * R[1]) + r2 * (R[2] + r * R[3]);
        long double l = (le + c.dLogHi) + (r * kPowInvLn2 + r2 * q);
        t = y * l;
    }
    if (t > Pow<T>::kOver)
        return 0x1p2000L;
    if (t < Pow<T>::kUnder)
        return 0x1p-2000L;

    if constexpr (sizeof(T) == sizeof(float)) {
        // t = n + f, |f| <= 1/2, 2^f from a polynomial alone: no integer
        // to form, and FSCALE takes n as it is.
        const double *X = kPowXF;
        long double n = (t + 0x1.8p63L) - 0x1.8p63L;
        long double f = t - n;
        long double f2 = f * f;
        long double q = ((1.0L + f * X[0]) + f2 * (X[1] + f * X[2])) + (f2 * f2) * ((X[3] + f * X[4]) + f2 * (X[5] + f * X[6]));
        return fscale(q, n);
    } else {
        // t = k/128 + u, |u| <= 2^-8; the tail enters as 2^tl = 1 + tl ln2,
        // apart from the polynomial so as not to wait for it.
        const double *E = kPowE;
        long double kd = (t + 0x1.8p56L) - 0x1.8p56L;
        long double u = t - kd;
        int k = toInt(kd * 128);
        long double u2 = u * u;
        long double pe = (u * kPowEH[0] + u2 * (E[0] + u * E[1])) + ((u2 * u2) * (E[2] + u * E[3]) + tl * kPowEH[0]);
        long double tj = kPowExp2[k & 127];
        return fscale(tj + tj * pe, (long double)(k >> 7));
    }
}

// x positive, normal, finite and not 1, y finite and not 0, +-1, 2 or 1/2:
// no special case applies (told from the words alone).
inline bool isPlain(double x, double y)
{
    unsigned hx = highWord(x), hy = highWord(y) & 0x7fffffff;
    return hx - 0x00100000u < 0x7fe00000u && (hx != 0x3ff00000 || lowWord(x) != 0) && hy < 0x7ff00000 &&
           (lowWord(y) != 0 || (hy != 0 && hy != 0x3ff00000 && hy != 0x40000000 && hy != 0x3fe00000));
}
inline bool isPlain(float x, float y)
{
    unsigned ux = floatBits(x), uy = floatBits(y) & 0x7fffffff;
    return ux - 0x00800000u < 0x7f000000u && ux != 0x3f800000 && uy < 0x7f800000 && uy != 0 &&
           uy != 0x3f800000 && uy != 0x40000000 && uy != 0x3f000000;
}

// x itself, passed through an empty volatile asm: what is computed from it
// stays after the volatile asm before (a control word's load), and what it
// is computed from before the one after.
template <typename T>
inline T pinned(T x)
{
    __asm__ __volatile__("" : "+t"(x));
    return x;
}

// v rounded to T by one store (FST rounds as the control word says).
template <typename T>
inline T stored(long double v)
{
    T r;
    if constexpr (sizeof(T) == sizeof(float))
        __asm__ __volatile__("fstps %0" : "=m"(r) : "t"(v) : "st");
    else
        __asm__ __volatile__("fstpl %0" : "=m"(r) : "t"(v) : "st");
    return r;
}

// |x|^y, rounded to T in the caller's mode once its word is back.  The
// body is inlined (a call would cost more than the rest): pinning its
// arguments and its value keeps it between the two loads of the word.
template <typename T>
[[gnu::always_inline]] inline T powRounded(T ax, T y, bool fNeg)
{
    long double v;
    {
        x87::ControlGuard guard(x87::kPrecision64 | x87::kRoundNearest, x87::kPrecisionMask | x87::kRoundMask);
        v = pinned(powCore(pinned(ax), pinned(y), topWord(ax)));
    }
    return stored<T>(fNeg ? -v : v);
}

// The special cases, and the rest of what isPlain leaves out.
template <typename T>
[[gnu::noinline]] T powOther(T x, T y)
{
    bool fNegX = (topWord(x) >> 31) != 0, fNegY = (topWord(y) >> 31) != 0;
    T ax = __builtin_fabs(x), ay = __builtin_fabs(y);
    if (ay == T(0) || x == T(1))
        return 1;
    if (isNan(x) || isNan(y))
        return roundTo<T>(x + y);
    int iYisInt = fNegX ? integerKind(y) : 0;
    if (!isFinite(y)) {
        if (ax == T(1))
            return 1;
        if (ax > T(1))
            return fNegY ? T(0) : y;
        return fNegY ? -y : T(0);
    }
    if (ay == T(1))
        return fNegY ? roundTo<T>(T(1) / x) : x;
    if (y == T(2))
        return roundTo<T>(x * x);
    if (y == T(0.5) && !fNegX)
        return roundTo<T>(T(math::sqrtRaw(x)));
    if (ax == T(0) || ax == T(1) || !isFinite(x)) {
        T z = ax;
        if (fNegY)
            z = roundTo<T>(T(1) / z);
        if (fNegX) {
            if (ax == T(1) && iYisInt == 0)
                z = roundTo<T>((z - z) / (z - z));
            else if (iYisInt == 1)
                z = -z;
        }
        return z;
    }
    if (fNegX && iYisInt == 0)
        return roundTo<T>((x - x) / (x - x));
    return powRounded(ax, y, fNegX && iYisInt == 1);
}

template <typename T>
inline T powOf(T x, T y)
{
    return isPlain(x, y) ? powRounded(x, y, false) : powOther(x, y);
}

}  // namespace

extern "C" {
double _std_pow(double x, double y) { return powOf(x, y); }
float _std_powf(float x, float y) { return powOf(x, y); }
}
