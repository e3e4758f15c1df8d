// The members of bracket expressions: classes and ranges, single-byte and
// UTF-8.
#include "harness.h"
#include "regex_internal.h"

#include <ctype.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

// The model for the byte sets: it asks <ctype.h> about b under the class name, so the answer
// follows the current locale. A name that is not in the table holds no byte.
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

// A zeroed charset is an empty one: no counts and no arrays yet. The caller releases it with
// free_charset.
static re_charset_t *new_charset(void) { return (re_charset_t *)calloc(1, sizeof(re_charset_t)); }

static void test_classes(void)
{
    static const char *names[] = {"alnum", "cntrl", "lower", "space", "alpha", "digit",
                                  "print", "upper", "blank", "graph", "punct", "xdigit"};
    // One charset and one alloc serve all the rounds, so the class list has to grow while it keeps
    // its earlier entries. i is the slot that the next call should fill.
    re_charset_t *cset = new_charset();
    int alloc = 0;
    int i = 0;
    for (const char *name : names) {
        static const reg_syntax_t syntaxes[] = {0, RE_ICASE};
        for (reg_syntax_t syntax : syntaxes) {
            // The byte set is new in each round, so bytes of an earlier class cannot hide ones
            // missing from this class.
            bitset_t set = {};
            CHECK_EQ(build_charclass(nullptr, set, cset, &alloc, name, syntax), REG_NOERROR);
            // Folded, the cases are one class.
            const char *as = (syntax & RE_ICASE) && (!strcmp(name, "upper") || !strcmp(name, "lower")) ? "alpha"
                                                                                                       : name;
            bool same = true;
            for (int b = 0; b < 256; b++)
                same = same && bitset_contain(set, (unsigned char)b) == in_class(as, b);
            // The two strings differ on purpose: the check fails and its report names the class.
            if (!same)
                CHECK_STR(name, "bytes of the class");
            CHECK(cset->char_classes[i] == wctype(as));
            i++;
        }
    }
    // 12 names, each with and without RE_ICASE, make 24 entries. Folded duplicates such as "alpha"
    // are added again, not merged.
    CHECK_EQ(cset->nchar_classes, 24);
    CHECK(alloc >= 24);

    // Through a translation table; unknown names and their length.
    unsigned char trans[256];
    // The table maps every byte to itself except '1', which becomes 'x'. The digit class must
    // therefore mark 'x' in place of '1', while '2' still marks itself.
    for (int c = 0; c < 256; c++)
        trans[c] = (unsigned char)c;
    trans['1'] = 'x';
    bitset_t set = {};
    CHECK_EQ(build_charclass(trans, set, cset, &alloc, "digit", 0), REG_NOERROR);
    CHECK(bitset_contain(set, 'x') && !bitset_contain(set, '1') && bitset_contain(set, '2'));
    // Near misses as well as nonsense: "Alpha" differs only in case, and "alphaa" and "digits"
    // would pass if only the length of the known name were compared.
    static const char *bad[] = {"foo", "", "Alpha", "alphaa", "digits"};
    for (const char *name : bad)
        CHECK_EQ(build_charclass(nullptr, set, cset, &alloc, name, 0), REG_ECTYPE);
    free_charset(cset);
}

static bracket_elem_t sb(char c)
{
    bracket_elem_t e;
    e.type = SB_CHAR;
    // A plain char may be signed, so '\xc3' goes through unsigned char to be the byte 0xc3 and not
    // a negative value.
    e.opr.ch = (unsigned char)c;
    return e;
}

static bracket_elem_t named(bracket_elem_type type, const char *name)
{
    bracket_elem_t e;
    e.type = type;
    // The element borrows the string and does not copy it. The cast drops const only to fit the
    // field's type; the tests pass string literals here, which must not be written to.
    e.opr.name = (unsigned char *)name;
    return e;
}

// A byte set as the ranges of bytes it holds, "a-c" or "a" for one.
static bool set_is(const bitset_t set, const unsigned char *lo_hi)
{
    // The list is read in pairs up to the pair 0, 0, so a range of the null byte alone cannot be
    // written in it. b is an int because a hi of 0xff would never end a loop over unsigned char.
    bitset_t want = {};
    for (; lo_hi[0] != 0 || lo_hi[1] != 0; lo_hi += 2)
        for (int b = lo_hi[0]; b <= lo_hi[1]; b++)
            bitset_set(want, (unsigned char)b);
    // Comparing the whole set finds bytes too many as well as bytes missing.
    return memcmp(set, want, sizeof(bitset_t)) == 0;
}

static void test_ranges(void)
{
    re_dfa_t dfa;
    memset(&dfa, 0, sizeof(dfa));
    dfa.mb_cur_max = 1;
    static const struct {
        // A collating symbol of one character serves as a range end like the character itself,
        // while a longer one gives REG_ECOLLATE. A class or an equivalence class as an end gives
        // REG_ERANGE.
        bracket_elem_t start, end;
        // RE_NO_EMPTY_RANGES decides about reversed ends: with it "z" to "a" is REG_ERANGE,
        // without it the range is accepted and adds nothing.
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
        // Checked for the failing rows too: their list is empty, so a refused range must leave the
        // set untouched.
        CHECK(set_is(set, row.bytes));
        // With single-byte characters a range lives in the byte set alone, and no wide pair is
        // recorded.
        CHECK_EQ(cset->nranges, 0);
        free_charset(cset);
    }
}

static void test_utf8(void)
{
    if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr || MB_CUR_MAX < 3) {
        // A string literal is never null, so its negation is false and the check fails with the
        // text as its message. A missing locale is thus a failure here, not a skip.
        CHECK(!"a UTF-8 locale");
        return;
    }
    re_dfa_t dfa;
    memset(&dfa, 0, sizeof(dfa));
    dfa.mb_cur_max = (int)MB_CUR_MAX;
    // The charset is shared by the rows, so each call must append its pair after the earlier ones;
    // n is the index expected for the new pair.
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
        // For 'x' to 0x20ac the byte values 0x78 to 0xff lie inside the range. 0x100 is already
        // above every byte value, so the last row sets no byte.
        CHECK(set_is(set, row.bytes));
        CHECK_EQ(cset->nranges, n + 1);
        CHECK(cset->range_starts[n] == row.lo && cset->range_ends[n] == row.hi);
        n++;
    }
    CHECK(alloc >= 3);
    // A lone lead byte is no character.
    bracket_elem_t lead = sb('\xc3'), z = sb('z');
    // Syntax 0 permits reversed ends, so the order of 0xc3 and 'z' cannot be what fails. The error
    // has to come from the lead byte itself.
    bitset_t set = {};
    CHECK_EQ(build_range_exp(&dfa, 0, set, cset, &alloc, &lead, &z), REG_ECOLLATE);
    free_charset(cset);
    setlocale(LC_ALL, "C");
}

// Parses a bracket expression's body (after its "[") loaded into input.
static bin_tree_t *parse_body(re_dfa_t *dfa, re_string_t *input, const char *body, reg_syntax_t syntax, int *pn,
                              reg_errcode_t *err)
{
    *pn = (int)strlen(body);
    // The length goes back through pn so that callers can compare it with cur_idx, the place where
    // parsing stopped. They also destruct input and free the returned tree.
    CHECK_EQ(re_string_construct(input, body, *pn, nullptr, false, dfa), REG_NOERROR);
    re_token_t token;
    return parse_bracket_exp(input, dfa, &token, syntax, err);
}

// Whole bracket expressions, from after "[" to its "]".
static void test_bracket_exp(void)
{
    constexpr reg_syntax_t BRE = RE_SYNTAX_POSIX_BASIC;
    // The names differ by one letter, on either side of the length limit: the shorter is read and
    // refused as an unknown class, REG_ECTYPE, while the longer ends in REG_EBRACK.
    static const char name31[] = "[:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:]]";
    static const char name32[] = "[:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:]]";
    static const struct {
        const char *body;
        reg_syntax_t syntax;
        reg_errcode_t err;
        bool complement;        // the bytes below are those left out
        // At most three pairs and the closing 0, 0.
        unsigned char bytes[8];  // ranges lo, hi
        // Compared only when a tree comes back, so the 0 in the error rows has no effect. In "\]]"
        // without escapes the backslash is a member and the first "]" closes the list, which
        // leaves one character unread: 2 of 3.
        int consumed;           // -1: all of the body
    } rows[] = {
        {"]a]", BRE, REG_NOERROR, false, {']', ']', 'a', 'a', 0, 0}, -1},
        {"a-]", BRE, REG_NOERROR, false, {'-', '-', 'a', 'a', 0, 0}, -1},
        {"-a]", BRE, REG_NOERROR, false, {'-', '-', 'a', 'a', 0, 0}, -1},
        {"a-c]", BRE, REG_NOERROR, false, {'a', 'c', 0, 0}, -1},
        {"a-b-c]", BRE, REG_ERANGE, false, {0, 0}, 0},
        {"z-a]", BRE, REG_ERANGE, false, {0, 0}, 0},
        {"z-a]", BRE & ~RE_NO_EMPTY_RANGES, REG_NOERROR, false, {0, 0}, -1},
        {"[:foo:]]", BRE, REG_ECTYPE, false, {0, 0}, 0},
        {"[:digit:]x]", BRE, REG_NOERROR, false, {'0', '9', 'x', 'x', 0, 0}, -1},
        {"[:digit:]-]", BRE, REG_NOERROR, false, {'0', '9', '-', '-', 0, 0}, -1},
        {"[.ab.]]", BRE, REG_ECOLLATE, false, {0, 0}, 0},
        {"[.a.]]", BRE, REG_NOERROR, false, {'a', 'a', 0, 0}, -1},
        {"[.-.]-0]", BRE, REG_NOERROR, false, {'-', '0', 0, 0}, -1},
        {"[=a=]b]", BRE, REG_NOERROR, false, {'a', 'b', 0, 0}, -1},
        {"^a]", BRE, REG_NOERROR, true, {'a', 'a', 0, 0}, -1},
        {"^a]", BRE | RE_HAT_LISTS_NOT_NEWLINE, REG_NOERROR, true, {'\n', '\n', 'a', 'a', 0, 0}, -1},
        {"^]]", BRE, REG_NOERROR, true, {']', ']', 0, 0}, -1},
        {"\\]]", BRE, REG_NOERROR, false, {'\\', '\\', 0, 0}, 2},
        {"\\]]", BRE | RE_BACKSLASH_ESCAPE_IN_LISTS, REG_NOERROR, false, {']', ']', 0, 0}, -1},
        {"", BRE, REG_BADPAT, false, {0, 0}, 0},
        {"^", BRE, REG_BADPAT, false, {0, 0}, 0},
        {"a", BRE, REG_EBRACK, false, {0, 0}, 0},
        {"a-", BRE, REG_EBRACK, false, {0, 0}, 0},
        {"[:alpha:]", BRE, REG_EBRACK, false, {0, 0}, 0},
        {"[:alpha", BRE, REG_EBRACK, false, {0, 0}, 0},
        {"[:alpha:", BRE, REG_EBRACK, false, {0, 0}, 0},
        {name31, BRE, REG_ECTYPE, false, {0, 0}, 0},
        {name32, BRE, REG_EBRACK, false, {0, 0}, 0},
        {"[", BRE, REG_EBRACK, false, {0, 0}, 0},
        {"[]", BRE, REG_NOERROR, false, {'[', '[', 0, 0}, -1},
    };
    re_dfa_t dfa;
    memset(&dfa, 0, sizeof(dfa));
    dfa.mb_cur_max = 1;
    // memset left the storage pointer null. An index equal to the block size makes the current
    // block look full, so the first node gets a new block.
    dfa.str_tree_storage_idx = BIN_TREE_STORAGE_SIZE;
    for (const auto &row : rows) {
        re_string_t input;
        int n;
        reg_errcode_t err;
        bin_tree_t *tree = parse_body(&dfa, &input, row.body, row.syntax, &n, &err);
        // A tree and an error exclude each other: success must give a tree, and failure must give
        // none.
        bool ok = err == row.err && (tree != nullptr) == (row.err == REG_NOERROR);
        if (ok && tree != nullptr) {
            bitset_t want = {};
            for (const unsigned char *p = row.bytes; p[0] != 0 || p[1] != 0; p += 2)
                for (int b = p[0]; b <= p[1]; b++)
                    bitset_set(want, (unsigned char)b);
            // The row lists the bytes left out, so the wanted set is turned over only after all
            // its ranges are in.
            if (row.complement)
                bitset_not(want);
            ok = tree->token.type == SIMPLE_BRACKET && memcmp(tree->token.opr.sbcset, want, sizeof(want)) == 0 &&
                 input.cur_idx == (row.consumed < 0 ? n : row.consumed);
            // The walk frees what the tokens own, such as the byte set. The nodes themselves stay
            // in the storage blocks until free_tree_storage after the loop.
            postorder(tree, free_tree, nullptr);
        }
        if (!ok) {
            // Made to fail so that the report shows the body. The check after it prints the two
            // codes if the error was what differed.
            CHECK_STR(row.body, "parsed as the table says");
            CHECK_EQ(err, row.err);
        }
        re_string_destruct(&input);
    }
    free_tree_storage(&dfa);
    CHECK(1);
}

// In UTF-8: characters of several bytes and the wide parts of the set.
static void test_bracket_exp_utf8(void)
{
    if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr || MB_CUR_MAX < 3) {
        CHECK(!"a UTF-8 locale");
        return;
    }
    constexpr reg_syntax_t BRE = RE_SYNTAX_POSIX_BASIC;
    static const struct {
        const char *body;
        // The values are bits: 1 for a byte-set part, 2 for a wide part, 3 for both joined by
        // OP_ALT.
        int shape;  // 1 simple, 2 complex, 3 simple | complex
        // These describe the wide part only. In the row with "x" and two longer characters
        // nmbchars is 2, since "x" goes to the byte set. "a-z" has both parts because its range is
        // also kept as a wide pair.
        int nmbchars, nranges, nchar_classes;
        bool non_match;
    } rows[] = {
        {"a-z]", 3, 0, 1, 0, false},
        {"az]", 1, 0, 0, 0, false},
        {"\xc3\xa9]", 2, 1, 0, 0, false},
        {"x\xc3\xa9\xe2\x82\xac]", 3, 2, 0, 0, false},
        {"^a]", 3, 0, 0, 0, true},
        {"[:alpha:]]", 3, 0, 0, 1, false},
        {"x-\xe2\x82\xac]", 3, 0, 1, 0, false},
    };
    // In UTF-8 only the bytes below 0x80 are characters by themselves. The dfa is given this set
    // to tell them from the parts of longer ones.
    bitset_t sb_char = {};
    for (int b = 0; b < 0x80; b++)
        bitset_set(sb_char, (unsigned char)b);
    re_dfa_t dfa;
    memset(&dfa, 0, sizeof(dfa));
    dfa.mb_cur_max = (int)MB_CUR_MAX;
    dfa.is_utf8 = 1;
    dfa.sb_char = sb_char;
    dfa.str_tree_storage_idx = BIN_TREE_STORAGE_SIZE;
    for (const auto &row : rows) {
        re_string_t input;
        int n;
        reg_errcode_t err;
        bin_tree_t *tree = parse_body(&dfa, &input, row.body, BRE, &n, &err);
        CHECK_EQ(err, REG_NOERROR);
        if (tree == nullptr)
            continue;
        const bin_tree_t *sb = nullptr, *mb = nullptr;
        // With both parts present the byte set is on the left and the wide set on the right.
        // Otherwise the tree is a single leaf and its type tells which part it is.
        if (tree->token.type == OP_ALT) {
            sb = tree->left;
            mb = tree->right;
        } else {
            (tree->token.type == SIMPLE_BRACKET ? sb : mb) = tree;
        }
        int shape = (sb != nullptr ? 1 : 0) | (mb != nullptr ? 2 : 0);
        if (shape != row.shape)
            CHECK_STR(row.body, "of the shape the table says");
        if (sb != nullptr) {
            // No byte that is not a whole character.
            bool only_sb = true;
            for (int b = 0x80; b < 256; b++)
                only_sb = only_sb && !bitset_contain(sb->token.opr.sbcset, (unsigned char)b);
            CHECK(only_sb && sb->token.type == SIMPLE_BRACKET);
        }
        if (mb != nullptr) {
            const re_charset_t *cs = mb->token.opr.mbcset;
            CHECK(mb->token.type == COMPLEX_BRACKET);
            CHECK_EQ(cs->nmbchars, row.nmbchars);
            CHECK_EQ(cs->nranges, row.nranges);
            CHECK_EQ(cs->nchar_classes, row.nchar_classes);
            // The wide part keeps its complement as a flag and not by listing characters: for "^a"
            // all its counts are 0 and non_match is set.
            CHECK_EQ(cs->non_match, (unsigned)row.non_match);
            CHECK(dfa.has_mb_node);
        }
        CHECK_EQ(input.cur_idx, n);
        postorder(tree, free_tree, nullptr);
        re_string_destruct(&input);
    }
    free_tree_storage(&dfa);
    setlocale(LC_ALL, "C");
}

// The class operators and the word bytes, single-byte and UTF-8.
static void test_charclass_op(void)
{
    re_dfa_t dfa;
    memset(&dfa, 0, sizeof(dfa));
    dfa.mb_cur_max = 1;
    dfa.str_tree_storage_idx = BIN_TREE_STORAGE_SIZE;
    init_word_char(&dfa);
    CHECK_EQ(dfa.word_ops_used, 1u);
    // b is never -1, so a mismatch always fails the inner check and reports the byte.
    for (int b = 0; b < 256; b++)
        if (bitset_contain(dfa.word_char, (unsigned char)b) != (isalnum(b) || b == '_'))
            CHECK_EQ(b, -1);

    static const struct {
        // extra lists bytes that join the class before any negation: "_" is a word character that
        // isalnum does not accept.
        const char *name, *extra;
        bool non_match;
    } rows[] = {{"alnum", "_", false}, {"alnum", "_", true}, {"space", "", false}, {"space", "", true}};
    // Pass 0 is single-byte and pass 1 is UTF-8. The same dfa serves both, and only its character
    // length and its set of whole-character bytes change.
    for (int pass = 0; pass < 2; pass++) {
        bitset_t sb_char = {};
        if (pass == 1) {
            if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr || MB_CUR_MAX < 3) {
                CHECK(!"a UTF-8 locale");
                return;
            }
            dfa.mb_cur_max = (int)MB_CUR_MAX;
            for (int b = 0; b < 0x80; b++)
                bitset_set(sb_char, (unsigned char)b);
            dfa.sb_char = sb_char;
        }
        for (const auto &row : rows) {
            reg_errcode_t err;
            bin_tree_t *tree = build_charclass_op(&dfa, nullptr, row.name, row.extra, row.non_match, &err);
            CHECK_EQ(err, REG_NOERROR);
            if (tree == nullptr)
                continue;
            // In single-byte mode the tree is the byte set itself; in UTF-8 it is an alternation
            // with the byte set on its left.
            const bin_tree_t *sb = pass == 0 ? tree : tree->left;
            CHECK_EQ(sb->token.type, (unsigned)SIMPLE_BRACKET);
            bool ok = true;
            for (int b = 0; b < 256; b++) {
                // strchr also finds the terminator, so without the test for 0 the null byte would
                // count as one of the extra characters.
                bool in = in_class(row.name, b) || (b != 0 && strchr(row.extra, b) != nullptr);
                if (row.non_match)
                    in = !in;
                // This must follow the negation. For the negated "alnum" the byte 0xc3 first turns
                // true, but it is no whole character, so the byte set must leave it to the wide
                // part.
                if (pass == 1 && b >= 0x80)
                    in = false;
                ok = ok && bitset_contain(sb->token.opr.sbcset, (unsigned char)b) == in;
            }
            CHECK(ok);
            if (pass == 1) {
                CHECK_EQ(tree->token.type, (unsigned)OP_ALT);
                CHECK_EQ(tree->right->token.type, (unsigned)COMPLEX_BRACKET);
                // The wide part holds the class once and carries the negation as its flag,
                // whatever was done to the byte set.
                CHECK_EQ(tree->right->token.opr.mbcset->non_match, (unsigned)row.non_match);
                CHECK_EQ(tree->right->token.opr.mbcset->nchar_classes, 1);
            }
            postorder(tree, free_tree, nullptr);
        }
    }
    reg_errcode_t err;
    CHECK(build_charclass_op(&dfa, nullptr, "nope", "", false, &err) == nullptr && err == REG_ECTYPE);
    free_tree_storage(&dfa);
    setlocale(LC_ALL, "C");
}

int main(void)
{
    // The order matters for the locale: this test runs in the "C" locale a program starts with,
    // and the UTF-8 tests set "C" again at their end for the single-byte tests that follow them.
    test_classes();
    test_ranges();
    test_utf8();
    test_bracket_exp();
    test_bracket_exp_utf8();
    test_charclass_op();
    return test_done();
}
