// The automaton's nodes, their epsilon closures and the copies of nodes
// that carry an anchor's constraint.  Closures and copies are computed on
// work lists in the heap, never by recursion, so a chain of epsilon nodes
// as long as the node budget allows needs no more than a small stack.
#include "regex_internal.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Grows one array of the automaton to cAlloc entries; stored at once, so a
// later failure leaves only arrays that belong to the record.
template <typename T>
bool growArray(T **array, size_t cAlloc)
{
    size_t cb;
    if (!re_size_ok(cAlloc, sizeof(T), &cb))
        return false;
    T *p = (T *)realloc(*array, cb);
    if (p == nullptr)
        return false;
    *array = p;
    return true;
}

}  // namespace

int re_dfa_add_node(re_dfa_t *dfa, re_token_t token)
{
    if (dfa->nodes_len >= RE_NODE_BUDGET)
        return -1;
    if (dfa->nodes_len >= dfa->nodes_alloc) {
        size_t cAlloc = 2 * dfa->nodes_alloc;
        if (cAlloc > RE_NODE_BUDGET)
            cAlloc = RE_NODE_BUDGET;
        if (!growArray(&dfa->nodes, cAlloc) || !growArray(&dfa->nexts, cAlloc) ||
            !growArray(&dfa->org_indices, cAlloc) || !growArray(&dfa->edests, cAlloc) ||
            !growArray(&dfa->eclosures, cAlloc))
            return -1;
        dfa->nodes_alloc = cAlloc;
    }
    int idx = (int)dfa->nodes_len++;
    token.constraint = 0;
    token.accept_mb = (token.type == OP_PERIOD && dfa->mb_cur_max > 1) || token.type == COMPLEX_BRACKET;
    dfa->nodes[idx] = token;
    dfa->nexts[idx] = -1;
    dfa->org_indices[idx] = -1;
    re_node_set_init_empty(dfa->edests + idx);
    re_node_set_init_empty(dfa->eclosures + idx);
    return idx;
}

// What a node's anchor adds to the constraint of what follows it.
static unsigned nodeConstraint(const re_token_t &node)
{
    return node.constraint | (node.type == ANCHOR ? (unsigned)node.opr.ctx_type : 0u);
}

int duplicate_node(re_dfa_t *dfa, int org_idx, unsigned constraint)
{
    int dup_idx = re_dfa_add_node(dfa, dfa->nodes[org_idx]);
    if (dup_idx != -1) {
        dfa->nodes[dup_idx].constraint = constraint | nodeConstraint(dfa->nodes[org_idx]);
        dfa->nodes[dup_idx].duplicated = 1;
        dfa->org_indices[dup_idx] = org_idx;
    }
    return dup_idx;
}

int search_duplicated_node(const re_dfa_t *dfa, int org_node, unsigned constraint)
{
    for (int idx = (int)dfa->nodes_len - 1; dfa->nodes[idx].duplicated && idx > 0; --idx)
        if (org_node == dfa->org_indices[idx] && constraint == dfa->nodes[idx].constraint)
            return idx;
    return -1;
}

namespace {

// A clone of a node with two destinations whose first destination is being
// copied; its second destination is copied when that walk ends.
struct DupPending {
    int org;
    int clone;
    unsigned constraint;
};

template <typename T>
bool pushWork(T **stack, size_t *cUsed, size_t *cAlloc, const T &item)
{
    if (*cUsed == *cAlloc) {
        size_t cNew = *cAlloc ? 2 * *cAlloc : 64;
        if (!growArray(stack, cNew))
            return false;
        *cAlloc = cNew;
    }
    (*stack)[(*cUsed)++] = item;
    return true;
}

// The clone's destination set becomes {dest}.
bool setOnlyDest(re_dfa_t *dfa, int clone, int dest)
{
    dfa->edests[clone].nelem = 0;
    return re_node_set_insert(dfa->edests + clone, dest) > 0;
}

}  // namespace

reg_errcode_t duplicate_node_closure(re_dfa_t *dfa, int top_org_node, int top_clone_node, int root_node,
                                     unsigned init_constraint)
{
    DupPending *pending = nullptr;
    size_t cPending = 0, cAlloc = 0;
    int org_node = top_org_node, clone_node = top_clone_node;
    unsigned constraint = init_constraint;
    bool ok = true;
    for (;;) {
        int org_dest = -1, clone_dest = -1;
        bool fEnd = false;
        const re_node_set *org_edests = dfa->edests + org_node;
        if (dfa->nodes[org_node].type == OP_BACK_REF) {
            // What follows a back-reference that matched empty keeps the
            // constraint too.
            org_dest = dfa->nexts[org_node];
            clone_dest = duplicate_node(dfa, org_dest, constraint);
            dfa->nexts[clone_node] = dfa->nexts[org_node];
            ok = clone_dest != -1 && setOnlyDest(dfa, clone_node, clone_dest);
        } else if (org_edests->nelem == 0) {
            dfa->nexts[clone_node] = dfa->nexts[org_node];
            fEnd = true;
        } else if (org_edests->nelem == 1) {
            org_dest = org_edests->elems[0];
            if (org_node == root_node && clone_node != org_node) {
                // Back at the root: the loop closes on the original.
                ok = setOnlyDest(dfa, clone_node, org_dest);
                fEnd = true;
            } else {
                constraint |= nodeConstraint(dfa->nodes[org_node]);
                clone_dest = duplicate_node(dfa, org_dest, constraint);
                ok = clone_dest != -1 && setOnlyDest(dfa, clone_node, clone_dest);
            }
        } else {
            org_dest = org_edests->elems[0];
            dfa->edests[clone_node].nelem = 0;
            clone_dest = search_duplicated_node(dfa, org_dest, constraint);
            if (clone_dest != -1) {
                // A copy with this constraint exists: reuse it, which also
                // ends loops through this alternative; go on with the second.
                org_dest = dfa->edests[org_node].elems[1];
                ok = re_node_set_insert(dfa->edests + clone_node, clone_dest) > 0;
                clone_dest = ok ? duplicate_node(dfa, org_dest, constraint) : -1;
                ok = clone_dest != -1 && re_node_set_insert(dfa->edests + clone_node, clone_dest) > 0;
            } else {
                // Walk the first destination's copy now, the second later.
                clone_dest = duplicate_node(dfa, org_dest, constraint);
                ok = clone_dest != -1 && re_node_set_insert(dfa->edests + clone_node, clone_dest) > 0 &&
                     pushWork(&pending, &cPending, &cAlloc, DupPending{org_node, clone_node, constraint});
            }
        }
        if (ok && fEnd) {
            if (cPending == 0)
                break;
            DupPending p = pending[--cPending];
            org_dest = dfa->edests[p.org].elems[1];
            clone_dest = duplicate_node(dfa, org_dest, p.constraint);
            ok = clone_dest != -1 && re_node_set_insert(dfa->edests + p.clone, clone_dest) > 0;
            constraint = p.constraint;
        }
        if (!ok)
            break;
        org_node = org_dest;
        clone_node = clone_dest;
    }
    free(pending);
    return ok ? REG_NOERROR : REG_ESPACE;
}

namespace {

// A closure being computed: the node, its next destination and what is
// gathered so far.  A destination whose closure is not known yet is
// computed on a frame above this one.
struct ClosureFrame {
    int node;
    int iDest;
    bool fRoot;
    bool fIncomplete;
    re_node_set set;
};

reg_errcode_t enterClosure(re_dfa_t *dfa, ClosureFrame **frames, size_t *cFrames, size_t *cAlloc, int node,
                           bool fRoot)
{
    ClosureFrame f = {node, 0, fRoot, false, {0, 0, nullptr}};
    if (re_node_set_alloc(&f.set, dfa->edests[node].nelem + 1) != REG_NOERROR)
        return REG_ESPACE;
    f.set.elems[f.set.nelem++] = node;
    if (!pushWork(frames, cFrames, cAlloc, f)) {
        re_node_set_free(&f.set);
        return REG_ESPACE;
    }
    // In progress: a loop back to it leaves the closure on the way incomplete.
    dfa->eclosures[node].nelem = -1;
    // What follows an anchor is copied with its constraint, once.
    const re_token_t &tok = dfa->nodes[node];
    const re_node_set &edests = dfa->edests[node];
    if (tok.type == ANCHOR && edests.nelem > 0 && !dfa->nodes[edests.elems[0]].duplicated)
        return duplicate_node_closure(dfa, node, node, node, nodeConstraint(tok));
    return REG_NOERROR;
}

// The closure of root and of the nodes on the way whose closures were not
// known; *pcElems counts the elements of the stored closures.
reg_errcode_t closureFrom(re_dfa_t *dfa, int root, ClosureFrame **frames, size_t *cAlloc, size_t *pcElems)
{
    size_t cFrames = 0;
    reg_errcode_t err = enterClosure(dfa, frames, &cFrames, cAlloc, root, true);
    while (err == REG_NOERROR) {
        ClosureFrame *f = *frames + cFrames - 1;
        if (IS_EPSILON_NODE(dfa->nodes[f->node].type) && f->iDest < dfa->edests[f->node].nelem) {
            int edest = dfa->edests[f->node].elems[f->iDest++];
            if (dfa->eclosures[edest].nelem == -1)
                f->fIncomplete = true;
            else if (dfa->eclosures[edest].nelem == 0)
                err = enterClosure(dfa, frames, &cFrames, cAlloc, edest, false);
            else
                err = re_node_set_merge(&f->set, dfa->eclosures + edest);
            continue;
        }
        // The node's closure is complete, or incomplete and then kept only
        // for the caller: it is recomputed when its own turn comes.
        ClosureFrame done = *f;
        cFrames--;
        bool fStored = !done.fIncomplete || done.fRoot;
        if (fStored) {
            dfa->eclosures[done.node] = done.set;
            *pcElems += (size_t)done.set.nelem;
            if (*pcElems > RE_CLOSURE_BUDGET)
                err = REG_ESPACE;
        } else {
            dfa->eclosures[done.node].nelem = 0;
        }
        if (cFrames == 0)
            return err;
        ClosureFrame *parent = *frames + cFrames - 1;
        if (err == REG_NOERROR)
            err = re_node_set_merge(&parent->set, &done.set);
        if (!fStored) {
            parent->fIncomplete = true;
            re_node_set_free(&done.set);
        }
    }
    while (cFrames > 0)
        re_node_set_free(&(*frames)[--cFrames].set);
    return err;
}

}  // namespace

reg_errcode_t calc_eclosure(re_dfa_t *dfa)
{
    // A root's closure is always complete and stored, so one pass over the
    // nodes, including those the anchors' copies add on the way, does all.
    ClosureFrame *frames = nullptr;
    size_t cAlloc = 0, cElems = 0;
    reg_errcode_t err = REG_NOERROR;
    for (size_t node_idx = 0; node_idx < dfa->nodes_len && err == REG_NOERROR; ++node_idx)
        if (dfa->eclosures[node_idx].nelem == 0)
            err = closureFrom(dfa, (int)node_idx, &frames, &cAlloc, &cElems);
    free(frames);
    return err;
}

reg_errcode_t calc_inveclosure(re_dfa_t *dfa)
{
    size_t cb;
    if (!re_size_ok(dfa->nodes_len, sizeof(re_node_set), &cb))
        return REG_ESPACE;
    dfa->inveclosures = (re_node_set *)calloc(dfa->nodes_len ? dfa->nodes_len : 1, sizeof(re_node_set));
    if (dfa->inveclosures == nullptr)
        return REG_ESPACE;
    // Walking the sources in order keeps every inverse closure sorted.
    for (size_t src = 0; src < dfa->nodes_len; ++src) {
        const re_node_set &closure = dfa->eclosures[src];
        for (int i = 0; i < closure.nelem; ++i)
            if (re_node_set_insert_last(dfa->inveclosures + closure.elems[i], (int)src) < 0)
                return REG_ESPACE;
    }
    return REG_NOERROR;
}
