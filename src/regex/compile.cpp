// Compiling a pattern: the automaton's record, the passes from the parse
// tree to the node array, the UTF-8 shortcut and the initial states.
#include "regex_internal.h"

#include <assert.h>
#include <ctype.h>
#include <langinfo.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <wchar.h>

namespace {

// The complete characters of UTF-8 as single bytes: the ASCII ones.
constexpr bitset_t utf8_sb_map = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0, 0, 0, 0};

// The elements are left uninitialized. A zero count still asks for one byte, because malloc(0) may
// return null and the callers take null for lack of memory.
template <typename T>
T *allocArray(size_t count)
{
    size_t cb;
    if (!re_size_ok(count, sizeof(T), &cb))
        return nullptr;
    return (T *)malloc(cb ? cb : 1);
}

reg_errcode_t init_dfa(re_dfa_t *dfa, size_t pat_len)
{
    // Clearing the whole record first lets free_dfa_content run after a failure at any later step:
    // pointers not yet set are null and nodes_len is 0.
    memset(dfa, 0, sizeof(*dfa));
    dfa->str_tree_storage_idx = BIN_TREE_STORAGE_SIZE;
    // The length is later passed on as an int, and this bound also keeps pat_len + 1 from
    // overflowing. A pattern of 5 bytes starts with room for 6 nodes, if the budget allows.
    if (pat_len >= 0x7fffffffu)
        return REG_ESPACE;
    // The node array grows as needed, never past the node budget.
    dfa->nodes_alloc = pat_len + 1 < RE_NODE_BUDGET ? pat_len + 1 : RE_NODE_BUDGET;
    dfa->nodes = allocArray<re_token_t>(dfa->nodes_alloc);
    if (dfa->nodes == nullptr)
        return REG_ESPACE;
    reg_errcode_t err = re_state_table_init(dfa, pat_len);
    if (err != REG_NOERROR)
        return err;

    // The locale is read at compile time, so the automaton is tied to the one in force now.
    dfa->mb_cur_max = (int)MB_CUR_MAX;
    const char *codeset = nl_langinfo(CODESET);
    dfa->is_utf8 = codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
    if (dfa->mb_cur_max > 1) {
        if (dfa->is_utf8) {
            dfa->sb_char = (re_bitset_ptr_t)utf8_sb_map;
        } else {
            // This table is owned by the record, unlike the shared constant one above;
            // free_dfa_content tells them apart by address. In a single-byte locale sb_char stays
            // null.
            dfa->sb_char = (re_bitset_ptr_t)calloc(1, sizeof(bitset_t));
            if (dfa->sb_char == nullptr)
                return REG_ESPACE;
            for (int ch = 0; ch < 256; ch++) {
                wint_t wch = btowc(ch);
                if (wch != WEOF)
                    bitset_set(dfa->sb_char, (unsigned char)ch);
                // One ASCII byte that does not map to its own code is enough to set the flag for
                // the whole locale.
                if (ch < 128 && wch != (wint_t)ch)
                    dfa->map_notascii = 1;
            }
        }
    }
    return REG_NOERROR;
}

// A group number to the number whose registers it shares.
reg_errcode_t optimize_subexps(void *extra, bin_tree_t *node)
{
    re_dfa_t *dfa = (re_dfa_t *)extra;
    // The tree is walked in preorder, so a group is merged before a reference to its right is
    // renumbered. In ((a))\2 the inner group, index 1, maps to 0, and the reference becomes index
    // 0.
    if (node->token.type == OP_BACK_REF && dfa->subexp_map != nullptr) {
        node->token.opr.idx = dfa->subexp_map[node->token.opr.idx];
        dfa->used_bkref_map |= 1u << node->token.opr.idx;
    } else if (node->token.type == SUBEXP && node->left != nullptr && node->left->token.type == SUBEXP) {
        // A group that is the whole body of another has the same registers.
        int other_idx = node->left->token.opr.idx;
        node->left = node->left->left;
        if (node->left != nullptr)
            node->left->parent = node;
        dfa->subexp_map[other_idx] = dfa->subexp_map[node->token.opr.idx];
        // References to the inner group now count for the outer one, so the inner bit must not
        // keep a group alive in lower_subexp.
        if (other_idx < BITSET_WORD_BITS)
            dfa->used_bkref_map &= ~(1u << other_idx);
    }
    return REG_NOERROR;
}

// The tree walks hand over a single pointer, and lowering needs no_sub from the regex_t as well as
// the automaton.
struct LowerContext {
    regex_t *preg;
    re_dfa_t *dfa;
};

// A group as its open and close nodes around the body, or the body alone
// when nothing needs its registers.
bin_tree_t *lower_subexp(reg_errcode_t *err, const LowerContext *ctx, bin_tree_t *node)
{
    re_dfa_t *dfa = ctx->dfa;
    bin_tree_t *body = node->left;
    // With no_sub set, only a group whose bit is in used_bkref_map keeps its nodes. Indexes from
    // BITSET_WORD_BITS up have no bit and count as unreferenced.
    int idx = node->token.opr.idx;
    // An empty group stays, so that no concatenation loses a side.
    if (ctx->preg->no_sub && body != nullptr &&
        (idx >= BITSET_WORD_BITS || !(dfa->used_bkref_map & (1u << idx))))
        return body;
    // Builds open (body close), or just open close for an empty body. Each step depends on the one
    // before, so any failed allocation ends in a null tree and is checked once.
    bin_tree_t *op = create_tree(dfa, nullptr, nullptr, OP_OPEN_SUBEXP);
    bin_tree_t *cls = op != nullptr ? create_tree(dfa, nullptr, nullptr, OP_CLOSE_SUBEXP) : nullptr;
    bin_tree_t *tree1 = body != nullptr && cls != nullptr ? create_tree(dfa, body, cls, CONCAT) : cls;
    bin_tree_t *tree = tree1 != nullptr ? create_tree(dfa, op, tree1, CONCAT) : nullptr;
    if (tree == nullptr) {
        *err = REG_ESPACE;
        return nullptr;
    }
    // Both ends carry the group's index, which is how create_initial_state finds the close node
    // belonging to a back-reference.
    op->token.opr.idx = cls->token.opr.idx = idx;
    op->token.opt_subexp = cls->token.opt_subexp = node->token.opt_subexp;
    return tree;
}

// Works on the children of a node, because the replacement has to be hung into its parent; the
// root itself is never replaced. The walk is in postorder, so groups nested in a body are lowered
// before the group around them.
reg_errcode_t lower_subexps(void *extra, bin_tree_t *node)
{
    reg_errcode_t err = REG_NOERROR;
    const LowerContext *ctx = (const LowerContext *)extra;
    if (node->left != nullptr && node->left->token.type == SUBEXP) {
        node->left = lower_subexp(&err, ctx, node->left);
        if (node->left != nullptr)
            node->left->parent = node;
    }
    if (node->right != nullptr && node->right->token.type == SUBEXP) {
        // A success here leaves err alone, so a failure on the left side is still returned.
        node->right = lower_subexp(&err, ctx, node->right);
        if (node->right != nullptr)
            node->right->parent = node;
    }
    return err;
}

// Every node but a concatenation becomes a node of the array, in postorder.
reg_errcode_t calc_first(void *extra, bin_tree_t *node)
{
    re_dfa_t *dfa = (re_dfa_t *)extra;
    // A concatenation matches nothing itself and stands for its left side, whose values are
    // already known in postorder. For ab it takes over the first node and index of a.
    if (node->token.type == CONCAT) {
        node->first = node->left->first;
        node->node_idx = node->left->node_idx;
        return REG_NOERROR;
    }
    node->first = node;
    // The token is copied into the array, and its index there is what the edges in link_nfa_nodes
    // refer to.
    node->node_idx = re_dfa_add_node(dfa, node->token);
    if (node->node_idx == -1)
        return REG_ESPACE;
    // The node array owns the token's sets from now on.
    node->token.duplicated = 1;
    return REG_NOERROR;
}

// Runs in preorder, since a child's next is derived from its parent's. The root's next stays null,
// which link_nfa_nodes asserts for the end node.
reg_errcode_t calc_next(void *, bin_tree_t *node)
{
    switch (node->token.type) {
    case OP_DUP_ASTERISK:
        // The body leads back to the star, which makes the loop; the way out is the star's own
        // next.
        node->left->next = node;
        break;
    case CONCAT:
        // In ab, a is followed by the first node of b, and b by whatever follows the pair.
        node->left->next = node->right->first;
        node->right->next = node->next;
        break;
    default:
        // Both branches of an alternative go on to the same place, the one after the whole node.
        if (node->left != nullptr)
            node->left->next = node->next;
        if (node->right != nullptr)
            node->right->next = node->next;
        break;
    }
    return REG_NOERROR;
}

// Turns the first and next links into array indexes. Nodes that consume input go to nexts, epsilon
// nodes to edests, so both earlier passes must have covered the whole tree.
reg_errcode_t link_nfa_nodes(void *extra, bin_tree_t *node)
{
    re_dfa_t *dfa = (re_dfa_t *)extra;
    int idx = node->node_idx;
    switch (node->token.type) {
    case CONCAT:
        return REG_NOERROR;
    case END_OF_RE:
        assert(node->next == nullptr);
        return REG_NOERROR;
    case OP_DUP_ASTERISK:
    case OP_ALT: {
        dfa->has_plural_match = 1;
        // A missing side leads straight on to what follows. In a*b, with a, the star and b at 0, 1
        // and 2, the star has no right child and gets the edges 0 and 2.
        int left = (node->left != nullptr ? node->left->first : node->next)->node_idx;
        int right = (node->right != nullptr ? node->right->first : node->next)->node_idx;
        assert(left > -1);
        assert(right > -1);
        return re_node_set_init_2(dfa->edests + idx, left, right);
    }
    case ANCHOR:
    case OP_OPEN_SUBEXP:
    case OP_CLOSE_SUBEXP:
        return re_node_set_init_1(dfa->edests + idx, node->next->node_idx);
    case OP_BACK_REF:
        // A back-reference gets its destination in both arrays: it can consume text, or be passed
        // as an epsilon edge when its group matched empty.
        dfa->nexts[idx] = node->next->node_idx;
        return re_node_set_init_1(dfa->edests + idx, dfa->nexts[idx]);
    default:
        assert(!IS_EPSILON_NODE(node->token.type));
        dfa->nexts[idx] = node->next->node_idx;
        return REG_NOERROR;
    }
}

reg_errcode_t analyze(regex_t *preg)
{
    re_dfa_t *dfa = preg->buffer;
    // These arrays run parallel to nodes and are indexed by the same node number, hence the same
    // capacity. On failure the caller releases whichever were allocated.
    dfa->nexts = allocArray<int>(dfa->nodes_alloc);
    dfa->org_indices = allocArray<int>(dfa->nodes_alloc);
    dfa->edests = allocArray<re_node_set>(dfa->nodes_alloc);
    dfa->eclosures = allocArray<re_node_set>(dfa->nodes_alloc);
    if (dfa->nexts == nullptr || dfa->org_indices == nullptr || dfa->edests == nullptr || dfa->eclosures == nullptr)
        return REG_ESPACE;

    if (preg->re_nsub > 0) {
        dfa->subexp_map = allocArray<int>(preg->re_nsub);
        if (dfa->subexp_map == nullptr)
            return REG_ESPACE;
        // Each group starts out mapped to itself; optimize_subexps then redirects the merged ones.
        for (size_t i = 0; i < preg->re_nsub; i++)
            dfa->subexp_map[i] = (int)i;
        preorder(dfa->str_tree, optimize_subexps, dfa);
        size_t i = 0;
        while (i < preg->re_nsub && dfa->subexp_map[i] == (int)i)
            i++;
        // An unchanged map is dropped, and null then means that no group was merged: (a)(b) leaves
        // 0, 1 and loses the map, ((a)) leaves 0, 0 and keeps it.
        if (i == preg->re_nsub) {
            free(dfa->subexp_map);
            dfa->subexp_map = nullptr;
        }
    }

    // The order of the passes is fixed. Lowering settles the tree's shape, calc_first numbers the
    // nodes, calc_next reads first, linking reads both, and the closures follow the linked edges.
    LowerContext lower = {preg, dfa};
    reg_errcode_t err = postorder(dfa->str_tree, lower_subexps, &lower);
    if (err == REG_NOERROR)
        err = postorder(dfa->str_tree, calc_first, dfa);
    if (err == REG_NOERROR)
        err = preorder(dfa->str_tree, calc_next, dfa);
    if (err == REG_NOERROR)
        err = preorder(dfa->str_tree, link_nfa_nodes, dfa);
    if (err == REG_NOERROR)
        err = calc_eclosure(dfa);
    // The inverse closures serve the pruning of states, which only
    // registers of repeated or alternative groups and back-references need.
    if (err == REG_NOERROR && ((!preg->no_sub && preg->re_nsub > 0 && dfa->has_plural_match) || dfa->nbackref > 0))
        err = calc_inveclosure(dfa);
    return err;
}

// In UTF-8 without folding or translation, a pattern whose every node
// matches by bytes is run byte by byte; "." then takes a whole sequence.
void optimize_utf8(re_dfa_t *dfa)
{
    // This first loop only looks. Each early return therefore leaves the automaton unchanged,
    // still working by characters.
    bool mb_chars = false, has_period = false;
    for (size_t node = 0; node < dfa->nodes_len; ++node) {
        const re_token_t &tok = dfa->nodes[node];
        switch (tok.type) {
        case CHARACTER:
            // Such a byte belongs to a longer UTF-8 sequence, whose bytes can be compared one
            // after another just as well.
            if (tok.opr.c >= 0x80)
                mb_chars = true;
            break;
        case ANCHOR:
            if (tok.opr.ctx_type != LINE_FIRST && tok.opr.ctx_type != LINE_LAST && tok.opr.ctx_type != BUF_FIRST &&
                tok.opr.ctx_type != BUF_LAST)
                return;  // word anchors need the characters
            break;
        case OP_PERIOD:
            has_period = true;
            break;
        case COMPLEX_BRACKET:
            return;
        case SIMPLE_BRACKET:
            // Only the words for bytes 0x80 and up are tested: with 32-bit words, 4 to 7. A bit
            // there cannot be matched as a lone byte of UTF-8 text.
            for (int w = 0x80 / BITSET_WORD_BITS; w < BITSET_WORDS; w++)
                if (tok.opr.sbcset[w] != 0)
                    return;
            break;
        default:
            break;
        }
    }
    if (mb_chars || has_period)
        for (size_t node = 0; node < dfa->nodes_len; ++node) {
            re_token_t &tok = dfa->nodes[node];
            // Once matching goes by bytes, each byte is a complete unit and no longer part of a
            // character.
            if (tok.type == CHARACTER && tok.opr.c >= 0x80)
                tok.mb_partial = 0;
            else if (tok.type == OP_PERIOD)
                tok.type = OP_UTF8_PERIOD;
        }
    // From here on the automaton is treated as one for a single-byte locale. Back-references and
    // periods can still take several bytes at once, so has_mb_node stays set for them.
    dfa->mb_cur_max = 1;
    dfa->is_utf8 = 0;
    dfa->has_mb_node = dfa->nbackref > 0 || has_period;
}

reg_errcode_t create_initial_state(re_dfa_t *dfa)
{
    dfa->init_node = dfa->str_tree->first->node_idx;
    re_node_set init_nodes;
    // A copy, because the merges below must not alter the closure stored for the node.
    reg_errcode_t err = re_node_set_init_copy(&init_nodes, dfa->eclosures + dfa->init_node);
    if (err != REG_NOERROR)
        return err;

    // A back-reference whose group may have matched empty may be passed
    // at once: what follows it starts too.
    if (dfa->nbackref > 0)
        for (int i = 0; i < init_nodes.nelem && err == REG_NOERROR; ++i) {
            const re_token_t &bkref = dfa->nodes[init_nodes.elems[i]];
            if (bkref.type != OP_BACK_REF)
                continue;
            // If the group's close node is in the set too, it was reached without consuming input,
            // so the group can be empty here. In ()\1a this lets a start at once.
            int clexp_idx = 0;
            while (clexp_idx < init_nodes.nelem &&
                   !(dfa->nodes[init_nodes.elems[clexp_idx]].type == OP_CLOSE_SUBEXP &&
                     dfa->nodes[init_nodes.elems[clexp_idx]].opr.idx == bkref.opr.idx))
                clexp_idx++;
            if (clexp_idx == init_nodes.nelem)
                continue;
            int dest_idx = dfa->edests[init_nodes.elems[i]].elems[0];
            // A destination already present adds nothing. Each merge adds at least this node, so
            // the set keeps growing toward a finite limit and the loop ends.
            if (!re_node_set_contains(&init_nodes, dest_idx)) {
                err = re_node_set_merge(&init_nodes, dfa->eclosures + dest_idx);
                i = 0;
            }
        }

    if (err == REG_NOERROR)
        dfa->init_state = re_acquire_state_context(&err, dfa, &init_nodes, 0);
    // After an error init_state is still null from init_dfa or from the failed call, so neither
    // branch runs. Otherwise a constraint means that the start depends on what precedes it, and
    // each context needs its own state.
    if (dfa->init_state != nullptr && dfa->init_state->has_constraint) {
        dfa->init_state_word = re_acquire_state_context(&err, dfa, &init_nodes, CONTEXT_WORD);
        if (dfa->init_state_word != nullptr)
            dfa->init_state_nl = re_acquire_state_context(&err, dfa, &init_nodes, CONTEXT_NEWLINE);
        if (dfa->init_state_nl != nullptr)
            dfa->init_state_begbuf =
                re_acquire_state_context(&err, dfa, &init_nodes, CONTEXT_NEWLINE | CONTEXT_BEGBUF);
    } else if (dfa->init_state != nullptr) {
        // Without constraints the context makes no difference, so all four pointers share one
        // state. They are not owners: free_dfa_content does not free them one by one.
        dfa->init_state_word = dfa->init_state_nl = dfa->init_state_begbuf = dfa->init_state;
    }
    // Reached on failure as well, since the copy was made above.
    re_node_set_free(&init_nodes);
    return err;
}

// What only compiling needs.
void free_workarea_compile(re_dfa_t *dfa)
{
    free_tree_storage(dfa);
    // free_dfa_content releases neither this array nor the tree, so this function has to run
    // first, even when compiling failed.
    free(dfa->org_indices);
    dfa->org_indices = nullptr;
}

}  // namespace

// Takes a record at any stage of building, from a failed init_dfa to a finished pattern. It frees
// the record too, so the caller must drop its pointer.
void free_dfa_content(re_dfa_t *dfa)
{
    if (dfa->nodes != nullptr)
        for (size_t i = 0; i < dfa->nodes_len; ++i)
            free_token(dfa->nodes + i);
    free(dfa->nexts);
    // The sets own memory of their own and go before the arrays that hold them. Any of the three
    // arrays may be missing after an early failure.
    for (size_t i = 0; i < dfa->nodes_len; ++i) {
        if (dfa->eclosures != nullptr)
            re_node_set_free(dfa->eclosures + i);
        if (dfa->inveclosures != nullptr)
            re_node_set_free(dfa->inveclosures + i);
        if (dfa->edests != nullptr)
            re_node_set_free(dfa->edests + i);
    }
    free(dfa->edests);
    free(dfa->eclosures);
    free(dfa->inveclosures);
    free(dfa->nodes);
    re_state_table_free(dfa);
    // The UTF-8 table is a constant shared by all patterns and must not reach free.
    if (dfa->sb_char != utf8_sb_map)
        free(dfa->sb_char);
    free(dfa->subexp_map);
    free(dfa);
}

reg_errcode_t re_compile_internal(regex_t *preg, const char *pattern, size_t length, reg_syntax_t syntax)
{
    // Only the fields that belong to one pattern are reset. The caller sets translate and no_sub
    // beforehand, as both are read while compiling.
    preg->fastmap_accurate = 0;
    preg->syntax = syntax;
    preg->not_bol = preg->not_eol = 0;
    preg->used = 0;
    preg->re_nsub = 0;
    preg->can_be_null = 0;
    preg->regs_allocated = 0;

    re_dfa_t *dfa = preg->buffer;
    // A large enough buffer is reused, but init_dfa clears it without freeing what it points to.
    // An earlier pattern must therefore be released first, as _std_re_comp does with regfree.
    if (preg->allocated < sizeof(re_dfa_t)) {
        dfa = (re_dfa_t *)realloc(preg->buffer, sizeof(re_dfa_t));
        if (dfa == nullptr)
            return REG_ESPACE;
        preg->allocated = sizeof(re_dfa_t);
        preg->buffer = dfa;
    }
    preg->used = sizeof(re_dfa_t);

    reg_errcode_t err = init_dfa(dfa, length);
    re_string_t regexp;
    bool fString = false;
    if (err == REG_NOERROR) {
        dfa->lock = 0;
        err = re_string_construct(&regexp, pattern, (int)length, preg->translate, (syntax & RE_ICASE) != 0, dfa);
        // Set even if the construction failed, so that whatever it allocated is released; it stays
        // false if regexp was never touched.
        fString = true;
    }
    if (err == REG_NOERROR) {
        dfa->str_tree = parse(&regexp, preg, syntax, &err);
        // When parse returns null the analysis is skipped, and the outcome is whatever parse
        // stored in err.
        if (dfa->str_tree != nullptr)
            err = analyze(preg);
    }
    if (err == REG_NOERROR) {
        // Has to come after analyze, which fills the node array, and before the initial states,
        // which are built from the node types changed here.
        if (dfa->is_utf8 && !(syntax & RE_ICASE) && preg->translate == nullptr)
            optimize_utf8(dfa);
        err = create_initial_state(dfa);
    }
    // Runs on both outcomes, and before free_dfa_content, which frees the record these pointers
    // are read from.
    free_workarea_compile(dfa);
    if (fString)
        re_string_destruct(&regexp);
    if (err != REG_NOERROR) {
        free_dfa_content(dfa);
        // The record is gone, so clearing both fields makes the next compile allocate afresh
        // instead of reusing freed memory.
        preg->buffer = nullptr;
        preg->allocated = 0;
    }
    return err;
}
