/*
 * Patterns drawn under random syntax bits, compiled with re_compile_pattern
 * and searched with the GNU calls here and in the host's C library: whether
 * each compiles, re_search forwards with every register, re_search
 * backwards and re_match.  Both builds print the same lines when the two
 * agree.  Back-references are not drawn (a group of another alternative
 * is accepted here and refused there), nor counts above RE_DUP_MAX.
 */
#define _GNU_SOURCE
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "compare.h"

static const char *const tokens[] = {
    "a", "b", "(", ")", "|", "*", "+", "?", "{2}", "{0,1}", "^", "$", ".", "[ab]", "[^a]", "\\<", "\\b",
    "\\w", "\\(", "\\)", "\\|", "\\{1\\}", "\n", "\\`", "\\'", "x",
};
static const char subject_bytes[] = "abAx \n";

static unsigned g_uSeed = 7;
static unsigned draw(unsigned n)
{
    return compare_draw(&g_uSeed, n);
}

int main(void)
{
    static const unsigned long named[] = {
        RE_SYNTAX_POSIX_BASIC, RE_SYNTAX_POSIX_EXTENDED, RE_SYNTAX_EMACS,
        RE_SYNTAX_POSIX_BASIC & ~(RE_NO_EMPTY_RANGES | RE_CONTEXT_INVALID_DUP),
    };
    for (int round = 0; round < 5000; round++) {
        unsigned long syntax;
        if (draw(10) < 6)
            syntax = ((unsigned long)draw(1u << 13) << 13 | draw(1u << 13)) & ~(RE_DEBUG | RE_NO_SUB);
        else
            syntax = named[draw(4)] | (draw(2) ? RE_ICASE : 0);
        char pattern[64], subject[16];
        size_t len = 0;
        for (unsigned n = 1 + draw(6); n > 0; n--) {
            const char *token = tokens[draw(sizeof(tokens) / sizeof(tokens[0]))];
            memcpy(pattern + len, token, strlen(token));
            len += strlen(token);
        }
        int cch = (int)draw(11);
        for (int i = 0; i < cch; i++)
            subject[i] = subject_bytes[draw(sizeof(subject_bytes) - 1)];

        out_hex(syntax);
        out_str(" ");
        out_int(round);
        struct re_pattern_buffer buf;
        memset(&buf, 0, sizeof(buf));
        re_syntax_options = syntax;
        if (re_compile_pattern(pattern, len, &buf) != NULL) {
            out_str(" error\n");
            continue;
        }
        struct re_registers regs;
        memset(&regs, 0, sizeof(regs));
        int at = re_search(&buf, subject, cch, 0, cch, &regs);
        out_str(" at ");
        out_int(at);
        for (size_t i = 0; at >= 0 && i <= buf.re_nsub && i < regs.num_regs; i++) {
            out_str(" ");
            out_int(regs.start[i]);
            out_str(",");
            out_int(regs.end[i]);
        }
        out_str(" back ");
        out_int(re_search(&buf, subject, cch, cch, -cch, NULL));
        out_str(" match ");
        out_int(re_match(&buf, subject, cch, 0, NULL));
        out_nl();
        free(regs.start);
        free(regs.end);
        regfree(&buf);
    }
    return 0;
}
