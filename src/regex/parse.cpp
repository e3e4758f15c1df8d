// The pattern's grammar: from tokens to the parse tree.
#include "regex_internal.h"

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
        if (token->type != CHARACTER || c < '0' || c > '9' || num == -2)
            num = -2;
        else if (num == -1)
            num = c - '0';
        else if (num <= RE_DUP_MAX)
            num = num * 10 + (c - '0');
    }
    return num > RE_DUP_MAX ? -2 : num;
}
