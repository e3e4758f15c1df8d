// The matcher's records: one search's context, the back-reference cache and
// the sub-runs behind it, and the pruning context of the register walk.
#pragma once

#include "regex_internal.h"

// One evaluated back-reference: the text [subexp_from, subexp_to) repeats
// at str_idx.  Entries of one position are contiguous (more = another one
// follows at the same position).
struct re_backref_cache_entry {
    int node;
    int str_idx;
    int subexp_from;
    int subexp_to;
    char more;
    char unused;
    unsigned short eps_reachable_subexps_map;
};
static_assert(sizeof(re_backref_cache_entry) == 20, "cache entries are five words");

// The states a sub-run reached, by position.
struct state_array_t {
    int next_idx;
    int alloc;
    re_dfastate_t **array;
};

// Where a referenced subexpression may close, with the sub-run that got there.
struct re_sub_match_last_t {
    int node;
    int str_idx;
    state_array_t path;
};

// Where a referenced subexpression may open, and the closes found for it.
struct re_sub_match_top_t {
    int str_idx;
    int node;
    state_array_t *path;
    int alasts;
    int nlasts;
    re_sub_match_last_t **lasts;
};

struct re_match_context_t {
    re_string_t input;
    re_dfa_t *dfa;
    int eflags;
    int match_last;
    int last_node;
    re_dfastate_t **state_log;
    int state_log_top;
    int nbkref_ents;
    int abkref_ents;
    re_backref_cache_entry *bkref_ents;
    int max_mb_elem_len;
    int nsub_tops;
    int asub_tops;
    re_sub_match_top_t **sub_tops;
    // Back-reference work done in this search and what it may spend: only a
    // runaway search reaches the budget, which then ends as memory would.
    unsigned long long bkref_steps;
    unsigned long long bkref_budget;
    // What the cache held after its tables were last dropped in this search.
    size_t tables_base;
    // The state log of a short window, without an allocation.
    re_dfastate_t *state_log_local[64];
};

// Frees a state log unless it is the context's own.
inline void re_free_state_log(re_match_context_t *mctx, re_dfastate_t **log)
{
    if (log != mctx->state_log_local)
        free(log);
}

struct re_sift_context_t {
    re_dfastate_t **sifted_states;
    re_dfastate_t **limited_states;
    int last_node;
    int last_str_idx;
    re_node_set limits;
};

// The search proper; the caller holds the pattern's lock.
reg_errcode_t re_search_internal(const regex_t *preg, const char *string, int length, int start, int range, int stop,
                                 size_t nmatch, regmatch_t pmatch[], int eflags);

// The matcher's steps that back-references and pruning share.
inline int re_cur_idx(const re_match_context_t *mctx) { return mctx->input.cur_idx; }
inline unsigned re_context_at(const re_match_context_t *mctx, int idx)
{
    return re_string_context_at(&mctx->input, idx, mctx->eflags);
}
bool check_node_accept(const re_match_context_t *mctx, const re_token_t *node, int idx);
int check_node_accept_bytes(const re_dfa_t *dfa, int node_idx, const re_string_t *input, int str_idx);
reg_errcode_t extend_buffers(re_match_context_t *mctx, int min_len);
reg_errcode_t clean_state_log_if_needed(re_match_context_t *mctx, int next_state_log_idx);
int check_halt_state_context(const re_match_context_t *mctx, const re_dfastate_t *state, int idx);
// Whether a node's constraints on the next character hold in a context.
bool re_next_constraint_ok(unsigned constraint, unsigned context);

// Back-references.
reg_errcode_t match_ctx_init(re_match_context_t *mctx, int eflags, int n);
void match_ctx_clean(re_match_context_t *mctx);
void match_ctx_free(re_match_context_t *mctx);
reg_errcode_t check_subexp_matching_top(re_match_context_t *mctx, const re_node_set *cur_nodes, int str_idx);
reg_errcode_t transit_state_bkref(re_match_context_t *mctx, const re_node_set *nodes);
int search_cur_bkref_entry(const re_match_context_t *mctx, int str_idx);
reg_errcode_t sift_states_bkref(re_match_context_t *mctx, re_sift_context_t *sctx, int str_idx,
                                const re_node_set *candidates);
// Whether the limits forbid the step from src to dst; *err says when
// memory ran out deciding it.
bool check_dst_limits(const re_match_context_t *mctx, const re_node_set *limits, int dst_node, int dst_idx,
                      int src_node, int src_idx, reg_errcode_t *err);
reg_errcode_t check_subexp_limits(re_dfa_t *dfa, re_node_set *dest_nodes, const re_node_set *candidates,
                                  re_node_set *limits, re_backref_cache_entry *bkref_ents, int str_idx);
// Counts back-reference work; REG_ESPACE once the search's budget is spent.
reg_errcode_t re_bkref_charge(re_match_context_t *mctx, unsigned long long steps);

// Pruning and registers.
reg_errcode_t prune_impossible_nodes(re_match_context_t *mctx);
reg_errcode_t sift_states_backward(re_match_context_t *mctx, re_sift_context_t *sctx);
reg_errcode_t merge_state_array(re_dfa_t *dfa, re_dfastate_t **dst, re_dfastate_t **src, int num);
reg_errcode_t set_regs(const regex_t *preg, re_match_context_t *mctx, size_t nmatch, regmatch_t *pmatch,
                       bool fl_backtrack);

// Holds a compiled pattern's lock for a search: matching adds states to it.
struct PatternLock {
    _smutex *m;
    explicit PatternLock(re_dfa_t *dfa) : m(&dfa->lock) { _smutex_request(m); }
    ~PatternLock() { _smutex_release(m); }
    PatternLock(const PatternLock &) = delete;
    PatternLock &operator=(const PatternLock &) = delete;
};
