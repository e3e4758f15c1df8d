/*
 * Type-generic mathematics: each macro calls the function of math.h or
 * complex.h for the type of its arguments (float, double, long double,
 * or their complex types; integer arguments count as double), chosen by
 * the compiler's __builtin_tgmath.
 */
#ifndef _TGMATH_H_
#define _TGMATH_H_

#include <math.h>
#include <complex.h>

/* The middle use of __f is expanded as an ordinary argument, yet it stays a function name: the
   macros below take parentheses, and here no parenthesis follows the name. So cbrt(2.0f) becomes
   __builtin_tgmath(cbrtf, cbrt, cbrtl, 2.0f) and calls cbrtf. The definitions must stay behind the
   two includes, or the prototypes there would themselves be expanded. */
#define __TG_R1(__f, __x)               __builtin_tgmath(__f##f, __f, __f##l, __x)
/* Both arguments count in the choice where the functions' parameter types vary: fmod of a float
   and a double calls fmod, and the float is converted. */
#define __TG_R2(__f, __x, __y)          __builtin_tgmath(__f##f, __f, __f##l, __x, __y)
#define __TG_R3(__f, __x, __y, __z)     __builtin_tgmath(__f##f, __f, __f##l, __x, __y, __z)
/* The complex name is passed separately because it cannot be pasted from the real one in every
   case: fabs pairs with cabs. */
#define __TG_RC1(__f, __c, __x)         __builtin_tgmath(__f##f, __f, __f##l, __c##f, __c, __c##l, __x)
/* One complex argument is enough to select the complex set: pow(2.0f, z) with a double complex z
   calls cpow. */
#define __TG_RC2(__f, __c, __x, __y)    __builtin_tgmath(__f##f, __f, __f##l, __c##f, __c, __c##l, __x, __y)
#define __TG_C1(__c, __x)               __builtin_tgmath(__c##f, __c, __c##l, __x)

/* Real and complex. */
#define acos(__x)       __TG_RC1(acos, cacos, __x)
#define asin(__x)       __TG_RC1(asin, casin, __x)
#define atan(__x)       __TG_RC1(atan, catan, __x)
#define acosh(__x)      __TG_RC1(acosh, cacosh, __x)
#define asinh(__x)      __TG_RC1(asinh, casinh, __x)
#define atanh(__x)      __TG_RC1(atanh, catanh, __x)
#define cos(__x)        __TG_RC1(cos, ccos, __x)
/* Only a name followed by a parenthesis is replaced, so (sin)(x) and &sin still mean the plain
   double function. */
#define sin(__x)        __TG_RC1(sin, csin, __x)
#define tan(__x)        __TG_RC1(tan, ctan, __x)
#define cosh(__x)       __TG_RC1(cosh, ccosh, __x)
#define sinh(__x)       __TG_RC1(sinh, csinh, __x)
#define tanh(__x)       __TG_RC1(tanh, ctanh, __x)
#define exp(__x)        __TG_RC1(exp, cexp, __x)
#define log(__x)        __TG_RC1(log, clog, __x)
#define pow(__x, __y)   __TG_RC2(pow, cpow, __x, __y)
#define sqrt(__x)       __TG_RC1(sqrt, csqrt, __x)
/* A complex argument gives its modulus, and the result is real. */
#define fabs(__x)       __TG_RC1(fabs, cabs, __x)

/* Real only. */
#define atan2(__y, __x)         __TG_R2(atan2, __y, __x)
#define cbrt(__x)               __TG_R1(cbrt, __x)
#define ceil(__x)               __TG_R1(ceil, __x)
#define copysign(__x, __y)      __TG_R2(copysign, __x, __y)
#define erf(__x)                __TG_R1(erf, __x)
#define erfc(__x)               __TG_R1(erfc, __x)
#define exp2(__x)               __TG_R1(exp2, __x)
#define expm1(__x)              __TG_R1(expm1, __x)
#define fdim(__x, __y)          __TG_R2(fdim, __x, __y)
#define floor(__x)              __TG_R1(floor, __x)
#define fma(__x, __y, __z)      __TG_R3(fma, __x, __y, __z)
#define fmax(__x, __y)          __TG_R2(fmax, __x, __y)
#define fmin(__x, __y)          __TG_R2(fmin, __x, __y)
#define fmod(__x, __y)          __TG_R2(fmod, __x, __y)
/* The exponent pointer is int * in all three functions, so __x alone decides. */
#define frexp(__x, __e)         __TG_R2(frexp, __x, __e)
#define hypot(__x, __y)         __TG_R2(hypot, __x, __y)
/* The result is int whichever function is chosen. */
#define ilogb(__x)              __TG_R1(ilogb, __x)
#define ldexp(__x, __e)         __TG_R2(ldexp, __x, __e)
#define lgamma(__x)             __TG_R1(lgamma, __x)
#define llrint(__x)             __TG_R1(llrint, __x)
#define llround(__x)            __TG_R1(llround, __x)
#define log10(__x)              __TG_R1(log10, __x)
#define log1p(__x)              __TG_R1(log1p, __x)
#define log2(__x)               __TG_R1(log2, __x)
#define logb(__x)               __TG_R1(logb, __x)
#define lrint(__x)              __TG_R1(lrint, __x)
#define lround(__x)             __TG_R1(lround, __x)
#define nearbyint(__x)          __TG_R1(nearbyint, __x)
#define nextafter(__x, __y)     __TG_R2(nextafter, __x, __y)
/* The second parameter is long double in all three functions and has no say: nexttoward(1.0f,
   2.0L) calls nexttowardf. */
#define nexttoward(__x, __y)    __builtin_tgmath(nexttowardf, nexttoward, nexttowardl, __x, __y)
#define remainder(__x, __y)     __TG_R2(remainder, __x, __y)
/* __x and __y decide; __q is int * throughout. */
#define remquo(__x, __y, __q)   __TG_R3(remquo, __x, __y, __q)
#define rint(__x)               __TG_R1(rint, __x)
#define round(__x)              __TG_R1(round, __x)
#define scalbn(__x, __n)        __TG_R2(scalbn, __x, __n)
/* The count is a long here, an int in scalbn; neither affects the choice. */
#define scalbln(__x, __n)       __TG_R2(scalbln, __x, __n)
#define tgamma(__x)             __TG_R1(tgamma, __x)
#define trunc(__x)              __TG_R1(trunc, __x)

/* Complex only (a real argument is taken as complex). */
#define carg(__z)       __TG_C1(carg, __z)
#define cimag(__z)      __TG_C1(cimag, __z)
#define conj(__z)       __TG_C1(conj, __z)
#define cproj(__z)      __TG_C1(cproj, __z)
/* creal(2.0f) calls crealf with a zero imaginary part and returns a float. */
#define creal(__z)      __TG_C1(creal, __z)

#endif /* _TGMATH_H_ */
