// The parse tree: nodes from chunks of the automaton, deep copies for
// intervals, and walks in both orders without recursion.
#include "regex_internal.h"

#include <stdint.h>
#include <stdlib.h>

// Allocates parse-tree nodes from chunks linked to the automaton and copies, walks and frees them.
// create_token_tree is the one source of nodes; create_tree and duplicate_tree go through it, so
// its budget covers them too. Nodes are not freed one by one: free_tree_storage drops the chunks
// together, which also takes back what a failed copy left behind. Copies share bracket sets with
// their original, and the token's duplicated flag decides which of them frees the set. The walks
// climb by parent links and stop at the given root, so they work on a subtree as well.
bin_tree_t *create_token_tree(re_dfa_t *dfa, bin_tree_t *left, bin_tree_t *right, const re_token_t *token)
{
    if (dfa->str_tree_nodes >= RE_NODE_BUDGET)
        return nullptr;
    // The index equals the chunk size both when the newest chunk is full and after
    // free_tree_storage has dropped them all; either way a new chunk is needed before data is
    // touched.
    if (dfa->str_tree_storage_idx == BIN_TREE_STORAGE_SIZE) {
        bin_tree_storage_t *storage = (bin_tree_storage_t *)malloc(sizeof(bin_tree_storage_t));
        if (storage == nullptr)
            return nullptr;
        storage->next = dfa->str_tree_storage;
        dfa->str_tree_storage = storage;
        dfa->str_tree_storage_idx = 0;
    }
    bin_tree_t *tree = &dfa->str_tree_storage->data[dfa->str_tree_storage_idx++];
    dfa->str_tree_nodes++;
    tree->parent = nullptr;
    tree->left = left;
    tree->right = right;
    tree->token = *token;
    // The token may come from a copy, so the flag is cleared here; duplicate_tree sets it again on
    // its own nodes.
    tree->token.duplicated = 0;
    tree->token.opt_subexp = 0;
    tree->first = nullptr;
    tree->next = nullptr;
    tree->node_idx = -1;
    if (left != nullptr)
        left->parent = tree;
    if (right != nullptr)
        right->parent = tree;
    return tree;
}

bin_tree_t *create_tree(re_dfa_t *dfa, bin_tree_t *left, bin_tree_t *right, re_token_type_t type)
{
    re_token_t t;
    t.opr.idx = 0;
    t.type = type;
    t.constraint = 0;
    t.duplicated = t.opt_subexp = t.accept_mb = t.mb_partial = t.word_char = 0;
    return create_token_tree(dfa, left, right, &t);
}

bin_tree_t *duplicate_tree(const bin_tree_t *root, re_dfa_t *dfa)
{
    bin_tree_t *dup_root = nullptr, **p_new = &dup_root, *dup_parent = nullptr;
    const bin_tree_t *node = root;
    for (;;) {
        bin_tree_t *copy = create_token_tree(dfa, nullptr, nullptr, &node->token);
        if (copy == nullptr)
            return nullptr;
        copy->token.duplicated = 1;
        copy->parent = dup_parent;
        *p_new = copy;
        if (node->left != nullptr) {
            node = node->left;
            dup_parent = copy;
            p_new = &copy->left;
            continue;
        }
        // Up to the nearest right child not yet copied.
        const bin_tree_t *prev = nullptr;
        bin_tree_t *dup = copy;
        // Climbs while there is no right child or the climb came from it. With a root holding
        // leaves a and b, the walk climbs from a to the root, where right is b and not a, so b is
        // copied next into dup->right. dup climbs in step with node.
        while (node->right == nullptr || node->right == prev) {
            if (node == root)
                return dup_root;
            prev = node;
            node = node->parent;
            dup = dup->parent;
        }
        node = node->right;
        dup_parent = dup;
        p_new = &dup->right;
    }
}

reg_errcode_t postorder(bin_tree_t *root, reg_errcode_t (*fn)(void *, bin_tree_t *), void *extra)
{
    bin_tree_t *node = root;
    for (;;) {
        // Goes down to a leaf, left side first, since both children must be handed to fn before
        // their parent.
        while (node->left != nullptr || node->right != nullptr)
            node = node->left != nullptr ? node->left : node->right;
        const bin_tree_t *prev;
        do {
            // The function may change the node, never its links upwards.
            bin_tree_t *parent = node->parent;
            bool fRoot = node == root;
            reg_errcode_t err = fn(extra, node);
            if (err != REG_NOERROR)
                return err;
            if (fRoot)
                return REG_NOERROR;
            prev = node;
            node = parent;
        } while (node->right == prev || node->right == nullptr);
        node = node->right;
    }
}

reg_errcode_t preorder(bin_tree_t *root, reg_errcode_t (*fn)(void *, bin_tree_t *), void *extra)
{
    bin_tree_t *node = root;
    for (;;) {
        reg_errcode_t err = fn(extra, node);
        if (err != REG_NOERROR)
            return err;
        if (node->left != nullptr) {
            node = node->left;
            continue;
        }
        const bin_tree_t *prev = nullptr;
        while (node->right == nullptr || node->right == prev) {
            if (node == root)
                return REG_NOERROR;
            prev = node;
            node = node->parent;
        }
        node = node->right;
    }
}

void free_charset(re_charset_t *cset)
{
    free(cset->mbchars);
    free(cset->range_starts);
    free(cset->range_ends);
    free(cset->char_classes);
    free(cset);
}

void free_token(re_token_t *node)
{
    // A copy points to the same set as its original; freeing through both would free it twice.
    if (node->duplicated)
        return;
    if (node->type == COMPLEX_BRACKET)
        free_charset(node->opr.mbcset);
    else if (node->type == SIMPLE_BRACKET)
        free(node->opr.sbcset);
}

reg_errcode_t free_tree(void *, bin_tree_t *node)
{
    free_token(&node->token);
    // The sets are gone: the node owns nothing any more.
    node->token.duplicated = 1;
    return REG_NOERROR;
}

reg_errcode_t mark_opt_subexp(void *extra, bin_tree_t *node)
{
    int idx = (int)(intptr_t)extra;
    if (node->token.type == SUBEXP && node->token.opr.idx == idx)
        node->token.opt_subexp = 1;
    return REG_NOERROR;
}

void free_tree_storage(re_dfa_t *dfa)
{
    // The newest chunk is filled up to str_tree_storage_idx, the others full.
    for (int used = dfa->str_tree_storage_idx; dfa->str_tree_storage != nullptr; used = BIN_TREE_STORAGE_SIZE) {
        // Slots past used were never filled and hold whatever malloc gave, so their tokens must
        // not be read.
        for (int i = 0; i < used; i++)
            free_token(&dfa->str_tree_storage->data[i].token);
        bin_tree_storage_t *next = dfa->str_tree_storage->next;
        free(dfa->str_tree_storage);
        dfa->str_tree_storage = next;
    }
    // Marks the missing chunk as full, so that the next create_token_tree allocates one.
    dfa->str_tree_storage_idx = BIN_TREE_STORAGE_SIZE;
    dfa->str_tree_nodes = 0;
    dfa->str_tree = nullptr;
}
