/*
 * Unsigned big integers on storage the caller owns, and the exact
 * conversions between x87 values and decimal text built on them.
 *
 * A big integer is n 32-bit words, least significant first, at v; n is 0
 * for zero, otherwise v[n-1] is not 0.  The record does not know its
 * capacity: every operation that writes takes it in words (max).  Writing
 * operations return 0, or 1 when the result would need more than max
 * words, a divisor is zero or a power of five is beyond the tables (5^5039
 * is the largest); nothing is ever written past max, but after a 1 the
 * destination's contents are unspecified.  Nothing allocates and nothing
 * keeps state.  Broken preconditions (noted below) end the process through
 * the assertion routine.
 */
#ifndef _SYS_BIGINT_H_
#define _SYS_BIGINT_H_

#ifdef __cplusplus
extern "C" {
#endif

#define _BI_WORDSIZE 32

typedef unsigned int _bi_word;
typedef struct {
    int n;              /* significant words, 0 for zero */
    _bi_word *v;        /* least significant first */
} _bi_bigint;

int _bi_set_w(_bi_bigint *__dst, int __max, _bi_word __w);
int _bi_set_d(_bi_bigint *__dst, int __max, _bi_word __lo, _bi_word __hi);
int _bi_set_b(_bi_bigint *__dst, int __max, const _bi_bigint *__src);
/* The bit length: 0 for zero. */
int _bi_fls(const _bi_bigint *__a);
/* 1, 0 or -1 as a is above, equal to or below b (or 2^k; for k < 0, 1 for
   any non-zero a and -1 for zero). */
int _bi_cmp_bb(const _bi_bigint *__a, const _bi_bigint *__b);
int _bi_cmp_pow2(const _bi_bigint *__a, int __k);

/* dst may be an operand of add_bb, mul_bw, shl_b and shr_b, not of mul_bb. */
int _bi_add_bb(_bi_bigint *__dst, int __max, const _bi_bigint *__a, const _bi_bigint *__b);
int _bi_mul_bw(_bi_bigint *__dst, int __max, const _bi_bigint *__a, _bi_word __w);
int _bi_mul_bb(_bi_bigint *__dst, int __max, const _bi_bigint *__a, const _bi_bigint *__b);
/* w·2^k, src·2^k, floor(src / 2^k); 1 for a negative k. */
int _bi_shl_w(_bi_bigint *__dst, int __max, _bi_word __w, int __k);
int _bi_shl_b(_bi_bigint *__dst, int __max, const _bi_bigint *__src, int __k);
int _bi_shr_b(_bi_bigint *__dst, int __max, const _bi_bigint *__src, int __k);
/* dst = x·5^e·2^k (x NULL: 1); x differs from dst; 1 for a negative e or k. */
int _bi_pow5(_bi_bigint *__dst, int __max, int __e, int __k, const _bi_bigint *__x);

/* quot = floor(num / w), *rem = num mod w; quot may be num. */
int _bi_div_rem_bw(_bi_bigint *__quot, int __max, _bi_word *__rem, const _bi_bigint *__num, _bi_word __w);
/* quot = floor(num / den), num becomes the remainder; num needs one spare
   word.  num, quot and den are distinct. */
int _bi_div_rem_bb(_bi_bigint *__num, int __max_num, _bi_bigint *__quot, int __max_quot, const _bi_bigint *__den);
/* quot = floor(num / 2^k), num becomes num mod 2^k (k >= 0). */
int _bi_div_rem_pow2(_bi_bigint *__num, _bi_bigint *__quot, int __max, int __k);
/* num becomes num mod 2^k; the quotient, below 2^32, is returned (k >= 1). */
_bi_word _bi_wdiv_rem_pow2(_bi_bigint *__num, int __k);
/* num becomes num mod den; the small quotient is returned.  num is at most
   one word longer than den and den's top word holds at least 16 bits once
   aligned with num's. */
_bi_word _bi_hdiv_rem_b(_bi_bigint *__num, const _bi_bigint *__den);
/* num -= den·w; 1, num unchanged, when that would be negative. */
int _bi_sub_mul_bw(_bi_bigint *__num, const _bi_bigint *__den, _bi_word __w);

/* The steps of the long division: the quotient-word estimate from the
   window whose top word is top[0] (top[-1], top[-2] below it) and the
   divisor's top two words; u[0..n] -= q·v[0..n-1], giving all bits set
   when it borrowed out of u[n], else 0; u[0..n] += v[0..n-1]. */
_bi_word _bi_div_estimate(const _bi_word *__top, _bi_word __dtop, _bi_word __dnext);
_bi_word _bi_div_subtract(_bi_word *__u, const _bi_word *__v, int __n, _bi_word __q);
void _bi_div_add_back(_bi_word *__u, const _bi_word *__v, int __n);

/*
 * The exact digits of a finite, non-zero x87 value (its sign is ignored),
 * rounded once, half to even, at the requested place: mode 0 ndigits + 1
 * significant digits (%e), mode 1 ndigits after the point (%f), modes 2
 * and 3 ndigits significant digits (%g); at most 21, any other mode ends
 * the process.  buf holds at least 23 bytes; the result points into it:
 * the digits followed by '0' up to 21 characters, or 22 when rounding
 * carried into a new leading digit, and *exp10 is the decimal exponent of
 * the first one.  No heap: the work lives in about 8 KB of stack.
 */
char *__legacy_dtoa(char *__buf, int *__exp10, long double __x, int __ndigits, int __mode);
/* Removes trailing '0' characters, never one at an index below keep. */
void __remove_zeros(char *__buf, int __keep);
/*
 * Decimal text ("inf", "infinity", "nan" and "nan(...)" too) to the binary
 * format with mant_dig significand bits (24, 53 or 64), exponents min_exp
 * to max_exp (as FLT_MIN_EXP and FLT_MAX_EXP give them) and bias, stored
 * widened in *result: the first max_digits significant digits (at least
 * one), rounded once, half to even.  A leading digit whose decimal exponent
 * passes max_10_exp overflows (infinity, ERANGE), one below min_10_exp
 * underflows (zero, ERANGE), as does a value that rounds to zero.  Returns
 * the end of the text; s itself, with +0 stored, when there are no digits.
 * A format it cannot produce (mant_dig other than 24, 53 or 64, bias other
 * than 2 - min_exp, exponents beyond the field or the x87 format's range)
 * gives s, EINVAL and nothing stored.  max_digits is reduced where the work
 * would not fit the routine's fixed arrays: beyond 3,486 digits, and for
 * the 64-bit format at the bottom of its range (30 digits remain at 1e-4931,
 * 9 at the smallest subnormals).
 */
const char *__legacy_atod(long double *__result, const char *__s, int __min_exp, int __max_exp, int __bias,
                          int __mant_dig, int __max_digits, int __max_10_exp, int __min_10_exp);

#ifdef __cplusplus
}
#endif

#endif /* _SYS_BIGINT_H_ */
