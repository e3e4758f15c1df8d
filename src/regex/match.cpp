// The matcher: runs the compiled automaton as a deterministic one whose
// states and transition tables are built on first use and kept, and finds
// the leftmost-longest match.
#include "match.h"

#include <assert.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

namespace {

// Searches a byte string for a compiled pattern: re_search_internal walks the candidate starts,
// skips hopeless ones by the fastmap, and has checkMatching run the automaton from each remaining
// one. A run takes one byte per step through tables that buildTrtable makes on demand; multibyte
// characters and back-references reach further ahead by leaving states in the state log, which
// later steps merge in. The match context carries the input window, log and buffers through all of
// this. Positions inside a run are relative to the window, so re_string_reconstruct must place the
// window before a run, and match_first is added back to the registers afterwards.
inline bool isWordContext(unsigned context) { return (context & CONTEXT_WORD) != 0; }
inline bool isNewlineContext(unsigned context) { return (context & CONTEXT_NEWLINE) != 0; }
inline bool isBegbufContext(unsigned context) { return (context & CONTEXT_BEGBUF) != 0; }

// stop is exclusive, and reads past it are prevented by testing this before a step; fetchByte
// itself checks nothing.
inline bool atEnd(const re_string_t *pstr) { return pstr->stop <= pstr->cur_idx; }
inline unsigned char fetchByte(re_string_t *pstr) { return pstr->mbs[pstr->cur_idx++]; }

// The initial state for the context before window position idx.
re_dfastate_t *acquireInitState(reg_errcode_t *err, const re_match_context_t *mctx, int idx)
{
    re_dfa_t *dfa = mctx->dfa;
    // Without a constraint the surroundings cannot change the node set, so one state serves each
    // position and the context lookup is saved.
    if (!dfa->init_state->has_constraint)
        return dfa->init_state;
    // The character before the position decides, hence idx - 1; for idx 0 that is -1, in front of
    // the window.
    unsigned context = re_context_at(mctx, idx - 1);
    if (isWordContext(context))
        return dfa->init_state_word;
    if (context == 0)
        return dfa->init_state;
    // Both bits together have a prepared state. The buffer start without the newline bit, which
    // REG_NOTBOL produces, has none and is acquired on demand further down.
    if (isBegbufContext(context) && isNewlineContext(context))
        return dfa->init_state_begbuf;
    if (isNewlineContext(context))
        return dfa->init_state_nl;
    if (isBegbufContext(context))
        return re_acquire_state_context(err, dfa, dfa->init_state->entrance_nodes, context);
    return dfa->init_state;
}

// Groups the state's consuming nodes by the bytes they accept: the groups
// partition the accepted bytes; -1 when memory ran out.
int groupNodes(const re_dfa_t *dfa, const re_dfastate_t *state, re_node_set *dests_node, bitset_t *dests_ch)
{
    const re_node_set *cur_nodes = &state->nodes;
    int ndests = 0;
    // Each node's bytes are first collected in accepts and narrowed by its constraint, then dealt
    // out over the groups found so far. Whatever no group covers becomes a new group.
    for (int i = 0; i < cur_nodes->nelem; ++i) {
        const re_token_t *node = &dfa->nodes[cur_nodes->elems[i]];
        unsigned type = node->type;
        unsigned constraint = node->constraint;
        bitset_t accepts;
        memset(accepts, 0, sizeof(accepts));
        if (type == CHARACTER) {
            bitset_set(accepts, node->opr.c);
        } else if (type == SIMPLE_BRACKET) {
            bitset_merge(accepts, node->opr.sbcset);
        } else if (type == OP_PERIOD || type == OP_UTF8_PERIOD) {
            // The UTF-8 period fills the lower half of the set, bytes 0x00 to 0x7f; longer
            // characters are left to check_node_accept_bytes. In other multibyte locales just the
            // bytes that are characters by themselves count.
            if (type == OP_UTF8_PERIOD)
                memset(accepts, 0xff, sizeof(accepts) / 2);
            else if (dfa->mb_cur_max > 1)
                bitset_merge(accepts, dfa->sb_char);
            else
                memset(accepts, 0xff, sizeof(accepts));
            if (!(dfa->syntax & RE_DOT_NEWLINE))
                bitset_clear(accepts, '\n');
            if (dfa->syntax & RE_DOT_NOT_NULL)
                bitset_clear(accepts, '\0');
        } else {
            // Other node types take no single byte through the table, so they add nothing to any
            // group.
            continue;
        }

        // A constraint here speaks about the character to be consumed, so it can be settled now by
        // removing the bytes that would violate it. The finished table then needs no check for it
        // at run time.
        if (constraint) {
            if (constraint & NEXT_NEWLINE_CONSTRAINT) {
                bool fNewline = bitset_contain(accepts, '\n');
                memset(accepts, 0, sizeof(accepts));
                // Under this constraint newline is the one byte that can survive; a node that does
                // not accept it drops out.
                if (!fNewline)
                    continue;
                bitset_set(accepts, '\n');
            }
            // Consuming a byte and standing at the end of the buffer exclude each other, so such a
            // node can take no byte.
            if (constraint & NEXT_ENDBUF_CONSTRAINT)
                continue;
            if (constraint & NEXT_WORD_CONSTRAINT) {
                if (type == CHARACTER && !node->word_char)
                    continue;
                bitset_word_t any = 0;
                for (int j = 0; j < BITSET_WORDS; ++j) {
                    bitset_word_t keep = dfa->word_char[j];
                    // In a multibyte locale a byte that is no whole character cannot be judged as
                    // word or non-word by itself, so it stays in the set.
                    if (dfa->mb_cur_max > 1)
                        keep |= ~dfa->sb_char[j];
                    // The assignment is evaluated first: the word is narrowed in place, and the
                    // result is gathered in any to notice a set that became empty.
                    any |= accepts[j] &= keep;
                }
                if (!any)
                    continue;
            }
            if (constraint & NEXT_NOTWORD_CONSTRAINT) {
                if (type == CHARACTER && node->word_char)
                    continue;
                bitset_word_t any = 0;
                for (int j = 0; j < BITSET_WORDS; ++j) {
                    bitset_word_t drop = dfa->word_char[j];
                    // The mirror of the word case: just bytes that are whole characters may be
                    // dropped as word characters, and the undecidable ones stay.
                    if (dfa->mb_cur_max > 1)
                        drop &= dfa->sb_char[j];
                    any |= accepts[j] &= ~drop;
                }
                if (!any)
                    continue;
            }
        }

        int j;
        // Example: group {a,b,c} holds node 1, and node 2 accepts {b,d}. The overlap {b} stays in
        // this group, which then holds nodes 1 and 2; {a,c} moves to a new group with node 1; {d}
        // is carried on and finally becomes a group with node 2. The groups stay disjoint
        // throughout.
        for (j = 0; j < ndests; ++j) {
            // A character node has one byte, so a single bit test replaces the comparison of whole
            // sets.
            if (type == CHARACTER && !bitset_contain(dests_ch[j], node->opr.c))
                continue;
            bitset_t intersec, remains;
            bitset_word_t has_intersec = 0, not_subset = 0, not_consumed = 0;
            for (int k = 0; k < BITSET_WORDS; ++k)
                has_intersec |= intersec[k] = accepts[k] & dests_ch[j][k];
            if (!has_intersec)
                continue;
            // Splits both sides at the overlap: remains gets the group's bytes that the node
            // lacks, and accepts keeps just the node's bytes that this group lacks, for the groups
            // still to come.
            for (int k = 0; k < BITSET_WORDS; ++k) {
                not_subset |= remains[k] = ~accepts[k] & dests_ch[j][k];
                not_consumed |= accepts[k] = accepts[k] & ~dests_ch[j][k];
            }
            // The group also takes bytes this node does not: split them off.
            if (not_subset) {
                memcpy(dests_ch[ndests], remains, sizeof(bitset_t));
                memcpy(dests_ch[j], intersec, sizeof(bitset_t));
                if (re_node_set_init_copy(dests_node + ndests, &dests_node[j]) != REG_NOERROR)
                    goto error_return;
                // Counted after the copy succeeded, so that the cleanup at error_return frees
                // initialized sets alone. The copy must also precede the insert below, or the
                // split-off group would wrongly gain this node.
                ++ndests;
            }
            if (re_node_set_insert(&dests_node[j], cur_nodes->elems[i]) < 0)
                goto error_return;
            // All bytes of the node are placed. Leaving here keeps j below ndests, which skips the
            // creation of a new group.
            if (!not_consumed)
                break;
        }
        // The loop ran through, so the bytes left in accepts belong to no group. They may be none
        // at all, and an empty group must not be made, because it would break the bound on the
        // number of groups.
        if (j == ndests) {
            bitset_word_t any = 0;
            for (int k = 0; k < BITSET_WORDS; ++k)
                any |= accepts[k];
            if (!any)
                continue;
            memcpy(dests_ch[ndests], accepts, sizeof(bitset_t));
            if (re_node_set_init_1(dests_node + ndests, cur_nodes->elems[i]) != REG_NOERROR)
                goto error_return;
            ++ndests;
        }
    }
    return ndests;

error_return:
    for (int j = 0; j < ndests; ++j)
        re_node_set_free(dests_node + j);
    return -1;
}

// The work area of one table build, from the heap (it is large).
struct TableWork {
    // 256 slots suffice: the groups are disjoint and not empty, and there are 256 byte values.
    // Slot i of the arrays describes the same group, its nodes, its bytes and its destination
    // under each context.
    re_node_set dests_node[256];
    bitset_t dests_ch[256];
    re_dfastate_t *dest_states[256];
    re_dfastate_t *dest_states_word[256];
    re_dfastate_t *dest_states_nl[256];
};

// The state's transition table: one entry per byte, or two (the second for
// a byte after a word character) where word context decides in multibyte
// locales.
bool buildTrtable(re_dfa_t *dfa, re_dfastate_t *state)
{
    TableWork *work = (TableWork *)malloc(sizeof(TableWork));
    if (work == nullptr)
        return false;
    // On success exactly one of the two pointers is set, which is how transitStateSlow tells the
    // layouts apart; on failure both stay null.
    state->trtable = state->word_trtable = nullptr;
    int ndests = groupNodes(dfa, state, work->dests_node, work->dests_ch);
    if (ndests <= 0) {
        free(work);
        if (ndests < 0)
            return false;
        // No byte leads anywhere, yet a table of nulls is stored: each lookup then reports a dead
        // step, and the state is not built again at the next visit.
        state->trtable = (re_dfastate_t **)calloc(256, sizeof(re_dfastate_t *));
        if (state->trtable == nullptr)
            return false;
        re_dfa_charge(dfa, 256 * sizeof(re_dfastate_t *));
        return true;
    }

    bool ok = false, need_word_trtable = false;
    bitset_t acceptable;
    memset(acceptable, 0, sizeof(acceptable));
    re_node_set follows;
    re_node_set_init_empty(&follows);
    for (int i = 0; i < ndests; ++i) {
        // Resets the count but keeps the storage, so one set serves all groups and is freed once
        // at the end.
        follows.nelem = 0;
        const re_node_set *group = &work->dests_node[i];
        for (int j = 0; j < group->nelem; ++j) {
            int next_node = dfa->nexts[group->elems[j]];
            // The destination is the union of the epsilon closures of the successors of all nodes
            // in the group; -1 marks a node without a successor.
            if (next_node != -1 && re_node_set_merge(&follows, dfa->eclosures + next_node) != REG_NOERROR)
                goto out_free;
        }
        reg_errcode_t err;
        work->dest_states[i] = re_acquire_state_context(&err, dfa, &follows, 0);
        // A null state by itself is a legal dead destination; it is a failure just when err says
        // so.
        if (work->dest_states[i] == nullptr && err != REG_NOERROR)
            goto out_free;
        // With constraints among the destination nodes, the byte consumed decides which of them
        // hold, so variants for a word character and for a newline are acquired too.
        if (work->dest_states[i] != nullptr && work->dest_states[i]->has_constraint) {
            work->dest_states_word[i] = re_acquire_state_context(&err, dfa, &follows, CONTEXT_WORD);
            if (work->dest_states_word[i] == nullptr && err != REG_NOERROR)
                goto out_free;
            // In a multibyte locale the byte alone does not tell whether the character it ends is
            // a word character. If that makes a difference for some group, the choice is put off
            // to the lookup, through the doubled table.
            if (work->dest_states[i] != work->dest_states_word[i] && dfa->mb_cur_max > 1)
                need_word_trtable = true;
            work->dest_states_nl[i] = re_acquire_state_context(&err, dfa, &follows, CONTEXT_NEWLINE);
            if (work->dest_states_nl[i] == nullptr && err != REG_NOERROR)
                goto out_free;
        } else {
            work->dest_states_word[i] = work->dest_states_nl[i] = work->dest_states[i];
        }
        bitset_merge(acceptable, work->dests_ch[i]);
    }

    {
        // The braces keep these variables out of the scope of out_free, since a goto may not jump
        // past their initialization.
        size_t entries = need_word_trtable ? 512 : 256;
        re_dfastate_t **trtable = (re_dfastate_t **)calloc(entries, sizeof(re_dfastate_t *));
        if (trtable == nullptr)
            goto out_free;
        for (int ch = 0; ch < 256; ++ch) {
            // Bytes outside acceptable keep the null that calloc gave them. The test also
            // guarantees that the search for the group below ends, because acceptable is the union
            // of the groups.
            if (!bitset_contain(acceptable, (unsigned char)ch))
                continue;
            int j = 0;
            while (!bitset_contain(work->dests_ch[j], (unsigned char)ch))
                ++j;
            // With the doubled table the lookup picks the half by context. Otherwise the byte
            // settles the context here, and a word byte gets the word variant stored directly.
            if (need_word_trtable) {
                trtable[ch] = work->dest_states[j];
                trtable[ch + 256] = work->dest_states_word[j];
            } else {
                trtable[ch] = bitset_contain(dfa->word_char, (unsigned char)ch) ? work->dest_states_word[j]
                                                                                : work->dest_states[j];
            }
        }
        // Newline has its own context, so its entry from the loop above is replaced, in both
        // halves if there are two. The groups are disjoint, so the first one holding newline is
        // the right one.
        if (bitset_contain(acceptable, '\n')) {
            for (int j = 0; j < ndests; ++j) {
                if (bitset_contain(work->dests_ch[j], '\n')) {
                    trtable['\n'] = work->dest_states_nl[j];
                    if (need_word_trtable)
                        trtable['\n' + 256] = work->dest_states_nl[j];
                    break;
                }
            }
        }
        // The state now owns the table, and the size charged counts toward the cache budget that
        // the search loops watch.
        if (need_word_trtable)
            state->word_trtable = trtable;
        else
            state->trtable = trtable;
        re_dfa_charge(dfa, entries * sizeof(re_dfastate_t *));
        ok = true;
    }

// Success and failure both end here. Each of the ndests node sets was initialized by groupNodes,
// so all can be freed however far the loop got.
out_free:
    re_node_set_free(&follows);
    for (int i = 0; i < ndests; ++i)
        re_node_set_free(&work->dests_node[i]);
    free(work);
    return ok;
}

// Logs, at the end of each multibyte character that a node of the state
// accepts here, the state after it.
reg_errcode_t transitStateMb(re_match_context_t *mctx, const re_dfastate_t *pstate)
{
    re_dfa_t *dfa = mctx->dfa;
    for (int i = 0; i < pstate->nodes.nelem; ++i) {
        int cur_node_idx = pstate->nodes.elems[i];
        const re_token_t *node = &dfa->nodes[cur_node_idx];
        if (!node->accept_mb)
            continue;
        // The constraint is tested against the character at the read position, the one the node
        // would consume.
        if (node->constraint && !re_next_constraint_ok(node->constraint, re_context_at(mctx, re_cur_idx(mctx))))
            continue;
        int naccepted = check_node_accept_bytes(dfa, cur_node_idx, &mctx->input, re_cur_idx(mctx));
        if (naccepted == 0)
            continue;
        // Example: at position 4 a node accepting a 3-byte character leads to position 7, and the
        // state is logged there while the byte steps for 5 and 6 may well die.
        int dest_idx = re_cur_idx(mctx) + naccepted;
        if (naccepted > mctx->max_mb_elem_len)
            mctx->max_mb_elem_len = naccepted;
        // Must come before the log is read: it may move the log to a larger block, and it clears
        // the slots between the old top and dest_idx that would otherwise hold leftovers.
        reg_errcode_t err = clean_state_log_if_needed(mctx, dest_idx);
        if (err != REG_NOERROR)
            return err;
        assert(dfa->nexts[cur_node_idx] != -1);
        const re_node_set *new_nodes = dfa->eclosures + dfa->nexts[cur_node_idx];
        re_dfastate_t *dest_state = mctx->state_log[dest_idx];
        re_node_set dest_nodes;
        if (dest_state == nullptr) {
            // Borrows the element array of the closure instead of copying it. That is why the set
            // is freed below just in the other case, where the union allocated its own.
            dest_nodes = *new_nodes;
        } else {
            err = re_node_set_init_union(&dest_nodes, dest_state->entrance_nodes, new_nodes);
            if (err != REG_NOERROR)
                return err;
        }
        // The context of the destination is given by the last byte consumed, one before dest_idx.
        unsigned context = re_context_at(mctx, dest_idx - 1);
        mctx->state_log[dest_idx] = re_acquire_state_context(&err, dfa, &dest_nodes, context);
        if (dest_state != nullptr)
            re_node_set_free(&dest_nodes);
        if (mctx->state_log[dest_idx] == nullptr && err != REG_NOERROR)
            return err;
    }
    return REG_NOERROR;
}

// One step where the table is not built yet, or multibyte nodes or word
// context decide.
re_dfastate_t *transitStateSlow(reg_errcode_t *err, re_match_context_t *mctx, re_dfastate_t *state)
{
    // Has to run before the byte is fetched, because the multibyte nodes are tested at the current
    // read position.
    if (state->accept_mb) {
        *err = transitStateMb(mctx, state);
        if (*err != REG_NOERROR)
            return nullptr;
    }
    unsigned char ch = fetchByte(&mctx->input);
    // Goes round at most twice: if neither table exists one is built, and the next pass finds it.
    for (;;) {
        if (state->trtable != nullptr)
            return state->trtable[ch];
        if (state->word_trtable != nullptr) {
            // fetchByte has already advanced the position, so minus one means the byte just
            // consumed. A word context selects the upper half of the table, entry ch + 256.
            unsigned context = re_context_at(mctx, re_cur_idx(mctx) - 1);
            return state->word_trtable[isWordContext(context) ? ch + 256 : ch];
        }
        if (!buildTrtable(mctx->dfa, state)) {
            *err = REG_ESPACE;
            return nullptr;
        }
    }
}

// One step: the state after the byte at the read position, most often one
// lookup in the state's table.
inline re_dfastate_t *transitState(reg_errcode_t *err, re_match_context_t *mctx, re_dfastate_t *state)
{
    // A state with multibyte nodes must take the slow way even if its table exists, or its longer
    // characters would not be logged.
    if (state->trtable != nullptr && !state->accept_mb)
        return state->trtable[fetchByte(&mctx->input)];
    return transitStateSlow(err, mctx, state);
}

// Joins the state just reached with what the log already holds at the
// read position, and evaluates its back-references.
re_dfastate_t *mergeStateWithLog(reg_errcode_t *err, re_match_context_t *mctx, re_dfastate_t *next_state)
{
    re_dfa_t *dfa = mctx->dfa;
    int cur_idx = re_cur_idx(mctx);
    // Slots above the top may hold leftovers of an earlier run or uninitialized memory, so they
    // are overwritten without being read.
    if (cur_idx > mctx->state_log_top) {
        mctx->state_log[cur_idx] = next_state;
        mctx->state_log_top = cur_idx;
    } else if (mctx->state_log[cur_idx] == nullptr) {
        mctx->state_log[cur_idx] = next_state;
    } else {
        re_dfastate_t *pstate = mctx->state_log[cur_idx];
        re_node_set next_nodes;
        // A null next_state means that the byte step died and the logged state carries on alone.
        // Its node set is then borrowed, not copied, and must not be freed.
        bool fOwned = next_state != nullptr;
        if (fOwned) {
            *err = re_node_set_init_union(&next_nodes, next_state->entrance_nodes, pstate->entrance_nodes);
            if (*err != REG_NOERROR)
                return nullptr;
        } else {
            next_nodes = *pstate->entrance_nodes;
        }
        // The merged set is acquired anew under the context at this position, as the constraints
        // have to be applied to the union.
        unsigned context = re_context_at(mctx, cur_idx - 1);
        next_state = mctx->state_log[cur_idx] = re_acquire_state_context(err, dfa, &next_nodes, context);
        if (fOwned)
            re_node_set_free(&next_nodes);
    }

    // Subexpression starts at this position are recorded before the back-references are evaluated,
    // which work from them.
    if (dfa->nbackref && next_state != nullptr) {
        *err = check_subexp_matching_top(mctx, &next_state->nodes, cur_idx);
        if (*err != REG_NOERROR)
            return nullptr;
        if (next_state->has_backref) {
            *err = transit_state_bkref(mctx, &next_state->nodes);
            if (*err != REG_NOERROR)
                return nullptr;
            // The slot is read again rather than the local variable trusted, so that a state put
            // there during the back-reference step is the one returned.
            next_state = mctx->state_log[cur_idx];
        }
    }
    return next_state;
}

// After a dead step: the next logged position (a multibyte character or a
// back-reference reached it) where the run lives on.
re_dfastate_t *findRecoverState(reg_errcode_t *err, re_match_context_t *mctx)
{
    re_dfastate_t *cur_state;
    do {
        // Taken anew on each round, since evaluating back-references in the merge may log states
        // further ahead.
        int max = mctx->state_log_top;
        int cur_str_idx = re_cur_idx(mctx);
        do {
            // Beyond the top nothing is logged, so the run is over. Example: dead at position 4
            // with a state logged at 6 and top 6, the loop passes the empty slot 5 and resumes at
            // 6.
            if (++cur_str_idx > max)
                return nullptr;
            mctx->input.cur_idx++;
        } while (mctx->state_log[cur_str_idx] == nullptr);
        // Merging with null still matters: it runs the back-reference work for the logged state,
        // and that can fail or leave no state, in which case the search goes on.
        cur_state = mergeStateWithLog(err, mctx, nullptr);
    } while (*err == REG_NOERROR && cur_state == nullptr);
    return cur_state;
}

// Whether the buffers must grow before the byte at idx can be read.
inline bool needsMoreInput(const re_string_t *pstr, int idx)
{
    // The second test covers buffers with room that are filled just in part; once valid_len equals
    // len there is nothing more to load.
    return idx >= pstr->bufs_len || (idx >= pstr->valid_len && pstr->valid_len < pstr->len);
}

// How far steps may read without growing the buffers: a step that reads
// the byte at idx needs idx + 1 <= this.
inline int fastLimit(const re_string_t *pstr)
{
    // Mirrors needsMoreInput, solved for the limit. Example: stop 100, len 100, bufs_len and
    // valid_len 16 give 15, so the byte at 14 may be read directly, while the one at 15 goes
    // through the branch that extends the buffers.
    int lim = pstr->stop;
    if (lim > pstr->bufs_len - 1)
        lim = pstr->bufs_len - 1;
    if (pstr->valid_len < pstr->len && lim > pstr->valid_len - 1)
        lim = pstr->valid_len - 1;
    return lim;
}

// Steps that reach no match and leave no initial state need no
// bookkeeping: runs them in the tables up to the one that dies or matches,
// reading below fast_lim, and gives the state reached.
re_dfastate_t *runTables(re_string_t *in, re_dfastate_t *state, int fast_lim)
{
    const unsigned char *mbs = in->mbs;
    int idx = in->cur_idx;
    while (idx < fast_lim && state->trtable != nullptr) {
        re_dfastate_t *next = state->trtable[mbs[idx]];
        // Stops in front of the byte that dies or matches without consuming it, so the caller's
        // loop repeats that step with its full bookkeeping.
        if (next == nullptr || next->halt)
            break;
        state = next;
        ++idx;
    }
    in->cur_idx = idx;
    return state;
}

// Past the cache's budget, where no state but cur is held: flush and find
// cur again from a copy of its nodes.
re_dfastate_t *flushKeeping(reg_errcode_t *err, re_dfa_t *dfa, re_dfastate_t *cur, bool fContext)
{
    // The copy is needed because the sets belong to the state, which does not outlive the flush.
    // fContext chooses between the unfiltered entrance nodes, to be filtered again by the context,
    // and the filtered nodes as they are, for the joined states of anyMatchAhead.
    re_node_set copy;
    *err = re_node_set_init_copy(&copy, fContext ? cur->entrance_nodes : &cur->nodes);
    if (*err != REG_NOERROR)
        return nullptr;
    unsigned context = cur->context;
    re_dfa_flush_states(dfa);
    re_dfastate_t *state = fContext ? re_acquire_state_context(err, dfa, &copy, context)
                                    : re_acquire_state(err, dfa, &copy);
    re_node_set_free(&copy);
    return state;
}

// The run from the window start: the end of the longest match (or of the
// first, when longest is not wanted), -1 for none, -2 when memory ran out.
// With p_match_first, a run that stays in its initial state moves the
// candidate past the positions it covered.
// Built once for a search with a state log and once without (fLog), so
// that neither loop carries the other's steps.
template <bool fLog>
int checkMatching(re_match_context_t *mctx, bool fl_longest_match, int *p_match_first, int *p_steps)
{
    re_dfa_t *dfa = mctx->dfa;
    reg_errcode_t err = REG_NOERROR;
    int match_last = -1;
    bool match = false;
    int cur_str_idx = re_cur_idx(mctx);
    // Tracking the initial state makes sense just when the caller lets the candidate be moved.
    bool at_init_state = p_match_first != nullptr;
    int next_start_idx = cur_str_idx;

    re_dfastate_t *cur_state = acquireInitState(&err, mctx, cur_str_idx);
    if (cur_state == nullptr)
        return -2;

    if (fLog) {
        mctx->state_log[cur_str_idx] = cur_state;
        if (dfa->nbackref) {
            // With back-references the outcome depends on where the run began, so no start may be
            // skipped on the ground that the state is the same.
            at_init_state = false;
            if (check_subexp_matching_top(mctx, &cur_state->nodes, 0) != REG_NOERROR)
                return -2;
            if (cur_state->has_backref && transit_state_bkref(mctx, &cur_state->nodes) != REG_NOERROR)
                return -2;
        }
    }

    // The pattern may match the empty string at the start. A constrained final state counts just
    // if its constraint holds at this position.
    if (cur_state->halt && (!cur_state->has_constraint || check_halt_state_context(mctx, cur_state, cur_str_idx))) {
        if (!fl_longest_match)
            return cur_str_idx;
        match_last = cur_str_idx;
        match = true;
    }

    re_string_t *in = &mctx->input;
    // Without a log most steps are one lookup in a built table, as long as
    // the buffers hold the next byte: up to fast_lim.
    int fast_lim = fastLimit(in);
    while (!atEnd(in)) {
        re_dfastate_t *old_state = cur_state;
        int next_char_idx = in->cur_idx + 1;
        // The quick way needs a plain table and a byte already in the buffers. No budget check is
        // needed here, as no state is added by a lookup.
        if (!fLog && cur_state->trtable != nullptr && next_char_idx <= fast_lim) {
            cur_state = cur_state->trtable[in->mbs[in->cur_idx++]];
            if (cur_state == nullptr)
                break;
            // runTables does no bookkeeping, so it is kept for runs that have left the initial
            // state, where the candidate can no longer move.
            if (!at_init_state && !cur_state->halt)
                cur_state = runTables(in, cur_state, fast_lim);
        } else {
            // The buffers must grow before the step, because the context lookups after it look at
            // next_char_idx. Growing can move and refill them, so the limit is computed again
            // right after.
            if (needsMoreInput(in, next_char_idx) && extend_buffers(mctx, next_char_idx + 1) != REG_NOERROR)
                return -2;
            fast_lim = fastLimit(in);

            cur_state = transitState(&err, mctx, cur_state);
            if (err != REG_NOERROR)
                return -2;
            // States are added only where a table was built: past the
            // budget, and where nothing but the current state is held, flush.
            if (cur_state != nullptr && !fLog && re_dfa_over_budget(dfa)) {
                // Remembered before the flush: afterwards the same state may be a different
                // object, and the comparison further down would wrongly end the initial phase.
                bool fInit = old_state == cur_state;
                cur_state = flushKeeping(&err, dfa, cur_state, true);
                if (cur_state == nullptr)
                    return -2;
                if (fInit)
                    old_state = cur_state;
            } else if (fLog && dfa->state_bytes > mctx->tables_base + RE_STATE_CACHE_BUDGET) {
                // The log holds states; their tables may still go, each
                // time they have grown by a budget's worth.
                re_dfa_drop_tables(dfa);
                mctx->tables_base = dfa->state_bytes;
            }
            if (fLog)
                cur_state = mergeStateWithLog(&err, mctx, cur_state);

            if (cur_state == nullptr) {
                if (err != REG_NOERROR)
                    return -2;
                // A dead byte step ends the run unless a log holds a state further on. Looking for
                // one is pointless once a match exists and the longest is not wanted.
                if (!fLog || (match && !fl_longest_match) || (cur_state = findRecoverState(&err, mctx)) == nullptr) {
                    if (err != REG_NOERROR)
                        return -2;
                    break;
                }
            }
        }

        // While the state equals the initial one, a run begun at the next position would be in the
        // same situation, so the candidate may move along. The first different state ends this for
        // good.
        if (at_init_state) {
            if (old_state == cur_state)
                next_start_idx = next_char_idx;
            else
                at_init_state = false;
        }

        if (cur_state->halt &&
            (!cur_state->has_constraint || check_halt_state_context(mctx, cur_state, re_cur_idx(mctx)))) {
            // The last match seen is the longest, as positions just grow. Clearing p_match_first
            // pins the start, which must not move once a match from it is known.
            match_last = re_cur_idx(mctx);
            match = true;
            p_match_first = nullptr;
            if (!fl_longest_match)
                break;
        }
    }

    *p_steps = re_cur_idx(mctx) + 1;
    // Example: a run from candidate 5 that stays in its initial state for 3 bytes moves it to 8,
    // and the caller's loop then goes on with 9. Start 8 would go through the same bytes from the
    // same state as the run that has just ended.
    if (p_match_first != nullptr)
        *p_match_first += next_start_idx;
    return match_last;
}

// A few joined states remembered by the pointers they were made from.
struct JoinMemo {
    // A direct-mapped table: a pair that hashes to a taken slot replaces the entry there. It holds
    // bare pointers, so it must be cleared when the states are flushed, or a reused address could
    // give a false hit.
    static constexpr int kSize = 64;
    struct {
        const re_dfastate_t *from, *init, *joined;
    } slot[kSize];
    void clear() { memset(slot, 0, sizeof(slot)); }
};

// The state of from's nodes and init's, as a state of no context (both
// sets are already filtered by the context at this position).
re_dfastate_t *joinInitial(reg_errcode_t *err, re_match_context_t *mctx, JoinMemo *memo, re_dfastate_t *from,
                           re_dfastate_t *init)
{
    // Nothing survived the step, or what survived is the initial state itself: in both cases the
    // union is init and no set has to be built.
    if (from == nullptr || from == init)
        return init;
    unsigned h = (unsigned)(((size_t)from >> 4) ^ ((size_t)init >> 6)) % JoinMemo::kSize;
    if (memo->slot[h].from == from && memo->slot[h].init == init)
        return (re_dfastate_t *)memo->slot[h].joined;
    // Taken from nodes rather than entrance_nodes, and acquired without a context, so that no
    // constraint is applied a second time.
    re_node_set set;
    *err = re_node_set_init_union(&set, &from->nodes, &init->nodes);
    if (*err != REG_NOERROR)
        return nullptr;
    re_dfastate_t *joined = re_acquire_state(err, mctx->dfa, &set);
    re_node_set_free(&set);
    if (joined == nullptr)
        return nullptr;
    memo->slot[h].from = from;
    memo->slot[h].init = init;
    memo->slot[h].joined = joined;
    return joined;
}

// One forward pass from `from` with the initial state joined at every
// position up to join_last: whether any match starting in [from,
// join_last] exists (1), none does (0), or memory ran out (-2).  For
// patterns without back-references or multibyte steps only.
int anyMatchAhead(re_match_context_t *mctx, int from, int join_last)
{
    re_dfa_t *dfa = mctx->dfa;
    reg_errcode_t err = re_string_reconstruct(&mctx->input, from, mctx->eflags);
    if (err != REG_NOERROR)
        return -2;
    // From here on the limit is relative to the window, like the read position. Example: from 100
    // and join_last 130 give 30.
    join_last -= from;
    JoinMemo *memo = (JoinMemo *)malloc(sizeof(JoinMemo));
    if (memo == nullptr)
        return -2;
    memo->clear();
    int result = -2;
    re_dfastate_t *cur = acquireInitState(&err, mctx, 0);
    // cur stands for all starts tried so far at once, so a final state tells that some start
    // matches but not which one. Leaving the loop by a null state or an error keeps result at -2.
    while (cur != nullptr) {
        int idx = re_cur_idx(mctx);
        if (cur->halt && (!cur->has_constraint || check_halt_state_context(mctx, cur, idx))) {
            result = 1;
            break;
        }
        if (atEnd(&mctx->input)) {
            result = 0;
            break;
        }
        if (re_dfa_over_budget(dfa)) {
            // The memo goes together with the states it points to, and cur is the one state
            // carried across.
            memo->clear();
            if ((cur = flushKeeping(&err, dfa, cur, false)) == nullptr)
                break;
        }
        if (needsMoreInput(&mctx->input, idx + 1) && extend_buffers(mctx, idx + 2) != REG_NOERROR)
            break;
        re_dfastate_t *next = transitState(&err, mctx, cur);
        if (err != REG_NOERROR)
            break;
        // Past the last permitted start no new run may begin, so the pass just follows the runs
        // under way and ends with 0 when they die.
        if (idx + 1 > join_last) {
            if (next == nullptr) {
                result = 0;
                break;
            }
            cur = next;
            continue;
        }
        // The initial state is chosen anew for each position, since the character before it may
        // change which constraints hold.
        re_dfastate_t *init = acquireInitState(&err, mctx, idx + 1);
        if (init == nullptr)
            break;
        cur = joinInitial(&err, mctx, memo, next, init);
    }
    free(memo);
    return result;
}

}  // namespace

// Each constraint bit that is set must be met by the context, so a constraint of 0 passes
// everywhere and contradictory bits pass nowhere.
bool re_next_constraint_ok(unsigned constraint, unsigned context)
{
    return !(((constraint & NEXT_WORD_CONSTRAINT) && !isWordContext(context)) ||
             ((constraint & NEXT_NOTWORD_CONSTRAINT) && isWordContext(context)) ||
             ((constraint & NEXT_NEWLINE_CONSTRAINT) && !isNewlineContext(context)) ||
             ((constraint & NEXT_ENDBUF_CONSTRAINT) && !(context & CONTEXT_ENDBUF)));
}

// Tests one node against the single byte at idx, without the tables. Node types that need several
// bytes or none give false.
bool check_node_accept(const re_match_context_t *mctx, const re_token_t *node, int idx)
{
    unsigned char ch = re_string_byte_at(&mctx->input, idx);
    switch (node->type) {
    case CHARACTER:
        if (node->opr.c != ch)
            return false;
        break;
    case SIMPLE_BRACKET:
        if (!bitset_contain(node->opr.sbcset, ch))
            return false;
        break;
    case OP_UTF8_PERIOD:
        if (ch >= 0x80)
            return false;
        // An ASCII byte under the UTF-8 period obeys the same newline and null rules as the
        // ordinary period.
        [[fallthrough]];
    case OP_PERIOD:
        if ((ch == '\n' && !(mctx->dfa->syntax & RE_DOT_NEWLINE)) || (ch == '\0' && (mctx->dfa->syntax & RE_DOT_NOT_NULL)))
            return false;
        break;
    default:
        return false;
    }
    // The context is that of idx itself, since the constraint is about the byte being consumed.
    return !node->constraint || re_next_constraint_ok(node->constraint, re_context_at(mctx, idx));
}

// Gives the length in bytes of the multibyte character the node accepts at str_idx, or 0.
// Single-byte characters give 0 as well, because the transition tables already handle them and
// counting them here would take them twice.
int check_node_accept_bytes(const re_dfa_t *dfa, int node_idx, const re_string_t *input, int str_idx)
{
    const re_token_t *node = dfa->nodes + node_idx;
    // Checks the UTF-8 form directly on the bytes, without wide characters. Example: e2 82 ac has
    // a lead byte between e0 and ef, so the length is 3; 82 and ac both lie in 80 to bf, and the
    // result is 3.
    if (node->type == OP_UTF8_PERIOD) {
        unsigned char c = re_string_byte_at(input, str_idx);
        // Below 0xc2 lie ASCII, continuation bytes and the leads c0 and c1, which could just start
        // overlong forms. A lead byte at the very end of the input has no room for its second
        // byte.
        if (c < 0xc2 || str_idx + 1 >= input->len)
            return 0;
        unsigned char d = re_string_byte_at(input, str_idx + 1);
        int char_len;
        if (c < 0xe0)
            return d < 0x80 || d > 0xbf ? 0 : 2;
        if (c < 0xf0) {
            char_len = 3;
            // Refuses overlong forms: after e0 a second byte below a0 would encode a value that
            // fits in two bytes. The longer lengths have the same kind of test with their own
            // bounds.
            if (c == 0xe0 && d < 0xa0)
                return 0;
        } else if (c < 0xf8) {
            char_len = 4;
            if (c == 0xf0 && d < 0x90)
                return 0;
        } else if (c < 0xfc) {
            char_len = 5;
            if (c == 0xf8 && d < 0x88)
                return 0;
        } else if (c < 0xfe) {
            char_len = 6;
            if (c == 0xfc && d < 0x84)
                return 0;
        } else {
            return 0;
        }
        if (str_idx + char_len > input->len)
            return 0;
        for (int i = 1; i < char_len; ++i) {
            d = re_string_byte_at(input, str_idx + i);
            if (d < 0x80 || d > 0xbf)
                return 0;
        }
        return char_len;
    }

    int char_len = re_string_char_size_at(input, str_idx);
    if (node->type == OP_PERIOD) {
        if (char_len <= 1)
            return 0;
        wint_t wc = re_string_wchar_at(input, str_idx);
        if ((!(dfa->syntax & RE_DOT_NEWLINE) && wc == L'\n') || ((dfa->syntax & RE_DOT_NOT_NULL) && wc == 0))
            return 0;
        return char_len;
    }
    // Of the remaining types just a bracket with multibyte content can match here, and it too
    // leaves single bytes to the tables.
    if (node->type != COMPLEX_BRACKET || char_len <= 1)
        return 0;

    const re_charset_t *cset = node->opr.mbcset;
    wint_t wc = re_string_wchar_at(input, str_idx);
    bool fMatch = false;
    // Single characters, classes and ranges are tried in turn, and the first hit ends the search;
    // the result is inverted at the end for a negated bracket.
    for (int i = 0; i < cset->nmbchars && !fMatch; ++i)
        fMatch = (wint_t)cset->mbchars[i] == wc;
    for (int i = 0; i < cset->nchar_classes && !fMatch; ++i)
        fMatch = iswctype(wc, cset->char_classes[i]) != 0;
    if (!fMatch && cset->nranges > 0) {
        // wcscoll compares terminated strings, so the character and the range ends are each
        // wrapped in a two-element array. Membership in a range thus follows the collation order
        // of the locale, not the code values.
        wchar_t cmp[2] = {(wchar_t)wc, 0};
        for (int i = 0; i < cset->nranges && !fMatch; ++i) {
            wchar_t lo[2] = {cset->range_starts[i], 0}, hi[2] = {cset->range_ends[i], 0};
            fMatch = wcscoll(lo, cmp) <= 0 && wcscoll(cmp, hi) <= 0;
        }
    }
    if (cset->non_match)
        return fMatch ? 0 : char_len;
    return fMatch ? char_len : 0;
}

// Grows the window buffers by doubling, capped at the input length but at least to min_len, and
// the log with them. Example: bufs_len 64 and len 100 give 100 rather than 128. Buffers and log
// may move, so callers must not keep pointers into them across the call.
reg_errcode_t extend_buffers(re_match_context_t *mctx, int min_len)
{
    re_string_t *pstr = &mctx->input;
    // Saved before the reallocation changes bufs_len. The extra entry is for the position after
    // the last byte.
    int old_entries = pstr->bufs_len + 1;
    if (pstr->bufs_len >= INT_MAX / 2 && min_len <= pstr->bufs_len)
        return REG_ESPACE;
    int new_len = pstr->bufs_len * 2;
    if (pstr->bufs_len >= INT_MAX / 2 || new_len > pstr->len)
        new_len = pstr->len;
    if (new_len < min_len)
        new_len = min_len;
    reg_errcode_t err = re_string_realloc_buffers(pstr, new_len);
    if (err != REG_NOERROR)
        return err;
    if (mctx->state_log != nullptr) {
        size_t cb;
        if (!re_size_ok((size_t)pstr->bufs_len + 1, sizeof(re_dfastate_t *), &cb))
            return REG_ESPACE;
        re_dfastate_t **log;
        // The first log may be the array inside the context, which realloc must not touch, so its
        // entries are copied to the heap. Later growth reallocates that block. The new entries are
        // not cleared here; clean_state_log_if_needed does that when they come into use.
        if (mctx->state_log == mctx->state_log_local) {
            log = (re_dfastate_t **)malloc(cb);
            if (log != nullptr)
                memcpy(log, mctx->state_log, sizeof(re_dfastate_t *) * (size_t)old_entries);
        } else {
            log = (re_dfastate_t **)realloc(mctx->state_log, cb);
        }
        // On failure the old log is still valid and still held by the context, so the normal
        // cleanup releases it.
        if (log == nullptr)
            return REG_ESPACE;
        mctx->state_log = log;
    }
    return re_string_build(pstr);
}

// Makes a slot ahead of the read position usable: grows the buffers if it lies beyond them, then
// raises the top to it.
reg_errcode_t clean_state_log_if_needed(re_match_context_t *mctx, int next_state_log_idx)
{
    const re_string_t *pstr = &mctx->input;
    if ((next_state_log_idx >= pstr->bufs_len && pstr->bufs_len < pstr->len) ||
        (next_state_log_idx >= pstr->valid_len && pstr->valid_len < pstr->len)) {
        reg_errcode_t err = extend_buffers(mctx, next_state_log_idx + 1);
        if (err != REG_NOERROR)
            return err;
    }
    int top = mctx->state_log_top;
    if (top < next_state_log_idx) {
        // Clears the slots from top + 1 up to and including the new top. Example: top 3 and index
        // 6 clear 4, 5 and 6. A null there means that no state was logged.
        memset(mctx->state_log + top + 1, 0, sizeof(re_dfastate_t *) * (size_t)(next_state_log_idx - top));
        mctx->state_log_top = next_state_log_idx;
    }
    return REG_NOERROR;
}

// Finds an end node of the state whose constraint holds at idx, and returns its node index, or 0
// for none. Callers use it as a yes or no, and re_search_internal also keeps it as the last node
// of the match.
int check_halt_state_context(const re_match_context_t *mctx, const re_dfastate_t *state, int idx)
{
    assert(state->halt);
    unsigned context = re_context_at(mctx, idx);
    for (int i = 0; i < state->nodes.nelem; ++i) {
        int node = state->nodes.elems[i];
        const re_token_t *token = &mctx->dfa->nodes[node];
        if (token->type == END_OF_RE && (!token->constraint || re_next_constraint_ok(token->constraint, context)))
            return node;
    }
    return 0;
}

// Tries starts from start toward start + range, both included, going backward for a negative
// range, and takes the first that matches. Registers are written on success just for the entries
// the caller passed.
reg_errcode_t re_search_internal(const regex_t *preg, const char *string, int length, int start, int range, int stop,
                                 size_t nmatch, regmatch_t pmatch[], int eflags)
{
    re_dfa_t *dfa = preg->buffer;
    const unsigned char *t = preg->translate;
    // The fastmap tells which bytes can begin a match. It is of no use for a single start, and it
    // would be wrong for a pattern that can match the empty string, which needs no byte at all.
    const char *fastmap =
        preg->fastmap != nullptr && preg->fastmap_accurate && range != 0 && !preg->can_be_null ? preg->fastmap
                                                                                                : nullptr;
    // Entries beyond the pattern's subexpressions are set aside and filled with -1 at the end.
    // Example: nmatch 10 with 2 subexpressions gives 7 extra and leaves nmatch 3.
    size_t extra_nmatch = nmatch > preg->re_nsub ? nmatch - (preg->re_nsub + 1) : 0;
    nmatch -= extra_nmatch;

    if (preg->used == 0 || dfa == nullptr || dfa->init_state == nullptr || dfa->init_state_word == nullptr ||
        dfa->init_state_nl == nullptr || dfa->init_state_begbuf == nullptr)
        return REG_NOMATCH;

    // A pattern that can match only at the buffer start, or only there and
    // after a newline.
    bool fLineStarts = false;
    if (dfa->init_state->nodes.nelem == 0 && dfa->init_state_word->nodes.nelem == 0) {
        if (dfa->init_state_nl->nodes.nelem == 0 || !preg->newline_anchor) {
            // The buffer start is the one possible place, so the search fails unless one end of
            // the range is 0, and otherwise shrinks to that single start.
            if (start != 0 && start + range != 0)
                return REG_NOMATCH;
            start = range = 0;
        } else {
            fLineStarts = true;
        }
    }

    // States kept from earlier searches are not held by anyone now.
    if (re_dfa_over_budget(dfa))
        re_dfa_flush_states(dfa);

    // With no registers wanted and no back-references, a yes or no is enough, and the run may stop
    // at the first final state.
    bool fl_longest_match = nmatch != 0 || dfa->nbackref;
    re_match_context_t mctx;
    // The large local log at the end is left out to save time; it is cleared when chosen, as far
    // as it is needed. Fields that rely on starting at zero must therefore stand before it.
    memset(&mctx, 0, offsetof(re_match_context_t, state_log_local));
    mctx.dfa = dfa;
    int match_first = start;
    reg_errcode_t err = re_string_allocate(&mctx.input, string, length, (int)dfa->nodes_len + 1, preg->translate,
                                           (preg->syntax & RE_ICASE) != 0, dfa);
    if (err != REG_NOERROR)
        goto free_return;
    mctx.input.stop = stop;
    mctx.input.raw_stop = stop;
    mctx.input.newline_anchor = preg->newline_anchor;

    err = match_ctx_init(&mctx, eflags, dfa->nbackref * 2);
    if (err != REG_NOERROR)
        goto free_return;
    {
        // Example: length 1000 gives 67108864 + 1000000 = 68108864. The product is formed in 64
        // bits, as the square of an int length would overflow an int.
        unsigned long long n = (unsigned long long)length;
        mctx.bkref_budget = (1ull << 26) + n * n;
    }

    // A log is needed to rebuild subexpression positions and to hold states reached by multibyte
    // steps; other searches run without one. Small logs use the array in the context and avoid the
    // heap.
    if (nmatch > 1 || dfa->has_mb_node) {
        size_t cb;
        if (!re_size_ok((size_t)mctx.input.bufs_len + 1, sizeof(re_dfastate_t *), &cb)) {
            err = REG_ESPACE;
            goto free_return;
        }
        if (cb <= sizeof(mctx.state_log_local)) {
            mctx.state_log = mctx.state_log_local;
            memset(mctx.state_log, 0, cb);
        } else {
            mctx.state_log = (re_dfastate_t **)calloc(1, cb);
        }
        if (mctx.state_log == nullptr) {
            err = REG_ESPACE;
            goto free_return;
        }
    }
    // The context in front of the string: normally it counts as after a newline, but REG_NOTBOL
    // takes that away and leaves just the buffer start.
    mctx.input.tip_context = eflags & REG_NOTBOL ? CONTEXT_BEGBUF : CONTEXT_NEWLINE | CONTEXT_BEGBUF;

    {
        int incr = range < 0 ? -1 : 1;
        // Both limits are valid starts. Example: start 10 and range -4 give 6 to 10.
        int left_lim = range < 0 ? start + range : start;
        int right_lim = range < 0 ? start : start + range;
        bool sb = dfa->mb_cur_max == 1;
        // 8 means no fastmap. Otherwise 4 says that the caller's bytes can be looked up directly,
        // 2 that the search goes forward and 1 that a translate table applies; without the 4, the
        // bytes are taken from the converted buffer.
        int match_kind = fastmap == nullptr
                             ? 8
                             : ((sb || !((preg->syntax & RE_ICASE) || t != nullptr)) ? 4 : 0) | (range >= 0 ? 2 : 0) |
                                   (t != nullptr ? 1 : 0);
        // Without back-references or multibyte steps, once the failed starts
        // cost as much as a pass over the rest, one pass settles whether any
        // start can still match (a failing search stays linear).
        bool fPassUsable = dfa->nbackref == 0 && !dfa->has_mb_node && dfa->mb_cur_max == 1;
        long long cWork = 0;

        for (;; match_first += incr) {
            err = REG_NOMATCH;
            if (match_first < left_lim || right_lim < match_first)
                goto free_return;

            if (fPassUsable) {
                int from = range < 0 ? left_lim : match_first;
                // Example: with stop 1000 and from 0, the pass runs once the failed starts have
                // cost more than 1064 steps. Clearing the flag limits it to one pass per search;
                // if it finds that a match exists, the normal loop goes on to locate it.
                if (cWork > (long long)(stop - from) + 64) {
                    fPassUsable = false;
                    int found = anyMatchAhead(&mctx, from, range < 0 ? match_first : right_lim);
                    if (found <= 0) {
                        err = found == 0 ? REG_NOMATCH : REG_ESPACE;
                        goto free_return;
                    }
                }
            }

            switch (match_kind) {
            case 8:
                break;
            case 6:
            case 7: {
                const unsigned char *const base = (const unsigned char *)string;
                const unsigned char *p = base + match_first;
                const unsigned char *end = base + right_lim;
                if (t != nullptr) {
                    while (p < end && !fastmap[t[*p]])
                        ++p;
                } else if (fLineStarts) {
                    // Elsewhere than at the start, the context before is no
                    // newline, and the initial state there is empty.
                    while (p < end && !(fastmap[*p] && (p == base || p[-1] == '\n'))) {
                        if (p != base && p[-1] != '\n') {
                            p = (const unsigned char *)memchr(p, '\n', (size_t)(end - p));
                            p = p != nullptr ? p + 1 : end;
                        } else {
                            ++p;
                        }
                    }
                } else if (dfa->fastmap_single >= 0 && dfa->fastmap_single_map == preg->fastmap) {
                    // If a single byte can begin a match, memchr finds it faster than the loop.
                    // Comparing the map pointers makes sure that this byte was worked out for the
                    // fastmap in use.
                    p = (const unsigned char *)memchr(p, dfa->fastmap_single, (size_t)(end - p));
                    if (p == nullptr)
                        p = end;
                } else {
                    while (p < end && !fastmap[*p])
                        ++p;
                }
                match_first = (int)(p - (const unsigned char *)string);
                // The scans stop before right_lim, which is itself a valid start and is tested
                // here. At the end of the string there is no byte to read, and 0 stands in for it.
                if (match_first == right_lim) {
                    unsigned char ch = match_first >= length ? 0 : (unsigned char)string[match_first];
                    if (!fastmap[t != nullptr ? t[ch] : ch])
                        goto free_return;
                }
                break;
            }
            case 4:
            case 5:
                while (match_first >= left_lim) {
                    unsigned char ch = match_first >= length ? 0 : (unsigned char)string[match_first];
                    if (fastmap[t != nullptr ? t[ch] : ch])
                        break;
                    --match_first;
                }
                if (match_first < left_lim)
                    goto free_return;
                break;
            default:
                // The bytes as the engine sees them: folded or translated.
                for (;;) {
                    // The unsigned type lets one comparison catch both a start before the window,
                    // which wraps to a large value, and one past its valid part. Either way the
                    // window is rebuilt at the candidate.
                    unsigned offset = (unsigned)(match_first - mctx.input.raw_mbs_idx);
                    if (offset >= (unsigned)mctx.input.valid_raw_len) {
                        err = re_string_reconstruct(&mctx.input, match_first, eflags);
                        if (err != REG_NOERROR)
                            goto free_return;
                        offset = (unsigned)(match_first - mctx.input.raw_mbs_idx);
                    }
                    unsigned char ch =
                        match_first >= length ? 0 : re_string_byte_at(&mctx.input, (int)offset);
                    if (fastmap[ch])
                        break;
                    match_first += incr;
                    if (match_first < left_lim || match_first > right_lim) {
                        err = REG_NOMATCH;
                        goto free_return;
                    }
                }
                break;
            }

            // Positions the window at the candidate, so that index 0 of the run is match_first.
            // Needed also after anyMatchAhead, which moves the window.
            err = re_string_reconstruct(&mctx.input, match_first, eflags);
            if (err != REG_NOERROR)
                goto free_return;
            // A start inside a character is no start.
            if (!sb && !re_string_first_byte(&mctx.input, 0))
                continue;

            // Between two runs no state is in use, so a full flush is possible even with a log;
            // its old entries become meaningless once the top is reset below.
            if (re_dfa_over_budget(dfa)) {
                re_dfa_flush_states(dfa);
                mctx.tables_base = 0;
            }
            mctx.state_log_top = mctx.nbkref_ents = mctx.max_mb_elem_len = 0;
            int steps = 0;
            // Just a forward search may skip candidates, since a run covers positions after its
            // start, and a backward search has tried those already.
            int *p_match_first = range >= 0 ? &match_first : nullptr;
            int match_last = mctx.state_log != nullptr
                                 ? checkMatching<true>(&mctx, fl_longest_match, p_match_first, &steps)
                                 : checkMatching<false>(&mctx, fl_longest_match, p_match_first, &steps);
            if (match_last == -2) {
                err = REG_ESPACE;
                goto free_return;
            }
            if (match_last != -1) {
                mctx.match_last = match_last;
                if ((!preg->no_sub && nmatch > 1) || dfa->nbackref)
                    mctx.last_node = check_halt_state_context(&mctx, mctx.state_log[match_last], match_last);
                // Here the log has to be reduced to the states that really lead to the match.
                // REG_NOMATCH from this means the apparent match does not hold, and the search
                // goes on with the next start.
                if ((!preg->no_sub && nmatch > 1 && dfa->has_plural_match) || dfa->nbackref) {
                    err = prune_impossible_nodes(&mctx);
                    if (err == REG_NOERROR)
                        break;
                    if (err != REG_NOMATCH)
                        goto free_return;
                } else {
                    break;
                }
            }
            // The cost of the failed start, compared at the top of the loop with that of a single
            // pass.
            cWork += steps;
            // Subexpression and back-reference records belong to the run just finished and must
            // not reach the next one.
            if (mctx.nsub_tops > 0 || mctx.nbkref_ents > 0)
                match_ctx_clean(&mctx);
        }
    }

    assert(mctx.match_last != -1);
    if (nmatch > 0) {
        for (size_t reg_idx = 1; reg_idx < nmatch; ++reg_idx)
            pmatch[reg_idx].rm_so = pmatch[reg_idx].rm_eo = -1;
        // Registers are first relative to the window; the loop below turns them into positions in
        // the caller's string.
        pmatch[0].rm_so = 0;
        pmatch[0].rm_eo = mctx.match_last;
        if (!preg->no_sub && nmatch > 1) {
            err = set_regs(preg, &mctx, nmatch, pmatch, dfa->has_plural_match && dfa->nbackref > 0);
            if (err != REG_NOERROR)
                goto free_return;
        }
        for (size_t reg_idx = 0; reg_idx < nmatch; ++reg_idx) {
            regmatch_t *m = &pmatch[reg_idx];
            if (m->rm_so == -1)
                continue;
            // Where converted and raw bytes differ in number, positions are mapped back through
            // the offsets. The end of the converted text is mapped by valid_raw_len, not by the
            // table. This must happen before match_first is added, as the table is relative to the
            // window.
            if (mctx.input.offsets_needed) {
                m->rm_so = m->rm_so == mctx.input.valid_len ? mctx.input.valid_raw_len : mctx.input.offsets[m->rm_so];
                m->rm_eo = m->rm_eo == mctx.input.valid_len ? mctx.input.valid_raw_len : mctx.input.offsets[m->rm_eo];
            }
            m->rm_so += match_first;
            m->rm_eo += match_first;
        }
        for (size_t reg_idx = 0; reg_idx < extra_nmatch; ++reg_idx)
            pmatch[nmatch + reg_idx].rm_so = pmatch[nmatch + reg_idx].rm_eo = -1;
        // Subexpressions that share another's registers, within the
        // caller's array only.
        if (dfa->subexp_map != nullptr) {
            // The map counts subexpressions from 0 while register 0 is the whole match, hence the
            // + 1. Example: an entry 2 holding 0 copies register 1 to register 3.
            for (size_t reg_idx = 0; reg_idx + 1 < nmatch; ++reg_idx) {
                int src = dfa->subexp_map[reg_idx];
                if (src != (int)reg_idx) {
                    pmatch[reg_idx + 1].rm_so = pmatch[src + 1].rm_so;
                    pmatch[reg_idx + 1].rm_eo = pmatch[src + 1].rm_eo;
                }
            }
        }
    }
    err = REG_NOERROR;

// Exits after the context was zeroed meet here. Pointers not set yet are still null, so the tests
// below skip what was not allocated.
free_return:
    // Most searches hold none of these: no calls for nothing.
    if (mctx.state_log != nullptr)
        re_free_state_log(&mctx, mctx.state_log);
    if (mctx.bkref_ents != nullptr || mctx.sub_tops != nullptr)
        match_ctx_free(&mctx);
    if (mctx.input.mbs_allocated || mctx.input.wcs != nullptr)
        re_string_destruct(&mctx.input);
    return err;
}
