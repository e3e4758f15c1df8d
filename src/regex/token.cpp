// The pattern's tokenizers: outside bracket expressions and inside them.
#include "regex_internal.h"

#include <ctype.h>
#include <wctype.h>

namespace {

// Splits a pattern into tokens, one per call, at the read position of a re_string_t. peek_token
// works outside brackets and peek_token_bracket inside them; both let startToken set up a plain
// CHARACTER and then change its type if the byte is special under the syntax flags. They return
// how far the caller must still advance cur_idx, which is 0 at the end of the pattern; fetch_token
// does both steps for text outside brackets.
bool isWordByte(unsigned char c) { return isalnum(c) || c == '_'; }

bool wordCharAt(const re_string_t *input, int idx)
{
    // In multibyte text one byte does not tell whether the character is a letter, so the wide
    // character at idx is tested.
    if (input->mb_cur_max > 1) {
        wint_t wc = re_string_wchar_at(input, idx);
        return wc == L'_' || iswalnum(wc);
    }
    return isWordByte(input->mbs[idx]);
}

void setAnchor(re_token_t *token, re_context_type kind)
{
    token->type = ANCHOR;
    token->opr.ctx_type = kind;
}

// The meaning of a byte written after a backslash.
void classifyEscaped(re_token_t *token, unsigned char c, reg_syntax_t syntax)
{
    bool gnu = !(syntax & RE_NO_GNU_OPS);
    // A case whose flags do not allow the operator leaves the type as CHARACTER with the escaped
    // byte in it, just as \. becomes a plain dot.
    switch (c) {
    case '|':
        if (!(syntax & RE_LIMITED_OPS) && !(syntax & RE_NO_BK_VBAR))
            token->type = OP_ALT;
        break;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        if (!(syntax & RE_NO_BK_REFS)) {
            token->type = OP_BACK_REF;
            // Groups count from 0 here: \1 gives index 0 and \9 gives 8.
            token->opr.idx = c - '1';
        }
        break;
    case '<':
        if (gnu)
            setAnchor(token, WORD_FIRST);
        break;
    case '>':
        if (gnu)
            setAnchor(token, WORD_LAST);
        break;
    case 'b':
        if (gnu)
            setAnchor(token, WORD_DELIM);
        break;
    case 'B':
        if (gnu)
            setAnchor(token, NOT_WORD_DELIM);
        break;
    case 'w':
        if (gnu)
            token->type = OP_WORD;
        break;
    case 'W':
        if (gnu)
            token->type = OP_NOTWORD;
        break;
    case 's':
        if (gnu)
            token->type = OP_SPACE;
        break;
    case 'S':
        if (gnu)
            token->type = OP_NOTSPACE;
        break;
    case '`':
        if (gnu)
            setAnchor(token, BUF_FIRST);
        break;
    case '\'':
        if (gnu)
            setAnchor(token, BUF_LAST);
        break;
    case '(':
        // peek_token tests the same flag the other way round, so for a given syntax either \( or (
        // opens a group, never both.
        if (!(syntax & RE_NO_BK_PARENS))
            token->type = OP_OPEN_SUBEXP;
        break;
    case ')':
        if (!(syntax & RE_NO_BK_PARENS))
            token->type = OP_CLOSE_SUBEXP;
        break;
    case '+':
        if (!(syntax & RE_LIMITED_OPS) && (syntax & RE_BK_PLUS_QM))
            token->type = OP_DUP_PLUS;
        break;
    case '?':
        if (!(syntax & RE_LIMITED_OPS) && (syntax & RE_BK_PLUS_QM))
            token->type = OP_DUP_QUESTION;
        break;
    case '{':
        if ((syntax & RE_INTERVALS) && !(syntax & RE_NO_BK_BRACES))
            token->type = OP_OPEN_DUP_NUM;
        break;
    case '}':
        if ((syntax & RE_INTERVALS) && !(syntax & RE_NO_BK_BRACES))
            token->type = OP_CLOSE_DUP_NUM;
        break;
    default:
        break;
    }
}

// Clears the token and reads the byte at the read position as a character;
// true when that decides the token: the end of the pattern, or a further
// byte of a several-byte character (marked as such).
bool startToken(re_token_t *token, const re_string_t *input)
{
    token->constraint = 0;
    token->duplicated = token->opt_subexp = token->accept_mb = 0;
    token->mb_partial = token->word_char = 0;
    int idx = input->cur_idx;
    if (idx >= input->len) {
        token->type = END_OF_RE;
        return true;
    }
    token->opr.c = input->mbs[idx];
    token->type = CHARACTER;
    // In some encodings a later byte of a character can equal an ASCII operator such as '|' or a
    // backslash; marking it here keeps it from being read as one.
    token->mb_partial = input->mb_cur_max > 1 && !re_string_first_byte(input, idx);
    return token->mb_partial;
}

}  // namespace

int peek_token(re_token_t *token, re_string_t *input, reg_syntax_t syntax)
{
    int idx = input->cur_idx;
    if (startToken(token, input))
        return idx < input->len ? 1 : 0;
    unsigned char c = token->opr.c;

    if (c == '\\') {
        // A backslash with nothing after it gets a type of its own, so the caller can tell it from
        // an escaped character.
        if (idx + 1 >= input->len) {
            token->type = BACK_SLASH;
            return 1;
        }
        // Read without folding, because w and W, or b and B, mean opposite things after a
        // backslash.
        unsigned char c2 = re_string_peek_byte_case(input, idx + 1);
        token->opr.c = c2;
        token->word_char = wordCharAt(input, idx + 1);
        classifyEscaped(token, c2, syntax);
        return 2;
    }

    token->word_char = wordCharAt(input, idx);
    switch (c) {
    case '\n':
        if (syntax & RE_NEWLINE_ALT)
            token->type = OP_ALT;
        break;
    case '|':
        if (!(syntax & RE_LIMITED_OPS) && (syntax & RE_NO_BK_VBAR))
            token->type = OP_ALT;
        break;
    case '*':
        token->type = OP_DUP_ASTERISK;
        break;
    case '+':
        if (!(syntax & RE_LIMITED_OPS) && !(syntax & RE_BK_PLUS_QM))
            token->type = OP_DUP_PLUS;
        break;
    case '?':
        if (!(syntax & RE_LIMITED_OPS) && !(syntax & RE_BK_PLUS_QM))
            token->type = OP_DUP_QUESTION;
        break;
    case '{':
        if ((syntax & RE_INTERVALS) && (syntax & RE_NO_BK_BRACES))
            token->type = OP_OPEN_DUP_NUM;
        break;
    case '}':
        if ((syntax & RE_INTERVALS) && (syntax & RE_NO_BK_BRACES))
            token->type = OP_CLOSE_DUP_NUM;
        break;
    case '(':
        if (syntax & RE_NO_BK_PARENS)
            token->type = OP_OPEN_SUBEXP;
        break;
    case ')':
        if (syntax & RE_NO_BK_PARENS)
            token->type = OP_CLOSE_SUBEXP;
        break;
    case '[':
        token->type = OP_OPEN_BRACKET;
        break;
    case '.':
        token->type = OP_PERIOD;
        break;
    case '^':
        // An anchor at the very start, after a newline that separates alternatives, or anywhere if
        // one of the two flags is set. Otherwise, as in a^b, it stays a plain character.
        if ((syntax & (RE_CONTEXT_INDEP_ANCHORS | RE_CARET_ANCHORS_HERE)) || idx == 0 ||
            ((syntax & RE_NEWLINE_ALT) && input->mbs[idx - 1] == '\n'))
            setAnchor(token, LINE_FIRST);
        break;
    case '$':
        if (!(syntax & RE_CONTEXT_INDEP_ANCHORS) && idx + 1 != input->len) {
            // An anchor only where an alternative or a group ends.
            re_token_t next;
            // The position moves only for the look ahead and is put back before any exit, since
            // callers add the returned length themselves. In a$$ the first '$' finds another
            // anchor and stays a character; the second ends the pattern and becomes LINE_LAST.
            input->cur_idx++;
            peek_token(&next, input, syntax);
            input->cur_idx--;
            if (next.type != OP_ALT && next.type != OP_CLOSE_SUBEXP)
                break;
        }
        setAnchor(token, LINE_LAST);
        break;
    default:
        break;
    }
    return 1;
}

// Unlike peek_token, this moves cur_idx itself when it reads an escape, so it must not be called
// twice for the same token.
int peek_token_bracket(re_token_t *token, re_string_t *input, reg_syntax_t syntax)
{
    int idx = input->cur_idx;
    if (startToken(token, input))
        return idx < input->len ? 1 : 0;
    unsigned char c = token->opr.c;

    // The type stays CHARACTER, so an escaped ']' is a member and does not close the list. A
    // backslash that ends the pattern is an ordinary character.
    if (c == '\\' && (syntax & RE_BACKSLASH_ESCAPE_IN_LISTS) && idx + 1 < input->len) {
        // The caller's advance by one completes the two bytes.
        input->cur_idx++;
        token->opr.c = input->mbs[input->cur_idx];
        return 1;
    }
    if (c == '[') {
        // The token's byte is then the delimiter its name ends with.
        unsigned char c2 = idx + 1 < input->len ? input->mbs[idx + 1] : 0;
        // Without RE_CHAR_CLASSES the '[' of "[:" is a plain member, and the ':' is read by the
        // next call.
        if (c2 == '.' || c2 == '=' || (c2 == ':' && (syntax & RE_CHAR_CLASSES)))
            token->opr.c = c2;
        if (c2 == '.') {
            token->type = OP_OPEN_COLL_ELEM;
            return 2;
        }
        if (c2 == '=') {
            token->type = OP_OPEN_EQUIV_CLASS;
            return 2;
        }
        if (c2 == ':' && (syntax & RE_CHAR_CLASSES)) {
            token->type = OP_OPEN_CHAR_CLASS;
            return 2;
        }
        return 1;
    }
    // Judged by the byte alone, wherever it stands in the list. A caller that wants a leading ']'
    // to be a member has to see to that itself.
    if (c == '-')
        token->type = OP_CHARSET_RANGE;
    else if (c == ']')
        token->type = OP_CLOSE_BRACKET;
    else if (c == '^')
        token->type = OP_NON_MATCH_LIST;
    return 1;
}

void fetch_token(re_token_t *result, re_string_t *input, reg_syntax_t syntax)
{
    // peek_token leaves cur_idx as it found it, so its result is the whole advance. At the end
    // that is 0, and further calls keep giving END_OF_RE.
    input->cur_idx += peek_token(result, input, syntax);
}
