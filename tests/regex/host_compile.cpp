// Compiling patterns here and in the host's C library: the error code,
// re_nsub, the fastmap and whether a match can be empty, for the edge rows
// of the grammar and for patterns drawn from token lists under many
// syntaxes, in the "C" locale and in UTF-8.  Both builds print the same
// lines when the two agree.
//
// Left out because this library differs on purpose: counts above
// RE_DUP_MAX (REG_BADBR here); a back-reference to a group of another
// alternative (accepted here, where it never matches; refused there), so a
// drawn pattern with a back-reference has no alternation; and in UTF-8,
// ranges (their ends collate differently), invalid bytes, and lists that
// take classes or are non-matching (their fastmap here holds every byte
// that is no character by itself, a superset of the host's).
#ifdef __ZARVO__
#include "regex_internal.h"
#else
#include <regex.h>
#endif
#include <locale.h>
#include <string.h>

#include "compare.h"

#ifdef __ZARVO__
#define LOCALE_UTF8 "de_DE.UTF-8"
#else
#define LOCALE_UTF8 "C.UTF-8"
#endif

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
            out_str("<");
            out_unum(c, 16);
            out_str(">");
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

// Tokens to draw from, back-references last.
static const char *const tokens[] = {
    "a", "b", "(", ")", "|", "*", "+", "?", "{", "}", "1", ",", "2", "^", "$", "[", "]", "-", ".", "\\",
    "\\(", "\\)", "\\|", "\\{", "\\}", "\\w", "\\W", "\\<", "\\>", "\\b", "\\B", "\\`", "\\'", "[:alpha:]",
    "[:foo:]", "[.a.]", "[=a=]", "[.ab.]", "{2}", "{1,}", "{,2}", "{0}", "\\{2\\}", "[^", "\n", "\\s",
    "\\1", "\\2",
};

// Characters of several bytes, case pairs whose forms differ in length
// among them, and lists of them.
static const char *const utf8_tokens[] = {
    "a", "b", "(", ")", "|", "*", "+", "?", "{2}", "{0,1}", "^", "$", ".", "\xc3\xa9", "\xc3\x89",
    "\xc3\xbc", "\xc3\x9c", "\xe2\x82\xac", "\xce\xa9", "\xcf\x89", "\xc3\x9f", "\xe1\xba\x9e",
    "\xc7\x85", "[\xc3\xa9]", "[a\xc3\x89]", "[\xc3\xa9\xc3\xbc\xe2\x82\xac]", "\\<", "\\b",
    "[", "]", "\xc4\xb0", "\xc4\xb1", "K", "k", "\\1",
};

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

// Up to cMax tokens; the last cBackRefs of the list are back-references,
// drawn only into patterns without alternation.
static size_t draw_pattern(const char *const *tokens, unsigned cTokens, unsigned cBackRefs, unsigned cMax,
                           char *pattern)
{
    bool fBackRefs = draw(4) == 0;
    size_t len = 0;
    for (unsigned n = 1 + draw(cMax); n > 0; n--) {
        const char *token = tokens[draw(fBackRefs ? cTokens : cTokens - cBackRefs)];
        if (fBackRefs && is_alternation(token))
            continue;
        size_t cch = strlen(token);
        memcpy(pattern + len, token, cch);
        len += cch;
    }
    return len;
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
        char pattern[128];
        out_result(pattern, draw_pattern(tokens, cTokens, 2, 8, pattern), syntax);
    }

    if (setlocale(LC_ALL, LOCALE_UTF8) == nullptr) {
        out_str("no UTF-8 locale\n");
        return 0;
    }
    static const unsigned long utf8_syntaxes[] = {BRE, ERE, BRE | ICASE, ERE | ICASE};
    for (int round = 0; round < 3000; round++) {
        unsigned long syntax = utf8_syntaxes[draw(4)];
        char pattern[128];
        out_result(pattern, draw_pattern(utf8_tokens, sizeof(utf8_tokens) / sizeof(utf8_tokens[0]), 1, 7, pattern),
                   syntax);
    }
    return 0;
}
