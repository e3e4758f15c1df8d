// A parse tree as text, for the tests: "(" the node's symbol, its left and
// right child ")" for inner nodes, "-" for no child.  Symbols: "." concat,
// "|" alternation, "*" star, "S" and the number (with "'" when optional)
// for a group; leaves: a character as itself, "[]" a byte set, "[w]" a
// wide set, "#" the end, "." any character, "\N" a back-reference, and
// "@" with ^ $ < > ` ' w (inside a word) W (outside words) for anchors.
#pragma once

#include "regex_internal.h"

#include <string.h>

static const char *dump_anchor(unsigned kind)
{
    switch (kind) {
    case LINE_FIRST: return "@^";
    case LINE_LAST: return "@$";
    case WORD_FIRST: return "@<";
    case WORD_LAST: return "@>";
    case BUF_FIRST: return "@`";
    case BUF_LAST: return "@'";
    case INSIDE_WORD: return "@w";
    case INSIDE_NOTWORD: return "@W";
    default: return "@?";
    }
}

static void dump(const bin_tree_t *t, char *out)
{
    char *p = out + strlen(out);
    if (t == nullptr) {
        strcpy(p, "-");
        return;
    }
    switch (t->token.type) {
    case CHARACTER:
        *p++ = (char)t->token.opr.c;
        *p = '\0';
        return;
    case SIMPLE_BRACKET:
        strcpy(p, "[]");
        return;
    case COMPLEX_BRACKET:
        strcpy(p, "[w]");
        return;
    case END_OF_RE:
        strcpy(p, "#");
        return;
    case OP_PERIOD:
        strcpy(p, ".");
        return;
    case OP_BACK_REF:
        p[0] = '\\';
        p[1] = (char)('1' + t->token.opr.idx);
        p[2] = '\0';
        return;
    case ANCHOR:
        strcpy(p, dump_anchor(t->token.opr.ctx_type));
        return;
    case CONCAT:
        strcpy(p, "(.");
        break;
    case OP_ALT:
        strcpy(p, "(|");
        break;
    case OP_DUP_ASTERISK:
        strcpy(p, "(*");
        break;
    case SUBEXP:
        p[0] = '(';
        p[1] = 'S';
        p[2] = (char)('0' + t->token.opr.idx);
        p[3] = t->token.opt_subexp ? '\'' : '\0';
        p[4] = '\0';
        break;
    default:
        strcpy(p, "(?");
        break;
    }
    strcat(out, " ");
    dump(t->left, out);
    strcat(out, " ");
    dump(t->right, out);
    strcat(out, ")");
}
