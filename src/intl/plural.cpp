// Plural-form expressions of a catalogue's header: the scanner, the parser
// (precedence climbing over the grammar of the "plural=" rule), freeing,
// evaluation, and taking the rule out of the header.
#include "gettext_impl.h"
#include "libc.h"
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Turns the text of a plural rule into a tree of expression nodes and computes the form for a
// number from it. __gettext_extract_plural finds the rule in the header and calls __gettextparse,
// whose parse functions pull tokens through scan. Each parse function expects its first token
// already in the Scanner and leaves the first token it did not use there. Nodes own their
// operands, and a null result means that everything built so far has been freed.
enum Token { tEnd, tError, tNum, tVar, tNot, tQuestion, tColon, tLParen, tRParen, tBinary };

struct Scanner {
    const char *pch;
    Token tok;
    expression_operator op;     // of a tBinary token
    unsigned long ulNum;        // of a tNum token
};

void scan(Scanner &s)
{
    while (*s.pch == ' ' || *s.pch == '\t')
        s.pch++;
    char ch = *s.pch;
    // The end is not consumed, so scanning again gives tEnd again and never runs past the
    // terminator.
    if (ch == '\0' || ch == '\n' || ch == ';') {
        s.tok = tEnd;
        return;
    }
    s.pch++;
    // Assumed for the operators, which then set only op. A lone "&", "|" or "=" breaks out of the
    // switch and becomes tError.
    s.tok = tBinary;
    switch (ch) {
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
        unsigned long ul = (unsigned long)(ch - '0');
        while (*s.pch >= '0' && *s.pch <= '9')
            ul = ul * 10 + (unsigned long)(*s.pch++ - '0');
        s.ulNum = ul;
        s.tok = tNum;
        return;
    }
    case 'n': s.tok = tVar; return;
    case '?': s.tok = tQuestion; return;
    case ':': s.tok = tColon; return;
    case '(': s.tok = tLParen; return;
    case ')': s.tok = tRParen; return;
    case '*': s.op = mult; return;
    case '/': s.op = divide; return;
    case '%': s.op = module; return;
    case '+': s.op = plus; return;
    case '-': s.op = minus; return;
    case '&':
    case '|':
        if (*s.pch == ch) {
            s.pch++;
            s.op = ch == '&' ? land : lor;
            return;
        }
        break;
    case '=':
        if (*s.pch == '=') {
            s.pch++;
            s.op = equal;
            return;
        }
        break;
    case '!':
        if (*s.pch == '=') {
            s.pch++;
            s.op = not_equal;
        } else
            s.tok = tNot;
        return;
    case '<':
    case '>':
        if (*s.pch == '=') {
            s.pch++;
            s.op = ch == '<' ? less_or_equal : greater_or_equal;
        } else
            s.op = ch == '<' ? less_than : greater_than;
        return;
    }
    s.tok = tError;
}

// Binding strength of a binary operator, higher binds tighter.
int strength(expression_operator op)
{
    switch (op) {
    case lor: return 1;
    case land: return 2;
    case equal: case not_equal: return 3;
    case less_than: case greater_than: case less_or_equal: case greater_or_equal: return 4;
    case plus: case minus: return 5;
    case mult: case divide: case module: return 6;
    default: return 0;
    }
}

// Takes ownership of the operands even on failure, when it frees them, so callers return its
// result without any cleanup of their own.
expression *node(int nargs, expression_operator op, expression *a = nullptr, expression *b = nullptr,
                 expression *c = nullptr)
{
    auto *p = static_cast<expression *>(_std_malloc(sizeof(expression)));
    if (!p) {
        __gettext_free_exp(a);
        __gettext_free_exp(b);
        __gettext_free_exp(c);
        return nullptr;
    }
    p->nargs = nargs;
    p->operation = op;
    p->val.args[0] = a;
    p->val.args[1] = b;
    p->val.args[2] = c;
    return p;
}

expression *parseConditional(Scanner &s, unsigned cDepth);

// A primary with its "!" prefixes.
expression *parseUnary(Scanner &s, unsigned cDepth)
{
    // Nested parentheses and chains of "!" recurse through here, so a rule nested too deeply is
    // refused before it uses up the stack.
    if (cDepth > intl::kcPluralDepth)
        return nullptr;
    switch (s.tok) {
    case tNot: {
        scan(s);
        expression *p = parseUnary(s, cDepth + 1);
        return p ? node(1, lnot, p) : nullptr;
    }
    case tVar:
        scan(s);
        return node(0, var);
    case tNum: {
        // Kept before scan moves on, because the next token may overwrite ulNum.
        unsigned long ul = s.ulNum;
        scan(s);
        expression *p = node(0, num);
        if (p)
            p->val.num = ul;
        return p;
    }
    case tLParen: {
        scan(s);
        expression *p = parseConditional(s, cDepth + 1);
        if (p && s.tok != tRParen) {
            __gettext_free_exp(p);
            return nullptr;
        }
        scan(s);
        return p;
    }
    default:
        return nullptr;
    }
}

// Binary operators of at least the given strength, left-associative.
expression *parseBinary(Scanner &s, int iMin, unsigned cDepth)
{
    expression *pLeft = parseUnary(s, cDepth + 1);
    // For "n%10==1 && n>5", "%" (6) takes 10 as its right side, since "==" (3) is below the 7
    // asked for there. The loop then joins n%10 with 1 under "==", and that result with n>5 under
    // "&&".
    while (pLeft && s.tok == tBinary && strength(s.op) >= iMin) {
        expression_operator op = s.op;
        scan(s);
        // One more than its own strength leaves an equal operator to the loop above, so "n-1-1"
        // becomes (n-1)-1.
        expression *pRight = parseBinary(s, strength(op) + 1, cDepth + 1);
        if (!pRight) {
            __gettext_free_exp(pLeft);
            return nullptr;
        }
        pLeft = node(2, op, pLeft, pRight);
    }
    return pLeft;
}

// "?:" groups to the right.
expression *parseConditional(Scanner &s, unsigned cDepth)
{
    if (cDepth > intl::kcPluralDepth)
        return nullptr;
    expression *pCond = parseBinary(s, 1, cDepth + 1);
    if (!pCond || s.tok != tQuestion)
        return pCond;
    scan(s);
    expression *pThen = parseConditional(s, cDepth + 1);
    if (!pThen || s.tok != tColon) {
        __gettext_free_exp(pCond);
        __gettext_free_exp(pThen);
        return nullptr;
    }
    scan(s);
    // The else part may be a whole conditional: "n==1 ? 0 : n==2 ? 1 : 2" puts the second test
    // under the first.
    expression *pElse = parseConditional(s, cDepth + 1);
    if (!pElse) {
        __gettext_free_exp(pCond);
        __gettext_free_exp(pThen);
        return nullptr;
    }
    return node(3, qmop, pCond, pThen, pElse);
}

unsigned long evalDepth(const expression *p, unsigned long n, unsigned cDepth)
{
    // Deeper than any parsed rule can be: only a rule built by hand.
    if (cDepth > 4 * intl::kcPluralDepth)
        return 0;
    switch (p->nargs) {
    case 0:
        return p->operation == var ? n : p->val.num;
    case 1:
        return !evalDepth(p->val.args[0], n, cDepth + 1);
    case 3:
        // Only the chosen branch is evaluated. With "n%10==1 ? 0 : 1", n = 21 leaves remainder 1
        // and gives 0, while n = 12 gives 1.
        return evalDepth(p->val.args[evalDepth(p->val.args[0], n, cDepth + 1) ? 1 : 2], n, cDepth + 1);
    }
    unsigned long a = evalDepth(p->val.args[0], n, cDepth + 1);
    if (p->operation == land)
        return a && evalDepth(p->val.args[1], n, cDepth + 1);
    if (p->operation == lor)
        return a || evalDepth(p->val.args[1], n, cDepth + 1);
    unsigned long b = evalDepth(p->val.args[1], n, cDepth + 1);
    switch (p->operation) {
    case mult: return a * b;
    // The rule comes from a file: a division by zero gives 0 (form 0)
    // instead of a trap.
    case divide: return b ? a / b : 0;
    case module: return b ? a % b : 0;
    case plus: return a + b;
    // Unsigned arithmetic wraps: for n = 0, "n-1" is the largest unsigned long, not a negative
    // number.
    case minus: return a - b;
    case less_than: return a < b;
    case greater_than: return a > b;
    case less_or_equal: return a <= b;
    case greater_or_equal: return a >= b;
    case equal: return a == b;
    case not_equal: return a != b;
    default: return 0;
    }
}

const expression kPluralVar = {0, var, {0}};
const expression kPluralOne = {0, num, {1}};

}  // namespace

extern "C" {

// The rule n != 1: form 0 for 1, form 1 for 0 or 5. Its nodes are static, so it must never be
// passed to __gettext_free_exp.
constinit const expression __gettext_germanic_plural = {
    2, not_equal, {.args = {const_cast<expression *>(&kPluralVar), const_cast<expression *>(&kPluralOne), nullptr}}};

int __gettextparse(void *pvArgs)
{
    auto *pArgs = static_cast<parse_args *>(pvArgs);
    Scanner s{pArgs->cp, tEnd, var, 0};
    scan(s);
    expression *p = parseConditional(s, 0);
    // A complete expression followed by more tokens, such as "n 1", is refused as a whole. On
    // failure cp and res stay as the caller set them.
    if (p && s.tok != tEnd) {
        __gettext_free_exp(p);
        p = nullptr;
    }
    if (!p)
        return 1;
    pArgs->cp = s.pch;
    pArgs->res = p;
    return 0;
}

void __gettext_free_exp(expression *pExp)
{
    if (!pExp)
        return;
    // Leaves have nargs 0, so val is not read as pointers where it holds a number.
    for (int i = 0; i < pExp->nargs && i < 3; i++)
        __gettext_free_exp(pExp->val.args[i]);
    _std_free(pExp);
}

void __gettext_extract_plural(const char *pszHeader, const expression **ppPlural, unsigned long *pcPlurals)
{
    if (pszHeader) {
        // This cannot match inside "nplurals=", where an "s" comes before the equals sign, so the
        // two searches find separate fields in either order.
        const char *pszPlural = strstr(pszHeader, "plural=");
        const char *pszN = strstr(pszHeader, "nplurals=");
        if (pszPlural && pszN) {
            pszN += 9;
            while (isspace((unsigned char)*pszN))
                pszN++;
            // strtoul would also accept a sign and turn "-1" into a huge count, so a digit is
            // required first.
            if (*pszN >= '0' && *pszN <= '9') {
                char *pchEnd;
                unsigned long c = strtoul(pszN, &pchEnd, 10);
                parse_args args = {pszPlural + 7, nullptr};
                if (pchEnd != pszN && !__gettextparse(&args)) {
                    *ppPlural = args.res;
                    *pcPlurals = c;
                    return;
                }
            }
        }
    }
    *ppPlural = &__gettext_germanic_plural;
    *pcPlurals = 2;
}

}  // extern "C"

namespace intl {

// pExp must not be null. Nothing here limits the result to the header's nplurals.
unsigned long plural_eval(const expression *pExp, unsigned long n)
{
    return evalDepth(pExp, n, 0);
}

}  // namespace intl
