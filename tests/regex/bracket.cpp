// The members of bracket expressions: classes and ranges, single-byte and
// UTF-8.
#include "harness.h"
#include "regex_internal.h"

#include <ctype.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

static bool in_class(const char *name, int b)
{
    static const struct {
        const char *name;
        int (*test)(int);
    } classes[] = {
        {"alnum", [](int c) { return isalnum(c); }}, {"cntrl", [](int c) { return iscntrl(c); }},
        {"lower", [](int c) { return islower(c); }}, {"space", [](int c) { return isspace(c); }},
        {"alpha", [](int c) { return isalpha(c); }}, {"digit", [](int c) { return isdigit(c); }},
        {"print", [](int c) { return isprint(c); }}, {"upper", [](int c) { return isupper(c); }},
        {"blank", [](int c) { return isblank(c); }}, {"graph", [](int c) { return isgraph(c); }},
        {"punct", [](int c) { return ispunct(c); }}, {"xdigit", [](int c) { return isxdigit(c); }},
    };
    for (const auto &c : classes)
        if (strcmp(c.name, name) == 0)
            return c.test(b) != 0;
    return false;
}

static re_charset_t *new_charset(void) { return (re_charset_t *)calloc(1, sizeof(re_charset_t)); }

static void test_classes(void)
{
    static const char *names[] = {"alnum", "cntrl", "lower", "space", "alpha", "digit",
                                  "print", "upper", "blank", "graph", "punct", "xdigit"};
    re_charset_t *cset = new_charset();
    int alloc = 0;
    int i = 0;
    for (const char *name : names) {
        static const reg_syntax_t syntaxes[] = {0, RE_ICASE};
        for (reg_syntax_t syntax : syntaxes) {
            bitset_t set = {};
            CHECK_EQ(build_charclass(nullptr, set, cset, &alloc, name, syntax), REG_NOERROR);
            // Folded, the cases are one class.
            const char *as = (syntax & RE_ICASE) && (!strcmp(name, "upper") || !strcmp(name, "lower")) ? "alpha"
                                                                                                       : name;
            bool same = true;
            for (int b = 0; b < 256; b++)
                same = same && bitset_contain(set, (unsigned char)b) == in_class(as, b);
            if (!same)
                CHECK_STR(name, "bytes of the class");
            CHECK(cset->char_classes[i] == wctype(as));
            i++;
        }
    }
    CHECK_EQ(cset->nchar_classes, 24);
    CHECK(alloc >= 24);

    // Through a translation table; unknown names and their length.
    unsigned char trans[256];
    for (int c = 0; c < 256; c++)
        trans[c] = (unsigned char)c;
    trans['1'] = 'x';
    bitset_t set = {};
    CHECK_EQ(build_charclass(trans, set, cset, &alloc, "digit", 0), REG_NOERROR);
    CHECK(bitset_contain(set, 'x') && !bitset_contain(set, '1') && bitset_contain(set, '2'));
    static const char *bad[] = {"foo", "", "Alpha", "alphaa", "digits"};
    for (const char *name : bad)
        CHECK_EQ(build_charclass(nullptr, set, cset, &alloc, name, 0), REG_ECTYPE);
    free_charset(cset);
}

static bracket_elem_t sb(char c)
{
    bracket_elem_t e;
    e.type = SB_CHAR;
    e.opr.ch = (unsigned char)c;
    return e;
}

static bracket_elem_t named(bracket_elem_type type, const char *name)
{
    bracket_elem_t e;
    e.type = type;
    e.opr.name = (unsigned char *)name;
    return e;
}

// A byte set as the ranges of bytes it holds, "a-c" or "a" for one.
static bool set_is(const bitset_t set, const unsigned char *lo_hi)
{
    bitset_t want = {};
    for (; lo_hi[0] != 0 || lo_hi[1] != 0; lo_hi += 2)
        for (int b = lo_hi[0]; b <= lo_hi[1]; b++)
            bitset_set(want, (unsigned char)b);
    return memcmp(set, want, sizeof(bitset_t)) == 0;
}

static void test_ranges(void)
{
    re_dfa_t dfa;
    memset(&dfa, 0, sizeof(dfa));
    dfa.mb_cur_max = 1;
    static const struct {
        bracket_elem_t start, end;
        reg_syntax_t syntax;
        reg_errcode_t err;
        unsigned char bytes[6];
    } rows[] = {
        {sb('a'), sb('c'), RE_NO_EMPTY_RANGES, REG_NOERROR, {'a', 'c', 0, 0}},
        {sb('0'), sb('0'), RE_NO_EMPTY_RANGES, REG_NOERROR, {'0', '0', 0, 0}},
        {sb('z'), sb('a'), RE_NO_EMPTY_RANGES, REG_ERANGE, {0, 0}},
        {sb('z'), sb('a'), 0, REG_NOERROR, {0, 0}},
        {named(COLL_SYM, "a"), sb('b'), 0, REG_NOERROR, {'a', 'b', 0, 0}},
        {named(COLL_SYM, "ab"), sb('b'), 0, REG_ECOLLATE, {0, 0}},
        {sb('a'), named(COLL_SYM, "bc"), 0, REG_ECOLLATE, {0, 0}},
        {named(CHAR_CLASS, "alpha"), sb('z'), 0, REG_ERANGE, {0, 0}},
        {sb('a'), named(EQUIV_CLASS, "e"), 0, REG_ERANGE, {0, 0}},
    };
    for (const auto &row : rows) {
        re_charset_t *cset = new_charset();
        int alloc = 0;
        bitset_t set = {};
        CHECK_EQ(build_range_exp(&dfa, row.syntax, set, cset, &alloc, &row.start, &row.end), row.err);
        CHECK(set_is(set, row.bytes));
        CHECK_EQ(cset->nranges, 0);
        free_charset(cset);
    }
}

static void test_utf8(void)
{
    if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr || MB_CUR_MAX < 3) {
        CHECK(!"a UTF-8 locale");
        return;
    }
    re_dfa_t dfa;
    memset(&dfa, 0, sizeof(dfa));
    dfa.mb_cur_max = (int)MB_CUR_MAX;
    re_charset_t *cset = new_charset();
    int alloc = 0;
    // Wide ends are kept as a pair; the bytes are those whose values, taken
    // as characters, lie between them in code-point order.
    static const struct {
        wchar_t lo, hi;
        unsigned char bytes[6];
    } rows[] = {
        {0xe9, 0xfc, {0xe9, 0xfc, 0, 0}},
        {L'x', 0x20ac, {'x', 0xff, 0, 0}},
        {0x100, 0x20ac, {0, 0}},
    };
    int n = 0;
    for (const auto &row : rows) {
        bracket_elem_t lo, hi;
        lo.type = hi.type = MB_CHAR;
        lo.opr.wch = row.lo;
        hi.opr.wch = row.hi;
        bitset_t set = {};
        CHECK_EQ(build_range_exp(&dfa, RE_NO_EMPTY_RANGES, set, cset, &alloc, &lo, &hi), REG_NOERROR);
        CHECK(set_is(set, row.bytes));
        CHECK_EQ(cset->nranges, n + 1);
        CHECK(cset->range_starts[n] == row.lo && cset->range_ends[n] == row.hi);
        n++;
    }
    CHECK(alloc >= 3);
    // A lone lead byte is no character.
    bracket_elem_t lead = sb('\xc3'), z = sb('z');
    bitset_t set = {};
    CHECK_EQ(build_range_exp(&dfa, 0, set, cset, &alloc, &lead, &z), REG_ECOLLATE);
    free_charset(cset);
    setlocale(LC_ALL, "C");
}

int main(void)
{
    test_classes();
    test_ranges();
    test_utf8();
    return test_done();
}
