// Pruning the state log after a match: keep, per position, only the nodes
// on some path from the match start to the chosen end.  With
// back-references the pass also decides whether the match is real.
//
// A back-reference met on the way starts a nested backward pass from it;
// the passes nest on a stack of frames on the heap, not on the C stack.
#include "match.h"

#include <stdlib.h>
#include <string.h>

namespace {

inline bool stateContains(const re_dfastate_t *state, int node)
{
    return state != nullptr && re_node_set_contains(&state->nodes, node);
}

// Completes the set with the epsilon nodes of candidates that lead to it.
reg_errcode_t addEpsilonSrcNodes(re_dfa_t *dfa, re_node_set *dest_nodes, const re_node_set *candidates)
{
    reg_errcode_t err;
    re_dfastate_t *state = re_acquire_state(&err, dfa, dest_nodes);
    if (state == nullptr)
        return err;
    if (state->inveclosure.alloc == 0) {
        // Built aside: the state keeps it only complete.
        re_node_set inveclosure;
        if (re_node_set_alloc(&inveclosure, dest_nodes->nelem) != REG_NOERROR)
            return REG_ESPACE;
        for (int i = 0; i < dest_nodes->nelem; i++) {
            if (re_node_set_merge(&inveclosure, dfa->inveclosures + dest_nodes->elems[i]) != REG_NOERROR) {
                re_node_set_free(&inveclosure);
                return REG_ESPACE;
            }
        }
        state->inveclosure = inveclosure;
        re_dfa_charge(dfa, (size_t)state->inveclosure.alloc * sizeof(int));
    }
    return re_node_set_add_intersect(dest_nodes, candidates, &state->inveclosure);
}

// How many bytes a multibyte node takes at str_idx on a kept path: its
// successor must be kept where the character ends, within the range.
int siftIterMb(const re_match_context_t *mctx, const re_sift_context_t *sctx, int node_idx, int str_idx,
               int max_str_idx)
{
    const re_dfa_t *dfa = mctx->dfa;
    int naccepted = check_node_accept_bytes(dfa, node_idx, &mctx->input, str_idx);
    if (naccepted > 0 &&
        (str_idx + naccepted > max_str_idx || !stateContains(sctx->sifted_states[str_idx + naccepted], dfa->nexts[node_idx])))
        naccepted = 0;
    return naccepted;
}

// The nodes logged at str_idx that consume into what is kept further on.
reg_errcode_t buildSiftedStates(const re_match_context_t *mctx, const re_sift_context_t *sctx, int str_idx,
                                re_node_set *cur_dest)
{
    const re_dfa_t *dfa = mctx->dfa;
    const re_node_set *cur_src = &mctx->state_log[str_idx]->non_eps_nodes;
    for (int i = 0; i < cur_src->nelem; i++) {
        int prev_node = cur_src->elems[i];
        int naccepted = 0;
        if (dfa->nodes[prev_node].accept_mb)
            naccepted = siftIterMb(mctx, sctx, prev_node, str_idx, sctx->last_str_idx);
        // Back-references are sifted with the cache (see updateSifted).
        if (!naccepted && check_node_accept(mctx, dfa->nodes + prev_node, str_idx) &&
            stateContains(sctx->sifted_states[str_idx + 1], dfa->nexts[prev_node]))
            naccepted = 1;
        if (naccepted == 0)
            continue;
        if (sctx->limits.nelem) {
            reg_errcode_t err = REG_NOERROR;
            bool fForbidden =
                check_dst_limits(mctx, &sctx->limits, dfa->nexts[prev_node], str_idx + naccepted, prev_node, str_idx, &err);
            if (err != REG_NOERROR)
                return err;
            if (fForbidden)
                continue;
        }
        if (re_node_set_insert(cur_dest, prev_node) < 0)
            return REG_ESPACE;
    }
    return REG_NOERROR;
}

// Stores the kept set at str_idx: with the epsilon nodes before it and
// within the limits of the back-references on the path.
reg_errcode_t storeSifted(re_match_context_t *mctx, re_sift_context_t *sctx, int str_idx, re_node_set *dest_nodes)
{
    re_dfa_t *dfa = mctx->dfa;
    const re_node_set *candidates = mctx->state_log[str_idx] ? &mctx->state_log[str_idx]->nodes : nullptr;
    if (dest_nodes->nelem == 0) {
        sctx->sifted_states[str_idx] = nullptr;
        return REG_NOERROR;
    }
    reg_errcode_t err;
    if (candidates != nullptr) {
        if ((err = addEpsilonSrcNodes(dfa, dest_nodes, candidates)) != REG_NOERROR)
            return err;
        if (sctx->limits.nelem &&
            (err = check_subexp_limits(dfa, dest_nodes, candidates, &sctx->limits, mctx->bkref_ents, str_idx)) !=
                REG_NOERROR)
            return err;
    }
    sctx->sifted_states[str_idx] = re_acquire_state(&err, dfa, dest_nodes);
    return sctx->sifted_states[str_idx] == nullptr && err != REG_NOERROR ? err : REG_NOERROR;
}

// One backward pass and, while it waits for a nested pass started at a
// back-reference, where it stands among the cache entries there.  Nested
// passes run one at a time, each on its parent's limits and one entry
// more, so all frames share one set of limits: an entry goes in when its
// pass starts and out when it returns.
struct SiftFrame {
    re_sift_context_t sctx;  // its limits: a view of the stack's, refreshed
    re_node_set cur_dest;
    int str_idx;
    int null_cnt;
    enum { Start, Bkref, Step } phase;
    // The back-reference scan at str_idx.
    const re_node_set *candidates;
    int first_idx;
    int node_idx;
    int enabled_idx;  // next entry to look at; -1 before the node's first
    int nested_limit; // the entry the nested pass added to the limits
    re_dfastate_t *saved_state;
};

struct SiftStack {
    // Without back-references there is only the first pass: no allocation.
    SiftFrame first[1];
    SiftFrame *p = first;
    int n = 0, alloc = 1;
    re_node_set limits;
    SiftStack() { re_node_set_init_empty(&limits); }
    ~SiftStack()
    {
        while (n > 0)
            re_node_set_free(&p[--n].cur_dest);
        if (p != first)
            free(p);
        re_node_set_free(&limits);
    }
    bool push(const re_sift_context_t &sctx)
    {
        if (n == alloc) {
            SiftFrame *heap = p == first ? nullptr : p;
            if (!re_grow_full(&heap, n, alloc, &alloc))
                return false;
            if (p == first)
                memcpy(heap, first, sizeof(first));
            p = heap;
        }
        SiftFrame *f = &p[n++];
        memset(f, 0, sizeof(*f));
        f->sctx = sctx;
        f->phase = SiftFrame::Start;
        return true;
    }
};

// Looks for the next back-reference entry at the frame's position whose
// text leads into what is kept; adds it to the limits for its pass.
reg_errcode_t nextBkrefPass(re_match_context_t *mctx, SiftFrame *f, bool *pfFound)
{
    const re_dfa_t *dfa = mctx->dfa;
    re_sift_context_t *sctx = &f->sctx;
    int str_idx = f->str_idx;
    *pfFound = false;
    for (; f->node_idx < f->candidates->nelem; f->node_idx++, f->enabled_idx = -1) {
        int node = f->candidates->elems[f->node_idx];
        if ((node == sctx->last_node && str_idx == sctx->last_str_idx) || dfa->nodes[node].type != OP_BACK_REF)
            continue;
        if (f->enabled_idx == -1)
            f->enabled_idx = f->first_idx;
        while (f->enabled_idx >= 0) {
            int enabled_idx = f->enabled_idx;
            const re_backref_cache_entry *entry = mctx->bkref_ents + enabled_idx;
            f->enabled_idx = entry->more ? enabled_idx + 1 : -2;
            reg_errcode_t err = re_bkref_charge(mctx, 1);
            if (err != REG_NOERROR)
                return err;
            // An entry that limits this pass already has its pass running
            // further down the stack: again would loop without end.
            if (entry->node != node || re_node_set_contains(&sctx->limits, enabled_idx))
                continue;
            int subexp_len = entry->subexp_to - entry->subexp_from;
            int to_idx = str_idx + subexp_len;
            int dst_node = subexp_len ? dfa->nexts[node] : dfa->edests[node].elems[0];
            if (to_idx > sctx->last_str_idx || !stateContains(sctx->sifted_states[to_idx], dst_node))
                continue;
            bool fForbidden = check_dst_limits(mctx, &sctx->limits, node, str_idx, dst_node, to_idx, &err);
            if (err != REG_NOERROR)
                return err;
            if (fForbidden)
                continue;
            if (re_node_set_insert(&sctx->limits, enabled_idx) < 0)
                return REG_ESPACE;
            f->saved_state = sctx->sifted_states[str_idx];
            f->nested_limit = enabled_idx;
            *pfFound = true;
            return REG_NOERROR;
        }
    }
    return REG_NOERROR;
}

}  // namespace

reg_errcode_t sift_states_backward(re_match_context_t *mctx, re_sift_context_t *root)
{
    re_dfa_t *dfa = mctx->dfa;
    SiftStack stack;
    if (!stack.push(*root) || re_node_set_init_copy(&stack.limits, &root->limits) != REG_NOERROR)
        return REG_ESPACE;
    reg_errcode_t err = REG_NOERROR;
    while (stack.n > 0) {
        SiftFrame *f = &stack.p[stack.n - 1];
        f->sctx.limits = stack.limits;
        switch (f->phase) {
        case SiftFrame::Start:
            f->str_idx = f->sctx.last_str_idx;
            // Sized for a few states' nodes at once, to grow it rarely.
            if (re_node_set_alloc(&f->cur_dest, dfa->nodes_len < 32 ? (int)dfa->nodes_len : 32) != REG_NOERROR ||
                re_node_set_insert(&f->cur_dest, f->sctx.last_node) < 0)
                return REG_ESPACE;
            goto update;

        case SiftFrame::Bkref: {
            // Back from a nested pass: keep what it found, undo its start.
            if (f->sctx.limited_states != nullptr &&
                (err = merge_state_array(dfa, f->sctx.limited_states, f->sctx.sifted_states, f->str_idx + 1)) !=
                    REG_NOERROR)
                return err;
            f->sctx.sifted_states[f->str_idx] = f->saved_state;
            re_node_set_remove_at(&stack.limits, re_node_set_contains(&stack.limits, f->nested_limit) - 1);
            f->sctx.limits = stack.limits;
            goto scan;
        }

        case SiftFrame::Step:
            if (f->str_idx == 0) {
                re_node_set_free(&f->cur_dest);
                stack.n--;
                continue;
            }
            f->null_cnt = f->sctx.sifted_states[f->str_idx] == nullptr ? f->null_cnt + 1 : 0;
            if (f->null_cnt > mctx->max_mb_elem_len) {
                memset(f->sctx.sifted_states, 0, sizeof(re_dfastate_t *) * (size_t)f->str_idx);
                re_node_set_free(&f->cur_dest);
                stack.n--;
                continue;
            }
            if (stack.n > 1 && (err = re_bkref_charge(mctx, 1)) != REG_NOERROR)
                return err;
            f->cur_dest.nelem = 0;
            --f->str_idx;
            if (mctx->state_log[f->str_idx] != nullptr &&
                (err = buildSiftedStates(mctx, &f->sctx, f->str_idx, &f->cur_dest)) != REG_NOERROR)
                return err;
            goto update;
        }

    update:
        if ((err = storeSifted(mctx, &f->sctx, f->str_idx, &f->cur_dest)) != REG_NOERROR)
            return err;
        f->phase = SiftFrame::Step;
        if (mctx->state_log[f->str_idx] == nullptr || !mctx->state_log[f->str_idx]->has_backref)
            continue;
        f->first_idx = search_cur_bkref_entry(mctx, f->str_idx);
        if (f->first_idx == -1)
            continue;
        f->candidates = &mctx->state_log[f->str_idx]->nodes;
        f->node_idx = 0;
        f->enabled_idx = -1;

    scan: {
        bool fFound;
        err = nextBkrefPass(mctx, f, &fFound);
        stack.limits = f->sctx.limits;
        if (err != REG_NOERROR)
            return err;
        if (!fFound) {
            f->phase = SiftFrame::Step;
            continue;
        }
        f->phase = SiftFrame::Bkref;
        re_sift_context_t nested = f->sctx;
        nested.last_node = f->candidates->elems[f->node_idx];
        nested.last_str_idx = f->str_idx;
        if (!stack.push(nested))
            return REG_ESPACE;
    }
    }
    return REG_NOERROR;
}

reg_errcode_t merge_state_array(re_dfa_t *dfa, re_dfastate_t **dst, re_dfastate_t **src, int num)
{
    for (int st_idx = 0; st_idx < num; ++st_idx) {
        if (dst[st_idx] == nullptr) {
            dst[st_idx] = src[st_idx];
        } else if (src[st_idx] != nullptr) {
            re_node_set merged_set;
            reg_errcode_t err = re_node_set_init_union(&merged_set, &dst[st_idx]->nodes, &src[st_idx]->nodes);
            if (err != REG_NOERROR)
                return err;
            dst[st_idx] = re_acquire_state(&err, dfa, &merged_set);
            re_node_set_free(&merged_set);
            if (err != REG_NOERROR)
                return err;
        }
    }
    return REG_NOERROR;
}

reg_errcode_t prune_impossible_nodes(re_match_context_t *mctx)
{
    re_dfa_t *dfa = mctx->dfa;
    int halt_node = mctx->last_node;
    int match_last = mctx->match_last;
    size_t cb;
    if (!re_size_ok((size_t)match_last + 1, sizeof(re_dfastate_t *), &cb))
        return REG_ESPACE;
    re_dfastate_t **sifted_states = nullptr, **lim_states = nullptr;
    reg_errcode_t ret = REG_ESPACE;
    re_sift_context_t sctx;
    memset(&sctx, 0, sizeof(sctx));
    if (dfa->nbackref) {
        sifted_states = (re_dfastate_t **)malloc(cb);
        lim_states = (re_dfastate_t **)malloc(cb);
        if (sifted_states == nullptr || lim_states == nullptr)
            goto free_return;
        for (;;) {
            memset(lim_states, 0, sizeof(re_dfastate_t *) * (size_t)(match_last + 1));
            sctx.sifted_states = sifted_states;
            sctx.limited_states = lim_states;
            sctx.last_node = halt_node;
            sctx.last_str_idx = match_last;
            re_node_set_init_empty(&sctx.limits);
            ret = sift_states_backward(mctx, &sctx);
            if (ret != REG_NOERROR)
                goto free_return;
            if (sifted_states[0] != nullptr || lim_states[0] != nullptr)
                break;
            // No real match ends here: try the previous halting position.
            do {
                if (--match_last < 0) {
                    ret = REG_NOMATCH;
                    goto free_return;
                }
            } while (mctx->state_log[match_last] == nullptr || !mctx->state_log[match_last]->halt ||
                     !check_halt_state_context(mctx, mctx->state_log[match_last], match_last));
            halt_node = check_halt_state_context(mctx, mctx->state_log[match_last], match_last);
        }
        ret = merge_state_array(dfa, sifted_states, lim_states, match_last + 1);
        if (ret != REG_NOERROR)
            goto free_return;
        re_free_state_log(mctx, mctx->state_log);
        mctx->state_log = sifted_states;
        sifted_states = nullptr;
    } else {
        // The pass reads a position's logged state only before it stores
        // the kept one there, so it works in place.
        sctx.sifted_states = mctx->state_log;
        sctx.last_node = halt_node;
        sctx.last_str_idx = match_last;
        re_node_set_init_empty(&sctx.limits);
        ret = sift_states_backward(mctx, &sctx);
        if (ret != REG_NOERROR)
            goto free_return;
        if (mctx->state_log[0] == nullptr) {
            ret = REG_NOMATCH;
            goto free_return;
        }
    }
    mctx->last_node = halt_node;
    mctx->match_last = match_last;
    ret = REG_NOERROR;

free_return:
    free(sifted_states);
    free(lim_states);
    return ret;
}
