// What the mathematics library's files share: the words of a value, the
// rounding of a value to its own type, the precision guard, and the
// internal routines one family calls in another.
//
// Every C++ file of src/math is compiled with -ffloat-store and
// -frounding-math (CMakeLists.txt): a value assigned to a float or double
// variable is rounded to that type, as the published algorithms expect,
// while expressions are evaluated in the x87's registers at the precision
// the control word gives.  Where an algorithm needs every operation of a
// step rounded once to its type (two-sum tails, Dekker products), the step
// runs under PrecisionGuard, which sets the precision field and keeps the
// caller's rounding field; the caller's word comes back on every exit.
// No code here touches MXCSR: the library does no SSE arithmetic, so the
// caller's MXCSR is never changed by a mathematics function.
#pragma once

#include "libc.h"
#include "fpbits.h"
#include "x87.h"

namespace math {

// ---- The words of a value --------------------------------------------------

inline unsigned highWord(double x) { return unsigned(__builtin_bit_cast(unsigned long long, x) >> 32); }
inline unsigned lowWord(double x) { return unsigned(__builtin_bit_cast(unsigned long long, x)); }
inline double fromWords(unsigned uHigh, unsigned uLow)
{
    return __builtin_bit_cast(double, (unsigned long long)uHigh << 32 | uLow);
}
inline double withHighWord(double x, unsigned uHigh) { return fromWords(uHigh, lowWord(x)); }
inline double withLowWord(double x, unsigned uLow) { return fromWords(highWord(x), uLow); }
inline unsigned floatBits(float x) { return __builtin_bit_cast(unsigned, x); }
inline float fromFloatBits(unsigned u) { return __builtin_bit_cast(float, u); }

// The 80-bit format: the 64-bit significand (explicit integer bit on top)
// and the sign-and-exponent word.
struct LongParts {
    unsigned long long ullMan;
    unsigned short usSignExp;
};
inline LongParts longParts(long double x)
{
    IEEEl2bits u;
    u.e = x;
    return {(unsigned long long)u.bits.manh << 32 | u.bits.manl, (unsigned short)(u.bits.sign << 15 | u.bits.exp)};
}
inline long double fromLongParts(unsigned long long ullMan, unsigned usSignExp)
{
    IEEEl2bits u;
    u.bits.manl = unsigned(ullMan);
    u.bits.manh = unsigned(ullMan >> 32);
    u.bits.exp = usSignExp & 0x7fff;
    u.bits.sign = usSignExp >> 15 & 1;
    u.bits.junk = 0;
    return u.e;
}

// The top 32-bit word of a double (its high word) or float (its bits): the
// sign, the exponent and the top of the significand, which the published
// double and float algorithms test against the same kind of thresholds.
// TopWord<T>::kShift is the exponent's position in it, kOne the word of 1.
template <typename T>
struct TopWord;
template <>
struct TopWord<double> {
    static constexpr int kShift = 20;
    static constexpr unsigned kOne = 0x3ff00000, kInf = 0x7ff00000, kBias = 0x3ff;
};
template <>
struct TopWord<float> {
    static constexpr int kShift = 23;
    static constexpr unsigned kOne = 0x3f800000, kInf = 0x7f800000, kBias = 0x7f;
};
inline unsigned topWord(double x) { return highWord(x); }
inline unsigned topWord(float x) { return floatBits(x); }
inline double withTopWord(double x, unsigned u) { return withHighWord(x, u); }
inline float withTopWord(float, unsigned u) { return fromFloatBits(u); }

// x with the low 32 bits of its significand cleared: the products of two
// such heads are exact in 64 bits (the splits of exact products and sums).
inline long double high32(long double x)
{
    LongParts p = longParts(x);
    return fromLongParts(p.ullMan & ~0xffffffffull, p.usSignExp);
}

// ---- The fields of each type, for the families written once as a template --
// kManBits is the number of significand bits below the integer bit (63 for
// long double, whose integer bit is explicit); kMinExp the exponent of the
// smallest normal value.
template <typename T>
struct Format;
template <>
struct Format<float> {
    static constexpr int kManBits = 23, kBias = 127, kExpMax = 0xff, kMinExp = -126, kDigits = 24;
};
template <>
struct Format<double> {
    static constexpr int kManBits = 52, kBias = 1023, kExpMax = 0x7ff, kMinExp = -1022, kDigits = 53;
};
template <>
struct Format<long double> {
    static constexpr int kManBits = 63, kBias = 16383, kExpMax = 0x7fff, kMinExp = -16382, kDigits = 64;
};

// The sign bit, the biased exponent field and the significand bits: for
// float and double the fraction below the hidden bit, for long double all
// 64 bits, the integer bit included.
struct Fields {
    bool fSign;
    int iExp;
    unsigned long long ullMan;
};
inline Fields fields(float x)
{
    unsigned u = floatBits(x);
    return {(u >> 31) != 0, int(u >> 23 & 0xff), u & 0x7fffffu};
}
inline Fields fields(double x)
{
    unsigned long long u = __builtin_bit_cast(unsigned long long, x);
    return {(u >> 63) != 0, int(u >> 52 & 0x7ff), u & 0xfffffffffffffull};
}
inline Fields fields(long double x)
{
    LongParts p = longParts(x);
    return {(p.usSignExp >> 15) != 0, p.usSignExp & 0x7fff, p.ullMan};
}

template <typename T>
inline T fromFields(bool fSign, int iExp, unsigned long long ullMan);
template <>
inline float fromFields<float>(bool fSign, int iExp, unsigned long long ullMan)
{
    return fromFloatBits(unsigned(fSign) << 31 | unsigned(iExp) << 23 | unsigned(ullMan));
}
template <>
inline double fromFields<double>(bool fSign, int iExp, unsigned long long ullMan)
{
    return __builtin_bit_cast(double, (unsigned long long)fSign << 63 | (unsigned long long)iExp << 52 | ullMan);
}
template <>
inline long double fromFields<long double>(bool fSign, int iExp, unsigned long long ullMan)
{
    return fromLongParts(ullMan, unsigned(fSign) << 15 | unsigned(iExp));
}

// NaN by the bits (the largest exponent with a non-zero fraction below the
// integer bit), without an arithmetic comparison that would raise invalid.
template <typename T>
inline bool isNan(T x)
{
    Fields f = fields(x);
    unsigned long long ullFraction = Format<T>::kManBits == 63 ? f.ullMan << 1 : f.ullMan;
    return f.iExp == Format<T>::kExpMax && ullFraction != 0;
}

template <typename T>
inline bool isFinite(T x)
{
    return fields(x).iExp != Format<T>::kExpMax;
}

// x with the sign bit of y, and |x|, by the bits (a NaN's sign too).
template <typename T>
inline T copySign(T x, T y)
{
    Fields f = fields(x);
    return fromFields<T>(fields(y).fSign, f.iExp, f.ullMan);
}
template <typename T>
inline T absBits(T x)
{
    Fields f = fields(x);
    return fromFields<T>(false, f.iExp, f.ullMan);
}

// ---- Rounding to the type ----------------------------------------------------

// x rounded to T through memory (an expression is otherwise kept in the
// x87's 80-bit registers).
template <typename T>
inline T roundTo(T x)
{
    volatile T v = x;
    return v;
}

// Evaluates x for the exceptions its computation raises.
template <typename T>
inline void forceEval(T x)
{
    volatile T v = x;
    (void)v;
}

// ---- The precision of each type ----------------------------------------------

template <typename T>
struct Precision;
template <>
struct Precision<float> { static constexpr unsigned short kBits = x87::kPrecision24; };
template <>
struct Precision<double> { static constexpr unsigned short kBits = x87::kPrecision53; };
template <>
struct Precision<long double> { static constexpr unsigned short kBits = x87::kPrecision64; };

// The x87 precision of T, with the caller's rounding direction, for the
// guard's lifetime.  Arithmetic meant to run under it goes in a function
// called there that is [[gnu::noipa]]: one GCC finds pure (no volatile asm,
// no stores) may otherwise be called after the guard's load instead.
template <typename T>
class PrecisionGuard {
public:
    PrecisionGuard() : guard_(Precision<T>::kBits, x87::kPrecisionMask) {}

private:
    x87::ControlGuard guard_;
};

// FSQRT, rounded as the control word says (to the type on assignment).
inline long double sqrtRaw(long double x)
{
    __asm__("fsqrt" : "+t"(x));
    return x;
}

// ---- The x87's transcendental instructions -------------------------------------
// As the instructions compute them; FRNDINT rounds in the caller's mode,
// frndintDown toward -infinity (the field is set for the one instruction).
inline long double f2xm1(long double x)
{
    __asm__("f2xm1" : "+t"(x));
    return x;
}
inline long double fscale(long double x, long double n)
{
    __asm__("fscale" : "+t"(x) : "u"(n));
    return x;
}
inline long double frndint(long double x)
{
    __asm__("frndint" : "+t"(x));
    return x;
}
inline long double frndintDown(long double x)
{
    unsigned short cw = x87::controlWord();
    unsigned short cwDown = (unsigned short)((cw & ~x87::kRoundMask) | 0x0400);
    __asm__("fldcw %1\n\tfrndint\n\tfldcw %2" : "+t"(x) : "m"(cwDown), "m"(cw));
    return x;
}
// y log2(x) and y log2(1 + x) (|x| < 1 - sqrt(2)/2).
inline long double fyl2x(long double x, long double y)
{
    long double r;
    __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
}
inline long double fyl2xp1(long double x, long double y)
{
    long double r;
    __asm__("fyl2xp1" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
}
inline long double ln2Raw()
{
    long double r;
    __asm__("fldln2" : "=t"(r));
    return r;
}

// e^x as 2^i (1 + p), for finite x with |x| < 2^14: t = x log2 e with the
// product's rounding error carried into p, i = t rounded down (fDown) or
// in the caller's mode, p from F2XM1(t - i) (expl.cpp); the 80-bit
// exponentials and hyperbolic functions are built on it.
struct ExpParts {
    long double p, i;
};
ExpParts expParts(long double x, bool fDown);

// ---- Polynomials and keys of the special functions ---------------------------------

// c[0] + c[1] x + ... + c[N-1] x^(N-1) by Horner's rule (each step rounded
// to T, the type of x; the coefficients may be of a narrower type);
// 1 + x (c[0] + ...); and the monic x^N + c[N-1] x^(N-1) + ... + c[0].
template <typename T, typename C, int N>
inline T poly(T x, const C (&c)[N])
{
    T r = c[N - 1];
    for (int i = N - 2; i >= 0; i--)
        r = r * x + c[i];
    return r;
}
template <typename T, typename C, int N>
inline T poly1(T x, const C (&c)[N])
{
    return 1 + x * poly(x, c);
}
template <typename T, typename C, int N>
inline T polyMonic(T x, const C (&c)[N])
{
    T r = x + c[N - 1];
    for (int i = N - 2; i >= 0; i--)
        r = r * x + c[i];
    return r;
}

// The word of |x| that the special functions test their thresholds on:
// the high word of a double, the bits of a float, and for long double the
// exponent field above the top 16 significand bits (integer bit included).
inline unsigned key(double x) { return highWord(x) & 0x7fffffff; }
inline unsigned key(float x) { return floatBits(x) & 0x7fffffff; }
inline unsigned key(long double x)
{
    LongParts p = longParts(x);
    return unsigned(p.usSignExp & 0x7fff) << 16 | unsigned(p.ullMan >> 48);
}

}  // namespace math

// ---- Routines of the library that other families call -------------------------
// Declared with the library's names; the x87 ones are in the .S files.
extern "C" {
double _std_floor(double);
float _std_floorf(float);
long double _std_floorl(long double);
double _std_ceil(double);
float _std_ceilf(float);
long double _std_ceill(long double);
double _std_scalbn(double, int);
float _std_scalbnf(float, int);
long double _std_scalbnl(long double, int);
double _std_ldexp(double, int);
double _std_scalb(double, double);
double _std_logb(double);
long double _std_rintl(long double);
double _std_frexp(double, int *);
long double _std_frexpl(long double, int *);
int _std_ilogb(double);
int _std_ilogbl(long double);
double _std_nextafter(double, double);
long double _std_nextafterl(long double, long double);

int __ieee754_rem_pio2(double x, double *y);
int __ieee754_rem_pio2f(float x, float *y);
int __kernel_rem_pio2(double *x, double *y, int e0, int nx, int prec, const int *ipio2);
int __kernel_rem_pio2f(float *x, float *y, int e0, int nx, int prec, const int *ipio2);
double __kernel_sin(double x, double y, int iy);
double _std_sin(double);
double _std_cos(double);
long double _std_sinl(long double);
long double _std_cosl(long double);
void _std_sincos(double, double *, double *);
void _std_sincosf(float, float *, float *);
void _std_sincosl(long double, long double *, long double *);
float _std_sinf(float);
float _std_cosf(float);
double __kernel_cos(double x, double y);
double __kernel_tan(double x, double y, int k);
float __kernel_sinf(float x, float y, int iy);
float __kernel_cosf(float x, float y);
float __kernel_tanf(float x, float y, int k);
}

// ---- The exponentials, logarithms, roots and powers other families call ------
// The x87 ones of double and float leave their result unrounded in st(0);
// assigning it to a variable rounds it.
extern "C" {
double _std_exp(double);
float _std_expf(float);
long double _std_expl(long double);
double _std_expm1(double);
float _std_expm1f(float);
long double _std_expm1l(long double);
double _std_log(double);
float _std_logf(float);
long double _std_logl(long double);
double _std_log1p(double);
float _std_log1pf(float);
long double _std_log1pl(long double);
double _std_sqrt(double);
float _std_sqrtf(float);
long double _std_sqrtl(long double);
double _std_cbrt(double);
long double _std_logbl(long double);
// The same x87 routines seen with the 80-bit result they leave in st(0).
long double _std_exp_raw(double) __asm__("_std_exp");
long double _std_log_raw(double) __asm__("_std_log");
long double _std_sin_raw(double) __asm__("_std_sin");
long double _std_cos_raw(double) __asm__("_std_cos");
double _std_pow(double, double);
float _std_powf(float, float);
long double _std_powl(long double, long double);
}

namespace math {

// The functions above by type, for the templates over float and double:
// Calls<T>::exp(x) and so on.
template <typename T>
struct Calls;
template <>
struct Calls<double> {
    static double exp(double x) { return _std_exp(x); }
    static double expm1(double x) { return _std_expm1(x); }
    static double log(double x) { return _std_log(x); }
    static double log1p(double x) { return _std_log1p(x); }
    static double sqrt(double x) { return _std_sqrt(x); }
};
template <>
struct Calls<long double> {
    static long double exp(long double x) { return _std_expl(x); }
    static long double expm1(long double x) { return _std_expm1l(x); }
    static long double log(long double x) { return _std_logl(x); }
    static long double log1p(long double x) { return _std_log1pl(x); }
    static long double sqrt(long double x) { return sqrtRaw(x); }
};
template <>
struct Calls<float> {
    static float exp(float x) { return _std_expf(x); }
    static float expm1(float x) { return _std_expm1f(x); }
    static float log(float x) { return _std_logf(x); }
    static float log1p(float x) { return _std_log1pf(x); }
    static float sqrt(float x) { return _std_sqrtf(x); }
};

// The next wider type, in which some float and double functions evaluate
// their published formulas so that the one rounding at the end is what
// their error amounts to.
template <typename T>
struct Wider;
template <>
struct Wider<float> {
    using Type = double;
};
template <>
struct Wider<double> {
    using Type = long double;
};

// The precision the wider type needs for its lifetime: 64 bits for long
// double; double needs nothing (its variables are rounded to it).
template <typename T>
struct WiderGuard {};
template <>
struct WiderGuard<double> {
    PrecisionGuard<long double> guard;
};

}  // namespace math
