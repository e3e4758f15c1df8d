/*
 * The argument parser: a program describes its options as a tree of argp
 * records (an option table, a parser function, documentation, children),
 * and argp_parse runs getopt over all of them, calling each record's
 * parser for its options, for the arguments and for the phases of the
 * parse.  Unless ARGP_NO_HELP is given it adds --help (-?), --usage,
 * --program-name and --HANG, and -V/--version when argp_program_version or
 * argp_program_version_hook is set.  A program defines those variables
 * (and argp_program_bug_address, argp_err_exit_status) itself or assigns
 * the library's.
 *
 * Help is laid out by the columns of ARGP_HELP_FMT, a list of entries
 * such as "rmargin=60,no-dup-args-note" (see argp_help).
 */
#ifndef _ARGP_H
#define _ARGP_H

#include <stdio.h>
#include <errno.h>
#include <getopt.h>

#ifndef _ERROR_T_DECLARED
#define _ERROR_T_DECLARED
typedef int error_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct argp_option {
    const char *name;           /* long name, or NULL */
    int key;                    /* the short letter when printable, and the key passed to the parser */
    const char *arg;            /* the argument's name, NULL when there is none */
    int flags;                  /* OPTION_* */
    const char *doc;            /* help text; for an entry without name and key, a group header */
    int group;                  /* help group; 0 continues the previous one */
};

#define OPTION_ARG_OPTIONAL 0x1 /* the argument may be left out */
#define OPTION_HIDDEN       0x2 /* not in the help */
#define OPTION_ALIAS        0x4 /* another name of the preceding option */
#define OPTION_DOC          0x8 /* documentation only, not an option */
#define OPTION_NO_USAGE     0x10 /* not in the usage message */

struct argp_state;
struct argp_child;

/* Called with an option's key and argument, or one of the ARGP_KEY_*
   values; returns 0, ARGP_ERR_UNKNOWN when it does not handle the key, or
   an errno value that ends the parse. */
typedef error_t (*argp_parser_t)(int __key, char *__arg, struct argp_state *__state);

#define ARGP_ERR_UNKNOWN    E2BIG

#define ARGP_KEY_ARG        0           /* a non-option argument */
#define ARGP_KEY_ARGS       0x1000006   /* all the remaining arguments, after ARGP_KEY_ARG was refused */
#define ARGP_KEY_END        0x1000001   /* no arguments are left */
#define ARGP_KEY_NO_ARGS    0x1000002   /* this parser was given no argument */
#define ARGP_KEY_INIT       0x1000003   /* before anything is parsed */
#define ARGP_KEY_SUCCESS    0x1000004   /* the parse succeeded */
#define ARGP_KEY_ERROR      0x1000005   /* the parse failed */
#define ARGP_KEY_FINI       0x1000007   /* last of all, in every case */

struct argp {
    const struct argp_option *options;  /* ended by an entry of zeros, or NULL */
    argp_parser_t parser;
    const char *args_doc;       /* the arguments in usage lines; alternatives on lines of their own */
    const char *doc;            /* text before a vertical tab goes before the options, the rest after */
    const struct argp_child *children;  /* ended by an entry with a NULL argp, or NULL */
    /* Returns the text to print for key (ARGP_KEY_HELP_* or an option's
       key), a new malloc'd text, or NULL to print nothing. */
    char *(*help_filter)(int __key, const char *__text, void *__input);
    const char *argp_domain;
};

#define ARGP_KEY_HELP_PRE_DOC       0x2000001
#define ARGP_KEY_HELP_POST_DOC      0x2000002
#define ARGP_KEY_HELP_HEADER        0x2000003
#define ARGP_KEY_HELP_EXTRA         0x2000004
#define ARGP_KEY_HELP_DUP_ARGS_NOTE 0x2000005
#define ARGP_KEY_HELP_ARGS_DOC      0x2000006

struct argp_child {
    const struct argp *argp;
    int flags;
    const char *header;         /* printed before the child's options, when not NULL */
    int group;                  /* help group of the child's options */
};

struct argp_state {
    const struct argp *root_argp;
    int argc;
    char **argv;
    int next;                   /* index of the next argument */
    unsigned flags;             /* ARGP_* parse flags */
    unsigned arg_num;           /* arguments this parser has processed */
    int quoted;                 /* index just after "--", or 0 */
    void *input;                /* this parser's input */
    void **child_inputs;        /* inputs of its children, one each */
    void *hook;                 /* the parser's own */
    char *name;                 /* program name in messages */
    FILE *err_stream;
    FILE *out_stream;
    void *pstate;               /* the parse's private state */
};

#define ARGP_PARSE_ARGV0    0x01    /* argv[0] is an argument too */
#define ARGP_NO_ERRS        0x02    /* print no messages */
#define ARGP_NO_ARGS        0x04    /* stop at the first non-option */
#define ARGP_IN_ORDER       0x08    /* arguments come in order, between the options */
#define ARGP_NO_HELP        0x10    /* no built-in options */
#define ARGP_NO_EXIT        0x20    /* do not exit after help or an error */
#define ARGP_LONG_ONLY      0x40    /* long options may start with one dash */
#define ARGP_SILENT         (ARGP_NO_EXIT | ARGP_NO_ERRS | ARGP_NO_HELP)

error_t argp_parse(const struct argp *__argp, int __argc, char **__argv, unsigned __flags,
                   int *__arg_index, void *__input) __asm__("__argp_parse");
error_t __argp_parse(const struct argp *__argp, int __argc, char **__argv, unsigned __flags,
                     int *__arg_index, void *__input);

/* Help flags. */
#define ARGP_HELP_USAGE         0x01    /* a usage message with every option */
#define ARGP_HELP_SHORT_USAGE   0x02    /* a usage message with " [OPTION...]" */
#define ARGP_HELP_SEE           0x04    /* "Try `prog --help' or `prog --usage' ..." */
#define ARGP_HELP_LONG          0x08    /* the option list */
#define ARGP_HELP_PRE_DOC       0x10    /* the documentation before the options */
#define ARGP_HELP_POST_DOC      0x20    /* and after them */
#define ARGP_HELP_DOC           (ARGP_HELP_PRE_DOC | ARGP_HELP_POST_DOC)
#define ARGP_HELP_BUG_ADDR      0x40    /* "Report bugs to ..." */
#define ARGP_HELP_LONG_ONLY     0x80    /* long options take one dash */
#define ARGP_HELP_EXIT_ERR      0x100   /* exit with argp_err_exit_status afterwards */
#define ARGP_HELP_EXIT_OK       0x200   /* exit with 0 afterwards */
#define ARGP_HELP_STD_ERR       (ARGP_HELP_SEE | ARGP_HELP_EXIT_ERR)
#define ARGP_HELP_STD_USAGE     (ARGP_HELP_SHORT_USAGE | ARGP_HELP_SEE | ARGP_HELP_EXIT_ERR)
#define ARGP_HELP_STD_HELP      (ARGP_HELP_SHORT_USAGE | ARGP_HELP_LONG | ARGP_HELP_EXIT_OK \
                                 | ARGP_HELP_DOC | ARGP_HELP_BUG_ADDR)

extern const char *argp_program_version;
extern void (*argp_program_version_hook)(FILE *__stream, struct argp_state *__state);
extern const char *argp_program_bug_address;
extern error_t argp_err_exit_status;

/* Help on stream for argp, without a parse (and without exiting). */
void argp_help(const struct argp *__argp, FILE *__stream, unsigned __flags, char *__name)
    __asm__("__argp_help");
void __argp_help(const struct argp *__argp, FILE *__stream, unsigned __flags, char *__name);
/* Help for a parse, then the exits that flags ask for, unless the parse
   has ARGP_NO_EXIT; nothing under ARGP_NO_ERRS. */
void argp_state_help(const struct argp_state *__state, FILE *__stream, unsigned __flags)
    __asm__("__argp_state_help");
void __argp_state_help(const struct argp_state *__state, FILE *__stream, unsigned __flags);
/* The short usage message on the parse's error stream, then exit. */
void argp_usage(const struct argp_state *__state) __asm__("__argp_usage");
void __argp_usage(const struct argp_state *__state);
/* "program: message", then the line that points to --help, and exit. */
void argp_error(const struct argp_state *__state, const char *__fmt, ...) __asm__("__argp_error")
    __attribute__((__format__(__printf__, 2, 3)));
void __argp_error(const struct argp_state *__state, const char *__fmt, ...)
    __attribute__((__format__(__printf__, 2, 3)));
/* "program: message: error text"; a non-zero status exits with it. */
void argp_failure(const struct argp_state *__state, int __status, int __errnum, const char *__fmt, ...)
    __asm__("__argp_failure") __attribute__((__format__(__printf__, 4, 5)));
void __argp_failure(const struct argp_state *__state, int __status, int __errnum, const char *__fmt, ...)
    __attribute__((__format__(__printf__, 4, 5)));

int _option_is_short(const struct argp_option *__opt) __asm__("__option_is_short");
int __option_is_short(const struct argp_option *__opt);
int _option_is_end(const struct argp_option *__opt) __asm__("__option_is_end");
int __option_is_end(const struct argp_option *__opt);

/* The input that argp_parse gave the parser of argp, in this parse. */
void *_argp_input(const struct argp *__argp, const struct argp_state *__state) __asm__("__argp_input");
void *__argp_input(const struct argp *__argp, const struct argp_state *__state);

/* The name messages use when no parse gives one. */
char *__argp_short_program_name(void);

#ifdef __cplusplus
}
#endif

#endif
