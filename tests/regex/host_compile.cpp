// Compiling patterns here and in the host's C library: the error code,
// re_nsub, the fastmap and whether a match can be empty, for the edge rows
// of the grammar and for patterns drawn from a token list under many
// syntaxes.  Both builds print the same lines when the two agree.
//
// Left out because this library differs on purpose: counts above
// RE_DUP_MAX (REG_BADBR here) and a back-reference to a group of another
// alternative (accepted here, where it never matches; refused there), so a
// drawn pattern with a back-reference has no alternation.
#ifdef __ZARVO__
#include "regex_internal.h"
#else
#include <regex.h>
#endif
#include <string.h>

#include "compare.h"

#define BRE 0x010102C6ul
#define ERE 0x0003B2FCul
#define ICASE 0x400000ul
#define NO_SUB 0x2000000ul

struct Result {
    int code;
    size_t nsub;
    int can_be_null;
    char fastmap[256];
};

#ifdef __ZARVO__
static void compile(const char *pattern, size_t len, unsigned long syntax, Result *r)
{
    regex_t preg;
    memset(&preg, 0, sizeof(preg));
    preg.no_sub = (syntax & NO_SUB) != 0;
    r->code = re_compile_internal(&preg, pattern, len, syntax);
    r->nsub = preg.re_nsub;
    if (r->code != REG_NOERROR)
        return;
    // As the entry points build the map: every initial state that differs.
    re_dfa_t *dfa = preg.buffer;
    const re_dfastate_t *states[] = {dfa->init_state, dfa->init_state_word, dfa->init_state_nl,
                                     dfa->init_state_begbuf};
    memset(r->fastmap, 0, 256);
    for (int i = 0; i < 4; i++)
        if (i == 0 || states[i] != states[0])
            re_compile_fastmap_iter(&preg, states[i], r->fastmap);
    r->can_be_null = preg.can_be_null;
    free_dfa_content(dfa);
}
#else
static void compile(const char *pattern, size_t len, unsigned long syntax, Result *r)
{
    static char s_aszText[17][128];
    if (s_aszText[1][0] == '\0')
        for (int c = 0; c < 17; c++)
            regerror(c, nullptr, s_aszText[c], sizeof(s_aszText[c]));
    struct re_pattern_buffer buf;
    memset(&buf, 0, sizeof(buf));
    buf.fastmap = r->fastmap;
    re_syntax_options = syntax;
    const char *err = re_compile_pattern(pattern, len, &buf);
    r->code = 0;
    for (int c = 0; err != nullptr && c < 17; c++)
        if (strcmp(err, s_aszText[c]) == 0)
            r->code = c;
    r->nsub = buf.re_nsub;
    if (err != nullptr)
        return;
    re_compile_fastmap(&buf);
    r->can_be_null = buf.can_be_null;
    buf.fastmap = nullptr;
    regfree(&buf);
}
#endif

static void out_result(const char *pattern, size_t len, unsigned long syntax)
{
    Result r;
    compile(pattern, len, syntax, &r);
    out_hex(syntax);
    out_str(" ");
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)pattern[i];
        if (c > 32 && c < 127) {
            out_raw(pattern + i, 1);
        } else {
            out_str("\\x");
            out_hex(c);
        }
    }
    out_str(" -> ");
    out_int(r.code);
    out_str(" nsub ");
    out_int((long long)r.nsub);
    if (r.code == 0) {
        // The map as runs of bytes.
        out_str(r.can_be_null ? " null" : "");
        out_str(" map");
        for (int b = 0; b < 256; b++) {
            if (!r.fastmap[b] || (b > 0 && r.fastmap[b - 1]))
                continue;
            int e = b;
            while (e < 255 && r.fastmap[e + 1])
                e++;
            out_str(" ");
            out_int(b);
            if (e > b) {
                out_str("-");
                out_int(e);
            }
        }
    }
    out_nl();
}

static const struct {
    unsigned long syntax;
    const char *pattern;
} rows[] = {
    {ERE, "a{,3}"}, {ERE, "a{3}"}, {ERE, "a{}"}, {ERE, "a{x}"}, {ERE, "a{2"}, {ERE | 0x200000, "a{x}"},
    {ERE | 0x200000, "a{2"}, {ERE | 0x200000, "a{}"}, {ERE, "a{0}"}, {ERE, "a{0,0}"}, {ERE, "(a){0}"},
    {BRE, "\\(a\\1\\)"}, {BRE, "\\(a\\)\\1"}, {BRE, "\\(\\)"}, {ERE, "[]a]"}, {ERE, "[a-]"}, {ERE, "[a-b-c]"},
    {ERE, "[z-a]"}, {ERE & ~0x10000ul, "[z-a]"}, {ERE, "[[:foo:]]"}, {ERE, "[[.ab.]]"}, {ERE, "[[.a.]]"},
    {ERE, "a\\"}, {BRE, "*a"}, {ERE, "*a"}, {BRE, "a**"}, {BRE, "^*"}, {ERE, "^*"}, {ERE | ICASE, "[[:lower:]]"},
    {ERE, ""}, {ERE, "a|b"}, {ERE, "^a"}, {ERE, "\\<a"}, {ERE, "((a))"}, {ERE, "(a)\\1"}, {BRE, "a\\{1,2"},
    {ERE, "a)"}, {BRE, "a\\)"}, {ERE, "(a"}, {ERE, "[a"}, {ERE, "x*"}, {ERE, "\\`a|b\\'"}, {ERE, "(^a|b)c"},
    {ERE | ICASE, "a[b-c]"}, {BRE | NO_SUB, "\\(a\\)*b"},
};

// Tokens to draw from; the second part has back-references.
static const char *const tokens[] = {
    "a", "b", "(", ")", "|", "*", "+", "?", "{", "}", "1", ",", "2", "^", "$", "[", "]", "-", ".", "\\",
    "\\(", "\\)", "\\|", "\\{", "\\}", "\\w", "\\W", "\\<", "\\>", "\\b", "\\B", "\\`", "\\'", "[:alpha:]",
    "[:foo:]", "[.a.]", "[=a=]", "[.ab.]", "{2}", "{1,}", "{,2}", "{0}", "\\{2\\}", "[^", "\n", "\\s",
    "\\1", "\\2",
};
static const unsigned cBackRefTokens = 2;

static unsigned g_uSeed = 1;
static unsigned draw(unsigned n)
{
    g_uSeed = g_uSeed * 1103515245u + 12345u;
    return (g_uSeed >> 16) % n;
}

static bool is_alternation(const char *token)
{
    return strcmp(token, "|") == 0 || strcmp(token, "\\|") == 0 || strcmp(token, "\n") == 0;
}

int main(void)
{
    for (const auto &row : rows)
        out_result(row.pattern, strlen(row.pattern), row.syntax);

    static const unsigned long syntaxes[] = {BRE, ERE, 0, 0x2C6, ERE | 0x200000, BRE | ICASE, ERE | ICASE};
    const unsigned cTokens = sizeof(tokens) / sizeof(tokens[0]);
    for (int round = 0; round < 6000; round++) {
        unsigned long syntax;
        if (draw(10) < 3)
            syntax = ((unsigned long)draw(1u << 13) << 13 | draw(1u << 13)) & ~(0x100000ul | NO_SUB);
        else
            syntax = syntaxes[draw(sizeof(syntaxes) / sizeof(syntaxes[0]))];
        bool fBackRefs = draw(4) == 0;
        char pattern[128];
        size_t len = 0;
        for (unsigned n = 1 + draw(8); n > 0; n--) {
            const char *token = tokens[draw(fBackRefs ? cTokens : cTokens - cBackRefTokens)];
            if (fBackRefs && is_alternation(token))
                continue;
            size_t cch = strlen(token);
            memcpy(pattern + len, token, cch);
            len += cch;
        }
        out_result(pattern, len, syntax);
    }
    return 0;
}
