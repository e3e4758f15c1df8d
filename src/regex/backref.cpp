// Back-references: where a referenced subexpression may open and close,
// which of its texts repeat at a back-reference, and the cache of those
// that do.  Every walk here runs on a work list, not on the C stack.
#include "match.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The first node of the set of that type for subexpression subexp_idx.
int findSubexpNode(const re_dfa_t *dfa, const re_node_set *nodes, int subexp_idx, unsigned type)
{
    // The set is scanned in order and the first hit wins, so a set holding several matching nodes
    // yields the one stored first. The result is a node index, not a place in the set, and -1
    // means none.
    for (int i = 0; i < nodes->nelem; ++i) {
        const re_token_t *node = dfa->nodes + nodes->elems[i];
        if (node->type == type && node->opr.idx == subexp_idx)
            return nodes->elems[i];
    }
    return -1;
}

// A stack of ints on the heap, for the walks.
struct IntStack {
    int *p = nullptr;
    int n = 0, alloc = 0;
    ~IntStack() { free(p); }
    bool push(int v)
    {
        // Growth happens just when the array is full, and a failed growth returns false with the
        // values already stored still owned by the stack, whose destructor frees them.
        if (n == alloc && !re_grow_full(&p, n, alloc, &alloc))
            return false;
        p[n++] = v;
        return true;
    }
    // The caller checks n first: popping at n == 0 would read p[-1].
    int pop() { return p[--n]; }
};

reg_errcode_t addSubtop(re_match_context_t *mctx, int node, int str_idx)
{
    assert(mctx->sub_tops != nullptr && mctx->asub_tops > 0);
    if (mctx->nsub_tops == mctx->asub_tops) {
        size_t cb;
        // The guard keeps the doubled count within int: 0x3fffffff doubles to 0x7ffffffe, which
        // still fits. The check on asub_tops comes before the multiplication for that reason.
        if (mctx->asub_tops > 0x3fffffff || !re_size_ok((size_t)mctx->asub_tops * 2, sizeof(void *), &cb))
            return REG_ESPACE;
        re_sub_match_top_t **tops = (re_sub_match_top_t **)realloc(mctx->sub_tops, cb);
        if (tops == nullptr)
            return REG_ESPACE;
        // The new array is stored before the record is allocated, so a failure below leaves a
        // larger but consistent list. The old pointer is no longer valid once realloc has
        // succeeded.
        mctx->sub_tops = tops;
        mctx->asub_tops *= 2;
    }
    // Zeroing gives the record no closes and a null path. getSubexp allocates the path on first
    // need and match_ctx_clean frees it, so both must start as null.
    re_sub_match_top_t *top = (re_sub_match_top_t *)calloc(1, sizeof(re_sub_match_top_t));
    if (top == nullptr)
        return REG_ESPACE;
    top->node = node;
    top->str_idx = str_idx;
    mctx->sub_tops[mctx->nsub_tops++] = top;
    return REG_NOERROR;
}

re_sub_match_last_t *addSublast(re_sub_match_top_t *subtop, int node, int str_idx)
{
    if (!re_grow_full(&subtop->lasts, subtop->nlasts, subtop->alasts, &subtop->alasts))
        return nullptr;
    // The zeroed record holds an empty path with next_idx 0, which checkArrival reads as a run not
    // yet started. The list is grown first, so nothing can fail between this allocation and
    // storing the pointer.
    re_sub_match_last_t *last = (re_sub_match_last_t *)calloc(1, sizeof(re_sub_match_last_t));
    if (last == nullptr)
        return nullptr;
    last->node = node;
    last->str_idx = str_idx;
    subtop->lasts[subtop->nlasts++] = last;
    return last;
}

reg_errcode_t addEntry(re_match_context_t *mctx, int node, int str_idx, int from, int to)
{
    if (mctx->nbkref_ents >= mctx->abkref_ents) {
        size_t cb;
        if (mctx->abkref_ents > 0x3fffffff ||
            !re_size_ok((size_t)mctx->abkref_ents * 2, sizeof(re_backref_cache_entry), &cb))
            return REG_ESPACE;
        re_backref_cache_entry *ents = (re_backref_cache_entry *)realloc(mctx->bkref_ents, cb);
        if (ents == nullptr)
            return REG_ESPACE;
        // The capacity doubles, so the new part is as long as the old one: growing from 8 to 16
        // entries clears entries 8 to 15.
        memset(ents + mctx->abkref_ents, 0, sizeof(re_backref_cache_entry) * (size_t)mctx->abkref_ents);
        mctx->bkref_ents = ents;
        mctx->abkref_ents *= 2;
    }
    // Entries of one string position stand next to each other, chained by more. Positions 4, 4, 7
    // give the flags 1, 0, 0. Readers find the first entry by binary search and follow the flags,
    // so entries must be added in rising order of str_idx.
    if (mctx->nbkref_ents > 0 && mctx->bkref_ents[mctx->nbkref_ents - 1].str_idx == str_idx)
        mctx->bkref_ents[mctx->nbkref_ents - 1].more = 1;
    re_backref_cache_entry *ent = &mctx->bkref_ents[mctx->nbkref_ents++];
    ent->node = node;
    ent->str_idx = str_idx;
    ent->subexp_from = from;
    ent->subexp_to = to;
    ent->more = 0;
    // An empty text leaves the run at the same position, so at first each of the 16 subexpression
    // bits is set, and calcPos clears a bit once a full walk has found nothing. A text with length
    // moves the position on and starts with no bits.
    ent->eps_reachable_subexps_map = from == to ? 0xffff : 0;
    // checkArrival relies on this maximum twice: for how many log slots must exist past its goal,
    // and for how many unreached positions in a row end a run. A text from 3 to 8 raises it to at
    // least 5.
    if (mctx->max_mb_elem_len < to - from)
        mctx->max_mb_elem_len = to - from;
    return REG_NOERROR;
}

// Replaces the set by its closure, walking instead of taking the closure
// of a node that reaches the given type of subexpression ex_subexp: such a
// walk stops there, keeping the node only when it is a close.
reg_errcode_t expandEcl(const re_dfa_t *dfa, re_node_set *cur_nodes, int ex_subexp, unsigned type)
{
    // The result is built in a second set because cur_nodes is read throughout the loop. On
    // failure the caller still owns its unchanged set; on success the old elements are freed and
    // the new ones take their place.
    re_node_set new_nodes;
    if (re_node_set_alloc(&new_nodes, cur_nodes->nelem) != REG_NOERROR)
        return REG_ESPACE;
    IntStack pending;
    for (int i = 0; i < cur_nodes->nelem; ++i) {
        int cur_node = cur_nodes->elems[i];
        const re_node_set *eclosure = dfa->eclosures + cur_node;
        // When the closure has no such node, the precomputed closure can be merged whole.
        // Otherwise it would also bring in what lies behind the forbidden node, so the edges have
        // to be walked one by one.
        if (findSubexpNode(dfa, eclosure, ex_subexp, type) == -1) {
            if (re_node_set_merge(&new_nodes, eclosure) != REG_NOERROR)
                goto espace;
            continue;
        }
        if (!pending.push(cur_node))
            goto espace;
        while (pending.n > 0) {
            // The loop follows first destinations directly and leaves second ones on the stack. A
            // node already gathered ends the chain, which also ends epsilon loops.
            for (int node = pending.pop(); !re_node_set_contains(&new_nodes, node);) {
                const re_token_t *token = dfa->nodes + node;
                if (token->type == type && token->opr.idx == ex_subexp) {
                    // A run towards a close needs the close itself in the set to arrive there. A
                    // run from a close towards the back-reference must not open the subexpression
                    // again, as that would replace the text being compared, so the open node is
                    // dropped.
                    if (type == OP_CLOSE_SUBEXP && re_node_set_insert(&new_nodes, node) < 0)
                        goto espace;
                    break;
                }
                if (re_node_set_insert(&new_nodes, node) < 0)
                    goto espace;
                const re_node_set *edests = dfa->edests + node;
                if (edests->nelem == 0)
                    break;
                if (edests->nelem == 2 && !pending.push(edests->elems[1]))
                    goto espace;
                node = edests->elems[0];
            }
        }
    }
    re_node_set_free(cur_nodes);
    *cur_nodes = new_nodes;
    return REG_NOERROR;

espace:
    re_node_set_free(&new_nodes);
    return REG_ESPACE;
}

// Feeds the cached back-references at cur_str whose nodes are in the set
// into the set (empty ones) or into the log further on.
reg_errcode_t expandBkrefCache(re_match_context_t *mctx, re_node_set *cur_nodes, int cur_str, int subexp_num,
                               unsigned type)
{
    const re_dfa_t *dfa = mctx->dfa;
    // No entry at this position is a normal case and leaves the set as it was.
    int first = search_cur_bkref_entry(mctx, cur_str);
    if (first == -1)
        return REG_NOERROR;
restart:
    for (int e = first;; ++e) {
        // Each entry looked at is paid for, including those looked at again after a restart, so
        // repeated passes count against the search's budget.
        reg_errcode_t err = re_bkref_charge(mctx, 1);
        if (err != REG_NOERROR)
            return err;
        const re_backref_cache_entry *ent = mctx->bkref_ents + e;
        if (re_node_set_contains(cur_nodes, ent->node)) {
            // The repeat has the length of the cached text: with cur_str 10 and a text from 2 to 5
            // the run goes on at 13. An empty text gives cur_str itself and is handled within the
            // set.
            int to_idx = cur_str + ent->subexp_to - ent->subexp_from;
            if (to_idx == cur_str) {
                // An empty repeat continues through the epsilon destination, which can be a copy
                // carrying an anchor's constraint. A repeat with length continues at nexts
                // instead, which duplicate_node_closure takes over from the original node.
                int next_node = dfa->edests[ent->node].elems[0];
                if (!re_node_set_contains(cur_nodes, next_node)) {
                    re_node_set new_dests;
                    if (re_node_set_init_1(&new_dests, next_node) != REG_NOERROR)
                        return REG_ESPACE;
                    err = expandEcl(dfa, &new_dests, subexp_num, type);
                    if (err == REG_NOERROR)
                        err = re_node_set_merge(cur_nodes, &new_dests);
                    re_node_set_free(&new_dests);
                    if (err != REG_NOERROR)
                        return err;
                    // The merged nodes can include back-references whose entries were already
                    // passed over as not in the set, so the scan begins again at the first entry
                    // of this position.
                    goto restart;
                }
            } else {
                // The slot lies within the path's log: cur_str is at most the goal of the run, and
                // the text is no longer than max_mb_elem_len, for which checkArrival has made
                // room.
                int next_node = dfa->nexts[ent->node];
                re_dfastate_t *logged = mctx->state_log[to_idx];
                if (logged == nullptr || !re_node_set_contains(&logged->nodes, next_node)) {
                    re_node_set union_set;
                    err = logged != nullptr ? re_node_set_init_copy(&union_set, &logged->nodes)
                                            : re_node_set_init_1(&union_set, next_node);
                    if (err == REG_NOERROR && logged != nullptr && re_node_set_insert(&union_set, next_node) < 0)
                        err = REG_ESPACE;
                    if (err != REG_NOERROR) {
                        re_node_set_free(&union_set);
                        return err;
                    }
                    // States are looked up by their whole node set, so a logged state is not
                    // changed in place. The union is built first, and the state found for it
                    // replaces the slot. A null result counts as a failure when err says so.
                    mctx->state_log[to_idx] = re_acquire_state(&err, mctx->dfa, &union_set);
                    re_node_set_free(&union_set);
                    if (mctx->state_log[to_idx] == nullptr && err != REG_NOERROR)
                        return err;
                }
            }
        }
        if (!mctx->bkref_ents[e].more)
            break;
    }
    return REG_NOERROR;
}

// The successors, at str_idx + 1, of the consuming nodes that accept the
// character at str_idx; a multibyte step logs its successor at the
// character's end.
reg_errcode_t addNextNodes(re_match_context_t *mctx, int str_idx, const re_node_set *cur_nodes,
                           re_node_set *next_nodes)
{
    re_dfa_t *dfa = mctx->dfa;
    for (int i = 0; i < cur_nodes->nelem; ++i) {
        int cur_node = cur_nodes->elems[i];
        int naccepted = 0;
        if (dfa->nodes[cur_node].accept_mb) {
            naccepted = check_node_accept_bytes(dfa, cur_node, &mctx->input, str_idx);
            // A step of several bytes ends beyond the next position, so its successor goes into
            // the log: 3 bytes taken at position 5 are logged at 8. Nodes already logged there by
            // another step are kept through the union.
            if (naccepted > 1) {
                int next_idx = str_idx + naccepted;
                re_dfastate_t *dest_state = mctx->state_log[next_idx];
                re_node_set union_set;
                reg_errcode_t err = dest_state != nullptr ? re_node_set_init_copy(&union_set, &dest_state->nodes)
                                                          : (re_node_set_init_empty(&union_set), REG_NOERROR);
                if (err == REG_NOERROR && re_node_set_insert(&union_set, dfa->nexts[cur_node]) < 0)
                    err = REG_ESPACE;
                if (err == REG_NOERROR) {
                    mctx->state_log[next_idx] = re_acquire_state(&err, dfa, &union_set);
                    // The returned state decides here: when there is one, err is reset whatever it
                    // held.
                    if (mctx->state_log[next_idx] != nullptr)
                        err = REG_NOERROR;
                }
                re_node_set_free(&union_set);
                if (err != REG_NOERROR)
                    return err;
            }
        }
        if ((naccepted || check_node_accept(mctx, dfa->nodes + cur_node, str_idx)) &&
            re_node_set_insert(next_nodes, dfa->nexts[cur_node]) < 0)
            return REG_ESPACE;
    }
    return REG_NOERROR;
}

// Whether a sub-run from top_node at top_str reaches last_node at
// last_str; the states it passes are kept in path, so that a later call
// for a position further on resumes where this one stopped.
reg_errcode_t checkArrival(re_match_context_t *mctx, state_array_t *path, int top_node, int top_str, int last_node,
                           int last_str, unsigned type)
{
    re_dfa_t *dfa = mctx->dfa;
    // The starting node is the open or the close of the subexpression, so its operand tells which
    // subexpression the walks below must stop at.
    int subexp_num = dfa->nodes[top_node].opr.idx;

    // Slots are needed up to the goal plus the longest step. With last_str 9 and max_mb_elem_len 4
    // that is 14 slots, the last one being 13. The sum is formed in long long so that it cannot
    // overflow an int.
    long long need = (long long)last_str + mctx->max_mb_elem_len + 1;
    if (path->alloc < need) {
        long long new_alloc = (long long)path->alloc + need;
        size_t cb;
        if (new_alloc > 0x7fffffff || !re_size_ok((size_t)new_alloc, sizeof(re_dfastate_t *), &cb))
            return REG_ESPACE;
        re_dfastate_t **array = (re_dfastate_t **)realloc(path->array, cb);
        if (array == nullptr)
            return REG_ESPACE;
        // A null slot means a position not reached, so the added slots must be cleared before the
        // run looks ahead into them.
        memset(array + path->alloc, 0, sizeof(re_dfastate_t *) * (size_t)(new_alloc - path->alloc));
        path->array = array;
        path->alloc = (int)new_alloc;
    }

    // A next_idx of 0 stands for a path not yet run. Otherwise the run goes on from the stored
    // position, which is valid because each path is always passed with the same starting node and
    // position.
    int str_idx = path->next_idx ? path->next_idx : top_str;

    // The sub-run uses the path as its log; the search's own log and read
    // position come back on every way out.
    struct Restore {
        re_match_context_t *mctx;
        re_dfastate_t **state_log;
        int cur_idx;
        ~Restore()
        {
            mctx->state_log = state_log;
            mctx->input.cur_idx = cur_idx;
        }
    } restore{mctx, mctx->state_log, mctx->input.cur_idx};
    // From here until return the helpers read and write the path through mctx->state_log. The
    // pointer is set after the growth above, which may have moved the array.
    mctx->state_log = path->array;
    mctx->input.cur_idx = str_idx;

    reg_errcode_t err = REG_NOERROR;
    re_node_set next_nodes;
    re_dfastate_t *cur_state = nullptr;
    bool fSeed = str_idx == top_str;
    if (fSeed) {
        if (re_node_set_init_1(&next_nodes, top_node) != REG_NOERROR)
            return REG_ESPACE;
        err = expandEcl(dfa, &next_nodes, subexp_num, type);
    } else {
        cur_state = mctx->state_log[str_idx];
        // A resumed state without back-references can be used as it stands. One with them is
        // expanded again, since the cache may have gained entries for this position after the
        // state was stored.
        fSeed = cur_state != nullptr && cur_state->has_backref;
        if (fSeed)
            err = re_node_set_init_copy(&next_nodes, &cur_state->nodes);
        else
            re_node_set_init_empty(&next_nodes);
    }
    if (err == REG_NOERROR && fSeed) {
        if (next_nodes.nelem)
            err = expandBkrefCache(mctx, &next_nodes, str_idx, subexp_num, type);
        if (err == REG_NOERROR) {
            cur_state = re_acquire_state_context(&err, dfa, &next_nodes, re_context_at(mctx, str_idx - 1));
            if (cur_state != nullptr)
                err = REG_NOERROR;
            mctx->state_log[str_idx] = cur_state;
        }
    }

    // Steps with length log their successors at most max_mb_elem_len ahead in a run. More
    // unreached positions in a row than that means nothing is left to continue from, so the run
    // stops before last_str and the goal's slot stays null.
    for (int null_cnt = 0; err == REG_NOERROR && str_idx < last_str && null_cnt <= mctx->max_mb_elem_len;) {
        // A step costs about as much as the nodes it carries.
        if ((err = re_bkref_charge(mctx, 1 + (unsigned)next_nodes.nelem)) != REG_NOERROR)
            break;
        next_nodes.nelem = 0;
        // Nodes that longer steps logged for the next position join those reached by a single
        // step. They must be taken before that slot is overwritten further down.
        if (mctx->state_log[str_idx + 1] != nullptr)
            err = re_node_set_merge(&next_nodes, &mctx->state_log[str_idx + 1]->nodes);
        if (err == REG_NOERROR && cur_state != nullptr)
            err = addNextNodes(mctx, str_idx, &cur_state->non_eps_nodes, &next_nodes);
        ++str_idx;
        if (err == REG_NOERROR && next_nodes.nelem) {
            err = expandEcl(dfa, &next_nodes, subexp_num, type);
            if (err == REG_NOERROR)
                err = expandBkrefCache(mctx, &next_nodes, str_idx, subexp_num, type);
        }
        if (err != REG_NOERROR)
            break;
        cur_state = re_acquire_state_context(&err, dfa, &next_nodes, re_context_at(mctx, str_idx - 1));
        if (cur_state == nullptr && err != REG_NOERROR)
            break;
        err = REG_NOERROR;
        mctx->state_log[str_idx] = cur_state;
        null_cnt = cur_state == nullptr ? null_cnt + 1 : 0;
    }
    re_node_set_free(&next_nodes);
    if (err != REG_NOERROR)
        return err;
    // The position reached is kept even when the goal is not met, so a later call with a goal
    // further on does not repeat these steps. A goal at or before it skips the loop and is
    // answered from the log.
    path->next_idx = str_idx;
    const re_dfastate_t *reached = mctx->state_log[last_str];
    return reached != nullptr && re_node_set_contains(&reached->nodes, last_node) ? REG_NOERROR : REG_NOMATCH;
}

// The text from sub_top to sub_last repeats at the back-reference at
// bkref_str: when the run from the close reaches the back-reference,
// cache it.
reg_errcode_t getSubexpSub(re_match_context_t *mctx, const re_sub_match_top_t *sub_top, re_sub_match_last_t *sub_last,
                           int bkref_node, int bkref_str)
{
    // The walk starts at the close and stops at an open of the same subexpression, so the text
    // compared is still the current one when the back-reference is reached.
    reg_errcode_t err = checkArrival(mctx, &sub_last->path, sub_last->node, sub_last->str_idx, bkref_node, bkref_str,
                                     OP_OPEN_SUBEXP);
    if (err != REG_NOERROR)
        return err;
    err = addEntry(mctx, bkref_node, bkref_str, sub_top->str_idx, sub_last->str_idx);
    if (err != REG_NOERROR)
        return err;
    // The repeat ends beyond the current position: a back-reference at 10 to a text from 2 to 5
    // ends at 13. transit_state_bkref reads and writes the log there, so this is arranged before
    // it sees the new entry.
    return clean_state_log_if_needed(mctx, bkref_str + sub_last->str_idx - sub_top->str_idx);
}

// Finds the texts of the referenced subexpression that repeat at
// bkref_str and caches each.
reg_errcode_t getSubexp(re_match_context_t *mctx, int bkref_node, int bkref_str_idx)
{
    const re_dfa_t *dfa = mctx->dfa;
    // An entry for this node and position means its texts were already searched for, and a second
    // search would add the same entries again.
    int cache_idx = search_cur_bkref_entry(mctx, bkref_str_idx);
    if (cache_idx != -1) {
        for (const re_backref_cache_entry *entry = mctx->bkref_ents + cache_idx;; ++entry) {
            if (entry->node == bkref_node)
                return REG_NOERROR;
            if (!entry->more)
                break;
        }
    }

    int subexp_num = dfa->nodes[bkref_node].opr.idx;
    for (int sub_top_idx = 0; sub_top_idx < mctx->nsub_tops; ++sub_top_idx) {
        re_sub_match_top_t *sub_top = mctx->sub_tops[sub_top_idx];
        if (dfa->nodes[sub_top->node].opr.idx != subexp_num)
            continue;
        // The two positions advance together, and the text from the open to sl_str equals the text
        // from bkref_str_idx to bkref_str_off. Because of this, each step compares just the bytes
        // added since the last one.
        int sl_str = sub_top->str_idx;
        int bkref_str_off = bkref_str_idx;
        reg_errcode_t err;

        // The closes already found for this open first.
        int sub_last_idx;
        for (sub_last_idx = 0; sub_last_idx < sub_top->nlasts; ++sub_last_idx) {
            re_sub_match_last_t *sub_last = sub_top->lasts[sub_last_idx];
            int sl_str_diff = sub_last->str_idx - sl_str;
            if ((err = re_bkref_charge(mctx, 1 + (unsigned)(sl_str_diff > 0 ? sl_str_diff : 0))) != REG_NOERROR)
                return err;
            // In "abcabc" with the open at 0 and the back-reference at 3, a close at 1 compares
            // byte 3 with byte 0. A close at 2 then compares byte 4 with byte 1. A close at the
            // open itself has nothing to compare.
            if (sl_str_diff > 0) {
                if (bkref_str_off + sl_str_diff > mctx->input.valid_len) {
                    if (bkref_str_off + sl_str_diff > mctx->input.len)
                        break;
                    err = clean_state_log_if_needed(mctx, bkref_str_off + sl_str_diff);
                    if (err != REG_NOERROR)
                        return err;
                }
                const unsigned char *buf = mctx->input.mbs;
                // Closes are stored in rising order of position, so one mismatch rules out each
                // longer text of this open too.
                if (memcmp(buf + bkref_str_off, buf + sl_str, (size_t)sl_str_diff) != 0)
                    break;
            }
            bkref_str_off += sl_str_diff;
            sl_str += sl_str_diff;
            err = getSubexpSub(mctx, sub_top, sub_last, bkref_node, bkref_str_idx);
            if (err == REG_NOMATCH)
                continue;
            if (err != REG_NOERROR)
                return err;
        }
        // Leaving the loop early means a mismatch or the end of the input, and then no text
        // further on can repeat either.
        if (sub_last_idx < sub_top->nlasts)
            continue;
        // The last stored close was just handled at sl_str, so the search goes on one position
        // later. With no stored closes it starts at the open, which lets an empty text be found.
        if (sub_last_idx > 0)
            ++sl_str;

        // Then closes further on, as long as the text keeps repeating.
        for (; sl_str <= bkref_str_idx; ++sl_str) {
            if ((err = re_bkref_charge(mctx, 1)) != REG_NOERROR)
                return err;
            int sl_str_off = sl_str - sub_top->str_idx;
            if (sl_str_off > 0) {
                if (bkref_str_off >= mctx->input.valid_len) {
                    if (bkref_str_off >= mctx->input.len)
                        break;
                    err = extend_buffers(mctx, bkref_str_off + 1);
                    if (err != REG_NOERROR)
                        return err;
                }
                // The buffer pointer is fetched after extend_buffers, so no address from before
                // that call is used.
                const unsigned char *buf = mctx->input.mbs;
                if (buf[bkref_str_off++] != buf[sl_str - 1])
                    break;
            }
            // A null state means the main search did not reach this position, so no close can be
            // here. The comparison above has still advanced, which keeps both positions in step.
            if (mctx->state_log[sl_str] == nullptr)
                continue;
            int cls_node = findSubexpNode(dfa, &mctx->state_log[sl_str]->nodes, subexp_num, OP_CLOSE_SUBEXP);
            if (cls_node == -1)
                continue;
            // The path belongs to the open and is shared by the checks of its closes. They are
            // tried at rising positions, so each check continues the run of the one before.
            if (sub_top->path == nullptr) {
                sub_top->path = (state_array_t *)calloc(1, sizeof(state_array_t));
                if (sub_top->path == nullptr)
                    return REG_ESPACE;
            }
            err = checkArrival(mctx, sub_top->path, sub_top->node, sub_top->str_idx, cls_node, sl_str,
                               OP_CLOSE_SUBEXP);
            // The state can hold a close reached from a different open. Such a close is not
            // recorded for this one.
            if (err == REG_NOMATCH)
                continue;
            if (err != REG_NOERROR)
                return err;
            // The close is stored before its run to the back-reference is tried. It stays stored
            // when that run fails, because a later back-reference position may still be reached
            // from it.
            re_sub_match_last_t *sub_last = addSublast(sub_top, cls_node, sl_str);
            if (sub_last == nullptr)
                return REG_ESPACE;
            err = getSubexpSub(mctx, sub_top, sub_last, bkref_node, bkref_str_idx);
            if (err == REG_NOMATCH)
                continue;
            if (err != REG_NOERROR)
                return err;
        }
    }
    return REG_NOERROR;
}

// Where a position lies against the text a limit refers to: before it
// (-1), inside (0) or after (1).  On a boundary the closure of from_node
// decides; back-references met there are followed through their epsilon
// destinations on a work list, each node once.
int calcPos(const re_match_context_t *mctx, int limit, int subexp_idx, int from_node, int str_idx, int bkref_idx,
            reg_errcode_t *err)
{
    const re_backref_cache_entry *lim = mctx->bkref_ents + limit;
    if (str_idx < lim->subexp_from)
        return -1;
    if (lim->subexp_to < str_idx)
        return 1;
    // Bit 0 marks the start of the text and bit 1 its end. For a text from 2 to 5, position 2
    // gives 1, position 5 gives 2 and position 4 gives 0. An empty text gives 3 at its position.
    int boundaries = (str_idx == lim->subexp_from) | ((str_idx == lim->subexp_to) << 1);
    if (boundaries == 0)
        return 0;
    // This is the answer when neither the open nor the close is found ahead: at the end the
    // position counts as after the text, at the start alone it counts as inside.
    int fallback = boundaries & 2 ? 1 : 0;

    const re_dfa_t *dfa = mctx->dfa;
    // A frame: the node whose closure is walked, the place in it, the next
    // cache entry to follow there (-1 none yet, -2 all done; while a child
    // runs, the entry it follows), and whether every walk below it ran to
    // its end: only then may an entry lose its reachability bit.
    struct Frame {
        int from, pos, ent;
        bool complete;
    };
    constexpr int kNone = -1, kDone = -2;
    Frame *stack = nullptr;
    int n = 0, alloc = 0;
    re_node_set visited;
    re_node_set_init_empty(&visited);
    int result = fallback;
    re_backref_cache_entry *ents = const_cast<re_backref_cache_entry *>(mctx->bkref_ents);
    auto push = [&](int node) {
        if (n == alloc && !re_grow_full(&stack, n, alloc, &alloc))
            return false;
        stack[n++] = Frame{node, 0, kNone, true};
        return re_node_set_insert(&visited, node) >= 0;
    };
    auto nextOf = [&](int e) { return ents[e].more ? e + 1 : kDone; };

    if (!push(from_node))
        goto espace;
    while (n > 0) {
        Frame *f = &stack[n - 1];
        const re_node_set *eclosure = dfa->eclosures + f->from;
        // The closure is used up without an answer. The parent then goes on with the next cache
        // entry of the same back-reference, or the function returns the fallback when this was the
        // first frame.
        if (f->pos >= eclosure->nelem) {
            bool complete = f->complete;
            if (--n == 0)
                break;
            Frame *parent = &stack[n - 1];
            // The bit records that no answer lies behind this entry, so later calls skip it. An
            // incomplete walk proves nothing of the kind and passes its doubt on to the parent.
            if (complete && subexp_idx < 16)
                ents[parent->ent].eps_reachable_subexps_map &= (unsigned short)~(1u << subexp_idx);
            parent->complete &= complete;
            parent->ent = nextOf(parent->ent);
            continue;
        }
        int node = eclosure->elems[f->pos];
        const re_token_t *token = dfa->nodes + node;
        // At the start of the text, an open still ahead means the node stands before the
        // subexpression. At the end, a close still ahead means it is still inside. The order of
        // nodes in the closure decides which is seen first when both apply.
        if (token->type == OP_OPEN_SUBEXP && (boundaries & 1) && token->opr.idx == subexp_idx) {
            result = -1;
            goto done;
        }
        if (token->type == OP_CLOSE_SUBEXP && (boundaries & 2) && token->opr.idx == subexp_idx) {
            result = 0;
            goto done;
        }
        if (token->type != OP_BACK_REF || bkref_idx == -1) {
            f->pos++;
            continue;
        }
        // The scan starts at the first cache entry of this position, or at the one stored when the
        // frame was left. Entries of other nodes and those with a cleared bit are passed over.
        int e = f->ent == kNone ? bkref_idx : f->ent;
        while (e != kDone && (ents[e].node != node ||
                              (subexp_idx < 16 && !(ents[e].eps_reachable_subexps_map & (1u << subexp_idx)))))
            e = nextOf(e);
        if (e == kDone) {
            f->ent = kNone;
            f->pos++;
            continue;
        }
        int dst = dfa->edests[node].elems[0];
        // The back-reference leads straight back to the node being walked, so following it would
        // bring nothing new. The boundary alone gives the answer.
        if (dst == f->from) {
            result = boundaries & 1 ? -1 : 0;
            goto done;
        }
        if (re_node_set_contains(&visited, dst)) {
            // Walked already, or being walked further up.
            f->complete = false;
            f->ent = nextOf(e);
            continue;
        }
        // The entry is stored before the push, since growing the stack can move the frames and
        // leave f dangling. When the child ends, this field tells which entry's bit to clear.
        f->ent = e;
        if (!push(dst))
            goto espace;
    }
    result = fallback;
    goto done;

espace:
    *err = REG_ESPACE;
done:
    free(stack);
    re_node_set_free(&visited);
    return result;
}

// Removes node from the set with the nodes that lead to it by epsilon
// steps, except those that also lead to candidates kept.
reg_errcode_t subEpsilonSrcNodes(const re_dfa_t *dfa, int node, re_node_set *dest_nodes, const re_node_set *candidates)
{
    const re_node_set *inv_eclosure = dfa->inveclosures + node;
    re_node_set except_nodes;
    re_node_set_init_empty(&except_nodes);
    for (int i = 0; i < inv_eclosure->nelem; ++i) {
        int cur_node = inv_eclosure->elems[i];
        // Just an epsilon node with a destination can have a second way out besides the one that
        // leads to node.
        if (cur_node == node || !IS_EPSILON_NODE(dfa->nodes[cur_node].type) || dfa->edests[cur_node].nelem == 0)
            continue;
        int edst1 = dfa->edests[cur_node].elems[0];
        int edst2 = dfa->edests[cur_node].nelem > 1 ? dfa->edests[cur_node].elems[1] : -1;
        // The node has a destination still in the set that does not lead to the removed node. It
        // is needed for that other way, so the candidates leading to it are put on the list of
        // exceptions.
        if ((!re_node_set_contains(inv_eclosure, edst1) && re_node_set_contains(dest_nodes, edst1)) ||
            (edst2 > 0 && !re_node_set_contains(inv_eclosure, edst2) && re_node_set_contains(dest_nodes, edst2))) {
            if (re_node_set_add_intersect(&except_nodes, candidates, dfa->inveclosures + cur_node) != REG_NOERROR) {
                re_node_set_free(&except_nodes);
                return REG_ESPACE;
            }
        }
    }
    // Removal waits until the exceptions are complete, because the loop above tests dest_nodes and
    // would give other answers on a set already thinned out. The node itself is in its own inverse
    // closure and goes too unless excepted.
    for (int i = 0; i < inv_eclosure->nelem; ++i) {
        int cur_node = inv_eclosure->elems[i];
        if (!re_node_set_contains(&except_nodes, cur_node))
            re_node_set_remove_at(dest_nodes, re_node_set_contains(dest_nodes, cur_node) - 1);
    }
    re_node_set_free(&except_nodes);
    return REG_NOERROR;
}

}  // namespace

reg_errcode_t re_bkref_charge(re_match_context_t *mctx, unsigned long long steps)
{
    // The steps add up over the search and are not given back here, so once the budget is passed
    // each later charge fails as well. The failure is reported as REG_ESPACE, like a lack of
    // memory.
    mctx->bkref_steps += steps;
    return mctx->bkref_steps > mctx->bkref_budget ? REG_ESPACE : REG_NOERROR;
}

reg_errcode_t match_ctx_init(re_match_context_t *mctx, int eflags, int n)
{
    mctx->eflags = eflags;
    mctx->match_last = -1;
    mctx->max_mb_elem_len = 1;
    // With n == 0 both arrays stay null with capacity 0, which suits a search that records no
    // opens or entries: addSubtop asserts that its array exists, and doubling a capacity of 0
    // would not grow it.
    if (n > 0) {
        mctx->bkref_ents = (re_backref_cache_entry *)calloc((size_t)n, sizeof(re_backref_cache_entry));
        mctx->sub_tops = (re_sub_match_top_t **)calloc((size_t)n, sizeof(re_sub_match_top_t *));
        if (mctx->bkref_ents == nullptr || mctx->sub_tops == nullptr)
            return REG_ESPACE;
    }
    // The capacities are set once both allocations have succeeded. After a failure, an array that
    // was obtained stays in mctx for match_ctx_free.
    mctx->abkref_ents = mctx->asub_tops = n;
    return REG_NOERROR;
}

void match_ctx_clean(re_match_context_t *mctx)
{
    // Each open owns its closes, their paths and its own path, so the parts are freed before the
    // record that points to them.
    for (int st_idx = 0; st_idx < mctx->nsub_tops; ++st_idx) {
        re_sub_match_top_t *top = mctx->sub_tops[st_idx];
        for (int sl_idx = 0; sl_idx < top->nlasts; ++sl_idx) {
            free(top->lasts[sl_idx]->path.array);
            free(top->lasts[sl_idx]);
        }
        free(top->lasts);
        if (top->path != nullptr) {
            free(top->path->array);
            free(top->path);
        }
        free(top);
    }
    // The two arrays and their capacities are kept, so the context can be filled again without new
    // allocations.
    mctx->nsub_tops = 0;
    mctx->nbkref_ents = 0;
}

void match_ctx_free(re_match_context_t *mctx)
{
    match_ctx_clean(mctx);
    free(mctx->sub_tops);
    free(mctx->bkref_ents);
    mctx->sub_tops = nullptr;
    mctx->bkref_ents = nullptr;
}

int search_cur_bkref_entry(const re_match_context_t *mctx, int str_idx)
{
    // This finds the first entry whose position is not below str_idx. With entries at 4, 4, 7 a
    // search for 4 gives index 0, from which the more flags lead on, and a search for 5 stops at
    // the 7 and gives -1.
    int left = 0, right = mctx->nbkref_ents;
    while (left < right) {
        int mid = left + (right - left) / 2;
        if (mctx->bkref_ents[mid].str_idx < str_idx)
            left = mid + 1;
        else
            right = mid;
    }
    return left < mctx->nbkref_ents && mctx->bkref_ents[left].str_idx == str_idx ? left : -1;
}

reg_errcode_t check_subexp_matching_top(re_match_context_t *mctx, const re_node_set *cur_nodes, int str_idx)
{
    const re_dfa_t *dfa = mctx->dfa;
    for (int i = 0; i < cur_nodes->nelem; ++i) {
        int node = cur_nodes->elems[i];
        const re_token_t *token = dfa->nodes + node;
        // Opens are recorded just for subexpressions that some back-reference uses. The test for
        // an index below 32 comes first because the map is shifted by that index.
        if (token->type == OP_OPEN_SUBEXP && token->opr.idx < 32 && (dfa->used_bkref_map & (1u << token->opr.idx))) {
            reg_errcode_t err = addSubtop(mctx, node, str_idx);
            if (err != REG_NOERROR)
                return err;
        }
    }
    return REG_NOERROR;
}

reg_errcode_t transit_state_bkref(re_match_context_t *mctx, const re_node_set *nodes)
{
    re_dfa_t *dfa = mctx->dfa;
    int cur_str_idx = re_cur_idx(mctx);
    // An empty back-reference that grows the state here has its
    // destination's nodes evaluated in turn: a stack of the sets still
    // being scanned, each with its place.
    struct Frame {
        const re_node_set *nodes;
        int i;
        int bkc_idx;
    };
    Frame *stack = nullptr;
    int n = 0, alloc = 0;
    reg_errcode_t err = REG_NOERROR;
    // Room for the first frame is made before the loop, so a failure here returns with nothing to
    // free.
    if (!re_grow_full(&stack, 0, 0, &alloc))
        return REG_ESPACE;
    stack[n++] = Frame{nodes, 0, -1};

    while (n > 0 && err == REG_NOERROR) {
        Frame *f = &stack[n - 1];
        if (f->i >= f->nodes->nelem) {
            --n;
            continue;
        }
        int node_idx = f->nodes->elems[f->i];
        const re_token_t *node = dfa->nodes + node_idx;
        // A bkc_idx of -1 means the node has not been examined yet. Once its texts are searched
        // for, the frame returns here for each new entry without searching again.
        if (f->bkc_idx < 0) {
            if (node->type != OP_BACK_REF ||
                (node->constraint && !re_next_constraint_ok(node->constraint, re_context_at(mctx, cur_str_idx)))) {
                f->i++;
                continue;
            }
            // The count is taken before getSubexp, so the entries it adds are those from this
            // index on. If it adds none, the test below moves on to the next node.
            f->bkc_idx = mctx->nbkref_ents;
            if ((err = getSubexp(mctx, node_idx, cur_str_idx)) != REG_NOERROR)
                break;
        }
        if (f->bkc_idx >= mctx->nbkref_ents) {
            f->bkc_idx = -1;
            f->i++;
            continue;
        }
        const re_backref_cache_entry *ent = mctx->bkref_ents + f->bkc_idx++;
        // Evaluating a nested frame may have added entries for other nodes, so the range can hold
        // some that do not belong to this one.
        if (ent->node != node_idx || ent->str_idx != cur_str_idx)
            continue;
        if ((err = re_bkref_charge(mctx, 1)) != REG_NOERROR)
            break;
        int subexp_len = ent->subexp_to - ent->subexp_from;
        const re_node_set *new_dest_nodes =
            dfa->eclosures + (subexp_len == 0 ? dfa->edests[node_idx].elems[0] : dfa->nexts[node_idx]);
        int dest_str_idx = cur_str_idx + subexp_len;
        unsigned context = re_context_at(mctx, dest_str_idx - 1);
        re_dfastate_t *dest_state = mctx->state_log[dest_str_idx];
        // The size is read before the state is replaced. For an empty repeat the destination is
        // the current position, and a larger state afterwards shows that new nodes have come in.
        int prev_nelem = mctx->state_log[cur_str_idx] == nullptr ? 0 : mctx->state_log[cur_str_idx]->nodes.nelem;
        if (dest_state == nullptr) {
            mctx->state_log[dest_str_idx] = re_acquire_state_context(&err, dfa, new_dest_nodes, context);
        } else {
            re_node_set dest_nodes;
            err = re_node_set_init_union(&dest_nodes, dest_state->entrance_nodes, new_dest_nodes);
            if (err != REG_NOERROR)
                break;
            mctx->state_log[dest_str_idx] = re_acquire_state_context(&err, dfa, &dest_nodes, context);
            re_node_set_free(&dest_nodes);
        }
        if (mctx->state_log[dest_str_idx] == nullptr && err != REG_NOERROR)
            break;
        err = REG_NOERROR;
        // New nodes at the current position can hold further opens and back-references. The opens
        // are recorded first, so that a back-reference evaluated on the new frame can find them.
        // Without growth there is nothing new to look at, which also ends loops of empty repeats.
        if (subexp_len == 0 && mctx->state_log[cur_str_idx]->nodes.nelem > prev_nelem) {
            if ((err = check_subexp_matching_top(mctx, new_dest_nodes, cur_str_idx)) != REG_NOERROR)
                break;
            if (n == alloc && !re_grow_full(&stack, n, alloc, &alloc)) {
                err = REG_ESPACE;
                break;
            }
            stack[n++] = Frame{new_dest_nodes, 0, -1};
        }
    }
    free(stack);
    return err;
}

bool check_dst_limits(const re_match_context_t *mctx, const re_node_set *limits, int dst_node, int dst_idx,
                      int src_node, int src_idx, reg_errcode_t *err)
{
    const re_dfa_t *dfa = mctx->dfa;
    // Both lookups give the first cache entry of their position, or -1, and serve all limits in
    // the loop.
    int dst_bkref_idx = search_cur_bkref_entry(mctx, dst_idx);
    int src_bkref_idx = search_cur_bkref_entry(mctx, src_idx);
    for (int lim_idx = 0; lim_idx < limits->nelem; ++lim_idx) {
        int limit = limits->elems[lim_idx];
        int subexp_idx = dfa->nodes[mctx->bkref_ents[limit].node].opr.idx;
        int dst_pos = calcPos(mctx, limit, subexp_idx, dst_node, dst_idx, dst_bkref_idx, err);
        int src_pos = calcPos(mctx, limit, subexp_idx, src_node, src_idx, src_bkref_idx, err);
        // Different answers mean the step would cross an edge of the text: for a text from 2 to 5,
        // a source at 1 gives -1 and a destination at 3 gives 0. An error also returns true, so
        // the caller has to look at *err before trusting the result.
        if (*err != REG_NOERROR || src_pos != dst_pos)
            return true;
    }
    return false;
}

reg_errcode_t check_subexp_limits(re_dfa_t *dfa, re_node_set *dest_nodes, const re_node_set *candidates,
                                  re_node_set *limits, re_backref_cache_entry *bkref_ents, int str_idx)
{
    for (int lim_idx = 0; lim_idx < limits->nelem; ++lim_idx) {
        const re_backref_cache_entry *ent = bkref_ents + limits->elems[lim_idx];
        // A limit matters after the start of its text and up to its back-reference. For a text
        // from 2 to 5 repeated at 8, these are positions 3 to 8; others are left alone.
        if (str_idx <= ent->subexp_from || ent->str_idx < str_idx)
            continue;
        int subexp_idx = dfa->nodes[ent->node].opr.idx;
        reg_errcode_t err;
        if (ent->subexp_to == str_idx) {
            int ops_node = -1, cls_node = -1;
            for (int i = 0; i < dest_nodes->nelem; ++i) {
                int node = dest_nodes->elems[i];
                const re_token_t *token = dfa->nodes + node;
                if (token->type == OP_OPEN_SUBEXP && token->opr.idx == subexp_idx)
                    ops_node = node;
                else if (token->type == OP_CLOSE_SUBEXP && token->opr.idx == subexp_idx)
                    cls_node = node;
            }
            // The text ends here and began earlier, so an open at this position would start the
            // subexpression anew and contradict the cached text.
            if (ops_node >= 0 && (err = subEpsilonSrcNodes(dfa, ops_node, dest_nodes, candidates)) != REG_NOERROR)
                return err;
            if (cls_node < 0)
                continue;
            // Every node that neither reaches the close nor comes from it.
            for (int i = 0; i < dest_nodes->nelem;) {
                int node = dest_nodes->elems[i];
                if (re_node_set_contains(dfa->inveclosures + node, cls_node) ||
                    re_node_set_contains(dfa->eclosures + node, cls_node)) {
                    ++i;
                    continue;
                }
                if ((err = subEpsilonSrcNodes(dfa, node, dest_nodes, candidates)) != REG_NOERROR)
                    return err;
                // The index moves on when the node was kept as an exception, as the loop would
                // otherwise not end. When it was removed, another node now stands at this place
                // and is examined next.
                if (i < dest_nodes->nelem && dest_nodes->elems[i] == node)
                    ++i;
            }
        } else {
            // Between the two ends of the text, and from its end to the back-reference, the
            // subexpression may be neither opened nor closed. Both kinds of node are therefore
            // removed with their epsilon sources.
            for (int i = 0; i < dest_nodes->nelem;) {
                int node = dest_nodes->elems[i];
                const re_token_t *token = dfa->nodes + node;
                if ((token->type == OP_CLOSE_SUBEXP || token->type == OP_OPEN_SUBEXP) && token->opr.idx == subexp_idx) {
                    if ((err = subEpsilonSrcNodes(dfa, node, dest_nodes, candidates)) != REG_NOERROR)
                        return err;
                    if (i < dest_nodes->nelem && dest_nodes->elems[i] == node)
                        ++i;
                    continue;
                }
                ++i;
            }
        }
    }
    return REG_NOERROR;
}
