// The pattern's grammar: alternatives, branches, expressions, groups and
// repetitions.  Open groups live on a heap stack, not the thread's stack, so
// any nesting that fits in memory parses, also on a small thread stack.
#include "regex_internal.h"

#include <assert.h>
#include <stdint.h>
#include <stdlib.h>

namespace {

// A tree and its node count, which is what one copy of it costs.
struct SizedTree {
    bin_tree_t *tree;
    size_t cNodes;
};

// An open group, or at the bottom the whole pattern.
struct Frame {
    SizedTree alts;    // the alternatives before the current branch
    SizedTree branch;  // the current branch so far
    bool fAlt;         // an alternation came: alts is its left side
    int idx;           // the group's number
};

struct Parser {
    re_string_t *regexp;
    regex_t *preg;
    re_dfa_t *dfa;
    reg_syntax_t syntax;
    re_token_t token;
    Frame *frames;
    size_t cFrames;
    size_t cAlloc;
};

bool isDupOp(unsigned type)
{
    return type == OP_DUP_ASTERISK || type == OP_DUP_PLUS || type == OP_DUP_QUESTION || type == OP_OPEN_DUP_NUM;
}

// left . right (a missing side is dropped) or left | right (kept as NULL).
reg_errcode_t join(re_dfa_t *dfa, SizedTree *acc, SizedTree add, re_token_type_t type)
{
    if (type == CONCAT && (acc->tree == nullptr || add.tree == nullptr)) {
        if (acc->tree == nullptr)
            *acc = add;
        return REG_NOERROR;
    }
    bin_tree_t *tree = create_tree(dfa, acc->tree, add.tree, type);
    if (tree == nullptr)
        return REG_ESPACE;
    acc->tree = tree;
    acc->cNodes += add.cNodes + 1;
    return REG_NOERROR;
}

reg_errcode_t leaf(Parser *p, SizedTree *out, const re_token_t *token)
{
    out->tree = create_token_tree(p->dfa, nullptr, nullptr, token);
    out->cNodes = 1;
    return out->tree != nullptr ? REG_NOERROR : REG_ESPACE;
}

// The nodes an interval {start,end} of an operand of n nodes adds.
uint64_t intervalCost(int start, int end, uint64_t n)
{
    if (end == -1)
        return start == 0 ? 1 : (uint64_t)start * (n + 1) + 1;
    uint64_t mandatory = start > 0 ? (uint64_t)(start - 1) * (n + 1) : 0;
    if (end == start)
        return mandatory;
    // The first optional part is a copy only after a mandatory one; every
    // further count is a copy with its "." and "|"; the mandatory part is
    // joined in front by one more ".".
    uint64_t optional = (start > 0 ? n : 0) + 1 + (uint64_t)(end - start - 1) * (n + 2);
    return mandatory + optional + (start > 0 ? 1 : 0);
}

reg_errcode_t copyOf(Parser *p, const SizedTree &elem, SizedTree *out)
{
    out->tree = duplicate_tree(elem.tree, p->dfa);
    out->cNodes = elem.cNodes;
    return out->tree != nullptr ? REG_NOERROR : REG_ESPACE;
}

// A repetition operator at the token applied to elem.  The copies an
// interval makes are counted against the node budget before any is made,
// so nested intervals too large to build fail at once.
reg_errcode_t parseDupOp(Parser *p, SizedTree *elem)
{
    re_string_t *regexp = p->regexp;
    re_token_t *token = &p->token;
    int start, end;
    if (token->type == OP_OPEN_DUP_NUM) {
        int start_idx = regexp->cur_idx;
        re_token_t start_token = *token;
        end = 0;
        start = fetch_number(regexp, token, p->syntax);
        if (start == -1) {
            if (token->type != CHARACTER || token->opr.c != ',')
                return REG_BADBR;  // "{}": no count at all
            start = 0;
        }
        if (start != -2) {
            if (token->type == OP_CLOSE_DUP_NUM)
                end = start;
            else if (token->type == CHARACTER && token->opr.c == ',')
                end = fetch_number(regexp, token, p->syntax);
            else
                end = -2;
        }
        if (start == -2 || end == -2) {
            if (!(p->syntax & RE_INVALID_INTERVAL_ORD))
                return token->type == END_OF_RE ? REG_EBRACE : REG_BADBR;
            // The "{" is an ordinary character after all.
            regexp->cur_idx = start_idx;
            *token = start_token;
            token->type = CHARACTER;
            return REG_NOERROR;
        }
        if (end != -1 && start > end)
            return REG_BADBR;
    } else {
        start = token->type == OP_DUP_PLUS ? 1 : 0;
        end = token->type == OP_DUP_QUESTION ? 1 : -1;
    }
    fetch_token(token, regexp, p->syntax);

    if (elem->tree == nullptr)
        return REG_NOERROR;
    if (start == 0 && end == 0) {
        postorder(elem->tree, free_tree, nullptr);
        *elem = {nullptr, 0};
        return REG_NOERROR;
    }
    if (p->dfa->str_tree_nodes + intervalCost(start, end, elem->cNodes) > RE_NODE_BUDGET)
        return REG_ESPACE;

    SizedTree mandatory = {nullptr, 0}, part = *elem;
    reg_errcode_t err = REG_NOERROR;
    if (start > 0) {
        mandatory = *elem;
        for (int i = 2; i <= start && err == REG_NOERROR; i++) {
            err = copyOf(p, *elem, &part);
            if (err == REG_NOERROR)
                err = join(p->dfa, &mandatory, part, CONCAT);
        }
        if (err != REG_NOERROR || start == end) {
            *elem = mandatory;
            return err;
        }
        if ((err = copyOf(p, part, &part)) != REG_NOERROR)
            return err;
    }
    if (part.tree->token.type == SUBEXP)
        preorder(part.tree, mark_opt_subexp, (void *)(intptr_t)part.tree->token.opr.idx);

    bin_tree_t *t = create_tree(p->dfa, part.tree, nullptr, end == -1 ? OP_DUP_ASTERISK : OP_ALT);
    if (t == nullptr)
        return REG_ESPACE;
    SizedTree tree = {t, part.cNodes + 1};
    for (int i = start + 2; i <= end && err == REG_NOERROR; i++) {
        err = copyOf(p, part, &part);
        if (err == REG_NOERROR)
            err = join(p->dfa, &tree, part, CONCAT);
        if (err == REG_NOERROR)
            err = join(p->dfa, &tree, {nullptr, 0}, OP_ALT);
    }
    if (err == REG_NOERROR)
        err = join(p->dfa, &mandatory, tree, CONCAT);
    *elem = mandatory;
    return err;
}

// The repetitions after an operand, from the token after it.
reg_errcode_t parsePostfix(Parser *p, SizedTree *elem)
{
    fetch_token(&p->token, p->regexp, p->syntax);
    while (isDupOp(p->token.type)) {
        reg_errcode_t err = parseDupOp(p, elem);
        if (err != REG_NOERROR)
            return err;
        if ((p->syntax & RE_CONTEXT_INVALID_DUP) &&
            (p->token.type == OP_DUP_ASTERISK || p->token.type == OP_OPEN_DUP_NUM))
            return REG_BADRPT;
    }
    return REG_NOERROR;
}

reg_errcode_t pushFrame(Parser *p, int idx)
{
    // Each open group becomes a node at least, so deeper nesting than the
    // node budget could never compile.
    if (p->cFrames >= RE_NODE_BUDGET)
        return REG_ESPACE;
    if (p->cFrames == p->cAlloc) {
        size_t cAlloc = p->cAlloc ? 2 * p->cAlloc : 16;
        Frame *frames = (Frame *)realloc(p->frames, cAlloc * sizeof(Frame));
        if (frames == nullptr)
            return REG_ESPACE;
        p->frames = frames;
        p->cAlloc = cAlloc;
    }
    p->frames[p->cFrames++] = {{nullptr, 0}, {nullptr, 0}, false, idx};
    return REG_NOERROR;
}

// The group's tree once its ")" is the token.
reg_errcode_t closeSubexp(Parser *p, int idx, SizedTree body, SizedTree *out)
{
    if (idx <= '9' - '1')
        p->dfa->completed_bkref_map |= 1u << idx;
    bin_tree_t *tree = create_tree(p->dfa, body.tree, nullptr, SUBEXP);
    if (tree == nullptr)
        return REG_ESPACE;
    tree->token.opr.idx = idx;
    *out = {tree, body.cNodes + 1};
    return REG_NOERROR;
}

enum OperandEnd { OPERAND_DONE, OPERAND_POSTFIX, OPERAND_OPENED };

// One operand at the token.  OPERAND_POSTFIX: repetitions may follow it;
// OPERAND_DONE: the token after it is already read (an anchor, or no
// operand at all); OPERAND_OPENED: a group was pushed.
reg_errcode_t parseOperand(Parser *p, SizedTree *out, OperandEnd *end)
{
    re_dfa_t *dfa = p->dfa;
    re_token_t *token = &p->token;
    *out = {nullptr, 0};
    *end = OPERAND_POSTFIX;
    for (;;) {
        switch (token->type) {
        case CHARACTER: {
            reg_errcode_t err = leaf(p, out, token);
            // The further bytes of a character go with it, so a repetition
            // takes the whole character.
            while (err == REG_NOERROR && dfa->mb_cur_max > 1 && p->regexp->cur_idx < p->regexp->len &&
                   !re_string_first_byte(p->regexp, p->regexp->cur_idx)) {
                fetch_token(token, p->regexp, p->syntax);
                SizedTree rest;
                err = leaf(p, &rest, token);
                if (err == REG_NOERROR)
                    err = join(dfa, out, rest, CONCAT);
            }
            return err;
        }
        case OP_OPEN_SUBEXP: {
            int idx = (int)p->preg->re_nsub++;
            fetch_token(token, p->regexp, p->syntax | RE_CARET_ANCHORS_HERE);
            if (token->type == OP_CLOSE_SUBEXP)
                return closeSubexp(p, idx, {nullptr, 0}, out);
            *end = OPERAND_OPENED;
            return pushFrame(p, idx);
        }
        case OP_OPEN_BRACKET: {
            reg_errcode_t err;
            out->tree = parse_bracket_exp(p->regexp, dfa, token, p->syntax, &err);
            out->cNodes = out->tree != nullptr && out->tree->token.type == OP_ALT ? 3 : 1;
            return err;
        }
        case OP_BACK_REF:
            if (!(dfa->completed_bkref_map & (1u << token->opr.idx)))
                return REG_ESUBREG;
            dfa->used_bkref_map |= 1u << token->opr.idx;
            dfa->nbackref++;
            dfa->has_mb_node = 1;
            return leaf(p, out, token);
        case OP_OPEN_DUP_NUM:
            if (p->syntax & RE_CONTEXT_INVALID_DUP)
                return REG_BADRPT;
            [[fallthrough]];
        case OP_DUP_ASTERISK:
        case OP_DUP_PLUS:
        case OP_DUP_QUESTION:
            if (p->syntax & RE_CONTEXT_INVALID_OPS)
                return REG_BADRPT;
            if (p->syntax & RE_CONTEXT_INDEP_OPS) {
                // The operator applies to nothing: skip it.
                fetch_token(token, p->regexp, p->syntax);
                continue;
            }
            [[fallthrough]];
        case OP_CLOSE_SUBEXP:
            if (token->type == OP_CLOSE_SUBEXP && !(p->syntax & RE_UNMATCHED_RIGHT_PAREN_ORD))
                return REG_ERPAREN;
            [[fallthrough]];
        case OP_CLOSE_DUP_NUM:
            token->type = CHARACTER;
            return leaf(p, out, token);
        case ANCHOR: {
            unsigned kind = token->opr.ctx_type;
            if ((kind & (WORD_DELIM | NOT_WORD_DELIM | WORD_FIRST | WORD_LAST)) && !dfa->word_ops_used)
                init_word_char(dfa);
            reg_errcode_t err;
            if (kind == WORD_DELIM || kind == NOT_WORD_DELIM) {
                re_token_t side = *token;
                side.opr.ctx_type = kind == WORD_DELIM ? WORD_FIRST : INSIDE_WORD;
                SizedTree right;
                err = leaf(p, out, &side);
                side.opr.ctx_type = kind == WORD_DELIM ? WORD_LAST : INSIDE_NOTWORD;
                if (err == REG_NOERROR)
                    err = leaf(p, &right, &side);
                if (err == REG_NOERROR)
                    err = join(dfa, out, right, OP_ALT);
            } else {
                err = leaf(p, out, token);
            }
            // Nothing repeats an anchor: an operator after it is read anew.
            fetch_token(token, p->regexp, p->syntax);
            *end = OPERAND_DONE;
            return err;
        }
        case OP_PERIOD:
            if (dfa->mb_cur_max > 1)
                dfa->has_mb_node = 1;
            return leaf(p, out, token);
        case OP_WORD:
        case OP_NOTWORD:
        case OP_SPACE:
        case OP_NOTSPACE: {
            bool word = token->type == OP_WORD || token->type == OP_NOTWORD;
            reg_errcode_t err;
            out->tree = build_charclass_op(dfa, p->regexp->trans, word ? "alnum" : "space", word ? "_" : "",
                                           token->type == OP_NOTWORD || token->type == OP_NOTSPACE, &err);
            out->cNodes = out->tree != nullptr && out->tree->token.type == OP_ALT ? 3 : 1;
            return err;
        }
        case OP_ALT:
        case END_OF_RE:
            *end = OPERAND_DONE;
            return REG_NOERROR;
        case BACK_SLASH:
            return REG_EESCAPE;
        default:
            // The tokenizer yields no other type outside brackets.
            assert(!"unexpected token");
            return REG_BADPAT;
        }
    }
}

reg_errcode_t run(Parser *p, SizedTree *result)
{
    for (;;) {
        Frame *f = &p->frames[p->cFrames - 1];
        unsigned type = p->token.type;
        bool fNested = p->cFrames > 1;
        if (type == OP_ALT || type == END_OF_RE || (fNested && type == OP_CLOSE_SUBEXP)) {
            // The branch ends here.
            if (f->fAlt) {
                reg_errcode_t err = join(p->dfa, &f->alts, f->branch, OP_ALT);
                if (err != REG_NOERROR)
                    return err;
            } else {
                f->alts = f->branch;
            }
            f->branch = {nullptr, 0};
            if (type == OP_ALT) {
                f->fAlt = true;
                fetch_token(&p->token, p->regexp, p->syntax | RE_CARET_ANCHORS_HERE);
                continue;
            }
            if (!fNested) {
                *result = f->alts;
                return REG_NOERROR;
            }
            if (type == END_OF_RE)
                return REG_EPAREN;
            SizedTree group;
            Frame closed = *f;
            p->cFrames--;
            reg_errcode_t err = closeSubexp(p, closed.idx, closed.alts, &group);
            if (err == REG_NOERROR)
                err = parsePostfix(p, &group);
            if (err == REG_NOERROR)
                err = join(p->dfa, &p->frames[p->cFrames - 1].branch, group, CONCAT);
            if (err != REG_NOERROR)
                return err;
            continue;
        }

        SizedTree operand;
        OperandEnd end;
        reg_errcode_t err = parseOperand(p, &operand, &end);
        if (err != REG_NOERROR)
            return err;
        if (end == OPERAND_OPENED)
            continue;
        if (end == OPERAND_POSTFIX && (err = parsePostfix(p, &operand)) != REG_NOERROR)
            return err;
        // pushFrame may have moved the frames: look the branch up again.
        if ((err = join(p->dfa, &p->frames[p->cFrames - 1].branch, operand, CONCAT)) != REG_NOERROR)
            return err;
    }
}

}  // namespace

bin_tree_t *parse(re_string_t *regexp, regex_t *preg, reg_syntax_t syntax, reg_errcode_t *err)
{
    re_dfa_t *dfa = preg->buffer;
    dfa->syntax = syntax;
    Parser p = {regexp, preg, dfa, syntax, {}, nullptr, 0, 0};
    fetch_token(&p.token, regexp, syntax | RE_CARET_ANCHORS_HERE);
    SizedTree tree = {nullptr, 0};
    *err = pushFrame(&p, 0);
    if (*err == REG_NOERROR)
        *err = run(&p, &tree);
    free(p.frames);
    if (*err != REG_NOERROR)
        return nullptr;
    bin_tree_t *eor = create_tree(dfa, nullptr, nullptr, END_OF_RE);
    bin_tree_t *root = eor != nullptr && tree.tree != nullptr ? create_tree(dfa, tree.tree, eor, CONCAT) : eor;
    if (root == nullptr)
        *err = REG_ESPACE;
    return root;
}
