// The pattern's tokens under the syntax bits, outside and inside brackets.
#include "harness.h"
#include "regex_internal.h"

#include <ctype.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

// A token as the table writes it: the type and its operand (the byte of a
// character, the number of a back-reference, the kind of an anchor), and
// whether it is a word character or a further byte of a character.
struct Tok {
    int type;
    // Back-references count from 0, so "\1" is stored as 0 and "\9" as 8.
    int value;
    int flags;  // 1 word character, 2 further byte
};

constexpr reg_syntax_t BRE = RE_SYNTAX_POSIX_BASIC, ERE = RE_SYNTAX_POSIX_EXTENDED;
constexpr reg_syntax_t HERE = RE_CARET_ANCHORS_HERE;

static re_dfa_t make_dfa(bool utf8)
{
    re_dfa_t dfa;
    memset(&dfa, 0, sizeof(dfa));
    // MB_CUR_MAX follows the current locale, so a UTF-8 locale must be set before this is called
    // with utf8 true. Otherwise the width is 1, whatever the locale.
    dfa.mb_cur_max = utf8 ? (int)MB_CUR_MAX : 1;
    dfa.is_utf8 = utf8;
    return dfa;
}

static int value_of(const re_token_t &t)
{
    // Which operand member is meaningful depends on the type, so only the matching one is read.
    // Types without an operand give 0, which is what T() and END write in the tables.
    switch (t.type) {
    case CHARACTER:
        return t.opr.c;
    case OP_BACK_REF:
        return t.opr.idx;
    case ANCHOR:
        return (int)t.opr.ctx_type;
    default:
        return 0;
    }
}

// Tokenizes the whole pattern; false at the first token that differs.
static bool tokens_are(const char *pattern, reg_syntax_t syntax, bool icase, bool utf8, bool bracket,
                       const Tok *want)
{
    re_dfa_t dfa = make_dfa(utf8);
    re_string_t input;
    if (re_string_construct(&input, pattern, (int)strlen(pattern), nullptr, icase, &dfa) != REG_NOERROR)
        return false;
    bool ok = true;
    for (int i = 0;; i++) {
        re_token_t t;
        // The two tokenizers differ in who moves the cursor: peek_token_bracket returns the number
        // of bytes it read and the caller must add them, while fetch_token advances the input
        // itself. Without the addition the bracket loop would read the same token forever.
        if (bracket)
            input.cur_idx += peek_token_bracket(&t, &input, syntax);
        else
            fetch_token(&t, &input, syntax);
        int flags = (t.word_char ? 1 : 0) | (t.mb_partial ? 2 : 0);
        // Flags count only for characters outside brackets. C('a') writes flag 1 in the bracket
        // table too, but there it is not compared.
        bool flags_differ = !bracket && t.type == CHARACTER && flags != want[i].flags;
        if ((int)t.type != want[i].type || value_of(t) != want[i].value || flags_differ) {
            // The index is folded into the number, so a mismatch shows where it happened: type 5
            // at token 3 is reported as 3005.
            CHECK_EQ(i * 1000 + t.type, i * 1000 + want[i].type);
            CHECK_EQ(value_of(t), want[i].value);
            CHECK_EQ(flags, want[i].flags);
            ok = false;
            break;
        }
        // Tested after the comparison, so the end must come at the same index in both lists. A
        // mismatch leaves the loop earlier, hence want is not read past its END entry.
        if (t.type == END_OF_RE)
            break;
    }
    re_string_destruct(&input);
    return ok;
}

// ASCII word characters, known when the tables are laid out.
constexpr int word(char ch)
{
    // Spelled out because the ctype functions are not constant expressions and depend on the
    // locale.
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// The cast keeps bytes above 0x7f positive, as the token's operand is; a plain char could be
// negative and would not compare equal.
#define C(ch) {CHARACTER, (unsigned char)(ch), word(ch)}
#define T(type) {type, 0, 0}
#define A(kind) {ANCHOR, kind, 0}
#define END {END_OF_RE, 0, 0}

// Pairs of rows give the same pattern under different syntax bits. In "a$b$" under BRE the first
// "$" has a "b" after it and is a character, while the last ends the pattern and is an anchor;
// under ERE the "$" in "a$b" is an anchor in the middle too.
static const struct {
    const char *pattern;
    reg_syntax_t syntax;
    bool icase;
    // Each list must close with END, since that is what stops the comparison.
    Tok want[12];
} kRows[] = {
    // Grouping, alternation and repetition, escaped or not.
    {"\\(a\\)*", BRE, false, {T(OP_OPEN_SUBEXP), C('a'), T(OP_CLOSE_SUBEXP), T(OP_DUP_ASTERISK), END}},
    {"(a)|b", BRE, false, {C('('), C('a'), C(')'), C('|'), C('b'), END}},
    {"(a)|b", ERE, false, {T(OP_OPEN_SUBEXP), C('a'), T(OP_CLOSE_SUBEXP), T(OP_ALT), C('b'), END}},
    {"\\(\\|\\)", ERE, false, {C('('), C('|'), C(')'), END}},
    {"a\\|b", RE_SYNTAX_POSIX_BASIC & ~RE_LIMITED_OPS, false, {C('a'), T(OP_ALT), C('b'), END}},
    {"a\\|b", BRE | RE_LIMITED_OPS, false, {C('a'), C('|'), C('b'), END}},
    {"a+?\\+\\?", BRE, false, {C('a'), C('+'), C('?'), T(OP_DUP_PLUS), T(OP_DUP_QUESTION), END}},
    {"a+?\\+\\?", ERE, false, {C('a'), T(OP_DUP_PLUS), T(OP_DUP_QUESTION), C('+'), C('?'), END}},
    {"a+?|", ERE | RE_LIMITED_OPS, false, {C('a'), C('+'), C('?'), C('|'), END}},
    {"{1}\\{2\\}", BRE, false, {C('{'), C('1'), C('}'), T(OP_OPEN_DUP_NUM), C('2'), T(OP_CLOSE_DUP_NUM), END}},
    {"{1}\\{2\\}", ERE, false, {T(OP_OPEN_DUP_NUM), C('1'), T(OP_CLOSE_DUP_NUM), C('{'), C('2'), C('}'), END}},
    {"{1}\\{", ERE & ~RE_INTERVALS, false, {C('{'), C('1'), C('}'), C('{'), END}},
    {"a\nb", BRE, false, {C('a'), C('\n'), C('b'), END}},
    {"a\nb", BRE | RE_NEWLINE_ALT, false, {C('a'), T(OP_ALT), C('b'), END}},
    {"[.", ERE, false, {T(OP_OPEN_BRACKET), T(OP_PERIOD), END}},
    // Back-references and the GNU operators.
    {"\\1\\9\\0", BRE, false, {{OP_BACK_REF, 0, 0}, {OP_BACK_REF, 8, 0}, C('0'), END}},
    {"\\1", BRE | RE_NO_BK_REFS, false, {C('1'), END}},
    {"\\<\\>\\b\\B\\`\\'", ERE, false,
     {A(WORD_FIRST), A(WORD_LAST), A(WORD_DELIM), A(NOT_WORD_DELIM), A(BUF_FIRST), A(BUF_LAST), END}},
    {"\\w\\W\\s\\S", ERE, false, {T(OP_WORD), T(OP_NOTWORD), T(OP_SPACE), T(OP_NOTSPACE), END}},
    {"\\w\\<\\`", ERE | RE_NO_GNU_OPS, false, {C('w'), C('<'), C('`'), END}},
    // The byte after a backslash is read as written, also when folded.
    {"\\w\\W", ERE, true, {T(OP_WORD), T(OP_NOTWORD), END}},
    {"\\bx", ERE, true, {A(WORD_DELIM), C('X'), END}},
    {"\\.\\*", BRE, false, {C('.'), C('*'), END}},
    {"ab\\", BRE, false, {C('a'), C('b'), T(BACK_SLASH), END}},
    // "^" and "$" by context.
    {"^a^", BRE, false, {A(LINE_FIRST), C('a'), C('^'), END}},
    {"a^", ERE, false, {C('a'), A(LINE_FIRST), END}},
    {"a^", BRE | HERE, false, {C('a'), A(LINE_FIRST), END}},
    {"a\n^b", BRE | RE_NEWLINE_ALT, false, {C('a'), T(OP_ALT), A(LINE_FIRST), C('b'), END}},
    {"a\n^b", BRE, false, {C('a'), C('\n'), C('^'), C('b'), END}},
    {"a$b$", BRE, false, {C('a'), C('$'), C('b'), A(LINE_LAST), END}},
    {"a$b", ERE, false, {C('a'), A(LINE_LAST), C('b'), END}},
    {"\\(a$\\)", BRE, false, {T(OP_OPEN_SUBEXP), C('a'), A(LINE_LAST), T(OP_CLOSE_SUBEXP), END}},
    {"a$\\|b", BRE & ~RE_LIMITED_OPS, false, {C('a'), A(LINE_LAST), T(OP_ALT), C('b'), END}},
    {"a$\nb", BRE | RE_NEWLINE_ALT, false, {C('a'), A(LINE_LAST), T(OP_ALT), C('b'), END}},
    {"$$", BRE, false, {C('$'), A(LINE_LAST), END}},
    {"", BRE, false, {END}},
};

// These patterns start just after the opening "[", so a leading "^" is the negation token. The "]"
// right after it still comes out as OP_CLOSE_BRACKET: the tokenizer does not treat its position as
// special.
static const struct {
    const char *pattern;
    reg_syntax_t syntax;
    Tok want[10];
} kBracketRows[] = {
    {"^]a-z", BRE, {T(OP_NON_MATCH_LIST), T(OP_CLOSE_BRACKET), C('a'), T(OP_CHARSET_RANGE), C('z'), END}},
    {"[:[.[=", BRE, {T(OP_OPEN_CHAR_CLASS), T(OP_OPEN_COLL_ELEM), T(OP_OPEN_EQUIV_CLASS), END}},
    // Without classes "[:" is two characters; "[" at the end is one.
    {"[:[", BRE & ~RE_CHAR_CLASSES, {C('['), C(':'), C('['), END}},
    {"\\]", BRE, {C('\\'), T(OP_CLOSE_BRACKET), END}},
    {"\\]\\", BRE | RE_BACKSLASH_ESCAPE_IN_LISTS, {C(']'), C('\\'), END}},
};

static void test_tokens(void)
{
    // The pattern never equals the sentence it is compared with, so this check fails on purpose to
    // put the row's pattern in the report. The remaining rows still run.
    for (const auto &row : kRows)
        if (!tokens_are(row.pattern, row.syntax, row.icase, false, false, row.want))
            CHECK_STR(row.pattern, "tokenized as the table says");
    for (const auto &row : kBracketRows)
        if (!tokens_are(row.pattern, row.syntax, false, false, true, row.want))
            CHECK_STR(row.pattern, "tokenized as the table says");
}

static void test_tokens_utf8(void)
{
    // Asked after setlocale, since MB_CUR_MAX belongs to the locale just set. A missing locale
    // counts as a failure here, because the negated string literal is false.
    if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr || MB_CUR_MAX < 3) {
        CHECK(!"a UTF-8 locale");
        return;
    }
    // The further bytes of a character are tokens of their own, marked; the
    // first carries the character's word class.
    static const Tok e_star[] = {{CHARACTER, 0xc3, 1}, {CHARACTER, 0xa9, 2}, T(OP_DUP_ASTERISK), END};
    // The two bytes are one letter, so the first has the word flag 1 and the second only the mark
    // 2.
    CHECK(tokens_are("\xc3\xa9*", ERE, false, true, false, e_star));
    static const Tok euro[] = {{CHARACTER, 0xe2, 0}, {CHARACTER, 0x82, 2}, {CHARACTER, 0xac, 2}, END};
    // The euro sign is no word character: its first byte has flag 0, and its two further bytes are
    // marked.
    CHECK(tokens_are("\xe2\x82\xac", ERE, false, true, false, euro));
    // Escaped, the character's first byte; folded, its upper case.
    static const Tok esc[] = {{CHARACTER, 0xc3, 1}, {CHARACTER, 0x89, 2}, END};
    // Folding turns c3 a9 into c3 89, the upper case letter of the same length. The backslash
    // yields no token of its own.
    CHECK(tokens_are("\\\xc3\xa9", ERE, true, true, false, esc));
    static const Tok br[] = {{CHARACTER, 0xc3, 0}, {CHARACTER, 0xa9, 0}, T(OP_CLOSE_BRACKET), END};
    CHECK(tokens_are("\xc3\xa9]", ERE, false, true, true, br));
    setlocale(LC_ALL, "C");
}

// Interval counts, read after the opening brace.
static void test_fetch_number(void)
{
    // A result of -1 means that no digits came before the stop, and -2 that the count is malformed
    // or above 32767. After a bad count the reading goes on to the closing brace or the end:
    // "1x2}" gives -2 with OP_CLOSE_DUP_NUM. A comma stops it at once, so ",5}" gives -1 with the
    // 5 unread. 4294967296 is 2 to the 32nd, which would wrap to 0 in 32 bits and pass for a valid
    // count. Under BRE a bare "}" is a plain character, so "2}" runs to the end.
    static const struct {
        const char *text;
        reg_syntax_t syntax;
        int num;
        int stop_type;  // the token that ended the count
    } rows[] = {
        {"3}", ERE, 3, OP_CLOSE_DUP_NUM},
        {"}", ERE, -1, OP_CLOSE_DUP_NUM},
        {",5}", ERE, -1, CHARACTER},
        {"12,5}", ERE, 12, CHARACTER},
        {"007}", ERE, 7, OP_CLOSE_DUP_NUM},
        {"32767}", ERE, 32767, OP_CLOSE_DUP_NUM},
        {"32768}", ERE, -2, OP_CLOSE_DUP_NUM},
        {"327680}", ERE, -2, OP_CLOSE_DUP_NUM},
        {"99999999999}", ERE, -2, OP_CLOSE_DUP_NUM},
        {"4294967296}", ERE, -2, OP_CLOSE_DUP_NUM},
        {"1x2}", ERE, -2, OP_CLOSE_DUP_NUM},
        {"x1}", ERE, -2, OP_CLOSE_DUP_NUM},
        {"1*}", ERE, -2, OP_CLOSE_DUP_NUM},
        {"2", ERE, -2, END_OF_RE},
        {"", ERE, -2, END_OF_RE},
        {"2\\}", BRE, 2, OP_CLOSE_DUP_NUM},
        {"2}", BRE, -2, END_OF_RE},
    };
    re_dfa_t dfa = make_dfa(false);
    for (const auto &row : rows) {
        // Built anew for each row, so that reading starts at the first byte.
        re_string_t input;
        CHECK_EQ(re_string_construct(&input, row.text, (int)strlen(row.text), nullptr, false, &dfa), REG_NOERROR);
        re_token_t token;
        int num = fetch_number(&input, &token, row.syntax);
        // A wrong stop token alone also fails the row, through the text check, even when the
        // number is right.
        if (num != row.num || (int)token.type != row.stop_type) {
            CHECK_STR(row.text, "counted as the table says");
            CHECK_EQ(num, row.num);
        }
        re_string_destruct(&input);
    }
    CHECK(1);
}

int main(void)
{
    // The UTF-8 test comes last because it changes the locale; the others run in the "C" locale a
    // program starts with.
    test_fetch_number();
    test_tokens();
    test_tokens_utf8();
    return test_done();
}
