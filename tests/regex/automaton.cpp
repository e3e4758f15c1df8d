// The automaton: nodes, successors, epsilon destinations and closures of
// each construct; anchors' constrained copies; closures against a model;
// the initial states, the fastmap, the UTF-8 shortcut and the budgets.
#include "harness.h"
#include "regex_internal.h"
#include "tree_dump.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

constexpr reg_syntax_t BRE = RE_SYNTAX_POSIX_BASIC, ERE = RE_SYNTAX_POSIX_EXTENDED;

static reg_errcode_t compile(regex_t *preg, const char *pattern, size_t len, reg_syntax_t syntax, bool no_sub = false)
{
    memset(preg, 0, sizeof(*preg));
    preg->no_sub = no_sub;
    return re_compile_internal(preg, pattern, len, syntax);
}

static void release(regex_t *preg)
{
    if (preg->buffer != nullptr)
        free_dfa_content(preg->buffer);
    preg->buffer = nullptr;
}

static void put_set(char *out, char open, const re_node_set &set, char close)
{
    char *p = out + strlen(out);
    *p++ = open;
    for (int i = 0; i < set.nelem; i++)
        p += sprintf(p, i ? ",%d" : "%d", set.elems[i]);
    *p++ = close;
    *p = '\0';
}

// Each node: its symbol (as tree_dump.h writes leaves; "(N" ")N" group
// ends, "|" "*", "u." a UTF-8 period), "/constraint" in hex, ">next",
// "{epsilon destinations}" and "[closure]".
static void dump_nodes(const re_dfa_t *dfa, char *out)
{
    out[0] = '\0';
    for (size_t i = 0; i < dfa->nodes_len; i++) {
        const re_token_t &t = dfa->nodes[i];
        char *p = out + strlen(out);
        if (i)
            *p++ = ' ';
        switch (t.type) {
        case OP_OPEN_SUBEXP: p += sprintf(p, "(%d", t.opr.idx); break;
        case OP_CLOSE_SUBEXP: p += sprintf(p, ")%d", t.opr.idx); break;
        case OP_ALT: p += sprintf(p, "|"); break;
        case OP_DUP_ASTERISK: p += sprintf(p, "*"); break;
        case OP_UTF8_PERIOD: p += sprintf(p, "u."); break;
        default: {
            bin_tree_t leaf;
            memset(&leaf, 0, sizeof(leaf));
            leaf.token = t;
            *p = '\0';
            dump(&leaf, p);
            p += strlen(p);
        }
        }
        if (t.constraint)
            p += sprintf(p, "/%x", t.constraint);
        if (!IS_EPSILON_NODE(t.type) && dfa->nexts[i] >= 0)
            p += sprintf(p, ">%d", dfa->nexts[i]);
        *p = '\0';
        if (dfa->edests[i].nelem > 0)
            put_set(out, '{', dfa->edests[i], '}');
        put_set(out, '[', dfa->eclosures[i], ']');
    }
}

static void test_nodes(void)
{
    static const struct {
        reg_syntax_t syntax;
        bool no_sub;
        const char *pattern;
        const char *nodes;
    } cases[] = {
        {ERE, false, "", "#[0]"},
        {ERE, false, "a|b", "a>3[0] b>3[1] |{0,1}[0,1,2] #[3]"},
        {ERE, false, "ab*", "a>2[0] b>2[1] *{1,3}[1,2,3] #[3]"},
        {ERE, false, "(a)*b", "(0{1}[0,1] a>2[1] )0{3}[0,1,2,3,4] *{0,4}[0,1,3,4] b>5[4] #[5]"},
        {ERE, false, "a?", "a>2[0] |{0,2}[0,1,2] #[2]"},
        {ERE, false, "()", "(0{1}[0,1,2] )0{2}[1,2] #[2]"},
        // A back-reference consumes: its closure is itself.
        {ERE, false, "(a)\\1", "(0{1}[0,1] a>2[1] )0{3}[2,3] \\1>4{4}[3] #[4]"},
        // A group that is another's whole body shares its registers.
        {ERE, false, "((a))", "(0{1}[0,1] a>2[1] )0{3}[2,3] #[3]"},
        {ERE, false, "((a))\\2", "(0{1}[0,1] a>2[1] )0{3}[2,3] \\1>4{4}[3] #[4]"},
        // Without registers a group stays only for its back-references.
        {ERE, true, "(a)b", "a>1[0] b>2[1] #[2]"},
        {ERE, true, "(a)\\1", "(0{1}[0,1] a>2[1] )0{3}[2,3] \\1>4{4}[3] #[4]"},
        {ERE, true, "()b", "(0{1}[0,1,2] )0{2}[1,2] b>3[2] #[3]"},
        // An anchor's successors are copied with its constraint.
        {ERE, false, "^a", "@^{3}[0,3] a>2[1] #[2] a/10>2[3]"},
        {ERE, false, "a$", "a>1[0] @${3}[1,3] #[2] #/20[3]"},
        {ERE, false, "^(a)", "@^{5}[0,5,6] (0{2}[1,2] a>3[2] )0{4}[3,4] #[4] (0/10{6}[5,6] a/10>3[6]"},
        {ERE, false, "^a|b", "@^{5}[0,5] a>4[1] b>4[2] |{0,2}[0,2,3,5] #[4] a/10>4[5]"},
        {BRE, false, "^*a", "@^{4}[0,4] *>2[1] a>3[2] #[3] */10>2[4]"},
    };
    for (const auto &c : cases) {
        regex_t preg;
        reg_errcode_t err = compile(&preg, c.pattern, strlen(c.pattern), c.syntax, c.no_sub);
        char out[1024] = "";
        if (err == REG_NOERROR)
            dump_nodes(preg.buffer, out);
        if (!CHECK_EQ(err, REG_NOERROR) || !CHECK_STR(out, c.nodes))
            test_write(c.pattern), test_write(" <- pattern\n");
        release(&preg);
    }
}

// Every closure is what the epsilon edges reach, every inverse closure its
// transpose: checked against a plain fixed point on patterns built from a
// small alphabet, loops of empty alternatives and anchors included.
// Whether set holds, ascending, exactly the nodes j with reach[i][j] (or
// reach[j][i] when transposed).
static bool set_is_row(const re_node_set &set, const unsigned char *reach, size_t n, size_t i, bool transposed)
{
    size_t cWant = 0;
    for (size_t j = 0; j < n; j++)
        cWant += transposed ? reach[j * n + i] : reach[i * n + j];
    bool ok = (size_t)set.nelem == cWant;
    for (int k = 0; k < set.nelem && ok; k++) {
        size_t j = (size_t)set.elems[k];
        ok = (transposed ? reach[j * n + i] : reach[i * n + j]) && (k == 0 || set.elems[k - 1] < set.elems[k]);
    }
    return ok;
}

static bool closures_match_model(const re_dfa_t *dfa)
{
    size_t n = dfa->nodes_len;
    unsigned char *reach = (unsigned char *)calloc(n * n, 1);
    for (size_t i = 0; i < n; i++)
        reach[i * n + i] = 1;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < n; i++) {
            if (!IS_EPSILON_NODE(dfa->nodes[i].type))
                continue;
            for (int k = 0; k < dfa->edests[i].nelem; k++) {
                size_t d = (size_t)dfa->edests[i].elems[k];
                for (size_t j = 0; j < n; j++)
                    if (reach[d * n + j] && !reach[i * n + j])
                        reach[i * n + j] = 1, changed = true;
            }
        }
    }
    bool ok = true;
    for (size_t i = 0; i < n && ok; i++) {
        ok = set_is_row(dfa->eclosures[i], reach, n, i, false);
        if (ok && dfa->inveclosures != nullptr)
            ok = set_is_row(dfa->inveclosures[i], reach, n, i, true);
    }
    free(reach);
    return ok;
}

static void test_closures_model(void)
{
    static const char *const fixed[] = {
        "(a*)*", "(|a)*", "(a|)+b", "((a*)*|b)*", "(^|a)*$", "(\\<|a)*\\>", "((^)*a)*",
        "(a?){3}b", "(\\b|x)*(\\B|y)*", "((a)|\\2)*", "(^a|$)*",
    };
    for (const char *pattern : fixed) {
        regex_t preg;
        reg_errcode_t err = compile(&preg, pattern, strlen(pattern), ERE);
        if (!CHECK_EQ(err, REG_NOERROR) || !CHECK(closures_match_model(preg.buffer)))
            test_write(pattern), test_write(" <- pattern\n");
        release(&preg);
    }
    static const char alphabet[] = "ab()|*+?^$";
    unsigned seed = 12345;
    int cCompiled = 0;
    for (int round = 0; round < 3000; round++) {
        char pattern[16];
        seed = seed * 1103515245u + 12345u;
        int len = 1 + (int)((seed >> 16) % 12);
        for (int i = 0; i < len; i++) {
            seed = seed * 1103515245u + 12345u;
            pattern[i] = alphabet[(seed >> 16) % (sizeof(alphabet) - 1)];
        }
        pattern[len] = '\0';
        regex_t preg;
        if (compile(&preg, pattern, (size_t)len, ERE) != REG_NOERROR)
            continue;
        cCompiled++;
        if (!CHECK(closures_match_model(preg.buffer)))
            test_write(pattern), test_write(" <- pattern\n");
        release(&preg);
    }
    CHECK(cCompiled > 500);
}

// The fastmap as the entry points build it: from the initial state and
// from each other initial state that differs.
static void fastmap_of(regex_t *preg, char *fastmap)
{
    const re_dfa_t *dfa = preg->buffer;
    memset(fastmap, 0, 256);
    re_compile_fastmap_iter(preg, dfa->init_state, fastmap);
    const re_dfastate_t *others[] = {dfa->init_state_word, dfa->init_state_nl, dfa->init_state_begbuf};
    for (const re_dfastate_t *s : others)
        if (s != dfa->init_state)
            re_compile_fastmap_iter(preg, s, fastmap);
}

// The set bytes as text: printable ones as themselves, others in hex.
static void fastmap_text(const char *fastmap, char *out)
{
    char *p = out;
    int cAll = 0;
    for (int b = 0; b < 256; b++)
        cAll += fastmap[b] != 0;
    if (cAll == 256) {
        strcpy(out, "ALL");
        return;
    }
    for (int b = 0; b < 256; b++)
        if (fastmap[b])
            p += b > 32 && b < 127 ? sprintf(p, "%c", b) : sprintf(p, "<%02x>", b);
    *p = '\0';
}

static void test_initial_states_and_fastmap(void)
{
    static const struct {
        reg_syntax_t syntax;
        const char *pattern;
        const char *fastmap;
        bool can_be_null;
        bool constrained;  // the initial states differ by context
    } cases[] = {
        {ERE, "", "ALL", true, false},
        {ERE, "a|b", "ab", false, false},
        {ERE, "^a", "a", false, true},
        {ERE, "x*y", "xy", false, false},
        {ERE, "x*", "ALL", true, false},
        {ERE, "[a-c]x|.", "ALL", false, false},
        {ERE, "[a-c]x", "abc", false, false},
        {ERE, "(a|\\<b)c", "ab", false, true},
        {ERE | RE_ICASE, "q", "Qq", false, false},
        {ERE | RE_ICASE, "[q-r]", "QRqr", false, false},
        {ERE, "a\n", "a", false, false},
    };
    for (const auto &c : cases) {
        regex_t preg;
        reg_errcode_t err = compile(&preg, c.pattern, strlen(c.pattern), c.syntax);
        if (!CHECK_EQ(err, REG_NOERROR)) {
            test_write(c.pattern), test_write(" <- pattern\n");
            continue;
        }
        char fastmap[256], text[1200];
        fastmap_of(&preg, fastmap);
        fastmap_text(fastmap, text);
        const re_dfa_t *dfa = preg.buffer;
        if (!CHECK_STR(text, c.fastmap) || !CHECK_EQ(preg.can_be_null, c.can_be_null) ||
            !CHECK_EQ(dfa->init_state_nl != dfa->init_state, c.constrained))
            test_write(c.pattern), test_write(" <- pattern\n");
        CHECK_EQ(preg.syntax, c.syntax);
        release(&preg);
    }

    // The empty pattern's initial state halts at once; "^a" has nothing to
    // do in the middle of a line and the constrained "a" after a newline.
    regex_t preg;
    CHECK_EQ(compile(&preg, "", 0, ERE), REG_NOERROR);
    CHECK_EQ(preg.buffer->init_state->halt, 1u);
    release(&preg);
    CHECK_EQ(compile(&preg, "^a", 2, ERE), REG_NOERROR);
    CHECK_EQ(preg.buffer->init_state->nodes.nelem, 0);
    CHECK_EQ(preg.buffer->init_state_nl->nodes.nelem, 2);
    CHECK_EQ(preg.buffer->init_state_begbuf->nodes.nelem, 2);
    CHECK_EQ(preg.buffer->init_state_word->nodes.nelem, 0);
    release(&preg);

    // A back-reference to a group that matched empty is passed at once.
    CHECK_EQ(compile(&preg, "()\\1a", 5, ERE), REG_NOERROR);
    char fastmap[256], text[1200];
    fastmap_of(&preg, fastmap);
    fastmap_text(fastmap, text);
    CHECK_STR(text, "a");
    release(&preg);
}

// What the compiled record says about the pattern.
static void test_record(void)
{
    static const struct {
        reg_syntax_t syntax;
        bool no_sub;
        const char *pattern;
        size_t nsub;
        bool plural, inverse;
        const int *map;  // subexp_map, or NULL for the identity
    } cases[] = {
        {ERE, false, "ab", 0, false, false, nullptr},
        {ERE, false, "(a)|b", 1, true, true, nullptr},
        {ERE, true, "(a)*", 1, true, false, nullptr},
        {ERE, true, "(a)\\1", 1, false, true, nullptr},
        {ERE, false, "((a))(b)", 3, false, false, (const int[]){0, 0, 2}},
        {ERE, false, "(((a)))", 3, false, false, (const int[]){0, 0, 2}},
    };
    for (const auto &c : cases) {
        regex_t preg;
        reg_errcode_t err = compile(&preg, c.pattern, strlen(c.pattern), c.syntax, c.no_sub);
        if (!CHECK_EQ(err, REG_NOERROR))
            continue;
        const re_dfa_t *dfa = preg.buffer;
        bool ok = CHECK_EQ(preg.re_nsub, c.nsub) && CHECK_EQ(dfa->has_plural_match, c.plural) &&
                  CHECK_EQ(dfa->inveclosures != nullptr, c.inverse) &&
                  CHECK_EQ(dfa->subexp_map != nullptr, c.map != nullptr);
        for (size_t i = 0; ok && c.map != nullptr && i < c.nsub; i++)
            ok = CHECK_EQ(dfa->subexp_map[i], c.map[i]);
        if (!ok)
            test_write(c.pattern), test_write(" <- pattern\n");
        CHECK(preg.used == sizeof(re_dfa_t) && preg.allocated >= sizeof(re_dfa_t));
        CHECK(dfa->org_indices == nullptr && dfa->str_tree_storage == nullptr);
        release(&preg);
    }

    // Errors leave no automaton; the fields the caller owns stay.
    regex_t preg;
    memset(&preg, 0, sizeof(preg));
    preg.newline_anchor = 1;
    preg.no_sub = 1;
    preg.fastmap_accurate = 1;
    preg.re_nsub = 7;
    CHECK_EQ(re_compile_internal(&preg, "a(", 2, ERE), REG_EPAREN);
    CHECK(preg.buffer == nullptr && preg.allocated == 0);
    CHECK(preg.newline_anchor && preg.no_sub && !preg.fastmap_accurate);
    // A length whose arrays would wrap is refused before anything is read.
    CHECK_EQ(re_compile_internal(&preg, "a", 0xffffffffu, ERE), REG_ESPACE);
    CHECK_EQ(re_compile_internal(&preg, "a", 0x7fffffffu, ERE), REG_ESPACE);
    CHECK(preg.buffer == nullptr);
}

// In UTF-8 a pattern that needs no characters is matched byte by byte.
static void test_utf8(void)
{
    if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr || MB_CUR_MAX < 3) {
        test_write("skipped: no UTF-8 locale\n");
        return;
    }
    static const struct {
        reg_syntax_t syntax;
        const char *pattern;
        bool bytes;  // the shortcut applies
        const char *fastmap;
    } cases[] = {
        {ERE, "a.c", true, "a"},
        {ERE, "\xc3\xa9x", true, "<c3>"},
        {ERE, "^a$", true, "a"},
        {ERE, "[\xc3\xa9]", false, "<c3>"},
        {ERE, "\\<a", false, "a"},
        {ERE | RE_ICASE, "a", false, "Aa"},
        {ERE | RE_ICASE, "\xc3\xa9", false, "<c3>"},
        {ERE, "[^a]", false, nullptr},
    };
    for (const auto &c : cases) {
        regex_t preg;
        reg_errcode_t err = compile(&preg, c.pattern, strlen(c.pattern), c.syntax);
        if (!CHECK_EQ(err, REG_NOERROR))
            continue;
        const re_dfa_t *dfa = preg.buffer;
        bool has_utf8_period = false, has_period = false;
        for (size_t i = 0; i < dfa->nodes_len; i++) {
            has_utf8_period |= dfa->nodes[i].type == OP_UTF8_PERIOD;
            has_period |= dfa->nodes[i].type == OP_PERIOD;
            if (c.bytes && dfa->nodes[i].type == CHARACTER)
                CHECK_EQ(dfa->nodes[i].mb_partial, 0u);
        }
        char fastmap[256], text[1200];
        fastmap_of(&preg, fastmap);
        fastmap_text(fastmap, text);
        bool ok = CHECK_EQ(dfa->mb_cur_max == 1, c.bytes) && CHECK_EQ(dfa->is_utf8, !c.bytes) &&
                  CHECK(!has_period || !c.bytes) && (c.fastmap == nullptr || CHECK_STR(text, c.fastmap));
        if (strcmp(c.pattern, "a.c") == 0)
            ok = ok && CHECK(has_utf8_period && dfa->has_mb_node);
        if (c.fastmap == nullptr) {
            // Every byte but "a": the others start characters or are some.
            for (int b = 0; b < 256; b++)
                ok = ok && CHECK_EQ(fastmap[b] != 0, b != 'a');
        }
        if (!ok)
            test_write(c.pattern), test_write(" <- pattern\n");
        release(&preg);
    }
    setlocale(LC_ALL, "C");
}

// Deep nesting on a 64 KB thread stack: closures and the copies behind an
// anchor run on work lists.  With
// registers, nested groups make closures grow with the square of the depth,
// so 100,000 of them exceed the closure budget and fail as memory would;
// without registers the groups go and the pattern compiles.
struct DeepCase {
    int depth;
    bool no_sub;
    reg_errcode_t err;
};
static const DeepCase g_aDeep[] = {
    {4000, false, REG_NOERROR},
    {100000, false, REG_ESPACE},
    {100000, true, REG_NOERROR},
};
static reg_errcode_t g_aDeepErr[3], g_errAlternatives;
static bool g_afDeepModel[3];
static int g_cAnchorClosure;
static volatile int g_fDeepDone;

static void deep_thread(void *)
{
    char *pattern = (char *)malloc(200002);
    for (size_t i = 0; i < sizeof(g_aDeep) / sizeof(g_aDeep[0]); i++) {
        int depth = g_aDeep[i].depth;
        memset(pattern, '(', (size_t)depth);
        pattern[depth] = 'a';
        memset(pattern + depth + 1, ')', (size_t)depth);
        regex_t preg;
        g_aDeepErr[i] = compile(&preg, pattern, 2 * (size_t)depth + 1, ERE, g_aDeep[i].no_sub);
        if (g_aDeepErr[i] == REG_NOERROR) {
            // Every other group shares its parent's registers; the first
            // open's closure holds the remaining opens and the "a".
            const re_dfa_t *dfa = preg.buffer;
            int want = g_aDeep[i].no_sub ? 1 : depth / 2 + 1;
            g_afDeepModel[i] = dfa->eclosures[dfa->init_node].nelem == want &&
                               dfa->nodes_len == (g_aDeep[i].no_sub ? 2u : (size_t)depth + 2);
        }
        release(&preg);
    }
    // An anchor before 2,000 alternatives nested to the left: its copies
    // follow each first alternative before the second.
    char *p = pattern;
    *p++ = '^';
    *p++ = '(';
    for (int i = 0; i < 2000; i++)
        *p++ = 'a', *p++ = '|';
    p[-1] = ')';
    regex_t preg;
    g_errAlternatives = compile(&preg, pattern, (size_t)(p - pattern), ERE);
    if (g_errAlternatives == REG_NOERROR)
        g_cAnchorClosure = preg.buffer->eclosures[preg.buffer->init_node].nelem;
    release(&preg);
    free(pattern);
    __atomic_store_n(&g_fDeepDone, 1, __ATOMIC_RELEASE);
}

static void test_deep(void)
{
    CHECK(_beginthread(deep_thread, nullptr, 64 * 1024, nullptr) > 0);
    while (!__atomic_load_n(&g_fDeepDone, __ATOMIC_ACQUIRE))
        DosSleep(1);
    for (size_t i = 0; i < sizeof(g_aDeep) / sizeof(g_aDeep[0]); i++) {
        CHECK_EQ(g_aDeepErr[i], g_aDeep[i].err);
        if (g_aDeep[i].err == REG_NOERROR)
            CHECK(g_afDeepModel[i]);
    }
    // The anchor, and copies of the group's open, 1,999 alternations and
    // 2,000 "a"s.
    CHECK_EQ(g_errAlternatives, REG_NOERROR);
    CHECK_EQ(g_cAnchorClosure, 4001);
}

// The node array grows by doubling up to the node budget and no further.
static void test_node_budget(void)
{
    re_dfa_t *dfa = (re_dfa_t *)calloc(1, sizeof(re_dfa_t));
    dfa->nodes_alloc = 1;
    dfa->nodes = (re_token_t *)malloc(sizeof(re_token_t));
    dfa->nexts = (int *)malloc(sizeof(int));
    dfa->org_indices = (int *)malloc(sizeof(int));
    dfa->edests = (re_node_set *)malloc(sizeof(re_node_set));
    dfa->eclosures = (re_node_set *)malloc(sizeof(re_node_set));
    re_token_t t;
    memset(&t, 0, sizeof(t));
    t.type = CHARACTER;
    t.constraint = 3;
    size_t cAdded = 0;
    int last = -1;
    for (int idx; (idx = re_dfa_add_node(dfa, t)) != -1; cAdded++)
        last = idx;
    CHECK_EQ(cAdded, RE_NODE_BUDGET);
    CHECK_EQ(dfa->nodes_alloc, RE_NODE_BUDGET);
    CHECK_EQ(last, (int)RE_NODE_BUDGET - 1);
    CHECK(dfa->nodes[last].constraint == 0 && dfa->nexts[last] == -1 && dfa->eclosures[last].nelem == 0);
    free(dfa->org_indices);
    dfa->org_indices = nullptr;
    free_dfa_content(dfa);
}

int main(void)
{
    test_nodes();
    test_closures_model();
    test_initial_states_and_fastmap();
    test_record();
    test_utf8();
    test_deep();
    test_node_budget();
    return test_done();
}
