/*
 * The correctly rounded conversions between text and binary floating
 * point, for modules that build their own entry points on them: the format
 * records, the result codes, the pooled big integers and the conversion
 * routines.
 *
 * A format (FPI) is given by its significand bits, the exponents of the
 * lowest significand bit of its smallest and largest finite values, its
 * rounding (0 toward zero, 1 to nearest, 2 upward, 3 downward) and whether
 * it lacks gradual underflow.  A value travels as a result code, the
 * exponent of its lowest significand bit and its significand in 32-bit
 * words, least significant first.
 *
 * Big integers come from a pool shared by all threads and go back to it
 * with __Bfree_D2A.  When memory runs out a routine returns NULL, and a
 * routine given a NULL operand returns NULL (freeing its other operands as
 * it would have).  Digit strings live in pool blocks and go back with
 * __freedtoa.
 */
#ifndef _SYS_FPCONV_H_
#define _SYS_FPCONV_H_

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FPI {
    int nbits;
    int emin;
    int emax;
    int rounding;
    int sudden_underflow;
} FPI;

typedef struct Bigint {
    struct Bigint *next;    /* free list or powers-of-five chain */
    int k;                  /* size class: room for 2^k words */
    int maxwds;
    int sign;
    int wds;                /* words in use */
    unsigned int x[1];      /* least significant first */
} Bigint;

/* Result codes: the kind in the low three bits, then flags. */
enum {
    _FPC_ZERO = 0,
    _FPC_NORMAL = 1,
    _FPC_DENORMAL = 2,
    _FPC_INFINITE = 3,
    _FPC_NAN = 4,           /* no payload */
    _FPC_NANBITS = 5,       /* with the payload in the significand */
    _FPC_NONUMBER = 6,
    _FPC_KINDMASK = 7,
    _FPC_NEG = 8,
    _FPC_INEXLO = 16,       /* rounded toward zero */
    _FPC_INEXHI = 32,       /* rounded away from zero */
    _FPC_UNDERFLOW = 64,
    _FPC_OVERFLOW = 128
};

/* ---- Text to binary -----------------------------------------------------------
   strtod's syntax; endp may be NULL.  ERANGE on overflow. */
int __strtodg(const char *__s, char **__endp, FPI *__fpi, long *__exp, unsigned int *__bits);
/* *sp at the "0" of "0x"; *bp receives the significand (NULL for zero and
   infinity); the code has no sign flag. */
int __gethex_D2A(const char **__sp, FPI *__fpi, long *__exp, Bigint **__bp, int __sign);
/* *sp at the '(': the payload (_FPC_NANBITS, *sp past the ')') or _FPC_NAN. */
int __hexnan_D2A(const char **__sp, FPI *__fpi, unsigned int *__x);
/* 16 + the value of each hexadecimal digit, 0 for other bytes. */
extern unsigned char __hexdig_D2A[256];
void __hexdig_init_D2A(void);

/* To nearest, in the layout of each format: float, double, the x87 10-byte
   and 3-word layouts, 128-bit quad, double-double. */
int __strtopf(const char *__s, char **__endp, float *__f);
int __strtopd(const char *__s, char **__endp, double *__d);
int __strtopx(const char *__s, char **__endp, void *__x);
int __strtopxL(const char *__s, char **__endp, void *__x);
int __strtopQ(const char *__s, char **__endp, void *__q);
int __strtopdd(const char *__s, char **__endp, double *__dd);
/* In the given rounding direction. */
int __strtorf(const char *__s, char **__endp, int __rounding, float *__f);
int __strtord(const char *__s, char **__endp, int __rounding, double *__d);
int __strtorx(const char *__s, char **__endp, int __rounding, void *__x);
int __strtorxL(const char *__s, char **__endp, int __rounding, void *__x);
int __strtorQ(const char *__s, char **__endp, int __rounding, void *__q);
int __strtordd(const char *__s, char **__endp, int __rounding, double *__dd);
/* The neighbours below and above the exact value (equal when exact). */
int __strtoIf(const char *__s, char **__endp, float *__lo, float *__hi);
int __strtoId(const char *__s, char **__endp, double *__lo, double *__hi);
int __strtoIx(const char *__s, char **__endp, void *__lo, void *__hi);
int __strtoIxL(const char *__s, char **__endp, void *__lo, void *__hi);
int __strtoIQ(const char *__s, char **__endp, void *__lo, void *__hi);
int __strtoIdd(const char *__s, char **__endp, double *__lo, double *__hi);
int __strtodI(const char *__s, char **__endp, double *__pair);
int __strtoIg_D2A(const char *__s, char **__endp, FPI *__fpi, long *__exp, Bigint **__B, int *__codes);
/* A format's layout from a code, an exponent and significand words. */
void __ULtof_D2A(unsigned int *__L, unsigned int *__bits, long __exp, int __code);
void __ULtod_D2A(unsigned int *__L, unsigned int *__bits, long __exp, int __code);
void __ULtox_D2A(unsigned short *__L, unsigned int *__bits, long __exp, int __code);
void __ULtoxL_D2A(unsigned int *__L, unsigned int *__bits, long __exp, int __code);
void __ULtoQ_D2A(unsigned int *__L, unsigned int *__bits, long __exp, int __code);
void __ULtodd_D2A(unsigned int *__L, unsigned int *__bits, long __exp, int __code);

/* ---- Binary to text -----------------------------------------------------------
   Modes: 0 and 1 shortest (1 never on the rounding interval's ends), 2
   max(1, ndigits) significant digits, 3 ndigits past the decimal point, 4
   and 5 like 2 and 3 but shorter when that reads back, 6 to 9 like 2 to 5.
   value = 0.digits * 10^decpt; no trailing zeros; NULL when memory runs out. */
char *__dtoa(double __d, int __mode, int __ndigits, int *__decpt, int *__sign, char **__rve);
char *__gdtoa(FPI *__fpi, int __be, unsigned int *__bits, int *__kindp, int __mode, int __ndigits,
              int *__decpt, char **__rve);
char *__ldtoa(long double *__ld, int __mode, int __ndigits, int *__decpt, int *__sign, char **__rve);
char *__hdtoa(double __d, const char *__xdigs, int __ndigits, int *__decpt, int *__sign, char **__rve);
char *__hldtoa(long double __ld, const char *__xdigs, int __ndigits, int *__decpt, int *__sign, char **__rve);
void __freedtoa(char *__s);
/* %g-like text of each format: the end of the text, or NULL when bufsize
   is too small (ndig 0: the shortest digits that read back). */
char *__g_ffmt(char *__buf, float *__f, int __ndig, unsigned __bufsize);
char *__g_dfmt(char *__buf, double *__d, int __ndig, unsigned __bufsize);
char *__g_xfmt(char *__buf, void *__x, int __ndig, unsigned __bufsize);
char *__g_xLfmt(char *__buf, void *__x, int __ndig, unsigned __bufsize);
char *__g_Qfmt(char *__buf, void *__q, int __ndig, unsigned __bufsize);
char *__g_ddfmt(char *__buf, double *__dd, int __ndig, unsigned __bufsize);
char *__g__fmt_D2A(char *__buf, char *__s, char *__se, int __decpt, unsigned int __sign);

/* ---- The pool and its arithmetic ------------------------------------------------ */
Bigint *__Balloc_D2A(int __k);
void __Bfree_D2A(Bigint *__v);
char *__rv_alloc_D2A(int __i);
char *__nrv_alloc_D2A(const char *__s, char **__rve, int __n);
char *__strcp_D2A(char *__a, const char *__b);
Bigint *__i2b_D2A(int __i);
Bigint *__multadd_D2A(Bigint *__b, int __m, int __a);
Bigint *__mult_D2A(Bigint *__a, Bigint *__b);
Bigint *__pow5mult_D2A(Bigint *__b, int __k);
Bigint *__lshift_D2A(Bigint *__b, int __k);
void __rshift_D2A(Bigint *__b, int __k);
int __cmp_D2A(Bigint *__a, Bigint *__b);
Bigint *__diff_D2A(Bigint *__a, Bigint *__b);
Bigint *__sum_D2A(Bigint *__a, Bigint *__b);
Bigint *__increment_D2A(Bigint *__b);
void __decrement_D2A(Bigint *__b);
Bigint *__set_ones_D2A(Bigint *__b, int __n);
int __lo0bits_D2A(unsigned int *__y);
int __hi0bits_D2A(unsigned int __x);
int __trailz_D2A(Bigint *__b);
int __any_on_D2A(Bigint *__b, int __k);
void __copybits_D2A(unsigned int *__c, int __n, Bigint *__b);
Bigint *__d2b_D2A(double __d, int *__e, int *__bits);
double __b2d_D2A(Bigint *__a, int *__e);
double __ratio_D2A(Bigint *__a, Bigint *__b);
double __ulp_D2A(double __x);
int __quorem_D2A(Bigint *__b, Bigint *__S);
Bigint *__s2b_D2A(const char *__s, int __nd0, int __nd, unsigned int __y9);
int __match_D2A(const char **__sp, const char *__t);
extern const double __tens_D2A[23];
extern const double __bigtens_D2A[5];
extern const double __tinytens_D2A[5];

#ifdef __cplusplus
}
#endif

#endif /* _SYS_FPCONV_H_ */
