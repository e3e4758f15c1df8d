// The cache of deterministic states: one state per node set and context,
// found again by hash, kept until the automaton is freed or the cache is
// flushed past its budget.
#include "regex_internal.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Finds or builds the automaton state for a node set, so that equal requests share one state. An
// acquire call hashes the set, walks one bucket of dfa->state_table and, on a miss, creates a
// state and registers it there; from then on the table owns it. re_state_table_init must run
// before the first acquire, since the buckets and the hash mask come from it. dfa->state_bytes
// runs alongside: registering adds to it, a flush recounts it and dropping tables subtracts from
// it.
unsigned calcStateHash(const re_node_set *nodes, unsigned context)
{
    // A plain sum, so different sets can collide: {1, 4} and {2, 3} in context 0 both give 2 + 5 =
    // 7. Lookups therefore compare the sets as well as the hash.
    unsigned hash = (unsigned)nodes->nelem + context;
    for (int i = 0; i < nodes->nelem; i++)
        hash += (unsigned)nodes->elems[i];
    return hash;
}

size_t setBytes(const re_node_set &set) { return (size_t)set.alloc * sizeof(int); }

// What a state holds, for the cache's budget.
size_t stateBytes(const re_dfastate_t *state)
{
    size_t cb = sizeof(*state) + setBytes(state->nodes) + setBytes(state->non_eps_nodes) +
                setBytes(state->inveclosure);
    if (state->entrance_nodes != &state->nodes)
        cb += sizeof(re_node_set) + setBytes(*state->entrance_nodes);
    if (state->trtable != nullptr)
        cb += 256 * sizeof(re_dfastate_t *);
    if (state->word_trtable != nullptr)
        cb += 512 * sizeof(re_dfastate_t *);
    return cb;
}

// Frees a state's transition tables, which name other states and are
// built again when next needed; returns the bytes they held.
size_t dropTables(re_dfastate_t *state)
{
    size_t cb = stateBytes(state);
    free(state->trtable);
    free(state->word_trtable);
    // Cleared pointers keep the second measurement from counting the tables, and a later
    // free_state from freeing them again.
    state->trtable = state->word_trtable = nullptr;
    return cb - stateBytes(state);
}

// Folds one node into the state's flags. The constraint is passed in because the callers derive it
// differently: for an anchor createCdNewstate takes opr.ctx_type, while createCiNewstate takes
// node.constraint.
void noteNode(re_dfastate_t *state, const re_token_t &node, unsigned constraint)
{
    if (node.type == CHARACTER && constraint == 0)
        return;
    state->accept_mb |= node.accept_mb;
    if (node.type == END_OF_RE)
        state->halt = 1;
    else if (node.type == OP_BACK_REF)
        state->has_backref = 1;
    else if (node.type == ANCHOR || constraint != 0)
        state->has_constraint = 1;
}

// Puts a finished state into its bucket. The pointer is stored only after both allocations have
// succeeded, so on REG_ESPACE the table does not know the state and the caller still has to free
// it.
reg_errcode_t registerState(re_dfa_t *dfa, re_dfastate_t *state, unsigned hash)
{
    state->hash = hash;
    if (re_node_set_alloc(&state->non_eps_nodes, state->nodes.nelem) != REG_NOERROR)
        return REG_ESPACE;
    for (int i = 0; i < state->nodes.nelem; i++) {
        int elem = state->nodes.elems[i];
        if (!IS_EPSILON_NODE(dfa->nodes[elem].type))
            state->non_eps_nodes.elems[state->non_eps_nodes.nelem++] = elem;
    }
    re_state_table_entry *spot = dfa->state_table + (hash & dfa->state_hash_mask);
    if (spot->num == spot->alloc) {
        size_t cb;
        // Grows 0, 2, 6, 14 and so on. The sum is done in long long so that doubling cannot
        // overflow an int before the range check.
        long long capacity = 2LL * spot->num + 2;
        if (capacity > 0x7fffffff || !re_size_ok((size_t)capacity, sizeof(re_dfastate_t *), &cb))
            return REG_ESPACE;
        re_dfastate_t **array = (re_dfastate_t **)realloc(spot->array, cb);
        if (array == nullptr)
            return REG_ESPACE;
        spot->array = array;
        spot->alloc = (int)capacity;
    }
    spot->array[spot->num++] = state;
    dfa->state_bytes += stateBytes(state);
    return REG_NOERROR;
}

re_dfastate_t *newState(reg_errcode_t *err, const re_node_set *nodes)
{
    re_dfastate_t *state = (re_dfastate_t *)calloc(1, sizeof(re_dfastate_t));
    if (state == nullptr || re_node_set_init_copy(&state->nodes, nodes) != REG_NOERROR) {
        free(state);
        *err = REG_ESPACE;
        return nullptr;
    }
    // Pointing at its own nodes means that no separate copy exists; stateBytes and free_state test
    // for this so as not to count or free the set twice.
    state->entrance_nodes = &state->nodes;
    return state;
}

re_dfastate_t *createCiNewstate(reg_errcode_t *err, re_dfa_t *dfa, const re_node_set *nodes, unsigned hash)
{
    re_dfastate_t *state = newState(err, nodes);
    if (state == nullptr)
        return nullptr;
    for (int i = 0; i < nodes->nelem; i++) {
        const re_token_t &node = dfa->nodes[nodes->elems[i]];
        noteNode(state, node, node.constraint);
    }
    if ((*err = registerState(dfa, state, hash)) != REG_NOERROR) {
        free_state(state);
        return nullptr;
    }
    return state;
}

// Builds the state for one context. state->nodes loses the nodes whose constraint the context
// fails, while entrance_nodes keeps the set as asked for, which is what re_acquire_state_context
// compares. The hash belongs to that full set too, so it is passed in and must not be computed
// from the reduced nodes.
re_dfastate_t *createCdNewstate(reg_errcode_t *err, re_dfa_t *dfa, const re_node_set *nodes, unsigned context,
                                unsigned hash)
{
    re_dfastate_t *state = newState(err, nodes);
    if (state == nullptr)
        return nullptr;
    state->context = context;
    int cRemoved = 0;
    for (int i = 0; i < nodes->nelem; i++) {
        const re_token_t &node = dfa->nodes[nodes->elems[i]];
        unsigned constraint = node.type == ANCHOR ? (unsigned)node.opr.ctx_type : node.constraint;
        noteNode(state, node, constraint);
        if (constraint == 0)
            continue;
        if (state->entrance_nodes == &state->nodes) {
            re_node_set *entrance = (re_node_set *)malloc(sizeof(re_node_set));
            if (entrance == nullptr || re_node_set_init_copy(entrance, nodes) != REG_NOERROR) {
                free(entrance);
                free_state(state);
                *err = REG_ESPACE;
                return nullptr;
            }
            state->entrance_nodes = entrance;
            state->has_constraint = 1;
        }
        if (NOT_SATISFY_PREV_CONSTRAINT(constraint, context)) {
            // The loop reads the caller's set, which stays whole, while state->nodes shrinks. If
            // entries 1 and 3 go, the second removal is at 3 - 1 = 2.
            re_node_set_remove_at(&state->nodes, i - cRemoved);
            cRemoved++;
        }
    }
    if ((*err = registerState(dfa, state, hash)) != REG_NOERROR) {
        free_state(state);
        return nullptr;
    }
    return state;
}

}  // namespace

reg_errcode_t re_state_table_init(re_dfa_t *dfa, size_t length)
{
    // Past 2^26 buckets the table alone would outgrow what a pattern may hold.
    if (length >= (1u << 26))
        return REG_ESPACE;
    // Ends at the smallest power of two above length: 5 gives 8, and 8 gives 16. The mask size - 1
    // then picks a bucket with a single AND.
    size_t table_size = 1;
    while (table_size <= length)
        table_size <<= 1;
    dfa->state_table = (re_state_table_entry *)calloc(table_size, sizeof(re_state_table_entry));
    if (dfa->state_table == nullptr)
        return REG_ESPACE;
    dfa->state_hash_mask = (unsigned)table_size - 1;
    dfa->state_bytes = 0;
    return REG_NOERROR;
}

void re_state_table_free(re_dfa_t *dfa)
{
    if (dfa->state_table == nullptr)
        return;
    for (unsigned i = 0; i <= dfa->state_hash_mask; i++) {
        re_state_table_entry *entry = dfa->state_table + i;
        for (int j = 0; j < entry->num; j++)
            free_state(entry->array[j]);
        free(entry->array);
    }
    free(dfa->state_table);
    dfa->state_table = nullptr;
    dfa->state_bytes = 0;
}

// An empty set also returns nullptr, but with *err left at REG_NOERROR, so callers must look at
// *err to tell it from a failure.
re_dfastate_t *re_acquire_state(reg_errcode_t *err, re_dfa_t *dfa, const re_node_set *nodes)
{
    *err = REG_NOERROR;
    if (nodes->nelem == 0)
        return nullptr;
    unsigned hash = calcStateHash(nodes, 0);
    const re_state_table_entry *spot = dfa->state_table + (hash & dfa->state_hash_mask);
    for (int i = 0; i < spot->num; i++) {
        re_dfastate_t *state = spot->array[i];
        if (state->hash == hash && re_node_set_compare(&state->nodes, nodes))
            return state;
    }
    return createCiNewstate(err, dfa, nodes, hash);
}

re_dfastate_t *re_acquire_state_context(reg_errcode_t *err, re_dfa_t *dfa, const re_node_set *nodes,
                                        unsigned context)
{
    *err = REG_NOERROR;
    if (nodes->nelem == 0)
        return nullptr;
    unsigned hash = calcStateHash(nodes, context);
    const re_state_table_entry *spot = dfa->state_table + (hash & dfa->state_hash_mask);
    for (int i = 0; i < spot->num; i++) {
        re_dfastate_t *state = spot->array[i];
        // The context is compared on its own because it is merely added into the hash: {3} in
        // context 1 and {4} in context 0 both give 5.
        if (state->hash == hash && state->context == context && re_node_set_compare(state->entrance_nodes, nodes))
            return state;
    }
    return createCdNewstate(err, dfa, nodes, context, hash);
}

void free_state(re_dfastate_t *state)
{
    re_node_set_free(&state->non_eps_nodes);
    re_node_set_free(&state->inveclosure);
    if (state->entrance_nodes != &state->nodes && state->entrance_nodes != nullptr) {
        re_node_set_free(state->entrance_nodes);
        free(state->entrance_nodes);
    }
    re_node_set_free(&state->nodes);
    free(state->word_trtable);
    free(state->trtable);
    free(state);
}

// Frees every state except the initial ones, so a pointer to any other state is dead after this
// call and the state must be acquired again.
void re_dfa_flush_states(re_dfa_t *dfa)
{
    const re_dfastate_t *keep[] = {dfa->init_state, dfa->init_state_word, dfa->init_state_nl,
                                   dfa->init_state_begbuf};
    dfa->state_bytes = 0;
    for (unsigned i = 0; i <= dfa->state_hash_mask; i++) {
        re_state_table_entry *entry = dfa->state_table + i;
        int cKept = 0;
        for (int j = 0; j < entry->num; j++) {
            re_dfastate_t *state = entry->array[j];
            bool fKeep = false;
            for (const re_dfastate_t *k : keep)
                fKeep |= k == state;
            if (!fKeep) {
                free_state(state);
                continue;
            }
            // Its tables point at states just freed.
            dropTables(state);
            dfa->state_bytes += stateBytes(state);
            // Survivors slide to the front of the bucket. cKept never passes j, so no entry is
            // overwritten before it has been read.
            entry->array[cKept++] = state;
        }
        entry->num = cKept;
    }
}

// Keeps the states themselves, so pointers to them stay good. The subtraction balances only if a
// table's bytes were added to state_bytes when it was built.
void re_dfa_drop_tables(re_dfa_t *dfa)
{
    for (unsigned i = 0; i <= dfa->state_hash_mask; i++) {
        const re_state_table_entry *entry = dfa->state_table + i;
        for (int j = 0; j < entry->num; j++)
            dfa->state_bytes -= dropTables(entry->array[j]);
    }
}
