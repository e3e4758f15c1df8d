/*
 * Complex arithmetic: the parts, absolute value and argument, projection,
 * the exponential, logarithms, power and square root, and the circular and
 * hyperbolic functions with their inverses, for float, double and long
 * double complex values.
 *
 * A complex argument is passed as its two parts; a float complex result is
 * returned in EAX (real part) and EDX (imaginary part), a double or long
 * double complex one in memory at a hidden first argument that the
 * function removes when it returns.  The functions report only through
 * the floating-point exception flags; errno is untouched except by cabsl,
 * which is hypotl and sets ERANGE for an infinite result as it does.
 */
#ifndef _COMPLEX_H_
#define _COMPLEX_H_

#define complex     _Complex
#define _Complex_I  (__extension__ 1.0iF)
#define I           _Complex_I

#ifndef __cplusplus
/* A value from its parts, exactly (infinities and NaNs included). */
#define CMPLXF(__x, __y)    __builtin_complex((float)(__x), (float)(__y))
#define CMPLX(__x, __y)     __builtin_complex((double)(__x), (double)(__y))
#define CMPLXL(__x, __y)    __builtin_complex((long double)(__x), (long double)(__y))
#endif

#ifdef __cplusplus
extern "C" {
#endif

double creal(double _Complex) __asm__("_std_creal");
float crealf(float _Complex) __asm__("_std_crealf");
long double creall(long double _Complex) __asm__("_std_creall");
double cimag(double _Complex) __asm__("_std_cimag");
float cimagf(float _Complex) __asm__("_std_cimagf");
long double cimagl(long double _Complex) __asm__("_std_cimagl");
double _Complex conj(double _Complex) __asm__("_std_conj");
float _Complex conjf(float _Complex) __asm__("_std_conjf");
long double _Complex conjl(long double _Complex) __asm__("_std_conjl");
double cabs(double _Complex) __asm__("_std_cabs");
float cabsf(float _Complex) __asm__("_std_cabsf");
long double cabsl(long double _Complex) __asm__("_std_cabsl");
double carg(double _Complex) __asm__("_std_carg");
float cargf(float _Complex) __asm__("_std_cargf");
long double cargl(long double _Complex) __asm__("_std_cargl");
double _Complex cproj(double _Complex) __asm__("_std_cproj");
float _Complex cprojf(float _Complex) __asm__("_std_cprojf");
long double _Complex cprojl(long double _Complex) __asm__("_std_cprojl");
/* The absolute value of the double pair at __pz (real part first). */
double z_abs(const double *__pz);

double _Complex cexp(double _Complex) __asm__("_std_cexp");
float _Complex cexpf(float _Complex) __asm__("_std_cexpf");
long double _Complex cexpl(long double _Complex) __asm__("_std_cexpl");
double _Complex clog(double _Complex) __asm__("_std_clog");
float _Complex clogf(float _Complex) __asm__("_std_clogf");
long double _Complex clogl(long double _Complex) __asm__("_std_clogl");
double _Complex clog10(double _Complex) __asm__("_std_clog10");
float _Complex clog10f(float _Complex) __asm__("_std_clog10f");
long double _Complex clog10l(long double _Complex) __asm__("_std_clog10l");
double _Complex cpow(double _Complex, double _Complex) __asm__("_std_cpow");
float _Complex cpowf(float _Complex, float _Complex) __asm__("_std_cpowf");
long double _Complex cpowl(long double _Complex, long double _Complex) __asm__("_std_cpowl");
double _Complex csqrt(double _Complex) __asm__("_std_csqrt");
float _Complex csqrtf(float _Complex) __asm__("_std_csqrtf");
long double _Complex csqrtl(long double _Complex) __asm__("_std_csqrtl");

double _Complex csin(double _Complex) __asm__("_std_csin");
float _Complex csinf(float _Complex) __asm__("_std_csinf");
long double _Complex csinl(long double _Complex) __asm__("_std_csinl");
double _Complex ccos(double _Complex) __asm__("_std_ccos");
float _Complex ccosf(float _Complex) __asm__("_std_ccosf");
long double _Complex ccosl(long double _Complex) __asm__("_std_ccosl");
double _Complex ctan(double _Complex) __asm__("_std_ctan");
float _Complex ctanf(float _Complex) __asm__("_std_ctanf");
long double _Complex ctanl(long double _Complex) __asm__("_std_ctanl");
double _Complex csinh(double _Complex) __asm__("_std_csinh");
float _Complex csinhf(float _Complex) __asm__("_std_csinhf");
long double _Complex csinhl(long double _Complex) __asm__("_std_csinhl");
double _Complex ccosh(double _Complex) __asm__("_std_ccosh");
float _Complex ccoshf(float _Complex) __asm__("_std_ccoshf");
long double _Complex ccoshl(long double _Complex) __asm__("_std_ccoshl");
double _Complex ctanh(double _Complex) __asm__("_std_ctanh");
float _Complex ctanhf(float _Complex) __asm__("_std_ctanhf");
long double _Complex ctanhl(long double _Complex) __asm__("_std_ctanhl");

double _Complex casin(double _Complex) __asm__("_std_casin");
float _Complex casinf(float _Complex) __asm__("_std_casinf");
long double _Complex casinl(long double _Complex) __asm__("_std_casinl");
double _Complex cacos(double _Complex) __asm__("_std_cacos");
float _Complex cacosf(float _Complex) __asm__("_std_cacosf");
long double _Complex cacosl(long double _Complex) __asm__("_std_cacosl");
double _Complex catan(double _Complex) __asm__("_std_catan");
float _Complex catanf(float _Complex) __asm__("_std_catanf");
long double _Complex catanl(long double _Complex) __asm__("_std_catanl");
double _Complex casinh(double _Complex) __asm__("_std_casinh");
float _Complex casinhf(float _Complex) __asm__("_std_casinhf");
long double _Complex casinhl(long double _Complex) __asm__("_std_casinhl");
double _Complex cacosh(double _Complex) __asm__("_std_cacosh");
float _Complex cacoshf(float _Complex) __asm__("_std_cacoshf");
long double _Complex cacoshl(long double _Complex) __asm__("_std_cacoshl");
double _Complex catanh(double _Complex) __asm__("_std_catanh");
float _Complex catanhf(float _Complex) __asm__("_std_catanhf");
long double _Complex catanhl(long double _Complex) __asm__("_std_catanhl");

#ifdef __cplusplus
}
#endif

#endif /* _COMPLEX_H_ */
