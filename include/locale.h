/*
 * Numeric and monetary formatting conventions of the current locale.
 */
#ifndef _LOCALE_H_
#define _LOCALE_H_

#ifndef NULL
#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void *)0)
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Strings are empty and numbers 127 (CHAR_MAX) where the locale gives
   none. */
struct lconv {
    char *decimal_point;
    char *thousands_sep;
    char *grouping;
    char *int_curr_symbol;
    char *currency_symbol;
    char *mon_decimal_point;
    char *mon_thousands_sep;
    char *mon_grouping;
    char *positive_sign;
    char *negative_sign;
    char  int_frac_digits;
    char  frac_digits;
    char  p_cs_precedes;
    char  p_sep_by_space;
    char  n_cs_precedes;
    char  n_sep_by_space;
    char  p_sign_posn;
    char  n_sign_posn;
    char  int_p_cs_precedes;
    char  int_n_cs_precedes;
    char  int_p_sep_by_space;
    char  int_n_sep_by_space;
    char  int_p_sign_posn;
    char  int_n_sign_posn;
};

/* The record itself, not a copy: it changes with the next setlocale of
   LC_NUMERIC or LC_MONETARY. */
struct lconv *localeconv(void) __asm__("_std_localeconv");

#ifdef __cplusplus
}
#endif

#endif
