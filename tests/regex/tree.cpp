// The parse tree's builders and walks: copies, orders, marks, the node
// budget, and trees too deep for a recursive walk.
#include "harness.h"
#include "regex_internal.h"
#include "tree_dump.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static re_dfa_t g_dfa;

static bin_tree_t *leaf(char c)
{
    re_token_t t;
    memset(&t, 0, sizeof(t));
    t.type = CHARACTER;
    t.opr.c = (unsigned char)c;
    t.duplicated = 1;  // cleared by the builder
    return create_token_tree(&g_dfa, nullptr, nullptr, &t);
}

static bin_tree_t *subexp(bin_tree_t *body, int idx)
{
    bin_tree_t *t = create_tree(&g_dfa, body, nullptr, SUBEXP);
    t->token.opr.idx = idx;
    return t;
}

static bool links_ok(const bin_tree_t *t)
{
    if (t == nullptr)
        return true;
    if ((t->left && t->left->parent != t) || (t->right && t->right->parent != t))
        return false;
    return links_ok(t->left) && links_ok(t->right);
}

static bool all_duplicated(const bin_tree_t *t)
{
    return t == nullptr || (t->token.duplicated && all_duplicated(t->left) && all_duplicated(t->right));
}

static char symbol(const bin_tree_t *node)
{
    switch (node->token.type) {
    case CHARACTER:
        return (char)node->token.opr.c;
    case CONCAT:
        return '.';
    case OP_ALT:
        return '|';
    case OP_DUP_ASTERISK:
        return '*';
    case SUBEXP:
        return 'S';
    default:
        return '?';
    }
}

static reg_errcode_t record(void *extra, bin_tree_t *node)
{
    char *out = (char *)extra;
    size_t n = strlen(out);
    out[n] = symbol(node);
    out[n + 1] = '\0';
    return REG_NOERROR;
}

static reg_errcode_t count(void *extra, bin_tree_t *)
{
    ++*(size_t *)extra;
    return REG_NOERROR;
}

static reg_errcode_t stop_at_b(void *, bin_tree_t *node)
{
    return node->token.type == CHARACTER && node->token.opr.c == 'b' ? REG_ESPACE : REG_NOERROR;
}

static void reset_dfa(void)
{
    memset(&g_dfa, 0, sizeof(g_dfa));
    g_dfa.str_tree_storage_idx = BIN_TREE_STORAGE_SIZE;
}

static void test_build_copy_walk(void)
{
    reset_dfa();
    // (a(b))|c* with a bracket beside it: (| (. a (S0 b)) (. (* c) []))
    bin_tree_t *br = leaf('x');
    br->token.type = SIMPLE_BRACKET;
    br->token.opr.sbcset = (re_bitset_ptr_t)calloc(1, sizeof(bitset_t));
    bin_tree_t *left = create_tree(&g_dfa, leaf('a'), subexp(leaf('b'), 0), CONCAT);
    bin_tree_t *star = create_tree(&g_dfa, leaf('c'), nullptr, OP_DUP_ASTERISK);
    bin_tree_t *root = create_tree(&g_dfa, left, create_tree(&g_dfa, star, br, CONCAT), OP_ALT);
    static const char want[] = "(| (. a (S0 b -)) (. (* c -) []))";
    char out[256] = "";
    dump(root, out);
    CHECK_STR(out, want);
    CHECK(links_ok(root) && root->parent == nullptr);
    CHECK_EQ(root->node_idx, -1);
    CHECK(root->first == nullptr && root->next == nullptr);
    CHECK_EQ(root->left->left->token.duplicated, 0u);

    // Walks in both orders, and a function's error ends them.
    static const struct {
        bool post;
        reg_errcode_t (*fn)(void *, bin_tree_t *);
        const char *order;
        reg_errcode_t err;
    } walks[] = {
        {false, record, "|.aSb.*c?", REG_NOERROR},
        {true, record, "abS.c*?.|", REG_NOERROR},
    };
    for (const auto &w : walks) {
        char seq[64] = "";
        CHECK_EQ((w.post ? postorder : preorder)(root, w.fn, seq), w.err);
        CHECK_STR(seq, w.order);
    }
    CHECK_EQ(preorder(root, stop_at_b, nullptr), REG_ESPACE);
    CHECK_EQ(postorder(root, stop_at_b, nullptr), REG_ESPACE);

    // A walk of a subtree stays inside it.
    char seq[64] = "";
    CHECK_EQ(preorder(left, record, seq), REG_NOERROR);
    CHECK_STR(seq, ".aSb");
    seq[0] = '\0';
    CHECK_EQ(postorder(left, record, seq), REG_NOERROR);
    CHECK_STR(seq, "abS.");

    // Copies: the same shape, marked as copies, sharing the sets; a copy of
    // a subtree is that subtree alone.
    bin_tree_t *copy = duplicate_tree(root, &g_dfa);
    out[0] = '\0';
    dump(copy, out);
    CHECK_STR(out, want);
    CHECK(links_ok(copy) && copy->parent == nullptr && all_duplicated(copy));
    CHECK(copy->right->right->token.opr.sbcset == br->token.opr.sbcset);
    CHECK(copy != root && copy->left->left != root->left->left);
    bin_tree_t *sub = duplicate_tree(left->right, &g_dfa);
    out[0] = '\0';
    dump(sub, out);
    CHECK_STR(out, "(S0 b -)");
    CHECK(sub->parent == nullptr);

    // Marking the optional subexpressions of a copy leaves the original.
    CHECK_EQ(preorder(copy, mark_opt_subexp, (void *)(intptr_t)0), REG_NOERROR);
    CHECK_EQ(preorder(sub, mark_opt_subexp, (void *)(intptr_t)1), REG_NOERROR);
    out[0] = '\0';
    dump(copy, out);
    CHECK_STR(out, "(| (. a (S0' b -)) (. (* c -) []))");
    CHECK_EQ(left->right->token.opt_subexp, 0u);
    CHECK_EQ(sub->token.opt_subexp, 0u);

    // Freeing the tokens frees each set once: the copies own none.
    CHECK_EQ(postorder(copy, free_tree, nullptr), REG_NOERROR);
    CHECK_EQ(postorder(root, free_tree, nullptr), REG_NOERROR);
    free_tree_storage(&g_dfa);
    CHECK(g_dfa.str_tree_storage == nullptr);
}

// A chain as deep as the node budget allows: the walks and the copy run
// without recursion, and the budget ends growth with a clean failure.
static void test_budget_and_depth(void)
{
    reset_dfa();
    bin_tree_t *tree = leaf('a');
    size_t made = 1;
    for (;;) {
        bin_tree_t *t = (made & 1) ? create_tree(&g_dfa, tree, nullptr, OP_DUP_ASTERISK)
                                   : create_tree(&g_dfa, leaf('b'), tree, CONCAT);
        if (t == nullptr)
            break;
        made += (made & 1) ? 1 : 2;
        tree = t;
        if (made > RE_NODE_BUDGET + 2)
            break;
    }
    CHECK(made <= RE_NODE_BUDGET && made + 2 >= RE_NODE_BUDGET);
    size_t n = 0;
    CHECK_EQ(preorder(tree, count, &n), REG_NOERROR);
    CHECK_EQ(n, made);
    n = 0;
    CHECK_EQ(postorder(tree, count, &n), REG_NOERROR);
    CHECK_EQ(n, made);
    CHECK(duplicate_tree(tree, &g_dfa) == nullptr);
    free_tree_storage(&g_dfa);

    // After the storage is given back, a large copy is made in full.
    bin_tree_t *small = create_tree(&g_dfa, leaf('a'), leaf('b'), CONCAT);
    for (int i = 0; i < 16; i++)
        small = create_tree(&g_dfa, small, duplicate_tree(small, &g_dfa), CONCAT);
    n = 0;
    CHECK_EQ(postorder(small, count, &n), REG_NOERROR);
    CHECK_EQ(n, (size_t)(1u << 18) - 1);
    free_tree_storage(&g_dfa);
}

int main(void)
{
    test_build_copy_walk();
    test_budget_and_depth();
    return test_done();
}
