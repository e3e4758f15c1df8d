// Intervals' counts, bracket expressions and the class operators.
#include "regex_internal.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

// Reads one count and leaves token on what ended it, so the caller can tell a comma from the
// closing brace. Returns the number, -1 when no digit came before the end, or -2 for a bad
// character, too large a count or the end of the pattern. "12," goes from -1 to 1 to 12.
int fetch_number(re_string_t *input, re_token_t *token, reg_syntax_t syntax)
{
    // -1 until a digit comes; -2, once reached, stays.  A count past
    // RE_DUP_MAX stops growing there, so no number of digits wraps it.
    int num = -1;
    for (;;) {
        fetch_token(token, input, syntax);
        if (token->type == END_OF_RE)
            return -2;
        unsigned char c = token->opr.c;
        if (token->type == OP_CLOSE_DUP_NUM || (token->type == CHARACTER && c == ','))
            break;
        // The test for -2 has to come before the arithmetic below, where -2 would pass as a number
        // no greater than RE_DUP_MAX and grow from there.
        if (token->type != CHARACTER || c < '0' || c > '9' || num == -2)
            num = -2;
        else if (num == -1)
            num = c - '0';
        else if (num <= RE_DUP_MAX)
            num = num * 10 + (c - '0');
    }
    return num > RE_DUP_MAX ? -2 : num;
}

namespace {

constexpr int BRACKET_NAME_BUF_SIZE = 32;

// The name of "[." "[=" or "[:" up to its closing pair; class names are
// read as written.
reg_errcode_t parseBracketSymbol(bracket_elem_t *elem, re_string_t *regexp, const re_token_t *token)
{
    // The opening token carries the character that must come back before "]": for "[:alpha:]" it
    // is ":", and the name read is "alpha".
    unsigned char delim = token->opr.c;
    if (regexp->cur_idx >= regexp->len)
        return REG_EBRACK;
    int i = 0;
    for (;; i++) {
        // A name holds at most 31 bytes, since the terminating NUL needs the last slot; a longer
        // one is refused as an unclosed bracket.
        if (i >= BRACKET_NAME_BUF_SIZE)
            return REG_EBRACK;
        unsigned char ch = token->type == OP_OPEN_CHAR_CLASS ? re_string_fetch_byte_case(regexp)
                                                             : regexp->mbs[regexp->cur_idx++];
        // The byte has been consumed by now, so this check keeps the look at the following byte
        // inside the pattern. A delimiter not followed by "]" is part of the name.
        if (regexp->cur_idx >= regexp->len)
            return REG_EBRACK;
        if (ch == delim && regexp->mbs[regexp->cur_idx] == ']')
            break;
        elem->opr.name[i] = ch;
    }
    regexp->cur_idx++;
    elem->opr.name[i] = '\0';
    elem->type = token->type == OP_OPEN_COLL_ELEM ? COLL_SYM : token->type == OP_OPEN_EQUIV_CLASS ? EQUIV_CLASS
                                                                                              : CHAR_CLASS;
    return REG_NOERROR;
}

// Consumes one element at cur_idx, where token has been peeked but not yet skipped. accept_hyphen
// is true for the list's first element and for the end of a range, the places where "-" stands for
// itself whatever follows.
reg_errcode_t parseBracketElement(bracket_elem_t *elem, re_string_t *regexp, re_token_t *token, int token_len,
                                  reg_syntax_t syntax, bool accept_hyphen)
{
    int cur_char_size = re_string_char_size_at(regexp, regexp->cur_idx);
    // A multibyte character is taken whole, by its own size and not by token_len, and before the
    // token's type is looked at.
    if (cur_char_size > 1) {
        elem->type = MB_CHAR;
        elem->opr.wch = (wchar_t)re_string_wchar_at(regexp, regexp->cur_idx);
        regexp->cur_idx += cur_char_size;
        return REG_NOERROR;
    }
    regexp->cur_idx += token_len;
    if (token->type == OP_OPEN_COLL_ELEM || token->type == OP_OPEN_CHAR_CLASS || token->type == OP_OPEN_EQUIV_CLASS)
        return parseBracketSymbol(elem, regexp, token);
    if (token->type == OP_CHARSET_RANGE && !accept_hyphen) {
        // A "-" inside the list is a range operator or, before "]", itself.
        re_token_t token2;
        // Only peeks, so cur_idx stays just after the hyphen. In "[a-z-9]" the second "-" is
        // followed by "9" and gives REG_ERANGE; in "[a-z-]" it is followed by "]" and becomes a
        // plain byte.
        peek_token_bracket(&token2, regexp, syntax);
        if (token2.type != OP_CLOSE_BRACKET)
            return REG_ERANGE;
    }
    elem->type = SB_CHAR;
    elem->opr.ch = token->opr.c;
    return REG_NOERROR;
}

// A collating symbol or equivalence class: one byte, or not known here.
reg_errcode_t addOneByteName(re_bitset_ptr_t sbcset, const unsigned char *name)
{
    // An empty name fails here just as a long one does, with REG_ECOLLATE.
    if (strlen((const char *)name) != 1)
        return REG_ECOLLATE;
    bitset_set(sbcset, name[0]);
    return REG_NOERROR;
}

reg_errcode_t addMbChar(re_charset_t *mbcset, int *alloc, wchar_t wc)
{
    // The capacity lives with the caller, in parseBracketBody, and nmbchars is raised only after
    // the store, so a failed growth leaves the set consistent for free_charset.
    if (!re_grow_full(&mbcset->mbchars, mbcset->nmbchars, *alloc, alloc))
        return REG_ESPACE;
    mbcset->mbchars[mbcset->nmbchars++] = wc;
    return REG_NOERROR;
}

bool bitsetEmpty(const bitset_t set)
{
    for (int i = 0; i < BITSET_WORDS; i++)
        if (set[i] != 0)
            return false;
    return true;
}

// The bracket's elements up to and including its "]".
reg_errcode_t parseBracketBody(re_string_t *regexp, re_dfa_t *dfa, re_token_t *token, reg_syntax_t syntax,
                               re_bitset_ptr_t sbcset, re_charset_t *mbcset)
{
    int mbchar_alloc = 0, range_alloc = 0, char_class_alloc = 0;
    int token_len = peek_token_bracket(token, regexp, syntax);
    if (token->type == END_OF_RE)
        return REG_BADPAT;
    if (token->type == OP_NON_MATCH_LIST) {
        mbcset->non_match = 1;
        // The newline joins the listed bytes here and parse_bracket_exp complements the set later,
        // so a negated list ends up not matching it.
        if (syntax & RE_HAT_LISTS_NOT_NEWLINE)
            bitset_set(sbcset, '\n');
        regexp->cur_idx += token_len;
        token_len = peek_token_bracket(token, regexp, syntax);
        if (token->type == END_OF_RE)
            return REG_BADPAT;
    }
    // A "]" in first place is a member and not the end, so "[]a]" lists "]" and "a".
    if (token->type == OP_CLOSE_BRACKET)
        token->type = CHARACTER;

    // A symbol's name is written through the element's pointer, so the storage is lent from here.
    // There are two buffers because build_range_exp gets both ends at once.
    unsigned char start_name[BRACKET_NAME_BUF_SIZE], end_name[BRACKET_NAME_BUF_SIZE];
    for (bool first_round = true;; first_round = false) {
        bracket_elem_t start_elem, end_elem;
        start_elem.opr.name = start_name;
        start_elem.type = COLL_SYM;
        reg_errcode_t err = parseBracketElement(&start_elem, regexp, token, token_len, syntax, first_round);
        if (err != REG_NOERROR)
            return err;

        re_token_t token2;
        int token_len2 = 0;
        bool is_range = false;
        token_len = peek_token_bracket(token, regexp, syntax);
        // A class cannot start a range, so a hyphen after it is left for the next round:
        // "[[:alpha:]-]" lists the hyphen, while "[[:alpha:]-z]" ends in REG_ERANGE.
        if (start_elem.type != CHAR_CLASS && start_elem.type != EQUIV_CLASS) {
            if (token->type == END_OF_RE)
                return REG_EBRACK;
            if (token->type == OP_CHARSET_RANGE) {
                regexp->cur_idx += token_len;
                token_len2 = peek_token_bracket(&token2, regexp, syntax);
                if (token2.type == END_OF_RE)
                    return REG_EBRACK;
                // In "[a-]" the hyphen was skipped to see the "]", so cur_idx steps back onto it.
                // As a CHARACTER it passes the hyphen check in the next round and is added as a
                // plain byte, after "a" has been added in this one.
                if (token2.type == OP_CLOSE_BRACKET) {
                    regexp->cur_idx -= token_len;
                    token->type = CHARACTER;
                } else {
                    is_range = true;
                }
            }
        }

        if (is_range) {
            end_elem.opr.name = end_name;
            end_elem.type = COLL_SYM;
            err = parseBracketElement(&end_elem, regexp, &token2, token_len2, syntax, true);
            if (err != REG_NOERROR)
                return err;
            // Peeked before the range is built because the checks at the loop's end, and the next
            // round, work on the token after the whole element.
            token_len = peek_token_bracket(token, regexp, syntax);
            err = build_range_exp(dfa, syntax, sbcset, mbcset, &range_alloc, &start_elem, &end_elem);
        } else {
            switch (start_elem.type) {
            case SB_CHAR:
                bitset_set(sbcset, start_elem.opr.ch);
                break;
            case MB_CHAR:
                err = addMbChar(mbcset, &mbchar_alloc, start_elem.opr.wch);
                break;
            case EQUIV_CLASS:
            case COLL_SYM:
                err = addOneByteName(sbcset, start_elem.opr.name);
                break;
            case CHAR_CLASS:
                err = build_charclass(regexp->trans, sbcset, mbcset, &char_class_alloc,
                                      (const char *)start_elem.opr.name, syntax);
                break;
            }
        }
        if (err != REG_NOERROR)
            return err;
        if (token->type == END_OF_RE)
            return REG_EBRACK;
        if (token->type == OP_CLOSE_BRACKET)
            break;
    }
    // Only the closing "]" is still unread here; token_len is its length from the last peek.
    regexp->cur_idx += token_len;
    return REG_NOERROR;
}

// The tree of a bracket: its byte set alone, or its wide set too (alone
// when drop_empty_simple and no byte is in the set).  Takes over both sets.
bin_tree_t *bracketTree(re_dfa_t *dfa, re_bitset_ptr_t sbcset, re_charset_t *mbcset, bool complex,
                        bool drop_empty_simple, reg_errcode_t *err)
{
    re_token_t br;
    memset(&br, 0, sizeof(br));
    if (!complex) {
        // A simple bracket is decided by its byte set alone, so the wide set is released before
        // the tree is made.
        free_charset(mbcset);
        br.type = SIMPLE_BRACKET;
        br.opr.sbcset = sbcset;
        bin_tree_t *tree = create_token_tree(dfa, nullptr, nullptr, &br);
        if (tree == nullptr) {
            free(sbcset);
            *err = REG_ESPACE;
        }
        return tree;
    }

    dfa->has_mb_node = 1;
    br.type = COMPLEX_BRACKET;
    br.opr.mbcset = mbcset;
    bin_tree_t *mbc_tree = create_token_tree(dfa, nullptr, nullptr, &br);
    if (mbc_tree == nullptr) {
        // Neither set has an owner in the tree yet, so both are freed here; the caller must not
        // free them again after a null result.
        free(sbcset);
        free_charset(mbcset);
        *err = REG_ESPACE;
        return nullptr;
    }
    // With no byte to match, an alternative for single bytes could never succeed, so the wide node
    // stands alone.
    if (drop_empty_simple && bitsetEmpty(sbcset)) {
        free(sbcset);
        return mbc_tree;
    }
    // br is reused for the second node; the first keeps its own token, which still points at
    // mbcset.
    br.type = SIMPLE_BRACKET;
    br.opr.sbcset = sbcset;
    bin_tree_t *sb_tree = create_token_tree(dfa, nullptr, nullptr, &br);
    bin_tree_t *alt = sb_tree != nullptr ? create_tree(dfa, sb_tree, mbc_tree, OP_ALT) : nullptr;
    if (alt == nullptr) {
        // The nodes stay in the storage; their sets are freed here.
        free(sbcset);
        free_charset(mbcset);
        // Changing the type keeps the stored nodes from being taken for brackets that still own
        // the freed sets.
        mbc_tree->token.type = NON_TYPE;
        if (sb_tree != nullptr)
            sb_tree->token.type = NON_TYPE;
        *err = REG_ESPACE;
    }
    return alt;
}

}  // namespace

bin_tree_t *parse_bracket_exp(re_string_t *regexp, re_dfa_t *dfa, re_token_t *token, reg_syntax_t syntax,
                              reg_errcode_t *err)
{
    re_bitset_ptr_t sbcset = (re_bitset_ptr_t)calloc(1, sizeof(bitset_t));
    re_charset_t *mbcset = (re_charset_t *)calloc(1, sizeof(re_charset_t));
    if (sbcset == nullptr || mbcset == nullptr) {
        // Either pointer may be null here, which free accepts. A freshly zeroed mbcset holds no
        // arrays yet, so plain free is enough for it.
        free(sbcset);
        free(mbcset);
        *err = REG_ESPACE;
        return nullptr;
    }
    *err = parseBracketBody(regexp, dfa, token, syntax, sbcset, mbcset);
    if (*err != REG_NOERROR) {
        free(sbcset);
        free_charset(mbcset);
        return nullptr;
    }
    // The complement must precede the mask below. In the other order, flipping would turn the
    // bytes that are not complete characters back on.
    if (mbcset->non_match)
        bitset_not(sbcset);
    // Only complete characters match as single bytes.
    if (dfa->mb_cur_max > 1)
        bitset_mask(sbcset, dfa->sb_char);

    // In a single-byte locale a class or a negation is fully expressed by the byte set, so "[^a]"
    // stays simple. With multibyte characters the same pattern must also accept wide ones, so it
    // needs the wide set.
    bool complex = mbcset->nmbchars || mbcset->ncoll_syms || mbcset->nequiv_classes || mbcset->nranges ||
                   (dfa->mb_cur_max > 1 && (mbcset->nchar_classes || mbcset->non_match));
    return bracketTree(dfa, sbcset, mbcset, complex, true, err);
}

void init_word_char(re_dfa_t *dfa)
{
    dfa->word_ops_used = 1;
    // isalnum follows the current locale, so the set reflects the locale in force when this runs.
    // Bits are only added; nothing clears word_char first.
    for (int b = 0; b < 256; b++)
        if (isalnum(b) || b == '_')
            bitset_set(dfa->word_char, (unsigned char)b);
}

// Builds the tree of a class operator from a named class plus the bytes in extra, without reading
// any pattern text. The result is shaped by bracketTree as for a written bracket.
bin_tree_t *build_charclass_op(re_dfa_t *dfa, const unsigned char *trans, const char *class_name, const char *extra,
                               bool non_match, reg_errcode_t *err)
{
    re_bitset_ptr_t sbcset = (re_bitset_ptr_t)calloc(1, sizeof(bitset_t));
    re_charset_t *mbcset = (re_charset_t *)calloc(1, sizeof(re_charset_t));
    int alloc = 0;
    *err = sbcset != nullptr && mbcset != nullptr ? REG_NOERROR : REG_ESPACE;
    if (*err == REG_NOERROR) {
        mbcset->non_match = non_match;
        *err = build_charclass(trans, sbcset, mbcset, &alloc, class_name, 0);
    }
    if (*err != REG_NOERROR) {
        free(sbcset);
        // free_charset is called only for a set that exists, since this path is also reached when
        // one of the two allocations failed.
        if (mbcset != nullptr)
            free_charset(mbcset);
        return nullptr;
    }
    // The extra bytes go in before the complement, so a negated operator excludes them together
    // with the class: with "_" as extra, the negated form does not match "_".
    for (; *extra != '\0'; extra++)
        bitset_set(sbcset, (unsigned char)*extra);
    if (non_match)
        bitset_not(sbcset);
    if (dfa->mb_cur_max > 1)
        bitset_mask(sbcset, dfa->sb_char);
    // In a multibyte locale both nodes are built even if the byte set is empty, as
    // drop_empty_simple is false here.
    return bracketTree(dfa, sbcset, mbcset, dfa->mb_cur_max > 1, false, err);
}
