/*
 * Characteristics of the floating types: float and double are IEEE single
 * and double precision, long double the x87 80-bit extended format (64-bit
 * significand) in a 12-byte slot.  The x87 evaluates every expression in
 * its own registers, so FLT_EVAL_METHOD is the compiler's (2), and
 * FLT_ROUNDS reads the current rounding mode.
 *
 * The x87 control-word interface of the earlier runtime is declared here
 * too.
 */
#ifndef _FLOAT_H_
#define _FLOAT_H_

#ifdef __cplusplus
extern "C" {
#endif

/* The FLT_ROUNDS value of the x87 rounding mode now: 0 toward zero, 1 to
   nearest, 2 upward, 3 downward. */
int __flt_rounds(void);

/* _control87: the control word before the call; with a non-zero mask its
   bits in mask become those of new.  _clear87: the status word before the
   call, then the exception flags cleared.  _status87: the status word.
   _fpreset: the x87 reinitialised (control word 0x037f, no flags, every
   register empty); MXCSR is left as it is. */
unsigned int _control87(unsigned int __new, unsigned int __mask);
unsigned int _clear87(void);
unsigned int _status87(void);
void _fpreset(void);
/* The x87 default control word, 0x037f; the library never reads it. */
extern unsigned int __fpu_control;

#ifdef __cplusplus
}
#endif

#define FLT_RADIX           2
#define FLT_ROUNDS          (__flt_rounds())
#define FLT_EVAL_METHOD     __FLT_EVAL_METHOD__
#define DECIMAL_DIG         21

#define FLT_MANT_DIG        24
#define FLT_DIG             6
#define FLT_MIN_EXP         (-125)
#define FLT_MIN_10_EXP      (-37)
#define FLT_MAX_EXP         128
#define FLT_MAX_10_EXP      38
#define FLT_MAX             3.40282346638528859811704183484516925e+38F
#define FLT_MIN             1.17549435082228750796873653722224568e-38F
#define FLT_EPSILON         1.19209289550781250000000000000000000e-7F

#define DBL_MANT_DIG        53
#define DBL_DIG             15
#define DBL_MIN_EXP         (-1021)
#define DBL_MIN_10_EXP      (-307)
#define DBL_MAX_EXP         1024
#define DBL_MAX_10_EXP      308
/* Written as long double constants converted, so that a wider evaluation
   of the constant does not change its value. */
#define DBL_MAX             ((double)1.79769313486231570814527423731704357e+308L)
#define DBL_MIN             ((double)2.22507385850720138309023271733240406e-308L)
#define DBL_EPSILON         ((double)2.22044604925031308084726333618164062e-16L)

#define LDBL_MANT_DIG       64
#define LDBL_DIG            18
#define LDBL_MIN_EXP        (-16381)
#define LDBL_MIN_10_EXP     (-4931)
#define LDBL_MAX_EXP        16384
#define LDBL_MAX_10_EXP     4932
#define LDBL_MAX            1.18973149535723176502126385303097021e+4932L
#define LDBL_MIN            3.36210314311209350626267781732175260e-4932L
#define LDBL_EPSILON        1.08420217248550443400745280086994171e-19L

#if (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L) || (defined(__cplusplus) && __cplusplus >= 201703L)
#define FLT_DECIMAL_DIG     9
#define DBL_DECIMAL_DIG     17
#define LDBL_DECIMAL_DIG    21
#define FLT_HAS_SUBNORM     1
#define DBL_HAS_SUBNORM     1
#define LDBL_HAS_SUBNORM    1
#define FLT_TRUE_MIN        1.40129846432481707092372958328991613e-45F
#define DBL_TRUE_MIN        ((double)4.94065645841246544176568792868221372e-324L)
#define LDBL_TRUE_MIN       3.64519953188247460252840593361941982e-4951L
#endif

#endif /* _FLOAT_H_ */
