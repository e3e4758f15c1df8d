/*
 * Regular expressions: the POSIX calls (regcomp, regexec, regerror,
 * regfree), the GNU calls over a pattern buffer and syntax bits
 * (re_compile_pattern, re_search, re_match and their two-string forms,
 * registers that grow as needed), and the BSD re_comp/re_exec.
 *
 * Matches are leftmost-longest; subexpressions report the offsets of their
 * last iteration, -1 when they took no part.  A search that runs out of
 * memory (or, with back-references, out of its step budget) reports it:
 * REG_ESPACE from regexec, -2 from the GNU searches, never "no match".
 */
#ifndef _REGEX_H_
#define _REGEX_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int regoff_t;
typedef unsigned long reg_syntax_t;

/* Syntax bits of the GNU calls (re_syntax_options, re_set_syntax). */
#define RE_BACKSLASH_ESCAPE_IN_LISTS  0x00000001UL /* "\" quotes inside [...] */
#define RE_BK_PLUS_QM                 0x00000002UL /* "\+" and "\?" are operators, "+" "?" are not */
#define RE_CHAR_CLASSES               0x00000004UL /* [[:alpha:]] and the other classes */
#define RE_CONTEXT_INDEP_ANCHORS      0x00000008UL /* "^" and "$" anchor anywhere */
#define RE_CONTEXT_INDEP_OPS          0x00000010UL /* a repetition with no operand is skipped */
#define RE_CONTEXT_INVALID_OPS        0x00000020UL /* ... or is REG_BADRPT */
#define RE_DOT_NEWLINE                0x00000040UL /* "." matches a newline */
#define RE_DOT_NOT_NULL               0x00000080UL /* "." does not match byte 0 */
#define RE_HAT_LISTS_NOT_NEWLINE      0x00000100UL /* [^...] does not match a newline */
#define RE_INTERVALS                  0x00000200UL /* {m,n} */
#define RE_LIMITED_OPS                0x00000400UL /* no "+", "?" or "|" at all */
#define RE_NEWLINE_ALT                0x00000800UL /* a newline separates alternatives */
#define RE_NO_BK_BRACES               0x00001000UL /* "{" "}" delimit intervals, "\{" "\}" are ordinary */
#define RE_NO_BK_PARENS               0x00002000UL /* "(" ")" group, "\(" "\)" are ordinary */
#define RE_NO_BK_REFS                 0x00004000UL /* "\1" to "\9" are ordinary */
#define RE_NO_BK_VBAR                 0x00008000UL /* "|" separates alternatives, "\|" is ordinary */
#define RE_NO_EMPTY_RANGES            0x00010000UL /* [z-a] is REG_ERANGE */
#define RE_UNMATCHED_RIGHT_PAREN_ORD  0x00020000UL /* a lone ")" is ordinary */
#define RE_NO_POSIX_BACKTRACKING      0x00040000UL /* accepted, no effect */
#define RE_NO_GNU_OPS                 0x00080000UL /* "\w" "\W" "\s" "\S" "\b" "\B" "\<" "\>" "\`" "\'" are ordinary */
#define RE_DEBUG                      0x00100000UL /* accepted, no effect */
#define RE_INVALID_INTERVAL_ORD       0x00200000UL /* a malformed interval is ordinary text */
#define RE_ICASE                      0x00400000UL /* ignore case */
#define RE_CARET_ANCHORS_HERE         0x00800000UL /* the engine's own */
#define RE_CONTEXT_INVALID_DUP        0x01000000UL /* "\{" with no operand, "a**" are REG_BADRPT */
#define RE_NO_SUB                     0x02000000UL /* re_compile_pattern reports no subexpressions */

/* Named combinations of syntax bits. */
#define RE_SYNTAX_EMACS 0UL
#define RE_SYNTAX_AWK                                                                          \
    (RE_BACKSLASH_ESCAPE_IN_LISTS | RE_DOT_NOT_NULL | RE_NO_BK_PARENS | RE_NO_BK_REFS |        \
     RE_NO_BK_VBAR | RE_NO_EMPTY_RANGES | RE_DOT_NEWLINE | RE_CONTEXT_INDEP_ANCHORS |           \
     RE_CHAR_CLASSES | RE_UNMATCHED_RIGHT_PAREN_ORD | RE_NO_GNU_OPS)
#define _RE_SYNTAX_POSIX_COMMON \
    (RE_CHAR_CLASSES | RE_DOT_NEWLINE | RE_DOT_NOT_NULL | RE_INTERVALS | RE_NO_EMPTY_RANGES)
#define RE_SYNTAX_POSIX_BASIC (_RE_SYNTAX_POSIX_COMMON | RE_BK_PLUS_QM | RE_CONTEXT_INVALID_DUP)
#define RE_SYNTAX_POSIX_MINIMAL_BASIC (_RE_SYNTAX_POSIX_COMMON | RE_LIMITED_OPS)
#define RE_SYNTAX_POSIX_EXTENDED                                                               \
    (_RE_SYNTAX_POSIX_COMMON | RE_CONTEXT_INDEP_ANCHORS | RE_CONTEXT_INDEP_OPS |                \
     RE_NO_BK_BRACES | RE_NO_BK_PARENS | RE_NO_BK_VBAR | RE_CONTEXT_INVALID_OPS |               \
     RE_UNMATCHED_RIGHT_PAREN_ORD)
#define RE_SYNTAX_POSIX_MINIMAL_EXTENDED                                                       \
    (_RE_SYNTAX_POSIX_COMMON | RE_CONTEXT_INDEP_ANCHORS | RE_CONTEXT_INVALID_OPS |              \
     RE_NO_BK_BRACES | RE_NO_BK_PARENS | RE_NO_BK_REFS | RE_NO_BK_VBAR |                        \
     RE_UNMATCHED_RIGHT_PAREN_ORD)
#define RE_SYNTAX_GNU_AWK                                                                      \
    ((RE_SYNTAX_POSIX_EXTENDED | RE_BACKSLASH_ESCAPE_IN_LISTS | RE_INVALID_INTERVAL_ORD) &     \
     ~(RE_DOT_NOT_NULL | RE_CONTEXT_INDEP_OPS | RE_CONTEXT_INVALID_OPS))
#define RE_SYNTAX_POSIX_AWK                                                                    \
    (RE_SYNTAX_POSIX_EXTENDED | RE_BACKSLASH_ESCAPE_IN_LISTS | RE_INTERVALS | RE_NO_GNU_OPS |  \
     RE_INVALID_INTERVAL_ORD)
#define RE_SYNTAX_GREP ((RE_SYNTAX_POSIX_BASIC | RE_NEWLINE_ALT) & ~(RE_CONTEXT_INVALID_DUP | RE_DOT_NOT_NULL))
#define RE_SYNTAX_EGREP                                                                        \
    ((RE_SYNTAX_POSIX_EXTENDED | RE_INVALID_INTERVAL_ORD | RE_NEWLINE_ALT) &                   \
     ~(RE_CONTEXT_INVALID_OPS | RE_DOT_NOT_NULL))
#define RE_SYNTAX_POSIX_EGREP RE_SYNTAX_EGREP
#define RE_SYNTAX_ED RE_SYNTAX_POSIX_BASIC
#define RE_SYNTAX_SED RE_SYNTAX_POSIX_BASIC

/* The largest count of an interval. */
#define RE_DUP_MAX 0x7fff

/* regcomp flags. */
#define REG_EXTENDED 1
#define REG_ICASE    2
#define REG_NEWLINE  4
#define REG_NOSUB    8

/* regexec flags. */
#define REG_NOTBOL   1
#define REG_NOTEOL   2
#define REG_STARTEND 4 /* search [pmatch[0].rm_so, pmatch[0].rm_eo) of the string */

typedef enum {
    REG_ENOSYS = -1,
    REG_NOERROR = 0,
    REG_NOMATCH,
    REG_BADPAT,
    REG_ECOLLATE,
    REG_ECTYPE,
    REG_EESCAPE,
    REG_ESUBREG,
    REG_EBRACK,
    REG_EPAREN,
    REG_EBRACE,
    REG_BADBR,
    REG_ERANGE,
    REG_ESPACE,
    REG_BADRPT,
    REG_EEND,
    REG_ESIZE,
    REG_ERPAREN
} reg_errcode_t;

/* The compiled pattern; callers embed it, so its layout is fixed. */
struct re_pattern_buffer {
    struct re_dfa_t *buffer;
    unsigned long allocated;
    unsigned long used;
    reg_syntax_t syntax;
    char *fastmap;
    unsigned char *translate;
    size_t re_nsub;
    unsigned can_be_null : 1;
    unsigned regs_allocated : 2;
    unsigned fastmap_accurate : 1;
    unsigned no_sub : 1;
    unsigned not_bol : 1;
    unsigned not_eol : 1;
    unsigned newline_anchor : 1;
};
typedef struct re_pattern_buffer regex_t;

/* regs_allocated: who owns the arrays of struct re_registers. */
#define REGS_UNALLOCATED 0 /* the next search allocates them */
#define REGS_REALLOCATE  1 /* the library's; grown as needed */
#define REGS_FIXED       2 /* the caller's; never grown */

/* GNU match registers: one slot per subexpression and a -1 terminator. */
struct re_registers {
    unsigned num_regs;
    regoff_t *start;
    regoff_t *end;
};

#ifndef RE_NREGS
#define RE_NREGS 30
#endif

typedef struct {
    regoff_t rm_so;
    regoff_t rm_eo;
} regmatch_t;

extern reg_syntax_t re_syntax_options __asm__("_std_re_syntax_options");

reg_syntax_t re_set_syntax(reg_syntax_t __syntax) __asm__("_std_re_set_syntax");
const char *re_compile_pattern(const char *__pattern, size_t __length, struct re_pattern_buffer *__buffer)
    __asm__("_std_re_compile_pattern");
int re_compile_fastmap(struct re_pattern_buffer *__buffer) __asm__("_std_re_compile_fastmap");
regoff_t re_search(struct re_pattern_buffer *__buffer, const char *__string, regoff_t __length, regoff_t __start,
                   regoff_t __range, struct re_registers *__regs) __asm__("_std_re_search");
regoff_t re_search_2(struct re_pattern_buffer *__buffer, const char *__string1, regoff_t __length1,
                     const char *__string2, regoff_t __length2, regoff_t __start, regoff_t __range,
                     struct re_registers *__regs, regoff_t __stop) __asm__("_std_re_search_2");
regoff_t re_match(struct re_pattern_buffer *__buffer, const char *__string, regoff_t __length, regoff_t __start,
                  struct re_registers *__regs) __asm__("_std_re_match");
regoff_t re_match_2(struct re_pattern_buffer *__buffer, const char *__string1, regoff_t __length1,
                    const char *__string2, regoff_t __length2, regoff_t __start, struct re_registers *__regs,
                    regoff_t __stop) __asm__("_std_re_match_2");
void re_set_registers(struct re_pattern_buffer *__buffer, struct re_registers *__regs, unsigned __num_regs,
                      regoff_t *__starts, regoff_t *__ends) __asm__("_std_re_set_registers");

/* BSD: one pattern of the process, without locking. */
char *re_comp(const char *__pattern) __asm__("_std_re_comp");
int re_exec(const char *__string) __asm__("_std_re_exec");

int regcomp(regex_t *__restrict __preg, const char *__restrict __pattern, int __cflags) __asm__("_std_regcomp");
int regexec(const regex_t *__restrict __preg, const char *__restrict __string, size_t __nmatch,
            regmatch_t __pmatch[], int __eflags) __asm__("_std_regexec");
size_t regerror(int __errcode, const regex_t *__restrict __preg, char *__restrict __errbuf, size_t __errbuf_size)
    __asm__("_std_regerror");
void regfree(regex_t *__preg) __asm__("_std_regfree");

#ifdef __cplusplus
}
#endif

#endif
