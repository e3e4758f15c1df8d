/*
 * Mathematics: classification of floating values and the constants.
 *
 * The classification macros call the library's functions for the argument's
 * type.  For long double they follow the x87 80-bit rules: an exponent of
 * 0 is zero or subnormal whatever the integer bit, the largest exponent is
 * infinity when the 63 fraction bits are 0 and NaN otherwise, and any other
 * exponent is normal (so unnormals count as normal).
 */
#ifndef _MATH_H_
#define _MATH_H_

#ifdef __cplusplus
extern "C" {
#endif

/* The classes are single bits: compare them for equality only. */
#define FP_INFINITE     1
#define FP_NAN          2
#define FP_NORMAL       4
#define FP_SUBNORMAL    8
#define FP_ZERO         16

#define HUGE_VAL        (__builtin_huge_val())
#define HUGE_VALF       (__builtin_huge_valf())
#define HUGE_VALL       (__builtin_huge_vall())
#define INFINITY        (__builtin_inff())
#define NAN             (__builtin_nanf(""))

/* Every expression is evaluated in the x87's registers. */
typedef long double float_t;
typedef long double double_t;

/* The constants as data of the library, for code that takes their address. */
extern const double _HUGE_VAL;          /* +infinity */
extern const long double _LHUGE_VAL;    /* +infinity */
extern const double _const_NAN;         /* quiet NaN, every fraction bit set */
extern const double _const_ONE, _const_ZERO, _const_TWO, _const_HALF, _const_M_ONE;
extern const unsigned char __infinity[8];   /* the bytes of double +infinity */
extern const unsigned char __nan[4];        /* the bytes of a negative float quiet NaN */

int __fpclassifyf(float);
int __fpclassifyd(double);
int __fpclassifyl(long double);
int __isinff(float);
int __isinf(double) __asm__("_std_isinf");  /* -1 for -infinity, 1 for +infinity */
int __isinfl(long double);
int __isnanf(float) __asm__("_std_isnanf");
int __isnan(double) __asm__("_std_isnan");
int __isnanl(long double);
int __isfinitef(float);
int __isfinite(double);
int __isfinitel(long double);
int __isnormalf(float);
int __isnormal(double);
int __isnormall(long double);
int __signbitf(float);
int __signbit(double);
int __signbitl(long double);

/* The quiet NaN that strtod, strtof and strtold give for "NAN(tag)"
   ("NAN" for a null tag): a payload of hexadecimal digits, else the
   default NaN.  Calls go through other names, so that the compiler does
   not fold them with its own reading of the tag. */
double nan(const char *__tag) __asm__("_std_nan");
float nanf(const char *__tag) __asm__("_std_nanf");
long double nanl(const char *__tag) __asm__("_std_nanl");
double __nan_tag(const char *__tag) __asm__("_std_nan");
float __nanf_tag(const char *__tag) __asm__("_std_nanf");
long double __nanl_tag(const char *__tag) __asm__("_std_nanl");
#define nan(__tag)  __nan_tag(__tag)
#define nanf(__tag) __nanf_tag(__tag)
#define nanl(__tag) __nanl_tag(__tag)

int finite(double) __asm__("_std_finite");
int finitef(float) __asm__("_std_finitef");

/* The x87 FXAM condition codes of the value: C0 in bit 0, C1 (the sign) in
   bit 1, C2 in bit 2, C3 in bit 3.  0 an encoding the x87 does not support,
   1 NaN, 4 normal, 5 infinity, 8 zero, 12 subnormal; 2 more when negative.
   A double is widened as it is loaded, so its subnormals are normal there. */
int _fxam(double);
int _fxaml(long double);

/* ilogb of zero and of NaN or infinity; errors are reported by the
   exceptions only (errno is set only by the few functions that say so). */
#define FP_ILOGB0       (-2147483647)
#define FP_ILOGBNAN     2147483647
#define MATH_ERRNO      1
#define MATH_ERREXCEPT  2
#define math_errhandling MATH_ERREXCEPT

#define M_E             2.7182818284590452354
#define M_LOG2E         1.4426950408889634074
#define M_LOG10E        0.43429448190325182765
#define M_LN2           0.69314718055994530942
#define M_LN10          2.30258509299404568402
#define M_PI            3.14159265358979323846
#define M_PI_2          1.57079632679489661923
#define M_PI_4          0.78539816339744830962
#define M_1_PI          0.31830988618379067154
#define M_2_PI          0.63661977236758134308
#define M_2_SQRTPI      1.12837916709551257390
#define M_SQRT2         1.41421356237309504880
#define M_SQRT1_2       0.70710678118654752440

/* Rounding to an integral value and to an integer type.  ceil, floor,
   trunc, rint and nearbyint return the integral value in the x87 register
   as it stands (it is exact in the argument's type); nearbyint leaves the
   exception flags as they were before the call. */
double ceil(double) __asm__("_std_ceil");
float ceilf(float) __asm__("_std_ceilf");
long double ceill(long double) __asm__("_std_ceill");
double floor(double) __asm__("_std_floor");
float floorf(float) __asm__("_std_floorf");
long double floorl(long double) __asm__("_std_floorl");
double trunc(double) __asm__("_std_trunc");
float truncf(float) __asm__("_std_truncf");
long double truncl(long double) __asm__("_std_truncl");
double rint(double) __asm__("_std_rint");
float rintf(float) __asm__("_std_rintf");
long double rintl(long double) __asm__("_std_rintl");
double nearbyint(double) __asm__("_std_nearbyint");
float nearbyintf(float) __asm__("_std_nearbyintf");
long double nearbyintl(long double) __asm__("_std_nearbyintl");
double round(double) __asm__("_std_round");
float roundf(float) __asm__("_std_roundf");
long double roundl(long double) __asm__("_std_roundl");
long lrint(double) __asm__("_std_lrint");
long lrintf(float) __asm__("_std_lrintf");
long lrintl(long double) __asm__("_std_lrintl");
__extension__ long long llrint(double) __asm__("_std_llrint");
__extension__ long long llrintf(float) __asm__("_std_llrintf");
__extension__ long long llrintl(long double) __asm__("_std_llrintl");
long lround(double) __asm__("_std_lround");
long lroundf(float) __asm__("_std_lroundf");
long lroundl(long double) __asm__("_std_lroundl");
__extension__ long long llround(double) __asm__("_std_llround");
__extension__ long long llroundf(float) __asm__("_std_llroundf");
__extension__ long long llroundl(long double) __asm__("_std_llroundl");

/* Remainders (exact), splitting and scaling, neighbours, and the min/max
   and sign family.  scalbn, scalbln and scalb return the scaled value
   unrounded: beyond the type's range it overflows when stored; ldexp
   rounds to double.  ldexpf and ldexpl are scalbnf and scalbnl. */
double fmod(double, double) __asm__("_std_fmod");
float fmodf(float, float) __asm__("_std_fmodf");
long double fmodl(long double, long double) __asm__("_std_fmodl");
double remainder(double, double) __asm__("_std_remainder");
float remainderf(float, float) __asm__("_std_remainderf");
long double remainderl(long double, long double) __asm__("_std_remainderl");
double drem(double, double) __asm__("_std_drem");
float dremf(float, float) __asm__("_std_dremf");
double remquo(double, double, int *) __asm__("_std_remquo");
float remquof(float, float, int *) __asm__("_std_remquof");
long double remquol(long double, long double, int *) __asm__("_std_remquol");
double frexp(double, int *) __asm__("_std_frexp");
float frexpf(float, int *) __asm__("_std_frexpf");
long double frexpl(long double, int *) __asm__("_std_frexpl");
double ldexp(double, int) __asm__("_std_ldexp");
float ldexpf(float, int) __asm__("_std_ldexpf");
long double ldexpl(long double, int) __asm__("_std_ldexpl");
double scalbn(double, int) __asm__("_std_scalbn");
float scalbnf(float, int) __asm__("_std_scalbnf");
long double scalbnl(long double, int) __asm__("_std_scalbnl");
double scalbln(double, long) __asm__("_std_scalbln");
float scalblnf(float, long) __asm__("_std_scalblnf");
long double scalblnl(long double, long) __asm__("_std_scalblnl");
double scalb(double, double) __asm__("_std_scalb");
float scalbf(float, float) __asm__("_std_scalbf");
long double scalbl(long double, long double) __asm__("_std_scalbl");
int ilogb(double) __asm__("_std_ilogb");
int ilogbf(float) __asm__("_std_ilogbf");
int ilogbl(long double) __asm__("_std_ilogbl");
double logb(double) __asm__("_std_logb");
float logbf(float) __asm__("_std_logbf");
long double logbl(long double) __asm__("_std_logbl");
double significand(double) __asm__("_std_significand");
float significandf(float) __asm__("_std_significandf");
long double significandl(long double) __asm__("_std_significandl");
double modf(double, double *) __asm__("_std_modf");
float modff(float, float *) __asm__("_std_modff");
long double modfl(long double, long double *) __asm__("_std_modfl");
double nextafter(double, double) __asm__("_std_nextafter");
float nextafterf(float, float) __asm__("_std_nextafterf");
long double nextafterl(long double, long double) __asm__("_std_nextafterl");
double nexttoward(double, long double) __asm__("_std_nexttoward");
float nexttowardf(float, long double) __asm__("_std_nexttowardf");
long double nexttowardl(long double, long double) __asm__("_std_nexttowardl");
double fmax(double, double) __asm__("_std_fmax");
float fmaxf(float, float) __asm__("_std_fmaxf");
long double fmaxl(long double, long double) __asm__("_std_fmaxl");
double fmin(double, double) __asm__("_std_fmin");
float fminf(float, float) __asm__("_std_fminf");
long double fminl(long double, long double) __asm__("_std_fminl");
double fdim(double, double) __asm__("_std_fdim");
float fdimf(float, float) __asm__("_std_fdimf");
long double fdiml(long double, long double) __asm__("_std_fdiml");
double copysign(double, double) __asm__("_std_copysign");
float copysignf(float, float) __asm__("_std_copysignf");
long double copysignl(long double, long double) __asm__("_std_copysignl");
double fabs(double) __asm__("_std_fabs");
float fabsf(float) __asm__("_std_fabsf");
long double fabsl(long double) __asm__("_std_fabsl");

/* Trigonometric functions.  sin, cos and tan (double) return the x87's
   80-bit result unrounded; beyond 2^63 they reduce the argument by the
   x87's 2*pi.  The float functions reduce every argument exactly, and so
   do the long double ones beyond 2^63 (the instructions below it).
   sincos and sincosf store rounded results. */
double sin(double) __asm__("_std_sin");
float sinf(float) __asm__("_std_sinf");
long double sinl(long double) __asm__("_std_sinl");
double cos(double) __asm__("_std_cos");
float cosf(float) __asm__("_std_cosf");
long double cosl(long double) __asm__("_std_cosl");
double tan(double) __asm__("_std_tan");
float tanf(float) __asm__("_std_tanf");
long double tanl(long double) __asm__("_std_tanl");
void sincos(double, double *, double *) __asm__("_std_sincos");
void sincosf(float, float *, float *) __asm__("_std_sincosf");
void sincosl(long double, long double *, long double *) __asm__("_std_sincosl");

/* Inverse trigonometric functions; acosl and asinl set errno to EDOM when
   their result is a NaN.  atan2 (double) returns the x87's 80-bit result
   unrounded. */
double acos(double) __asm__("_std_acos");
float acosf(float) __asm__("_std_acosf");
long double acosl(long double) __asm__("_std_acosl");
double asin(double) __asm__("_std_asin");
float asinf(float) __asm__("_std_asinf");
long double asinl(long double) __asm__("_std_asinl");
double atan(double) __asm__("_std_atan");
float atanf(float) __asm__("_std_atanf");
long double atanl(long double) __asm__("_std_atanl");
double atan2(double, double) __asm__("_std_atan2");
float atan2f(float, float) __asm__("_std_atan2f");
long double atan2l(long double, long double) __asm__("_std_atan2l");

/* Fused multiply-add: x*y + z rounded once, in the current rounding mode,
   whatever the precision control. */
double fma(double, double, double) __asm__("_std_fma");
float fmaf(float, float, float) __asm__("_std_fmaf");
long double fmal(long double, long double, long double) __asm__("_std_fmal");

/* Exponentials and logarithms.  exp, exp10 and exp10f, and the logarithms
   of double and float, return their result in the x87 register with 64
   bits (exp and exp10 compute at 64-bit precision whatever the caller's
   precision control); exp, exp10 and exp10f round to their type where the
   result may overflow or underflow it.  Only expl sets errno (ERANGE, for
   an infinite result). */
double exp(double) __asm__("_std_exp");
float expf(float) __asm__("_std_expf");
long double expl(long double) __asm__("_std_expl");
double exp2(double) __asm__("_std_exp2");
float exp2f(float) __asm__("_std_exp2f");
long double exp2l(long double) __asm__("_std_exp2l");
double exp10(double) __asm__("_std_exp10");
float exp10f(float) __asm__("_std_exp10f");
long double exp10l(long double) __asm__("_std_exp10l");
double expm1(double) __asm__("_std_expm1");
float expm1f(float) __asm__("_std_expm1f");
long double expm1l(long double) __asm__("_std_expm1l");
double log(double) __asm__("_std_log");
float logf(float) __asm__("_std_logf");
long double logl(long double) __asm__("_std_logl");
double log10(double) __asm__("_std_log10");
float log10f(float) __asm__("_std_log10f");
long double log10l(long double) __asm__("_std_log10l");
double log2(double) __asm__("_std_log2");
float log2f(float) __asm__("_std_log2f");
long double log2l(long double) __asm__("_std_log2l");
double log1p(double) __asm__("_std_log1p");
float log1pf(float) __asm__("_std_log1pf");
long double log1pl(long double) __asm__("_std_log1pl");

/* Square roots: FSQRT at the caller's precision, returned as it stands. */
double sqrt(double) __asm__("_std_sqrt");
float sqrtf(float) __asm__("_std_sqrtf");
long double sqrtl(long double) __asm__("_std_sqrtl");

/* Hyperbolic functions and their inverses, cube roots and the hypotenuse.
   coshl, sinhl and hypotl set errno to ERANGE when their result is
   infinite (hypotl also for an infinite argument); an infinity wins over a
   NaN in hypot, hypotf and hypotl. */
double cosh(double) __asm__("_std_cosh");
float coshf(float) __asm__("_std_coshf");
long double coshl(long double) __asm__("_std_coshl");
double sinh(double) __asm__("_std_sinh");
float sinhf(float) __asm__("_std_sinhf");
long double sinhl(long double) __asm__("_std_sinhl");
double tanh(double) __asm__("_std_tanh");
float tanhf(float) __asm__("_std_tanhf");
long double tanhl(long double) __asm__("_std_tanhl");
double acosh(double) __asm__("_std_acosh");
float acoshf(float) __asm__("_std_acoshf");
long double acoshl(long double) __asm__("_std_acoshl");
double asinh(double) __asm__("_std_asinh");
float asinhf(float) __asm__("_std_asinhf");
long double asinhl(long double) __asm__("_std_asinhl");
double atanh(double) __asm__("_std_atanh");
float atanhf(float) __asm__("_std_atanhf");
long double atanhl(long double) __asm__("_std_atanhl");
double cbrt(double) __asm__("_std_cbrt");
float cbrtf(float) __asm__("_std_cbrtf");
long double cbrtl(long double) __asm__("_std_cbrtl");
double hypot(double, double) __asm__("_std_hypot");
float hypotf(float, float) __asm__("_std_hypotf");
long double hypotl(long double, long double) __asm__("_std_hypotl");

/* Powers.  pow(1, y) and pow(-1, +-inf) are 1 for every y, NaN included,
   in the three precisions; a negative base with an integral exponent,
   however large, gives the sign of the exponent's parity. */
double pow(double, double) __asm__("_std_pow");
float powf(float, float) __asm__("_std_powf");
long double powl(long double, long double) __asm__("_std_powl");

/* The error functions and log-gamma.  lgamma, lgammaf, lgammal (also named
   gammal), gamma and gammaf leave the sign of G(x) in signgam, one word of
   the process; the _r forms store it through their pointer instead and
   are the ones for threads.  gamma is log-gamma, as lgamma. */
extern int signgam __asm__("_std_signgam");
double erf(double) __asm__("_std_erf");
float erff(float) __asm__("_std_erff");
long double erfl(long double) __asm__("_std_erfl");
double erfc(double) __asm__("_std_erfc");
float erfcf(float) __asm__("_std_erfcf");
long double erfcl(long double) __asm__("_std_erfcl");
double lgamma(double) __asm__("_std_lgamma");
float lgammaf(float) __asm__("_std_lgammaf");
long double lgammal(long double) __asm__("_std_lgammal");
double lgamma_r(double, int *) __asm__("_std_lgamma_r");
float lgammaf_r(float, int *) __asm__("_std_lgammaf_r");
long double lgammal_r(long double, int *) __asm__("_std_lgammal_r");
double gamma(double) __asm__("_std_gamma");
float gammaf(float) __asm__("_std_gammaf");
long double gammal(long double) __asm__("_std_gammal");
double gamma_r(double, int *) __asm__("_std_gamma_r");
float gammaf_r(float, int *) __asm__("_std_gammaf_r");

/* The gamma function.  tgammal and gammal_r (|G| with the sign through the
   pointer) set errno to ERANGE when G overflows; negative integers and
   -infinity give NaN with the invalid exception. */
double tgamma(double) __asm__("_std_tgamma");
float tgammaf(float) __asm__("_std_tgammaf");
long double tgammal(long double) __asm__("_std_tgammal");
long double gammal_r(long double, int *) __asm__("_std_gammal_r");

/* Bessel functions of the first and second kind, of order 0, 1 and n. */
double j0(double) __asm__("_std_j0");
float j0f(float) __asm__("_std_j0f");
long double j0l(long double) __asm__("_std_j0l");
double j1(double) __asm__("_std_j1");
float j1f(float) __asm__("_std_j1f");
long double j1l(long double) __asm__("_std_j1l");
double jn(int, double) __asm__("_std_jn");
float jnf(int, float) __asm__("_std_jnf");
long double jnl(int, long double) __asm__("_std_jnl");
double y0(double) __asm__("_std_y0");
float y0f(float) __asm__("_std_y0f");
long double y0l(long double) __asm__("_std_y0l");
double y1(double) __asm__("_std_y1");
float y1f(float) __asm__("_std_y1f");
long double y1l(long double) __asm__("_std_y1l");
double yn(int, double) __asm__("_std_yn");
float ynf(int, float) __asm__("_std_ynf");
long double ynl(int, long double) __asm__("_std_ynl");

#ifdef __cplusplus
}
#endif

#define __FP_TYPED(__f, __d, __l, x) \
    (sizeof(x) == sizeof(float) ? __f(x) : sizeof(x) == sizeof(double) ? __d(x) : __l(x))

#define fpclassify(x)   __FP_TYPED(__fpclassifyf, __fpclassifyd, __fpclassifyl, x)
#define isinf(x)        __FP_TYPED(__isinff, __isinf, __isinfl, x)
#define isnan(x)        __FP_TYPED(__isnanf, __isnan, __isnanl, x)
#define isfinite(x)     __FP_TYPED(__isfinitef, __isfinite, __isfinitel, x)
#define isnormal(x)     __FP_TYPED(__isnormalf, __isnormal, __isnormall, x)
#define signbit(x)      __FP_TYPED(__signbitf, __signbit, __signbitl, x)

#endif /* _MATH_H_ */
