/*
 * Command-line options: getopt over short option letters, getopt_long and
 * getopt_long_only with a table of long options (unambiguous abbreviations
 * accepted), and reentrant forms over a caller's _getopt_data.
 *
 * Option strings: a letter, followed by ":" when it takes an argument and
 * "::" when the argument is optional (then only in the same word).  A first
 * "+" stops at the first non-option, a first "-" returns each non-option as
 * option 1 with optarg pointing to it; otherwise non-options are moved
 * behind the options (or, with POSIXLY_CORRECT in the environment, end the
 * scan).  A ":" (after any "+" or "-") silences the messages and makes a
 * missing argument return ':'.  "W;" makes "-W name" a long option.
 * Scanning restarts when optind is set to 0 or optreset to 1.
 */
#ifndef _GETOPT_H
#define _GETOPT_H

#ifdef __cplusplus
extern "C" {
#endif

extern char *optarg;
extern int optind;
extern int opterr;
extern int optopt;
extern int optreset;

struct option {
    const char *name;           /* NULL ends the table */
    int has_arg;                /* no_argument, required_argument, optional_argument */
    int *flag;                  /* not NULL: *flag = val and the result is 0 */
    int val;
};

#define no_argument         0
#define required_argument   1
#define optional_argument   2

/* The state of one scan, for the reentrant forms: start with optind 0 (or
   1) and opterr set, the rest zero. */
struct _getopt_data {
    int optind;
    int opterr;
    int optopt;
    char *optarg;
    int __initialized;
    char *__nextchar;           /* the rest of the word being scanned */
    int __ordering;             /* 0 stop at non-options, 1 permute, 2 return them */
    int __posixly_correct;
    int __first_nonopt;         /* the non-options skipped and still to move */
    int __last_nonopt;
};

int getopt(int __argc, char *const *__argv, const char *__shortopts) __asm__("_std_getopt");
int getopt_long(int __argc, char *const *__argv, const char *__shortopts,
                const struct option *__longopts, int *__longind) __asm__("_std_getopt_long");
int getopt_long_only(int __argc, char *const *__argv, const char *__shortopts,
                     const struct option *__longopts, int *__longind) __asm__("_std_getopt_long_only");
int _getopt_internal(int __argc, char *const *__argv, const char *__shortopts,
                     const struct option *__longopts, int *__longind, int __long_only)
    __asm__("_getopt_internal");
int _getopt_long_r(int __argc, char **__argv, const char *__shortopts,
                   const struct option *__longopts, int *__longind, struct _getopt_data *__data)
    __asm__("_getopt_long_r");
int _getopt_long_only_r(int __argc, char **__argv, const char *__shortopts,
                        const struct option *__longopts, int *__longind, struct _getopt_data *__data)
    __asm__("_getopt_long_only_r");
int _getopt_internal_r(int __argc, char **__argv, const char *__shortopts,
                       const struct option *__longopts, int *__longind, int __long_only,
                       struct _getopt_data *__data) __asm__("_getopt_internal_r");

#ifdef __cplusplus
}
#endif

#endif
