/*
 * The current locale: its categories, setlocale, and the numeric and
 * monetary formatting conventions.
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

#define LC_ALL          (-1)
#define LC_COLLATE      0
#define LC_CTYPE        1
#define LC_NUMERIC      2
#define LC_MONETARY     3
#define LC_TIME         4
#define LC_MESSAGES     5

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

/* Switches a category (LC_ALL: all of them) to a locale named
   "base[.codeset][@modifier]", a composite "LC_COLLATE=...;LC_CTYPE=...;"
   for LC_ALL, or "" for the one the environment names (LC_ALL, the
   category's variable, LANG); NULL only asks.  The result is the
   category's name, valid until that category changes again; NULL with
   errno when a category cannot be built, and then nothing has changed. */
char *setlocale(int __category, const char *__locale) __asm__("_std_setlocale");

#ifdef __cplusplus
}
#endif

#endif
