/*
 * _splitargs: a table of the quoting rules, and random argument vectors
 * quoted the way a command line is built from them, which must split back
 * into the same vector.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"

struct Case {
    const char *pszLine;
    int         cArgs;
    const char *apszArgs[4];
};

static const struct Case g_aCases[] = {
    {"", 0, {0}},
    {" \t\n ", 0, {0}},
    {"one", 1, {"one"}},
    {"  one \t two\nthree  ", 3, {"one", "two", "three"}},
    {"\"\"", 1, {""}},
    {"a \"\" b", 3, {"a", "", "b"}},
    {"a\"b c\"d", 1, {"ab cd"}},
    {"\"unterminated quote", 1, {"unterminated quote"}},
    /* Two backslashes before a quote: one backslash, and the quote opens. */
    {"x\\\\\"y z\"", 1, {"x\\y z"}},
    /* Three: one backslash and a literal quote. */
    {"x\\\\\\\"y z", 2, {"x\\\"y", "z"}},
    /* Four: two backslashes, then a quoted part. */
    {"\\\\\\\\\"a b\"", 1, {"\\\\a b"}},
    /* Backslashes not before a quote stand as they are. */
    {"a\\\\b\\ c\\", 2, {"a\\\\b\\", "c\\"}},
    {"\\\"", 1, {"\""}},
    {"\"a\\\"b\"", 1, {"a\"b"}},
    {"\"tab\there\"", 1, {"tab\there"}},
    {"\"new\nline\" x", 2, {"new\nline", "x"}},
};

static void checkCase(const struct Case *pCase)
{
    char sz[64];
    strcpy(sz, pCase->pszLine);
    int c = -1;
    char **papsz = _splitargs(sz, &c);
    if (!CHECK(papsz))
        return;
    if (!CHECK_EQ(c, pCase->cArgs))
        test_write(pCase->pszLine), test_write("\n");
    for (int i = 0; i < c && i < pCase->cArgs; i++)
        CHECK_STR(papsz[i], pCase->apszArgs[i]);
    CHECK(papsz[c] == NULL);
    free(papsz);
}

/* ---- Random vectors and their command lines ------------------------------ */

static unsigned g_uSeed = 0x2545f491;

static unsigned rnd(unsigned n)
{
    g_uSeed = g_uSeed * 1103515245u + 12345u;
    return (g_uSeed >> 16) % n;
}

/* One argument as a command line carries it: quoted when it holds a blank
   or is empty (or, at random, anyway); a quote is preceded by twice the
   backslashes in front of it plus one, and inside quotes the backslashes in
   front of the closing quote are doubled. */
static char *quote(char *pch, const char *pszArg)
{
    int fQuote = !*pszArg || strpbrk(pszArg, " \t\n") || rnd(4) == 0;
    if (fQuote)
        *pch++ = '"';
    for (const char *p = pszArg;; p++) {
        unsigned cBackslashes = 0;
        while (*p == '\\')
            p++, cBackslashes++;
        if (!*p) {
            for (unsigned i = 0; i < (fQuote ? 2 * cBackslashes : cBackslashes); i++)
                *pch++ = '\\';
            break;
        }
        if (*p == '"') {
            for (unsigned i = 0; i < 2 * cBackslashes + 1; i++)
                *pch++ = '\\';
        } else {
            for (unsigned i = 0; i < cBackslashes; i++)
                *pch++ = '\\';
        }
        *pch++ = *p;
    }
    if (fQuote)
        *pch++ = '"';
    return pch;
}

static char *blanks(char *pch, unsigned cMin)
{
    static const char s_achBlank[] = " \t\n";
    unsigned c = cMin + rnd(3);
    while (c--)
        *pch++ = s_achBlank[rnd(3)];
    return pch;
}

static void roundTrip(unsigned iVector)
{
    static const char s_achChars[] = "ab \t\n\\\"\xe9";
    char aszArgs[8][16];
    char szLine[8 * 16 * 4 + 64], *pch = szLine;
    unsigned cArgs = rnd(8);
    pch = blanks(pch, 0);
    for (unsigned i = 0; i < cArgs; i++) {
        unsigned cch = rnd(sizeof(aszArgs[i]));
        for (unsigned k = 0; k < cch; k++)
            aszArgs[i][k] = s_achChars[rnd(sizeof(s_achChars) - 1)];
        aszArgs[i][cch] = '\0';
        if (i)
            pch = blanks(pch, 1);
        pch = quote(pch, aszArgs[i]);
    }
    pch = blanks(pch, 0);
    *pch = '\0';
    int c = -1;
    char **papsz = _splitargs(szLine, &c);
    int fOk = papsz && c == (int)cArgs;
    for (unsigned i = 0; fOk && i < cArgs; i++)
        fOk = !strcmp(papsz[i], aszArgs[i]);
    if (!CHECK(fOk && !papsz[c])) {
        test_write("    vector ");
        test_write_num(iVector, 0, 10);
        test_write("\n");
    }
    free(papsz);
}

int main(void)
{
    for (unsigned i = 0; i < sizeof(g_aCases) / sizeof(g_aCases[0]); i++)
        checkCase(&g_aCases[i]);

    /* No count wanted; more arguments than one step of the vector. */
    char szMany[200];
    strcpy(szMany, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33");
    char **papsz = _splitargs(szMany, NULL);
    if (CHECK(papsz)) {
        CHECK_STR(papsz[33], "33");
        CHECK(papsz[34] == NULL);
        free(papsz);
    }

    for (unsigned i = 0; i < 2000; i++)
        roundTrip(i);
    return test_done();
}
