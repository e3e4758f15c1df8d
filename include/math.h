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

int finite(double) __asm__("_std_finite");
int finitef(float) __asm__("_std_finitef");

/* The x87 FXAM condition codes of the value: C0 in bit 0, C1 (the sign) in
   bit 1, C2 in bit 2, C3 in bit 3.  0 an encoding the x87 does not support,
   1 NaN, 4 normal, 5 infinity, 8 zero, 12 subnormal; 2 more when negative.
   A double is widened as it is loaded, so its subnormals are normal there. */
int _fxam(double);
int _fxaml(long double);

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
