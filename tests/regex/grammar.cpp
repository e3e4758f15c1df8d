// The grammar: the tree of each construct under the syntax bits, the errors,
// the cost check of intervals, and nesting far deeper than a small stack.
#include "harness.h"
#include "regex_internal.h"
#include "tree_dump.h"

#include <locale.h>
#include <stdlib.h>
#include <string.h>

// Parses patterns straight through parse() and compares the resulting tree, written out as text by
// dump(), with the expected string, along with the error code and the group count. Each test fills
// a Parsed through parse_pattern, inspects it and hands it to release before using it again. The
// cases run from small tables of constructs to patterns at the edge of the node budget and groups
// nested so deeply that they are parsed on a thread with a small stack. Character width follows
// the current locale, so the multibyte case switches locale first and restores "C" afterwards.
constexpr reg_syntax_t BRE = RE_SYNTAX_POSIX_BASIC, ERE = RE_SYNTAX_POSIX_EXTENDED;

// Everything one parse needs, in one object. preg.buffer points at the dfa beside it, so a Parsed
// must stay where it is between parse_pattern and release: a copy would still refer to the
// original's dfa.
struct Parsed {
    re_dfa_t dfa;
    regex_t preg;
    re_string_t input;
    bin_tree_t *tree;
    reg_errcode_t err;
};

// The length is passed separately, so a pattern may contain a NUL byte or lack a terminator.
// Whatever p held before is overwritten, so an earlier parse must have been released first.
static void parse_pattern(Parsed *p, const char *pattern, size_t len, reg_syntax_t syntax)
{
    memset(p, 0, sizeof(*p));
    // Marks the current storage block as full, so that the first node makes the parser allocate a
    // block; with the 0 left by memset it would take a block to exist already.
    p->dfa.str_tree_storage_idx = BIN_TREE_STORAGE_SIZE;
    p->dfa.mb_cur_max = (int)MB_CUR_MAX;
    p->dfa.is_utf8 = MB_CUR_MAX > 1;
    p->preg.buffer = &p->dfa;
    p->err = re_string_construct(&p->input, pattern, (int)len, nullptr, false, &p->dfa);
    // If the input could not be built, tree stays null from the memset and err keeps the code of
    // the construction.
    if (p->err == REG_NOERROR)
        p->tree = parse(&p->input, &p->preg, syntax, &p->err);
}

// Needed after failed parses too, since nodes may have been made before the error. Frees what the
// Parsed refers to, not the Parsed itself or the pattern.
static void release(Parsed *p)
{
    free_tree_storage(&p->dfa);
    re_string_destruct(&p->input);
}

// In the dumped text "(. a b)" is a concatenation, "(| a b)" an alternation, "-" a missing child
// and "#" the end of the pattern. Optional copies nest: a{1,3} is one plain a followed by (| (. (|
// a -) a) -), which matches none, one or two more.
static void test_trees_and_errors(void)
{
    static const struct {
        reg_syntax_t syntax;
        const char *pattern;
        const char *tree;  // or NULL with err
        reg_errcode_t err;
        // Groups are counted as they open, so "(a" still gives 1 with its error, and "(a){0}b"
        // gives 1 although the group has left the tree.
        size_t nsub;
    } cases[] = {
        // Alternatives and branches; empty ones stay as "-".
        {ERE, "", "#", REG_NOERROR, 0},
        {ERE, "ab|c", "(. (| (. a b) c) #)", REG_NOERROR, 0},
        {ERE, "a||b", "(. (| (| a -) b) #)", REG_NOERROR, 0},
        {ERE, "|a", "(. (| - a) #)", REG_NOERROR, 0},
        {ERE, "a|", "(. (| a -) #)", REG_NOERROR, 0},
        {BRE, "a\\|b", "(. (| a b) #)", REG_NOERROR, 0},
        {BRE, "a|b", "(. (. (. a |) b) #)", REG_NOERROR, 0},
        // Groups.
        {ERE, "(a)(b)", "(. (. (S0 a -) (S1 b -)) #)", REG_NOERROR, 2},
        {ERE, "()", "(. (S0 - -) #)", REG_NOERROR, 1},
        {ERE, "(|)", "(. (S0 (| - -) -) #)", REG_NOERROR, 1},
        {ERE, "((a)|b)c", "(. (. (S0 (| (S1 a -) b) -) c) #)", REG_NOERROR, 2},
        {BRE, "\\(\\)", "(. (S0 - -) #)", REG_NOERROR, 1},
        {BRE, "\\(a\\)\\1", "(. (. (S0 a -) \\1) #)", REG_NOERROR, 1},
        {BRE, "\\(a\\1\\)", nullptr, REG_ESUBREG, 1},
        {ERE, "(a", nullptr, REG_EPAREN, 1},
        {ERE, "((a)", nullptr, REG_EPAREN, 2},
        {ERE, "a)", "(. (. a )) #)", REG_NOERROR, 0},
        {BRE, "a\\)", nullptr, REG_ERPAREN, 0},
        // Repetitions and how they copy their operand.
        {ERE, "a*", "(. (* a -) #)", REG_NOERROR, 0},
        {ERE, "a+", "(. (. a (* a -)) #)", REG_NOERROR, 0},
        {ERE, "a?", "(. (| a -) #)", REG_NOERROR, 0},
        {ERE, "ab*", "(. (. a (* b -)) #)", REG_NOERROR, 0},
        {ERE, "a**", "(. (* (* a -) -) #)", REG_NOERROR, 0},
        {ERE, "a{3}", "(. (. (. a a) a) #)", REG_NOERROR, 0},
        {ERE, "a{2,}", "(. (. (. a a) (* a -)) #)", REG_NOERROR, 0},
        {ERE, "a{,2}", "(. (| (. (| a -) a) -) #)", REG_NOERROR, 0},
        {ERE, "a{1,3}", "(. (. a (| (. (| a -) a) -)) #)", REG_NOERROR, 0},
        {ERE, "a{0}", "#", REG_NOERROR, 0},
        {ERE, "a{0,0}b", "(. b #)", REG_NOERROR, 0},
        {ERE, "(a){0}b", "(. b #)", REG_NOERROR, 1},
        {ERE, "a{0}*b", "(. b #)", REG_NOERROR, 0},
        {ERE, "(a)?", "(. (| (S0' a -) -) #)", REG_NOERROR, 1},
        {ERE, "(a){2}", "(. (. (S0 a -) (S0 a -)) #)", REG_NOERROR, 1},
        {ERE, "(a){1,2}", "(. (. (S0 a -) (| (S0' a -) -)) #)", REG_NOERROR, 1},
        // Only the first optional copy is marked: later copies are new nodes.
        {ERE, "(a){0,2}", "(. (| (. (| (S0' a -) -) (S0 a -)) -) #)", REG_NOERROR, 1},
        {ERE, "((a))?", "(. (| (S0' (S1 a -) -) -) #)", REG_NOERROR, 2},
        {BRE, "a\\{2\\}", "(. (. a a) #)", REG_NOERROR, 0},
        // Interval errors, and intervals as text.
        {ERE, "a{}", nullptr, REG_BADBR, 0},
        {ERE, "a{x}", nullptr, REG_BADBR, 0},
        {ERE, "a{2,1}", nullptr, REG_BADBR, 0},
        {ERE, "a{1,x}", nullptr, REG_BADBR, 0},
        {ERE, "a{2", nullptr, REG_EBRACE, 0},
        {ERE, "a{2,", nullptr, REG_EBRACE, 0},
        {ERE, "a{32767}{0}", "#", REG_NOERROR, 0},
        {ERE, "a{32768}", nullptr, REG_BADBR, 0},
        {BRE, "a\\{327680\\}", nullptr, REG_BADBR, 0},
        {ERE, "a{99999999999}", nullptr, REG_BADBR, 0},
        {BRE, "a\\{1,2", nullptr, REG_EBRACE, 0},
        {ERE | RE_INVALID_INTERVAL_ORD, "a{x}", "(. (. (. (. a {) x) }) #)", REG_NOERROR, 0},
        {ERE | RE_INVALID_INTERVAL_ORD, "a{2", "(. (. (. a {) 2) #)", REG_NOERROR, 0},
        {ERE | RE_INVALID_INTERVAL_ORD, "a{}", nullptr, REG_BADBR, 0},
        // Operators with no operand.
        {ERE, "*a", nullptr, REG_BADRPT, 0},
        {ERE, "a|*b", nullptr, REG_BADRPT, 0},
        {ERE, "(*a)", nullptr, REG_BADRPT, 1},
        {ERE & ~RE_CONTEXT_INVALID_OPS, "*a", "(. a #)", REG_NOERROR, 0},
        {ERE & ~RE_CONTEXT_INVALID_OPS, "a|*", "(. (| a -) #)", REG_NOERROR, 0},
        {BRE, "*a", "(. (. * a) #)", REG_NOERROR, 0},
        {BRE, "\\(*a\\)", "(. (S0 (. * a) -) #)", REG_NOERROR, 1},
        {BRE, "a**", nullptr, REG_BADRPT, 0},
        {BRE, "a*\\{2\\}", nullptr, REG_BADRPT, 0},
        {BRE & ~RE_CONTEXT_INVALID_DUP, "\\{1\\}a", "(. (. (. (. { 1) }) a) #)", REG_NOERROR, 0},
        {BRE, "\\{1\\}a", nullptr, REG_BADRPT, 0},
        // Anchors: never repeated; word anchors build the word bytes.
        {ERE, "^a$", "(. (. (. @^ a) @$) #)", REG_NOERROR, 0},
        {BRE, "^*", "(. (. @^ *) #)", REG_NOERROR, 0},
        {ERE, "^*", nullptr, REG_BADRPT, 0},
        {BRE, "a^b", "(. (. (. a ^) b) #)", REG_NOERROR, 0},
        {BRE, "\\(^a\\)", "(. (S0 (. @^ a) -) #)", REG_NOERROR, 1},
        {ERE, "\\bx\\B", "(. (. (. (| @< @>) x) (| @w @W)) #)", REG_NOERROR, 0},
        {ERE, "\\`a\\'", "(. (. (. @` a) @') #)", REG_NOERROR, 0},
        // Leaves.
        {ERE, ".[ab]\\w\\S", "(. (. (. (. . []) []) []) #)", REG_NOERROR, 0},
        {ERE, "a\\", nullptr, REG_EESCAPE, 0},
        {ERE, "[a", nullptr, REG_EBRACK, 0},
        {ERE, "a[]", nullptr, REG_EBRACK, 0},
    };
    for (const auto &c : cases) {
        Parsed p;
        parse_pattern(&p, c.pattern, strlen(c.pattern), c.syntax);
        // Stays empty when there is no tree, which matches the "" that stands in for a null
        // expected tree.
        char out[512] = "";
        if (p.tree != nullptr)
            dump(p.tree, out);
        // Stops at the first mismatch of a row, then prints the pattern, as the checks alone don't
        // tell which row failed.
        if (!CHECK_STR(out, c.tree ? c.tree : "") || !CHECK_EQ(p.err, c.err) || !CHECK_EQ(p.preg.re_nsub, c.nsub))
            test_write(c.pattern), test_write(" <- pattern\n");
        // The syntax is expected in the automaton for failing patterns as well.
        CHECK_EQ(p.dfa.syntax, c.syntax);
        release(&p);
    }
}

// What a pattern records in the automaton while it is parsed.
static void test_recorded(void)
{
    Parsed p;
    parse_pattern(&p, "\\(a\\)\\(b\\)\\2\\1", 14, BRE);
    CHECK_EQ(p.err, REG_NOERROR);
    CHECK_EQ(p.dfa.nbackref, 2);
    // One bit for each group referred to, bit 0 for group 1: \2 and \1 together give binary 11,
    // which is 3. nbackref counts the references themselves.
    CHECK_EQ(p.dfa.used_bkref_map, 3u);
    CHECK_EQ(p.dfa.completed_bkref_map, 3u);
    // Set although the locale here is single-byte: back references count as nodes that can take
    // more than one byte.
    CHECK_EQ(p.dfa.has_mb_node, 1u);
    CHECK_EQ(p.dfa.word_ops_used, 0u);
    release(&p);

    // Only groups 1 to 9 can be referred to.
    static const char ten[] = "()()()()()()()()()()";
    parse_pattern(&p, ten, sizeof(ten) - 1, ERE);
    CHECK_EQ(p.preg.re_nsub, 10u);
    // Nine bits, for groups 1 to 9; the tenth group is counted in re_nsub but gets no bit.
    CHECK_EQ(p.dfa.completed_bkref_map, 0x1ffu);
    release(&p);

    parse_pattern(&p, "\\<a", 3, ERE);
    CHECK_EQ(p.dfa.word_ops_used, 1u);
    CHECK(bitset_contain(p.dfa.word_char, 'a') && bitset_contain(p.dfa.word_char, '_'));
    CHECK(!bitset_contain(p.dfa.word_char, '-'));
    release(&p);

    // A NUL is a character like any other.
    parse_pattern(&p, "a\0b", 3, ERE);
    // The tree is (. (. (. a NUL) b) #), so two steps left reach the inner pair and its right
    // child is the NUL.
    CHECK(p.tree != nullptr && p.tree->left->left->right->token.opr.c == 0);
    release(&p);
}

// The copies an interval would make are counted before any is made.
static void test_interval_cost(void)
{
    // For {16}: one a{32767} takes 32767 leaves and 32766 concatenations, and its group node makes
    // 65534. Sixteen of those with 15 joins are 1048559, and the end mark with its join gives
    // 1048561. An open interval needs one more copy for its star, so {15,} makes 16 copies and
    // fits, while {16,} makes 17 and does not.
    static const struct {
        const char *pattern;
        reg_errcode_t err;
    } cases[] = {
        {"((a{32767}){32767}){32767}", REG_ESPACE},
        {"(a{32767}){16}", REG_NOERROR},  // 1048561 nodes
        {"(a{32767}){17}", REG_ESPACE},
        {"(a{32767}){15,16}", REG_NOERROR},
        {"(a{32767}){1,17}", REG_ESPACE},
        {"(a{32767}){15,}", REG_NOERROR},
        {"(a{32767}){16,}", REG_ESPACE},
    };
    for (const auto &c : cases) {
        Parsed p;
        parse_pattern(&p, c.pattern, strlen(c.pattern), ERE);
        if (!CHECK_EQ(p.err, c.err))
            test_write(c.pattern), test_write(" <- pattern\n");
        // Holds for the refused rows too, which shows that the refusal came before the copies were
        // made.
        CHECK(p.dfa.str_tree_nodes <= RE_NODE_BUDGET);
        release(&p);
    }
}

// Groups nested 100,000 deep, parsed on a 64 KB thread stack.
static volatile int g_fDeepDone;
static char g_szDeepTop[64];
// Results go through these statics, so that the checks run on the main thread once the flag is
// set.
static reg_errcode_t g_errDeep, g_errUnclosed;
static size_t g_cDeepNsub;

// Parses the balanced pattern, then an unclosed one from the same buffer, which belongs to
// test_deep_nesting and is freed there.
static void deep_thread(void *pv)
{
    const int depth = 100000;
    char *pattern = (char *)pv;
    memset(pattern, '(', depth);
    pattern[depth] = 'a';
    memset(pattern + depth + 1, ')', depth);
    // On the heap, to leave the small stack to the parser.
    Parsed *p = (Parsed *)malloc(sizeof(Parsed));
    parse_pattern(p, pattern, 2 * depth + 1, ERE);
    g_errDeep = p->err;
    g_cDeepNsub = p->preg.re_nsub;
    // The root's left child is the outermost group, whose index 0 is stored as the string "0".
    if (p->tree != nullptr && p->tree->left != nullptr)
        g_szDeepTop[0] = (char)('0' + p->tree->left->token.opr.idx), g_szDeepTop[1] = '\0';
    release(p);
    // Only the opening parentheses and the a, so every group is left unclosed.
    parse_pattern(p, pattern, depth + 1, ERE);
    g_errUnclosed = p->err;
    release(p);
    free(p);
    // Comes last: the release store makes the results above visible to the thread that reads the
    // flag with acquire, and after it the pattern may be freed.
    __atomic_store_n(&g_fDeepDone, 1, __ATOMIC_RELEASE);
}

static void test_deep_nesting(void)
{
    // 100000 opening parentheses, the a and 100000 closing ones, with no terminator.
    char *pattern = (char *)malloc(200001);
    CHECK(_beginthread(deep_thread, nullptr, 64 * 1024, pattern) > 0);
    while (!__atomic_load_n(&g_fDeepDone, __ATOMIC_ACQUIRE))
        DosSleep(1);
    CHECK_EQ(g_errDeep, REG_NOERROR);
    CHECK_EQ(g_cDeepNsub, 100000u);
    CHECK_STR(g_szDeepTop, "0");
    CHECK_EQ(g_errUnclosed, REG_EPAREN);
    free(pattern);
}

// A multibyte character is one operand.
static void test_multibyte(void)
{
    if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr || MB_CUR_MAX < 3) {
        test_write("skipped: no UTF-8 locale\n");
        return;
    }
    Parsed p;
    parse_pattern(&p, "\xc3\xa9*", 3, ERE);
    char out[128] = "";
    if (p.tree != nullptr)
        dump(p.tree, out);
    // The star holds the concatenation of both bytes; were each byte an operand, only \xc3's
    // follower \xa9 would repeat.
    CHECK_STR(out, "(. (* (. \xc3 \xa9) -) #)");
    release(&p);
    setlocale(LC_ALL, "C");
}

int main(void)
{
    test_trees_and_errors();
    test_recorded();
    test_interval_cost();
    test_deep_nesting();
    test_multibyte();
    return test_done();
}
