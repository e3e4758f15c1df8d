// The subexpression registers of a match: a walk along the pruned log from
// the first node to the match end that takes, at every branch, the lowest
// node that still leads there, backtracking through a fail stack where
// back-references can make a branch fail.
#include "match.h"

#include <stdlib.h>
#include <string.h>

namespace {

struct re_fail_stack_ent_t {
    int idx;
    int node;
    regmatch_t *regs;  // the registers, then their last non-empty state
    re_node_set eps_via_nodes;
};

struct re_fail_stack_t {
    int num;
    int alloc;
    re_fail_stack_ent_t *stack;
};

// Saves an alternative with both register copies: an optional group's
// empty pass restores the second, which must belong to the same path.  A
// push that cannot complete leaves the stack as it was.
reg_errcode_t pushFailStack(re_fail_stack_t *fs, int str_idx, int dest_node, size_t nregs, const regmatch_t *regs,
                            const regmatch_t *prevregs, const re_node_set *eps_via_nodes)
{
    if (fs->num == fs->alloc) {
        size_t cb;
        if (fs->alloc > 0x3fffffff || !re_size_ok((size_t)fs->alloc * 2, sizeof(re_fail_stack_ent_t), &cb))
            return REG_ESPACE;
        re_fail_stack_ent_t *stack = (re_fail_stack_ent_t *)realloc(fs->stack, cb);
        if (stack == nullptr)
            return REG_ESPACE;
        fs->stack = stack;
        fs->alloc *= 2;
    }
    re_fail_stack_ent_t *ent = &fs->stack[fs->num];
    ent->regs = (regmatch_t *)malloc(sizeof(regmatch_t) * nregs * 2);
    if (ent->regs == nullptr)
        return REG_ESPACE;
    if (re_node_set_init_copy(&ent->eps_via_nodes, eps_via_nodes) != REG_NOERROR) {
        free(ent->regs);
        return REG_ESPACE;
    }
    memcpy(ent->regs, regs, sizeof(regmatch_t) * nregs);
    memcpy(ent->regs + nregs, prevregs, sizeof(regmatch_t) * nregs);
    ent->idx = str_idx;
    ent->node = dest_node;
    fs->num++;
    return REG_NOERROR;
}

// The latest alternative, or -1 when none is left.
int popFailStack(re_fail_stack_t *fs, int *pidx, size_t nregs, regmatch_t *regs, regmatch_t *prevregs,
                 re_node_set *eps_via_nodes)
{
    if (fs == nullptr || fs->num == 0)
        return -1;
    re_fail_stack_ent_t *ent = &fs->stack[--fs->num];
    *pidx = ent->idx;
    memcpy(regs, ent->regs, sizeof(regmatch_t) * nregs);
    memcpy(prevregs, ent->regs + nregs, sizeof(regmatch_t) * nregs);
    re_node_set_free(eps_via_nodes);
    free(ent->regs);
    *eps_via_nodes = ent->eps_via_nodes;
    return ent->node;
}

void freeFailStack(re_fail_stack_t *fs)
{
    if (fs == nullptr)
        return;
    for (int i = 0; i < fs->num; i++) {
        re_node_set_free(&fs->stack[i].eps_via_nodes);
        free(fs->stack[i].regs);
    }
    free(fs->stack);
}

void updateRegs(const re_dfa_t *dfa, regmatch_t *pmatch, regmatch_t *prev_idx_match, int cur_node, int cur_idx,
                size_t nmatch)
{
    const re_token_t *node = dfa->nodes + cur_node;
    if (node->type != OP_OPEN_SUBEXP && node->type != OP_CLOSE_SUBEXP)
        return;
    size_t reg_num = (size_t)node->opr.idx + 1;
    if (reg_num >= nmatch)
        return;
    if (node->type == OP_OPEN_SUBEXP) {
        pmatch[reg_num].rm_so = cur_idx;
        pmatch[reg_num].rm_eo = -1;
    } else if (pmatch[reg_num].rm_so < cur_idx) {
        // A non-empty match is taken at once.
        pmatch[reg_num].rm_eo = cur_idx;
        memcpy(prev_idx_match, pmatch, sizeof(regmatch_t) * nmatch);
    } else if (node->opt_subexp && prev_idx_match[reg_num].rm_so != -1) {
        // An empty pass through an optional group that matched before, as
        // in (a?)*: undo it, inner groups included.
        memcpy(pmatch, prev_idx_match, sizeof(regmatch_t) * nmatch);
    } else {
        pmatch[reg_num].rm_eo = cur_idx;
    }
}

// The node after node on the kept path, moving *pidx past what it
// consumes; -1 for a dead end, -2 when memory ran out.
int proceedNextNode(const re_match_context_t *mctx, size_t nregs, regmatch_t *regs, const regmatch_t *prevregs,
                    int *pidx, int node, re_node_set *eps_via_nodes, re_fail_stack_t *fs)
{
    const re_dfa_t *dfa = mctx->dfa;
    const re_token_t *token = dfa->nodes + node;
    if (IS_EPSILON_NODE(token->type)) {
        const re_dfastate_t *logged = mctx->state_log[*pidx];
        if (logged == nullptr)
            return -1;
        const re_node_set *cur_nodes = &logged->nodes;
        if (!re_node_set_contains(eps_via_nodes, node) && re_node_set_insert(eps_via_nodes, node) < 0)
            return -2;
        const re_node_set *edests = &dfa->edests[node];
        int dest_node = -1;
        for (int i = 0; i < edests->nelem; i++) {
            int candidate = edests->elems[i];
            if (!re_node_set_contains(cur_nodes, candidate))
                continue;
            if (dest_node == -1) {
                dest_node = candidate;
                continue;
            }
            // The first was passed here already (a loop such as (a*)*):
            // take the second.
            if (re_node_set_contains(eps_via_nodes, dest_node))
                return candidate;
            if (fs != nullptr && pushFailStack(fs, *pidx, candidate, nregs, regs, prevregs, eps_via_nodes) != REG_NOERROR)
                return -2;
            break;
        }
        return dest_node;
    }

    int naccepted = 0;
    if (token->accept_mb) {
        naccepted = check_node_accept_bytes(dfa, node, &mctx->input, *pidx);
    } else if (token->type == OP_BACK_REF) {
        size_t subexp_idx = (size_t)token->opr.idx + 1;
        if (subexp_idx < nregs)
            naccepted = regs[subexp_idx].rm_eo - regs[subexp_idx].rm_so;
        if (fs != nullptr) {
            if (subexp_idx >= nregs || regs[subexp_idx].rm_so == -1 || regs[subexp_idx].rm_eo == -1)
                return -1;
            if (naccepted) {
                const unsigned char *buf = mctx->input.mbs;
                if (mctx->input.valid_len - *pidx < naccepted ||
                    memcmp(buf + regs[subexp_idx].rm_so, buf + *pidx, (size_t)naccepted) != 0)
                    return -1;
            }
        }
        if (naccepted < 0)
            return -1;
        if (naccepted == 0) {
            if (re_node_set_insert(eps_via_nodes, node) < 0)
                return -2;
            int dest_node = dfa->edests[node].elems[0];
            if (mctx->state_log[*pidx] != nullptr && re_node_set_contains(&mctx->state_log[*pidx]->nodes, dest_node))
                return dest_node;
        }
    }

    if (naccepted != 0 || check_node_accept(mctx, token, *pidx)) {
        int dest_node = dfa->nexts[node];
        *pidx = naccepted == 0 ? *pidx + 1 : *pidx + naccepted;
        if (fs != nullptr && (*pidx > mctx->match_last || mctx->state_log[*pidx] == nullptr ||
                              !re_node_set_contains(&mctx->state_log[*pidx]->nodes, dest_node)))
            return -1;
        eps_via_nodes->nelem = 0;
        return dest_node;
    }
    return -1;
}

}  // namespace

reg_errcode_t set_regs(const regex_t *preg, re_match_context_t *mctx, size_t nmatch, regmatch_t *pmatch,
                       bool fl_backtrack)
{
    const re_dfa_t *dfa = preg->buffer;
    re_fail_stack_t fs_body = {0, 2, nullptr};
    re_fail_stack_t *fs = nullptr;
    if (fl_backtrack) {
        fs = &fs_body;
        fs->stack = (re_fail_stack_ent_t *)malloc(sizeof(re_fail_stack_ent_t) * (size_t)fs->alloc);
        if (fs->stack == nullptr)
            return REG_ESPACE;
    }
    // A few registers fit on the stack.
    regmatch_t local_match[16];
    regmatch_t *prev_idx_match =
        nmatch <= 16 ? local_match : (regmatch_t *)malloc(sizeof(regmatch_t) * nmatch);
    if (prev_idx_match == nullptr) {
        freeFailStack(fs);
        return REG_ESPACE;
    }
    memcpy(prev_idx_match, pmatch, sizeof(regmatch_t) * nmatch);

    // Room for the epsilon nodes a step usually passes, so that the set
    // is not grown one by one.
    re_node_set eps_via_nodes;
    reg_errcode_t err = re_node_set_alloc(&eps_via_nodes, dfa->nodes_len < 32 ? (int)dfa->nodes_len : 32);
    if (err != REG_NOERROR) {
        if (prev_idx_match != local_match)
            free(prev_idx_match);
        freeFailStack(fs);
        return err;
    }
    int cur_node = dfa->init_node;
    for (int idx = pmatch[0].rm_so; idx <= pmatch[0].rm_eo;) {
        // Each step counts against the search's budget, so that no walk,
        // however it branches, runs without end.
        if ((err = re_bkref_charge(mctx, 1)) != REG_NOERROR)
            break;
        updateRegs(dfa, pmatch, prev_idx_match, cur_node, idx, nmatch);
        // The end; or, with back-tracking, a node passed again here without
        // consuming anything: a cycle, such as an empty pass of (a*)*
        // before \1, which would repeat without end.  Either is done
        // unless a group is open, which takes the next alternative.
        if ((idx == pmatch[0].rm_eo && cur_node == mctx->last_node) ||
            (fs != nullptr && re_node_set_contains(&eps_via_nodes, cur_node))) {
            int next = -1;
            for (size_t reg_idx = 0; fs != nullptr && reg_idx < nmatch; ++reg_idx) {
                if (pmatch[reg_idx].rm_so > -1 && pmatch[reg_idx].rm_eo == -1) {
                    next = popFailStack(fs, &idx, nmatch, pmatch, prev_idx_match, &eps_via_nodes);
                    break;
                }
            }
            if (next < 0) {
                // A group still open took no part in the match.
                for (size_t reg_idx = 1; reg_idx < nmatch; ++reg_idx)
                    if (pmatch[reg_idx].rm_eo == -1)
                        pmatch[reg_idx].rm_so = -1;
                break;
            }
            cur_node = next;
        }
        cur_node = proceedNextNode(mctx, nmatch, pmatch, prev_idx_match, &idx, cur_node, &eps_via_nodes, fs);
        if (cur_node < 0) {
            if (cur_node == -2) {
                err = REG_ESPACE;
                break;
            }
            cur_node = popFailStack(fs, &idx, nmatch, pmatch, prev_idx_match, &eps_via_nodes);
            if (cur_node < 0) {
                err = REG_NOMATCH;
                break;
            }
        }
    }
    re_node_set_free(&eps_via_nodes);
    if (prev_idx_match != local_match)
        free(prev_idx_match);
    freeFailStack(fs);
    return err;
}
