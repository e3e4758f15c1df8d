/* fnmatch against a model that follows the rules literally, trying the rest of the pattern at every position of
   every '*': random short patterns and names over the characters the rules treat specially, in the three modes
   and under every combination of the flags.  The two must agree everywhere, so the matcher's bounded backtracking
   gives the model's results. */
#include <fnmatch.h>
#include <string.h>
#include "harness.h"

/* These bits go to fnmatch unchanged, so they must equal the header's flag values. The low four
   bits are left free for the mode. */
enum { NOESC = 0x10, PATHNAME = 0x20, PERIOD = 0x40, FOLD = 0x80, LEADING = 0x100 };

static int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

static int same(int a, int b, int fl)
{
    return a == b || ((fl & FOLD) && lower(a) == lower(b));
}

/* ---- Unix mode ---- */

static const char *g_pszStart;

/* Relies on g_pszStart, which refUnixTop sets before matching starts. Testing it first keeps s[-1]
   from being read at the start of the name. */
static int atStart(const char *s, int fl)
{
    return s == g_pszStart || ((fl & PATHNAME) && s[-1] == '/');
}

/* The end of a terminated set at p (behind '['), or NULL. */
static const char *setEnd(const char *p, int fl)
{
    if (*p == '!' || *p == '^')
        p++;
    /* A ']' in first place, also behind the negation, is a member and not the end: "[]]" ends at
       its second bracket. */
    if (*p == ']')
        p++;
    while (*p && *p != ']') {
        if (*p == '\\' && !(fl & NOESC) && p[1])
            p++;
        p++;
    }
    return *p ? p : NULL;
}

static int setChar(const char **pp, int fl)
{
    if (**pp == '\\' && !(fl & NOESC) && (*pp)[1])
        (*pp)++;
    return (unsigned char)*(*pp)++;
}

/* Call only after setEnd has found the closing bracket, since this loop has no check for the end
   of the string. Letters are compared as they are, even with FOLD. */
static int inSet(const char *p, int c, int fl)
{
    int fNeg = *p == '!' || *p == '^', fIn = 0, fFirst = 1;
    if (fNeg)
        p++;
    while (fFirst || *p != ']') {
        int lo = setChar(&p, fl), hi = lo;
        fFirst = 0;
        /* A '-' right before the closing bracket is an ordinary member, so "[a-]" holds 'a' and
           '-'. */
        if (p[0] == '-' && p[1] != ']') {
            p++;
            hi = setChar(&p, fl);
        }
        if (c >= lo && c <= hi)
            fIn = 1;
    }
    return fIn != fNeg;
}

/* Returns 0 for a match and 1 for none, as fnmatch does. Each call settles one pattern element and
   recurses on what is left; the cost can explode with many stars, which is bearable only because
   the texts are at most 8 characters long. */
static int refUnix(const char *p, const char *s, int fl)
{
    const char *pEnd;
    switch (*p) {
    case '\0':
        return !*s || ((fl & LEADING) && *s == '/') ? 0 : 1;
    case '*':
        while (*p == '*')
            p++;
        /* Refused before the star is tried with nothing, so under PERIOD even "*.x" does not match
           ".x". */
        if ((fl & PERIOD) && *s == '.' && atStart(s, fl))
            return 1;
        for (;; s++) {
            if (refUnix(p, s, fl) == 0)
                return 0;
            if (!*s || ((fl & PATHNAME) && *s == '/'))
                return 1;
        }
    case '?':
        if (!*s || ((fl & PATHNAME) && *s == '/') || ((fl & PERIOD) && *s == '.' && atStart(s, fl)))
            return 1;
        return refUnix(p + 1, s + 1, fl);
    case '[':
        /* An unterminated '[' is an ordinary character, so "[ab" matches the name "[ab". */
        if ((pEnd = setEnd(p + 1, fl)) == NULL)
            return *s == '[' ? refUnix(p + 1, s + 1, fl) : 1;
        if (!*s || ((fl & PATHNAME) && *s == '/') || !inSet(p + 1, (unsigned char)*s, fl))
            return 1;
        return refUnix(pEnd + 1, s + 1, fl);
    case '/':
        if (*s == '/')
            return refUnix(p + 1, s + 1, fl);
        /* Under LEADING a slash that ends the pattern may be missing from the name: "a/" matches
           "a", but "a/b" does not. */
        return !*s && (fl & LEADING) && !p[1] ? 0 : 1;
    case '\\':
        if (!(fl & NOESC)) {
            /* Before other characters the backslash is just dropped and the next one keeps its
               meaning, so "\[a]" is still a set. A backslash at the end of the pattern vanishes
               too. */
            if (p[1] != '*' && p[1] != '?')
                return refUnix(p + 1, s, fl);
            p++;
        }
        /* fall through */
    default:
        return *s && same(*p, *s, fl) ? refUnix(p + 1, s + 1, fl) : 1;
    }
}

/* A name starting with "//" needs a pattern starting with two slashes, each "/" or "\\/". */
static int refUnixTop(const char *p, const char *s, int fl)
{
    int i;
    if (s[0] == '/' && s[1] == '/') {
        for (i = 0; i < 2; i++) {
            if (p[0] == '\\' && p[1] == '/')
                p++;
            if (*p++ != '/')
                return 1;
        }
        /* The start is set behind the two slashes, so a period there counts as leading. */
        s += 2;
    }
    g_pszStart = s;
    return refUnix(p, s, fl);
}

/* ---- OS/2 and DOS modes ---- */

static int isSlash(int c)
{
    return c == '/' || c == '\\';
}

static int atEnd(const char *s)
{
    return !*s || isSlash(*s);
}

static int refPath(const char *p, const char *s, int fl);

/* fDot tells whether the current component of the name holds a dot anywhere, not just from s
   onwards. */
static int refComp(const char *p, const char *s, int fl, int fDot)
{
    switch (*p) {
    case '\0':
        if (!*s || ((fl & LEADING) && isSlash(*s)))
            return (fl & LEADING) || !*s ? 0 : 1;
        return 1;
    case '*':
        while (*p == '*')
            p++;
        for (;; s++) {
            if (refComp(p, s, fl, fDot) == 0)
                return 0;
            /* In mode 2 a star cannot cross a dot: "*" fails on "a.b", while "*.b" matches because
               the rest is tried at the dot first. */
            if (atEnd(s) || ((fl & 0xf) == 2 && *s == '.'))
                return 1;
        }
    case '?':
        return refComp(p + 1, !atEnd(s) && *s != '.' ? s + 1 : s, fl, fDot);
    case '.':
        if (*s == '.')
            return refComp(p + 1, s + 1, fl, fDot);
        /* A pattern dot may match nothing if the component has none: for "*.*" and "README" the
           first star takes the whole name, then the dot and the second star match emptily. */
        return !fDot && atEnd(s) ? refComp(p + 1, s, fl, fDot) : 1;
    case '/':
    case '\\':
        /* Goes back through refPath so that fDot is worked out anew for the next component. */
        return isSlash(*s) ? refPath(p + 1, s + 1, fl) : 1;
    default:
        return !atEnd(s) && same(*p, *s, fl) ? refComp(p + 1, s + 1, fl, fDot) : 1;
    }
}

static int refPath(const char *p, const char *s, int fl)
{
    const char *t;
    int fDot = 0;
    if (!*p)
        return (fl & LEADING) || !*s ? 0 : 1;
    for (t = s; !atEnd(t); t++)
        fDot |= *t == '.';
    return refComp(p, s, fl, fDot);
}

static int refOs2(const char *p, const char *s, int fl)
{
    if (isSlash(s[0]) && isSlash(s[1])) {
        if (!isSlash(p[0]) || !isSlash(p[1]))
            return 1;
        p += 2, s += 2;
    }
    return refPath(p, s, fl);
}

/* The fixed seed makes each run test the same cases, so a reported difference can be repeated. */
static unsigned long g_ulSeed = 1;
static unsigned rnd(unsigned n)
{
    g_ulSeed = g_ulSeed * 1103515245UL + 12345UL;
    return (unsigned)(g_ulSeed >> 16) % n;
}

/* psz needs room for cchMax + 1 characters; the text may also be empty. */
static void randomText(char *psz, const char *pszAlphabet, unsigned cchMax)
{
    unsigned c = rnd(cchMax + 1), i, n = (unsigned)strlen(pszAlphabet);
    for (i = 0; i < c; i++)
        psz[i] = pszAlphabet[rnd(n)];
    psz[c] = '\0';
}

int main(void)
{
    static const int s_aiModes[] = {0, 1, 2};
    unsigned long cCases = 0, cMatches = 0, cDiffer = 0;
    unsigned i, k;
    for (k = 0; k < 3; k++)
        for (i = 0; i < 60000; i++) {
            char achPat[12], achStr[12];
            int fl = s_aiModes[k] | (int)(rnd(32) << 4), iWant, iGot;
            if (k == 0) {
                /* The alphabets hold no colon, as the model has no rules for drives. Listing '*'
                   twice doubles its share. */
                randomText(achPat, "ab.A*?*/[]!-\\", 8);
                randomText(achStr, "ab.Ab/[-*", 8);
                iWant = refUnixTop(achPat, achStr, fl);
            } else {
                randomText(achPat, "ab.A*?*/\\", 8);
                randomText(achStr, "ab.Ab.//\\", 8);
                iWant = refOs2(achPat, achStr, fl);
            }
            iGot = fnmatch(achPat, achStr, fl);
            cCases++;
            /* There are 180000 cases in all, so the last check wants more than 9000 matches and
               fewer than 171000. */
            cMatches += iWant == 0;
            /* Only the first 20 differences are printed, but all are counted. */
            if (iGot != iWant && ++cDiffer <= 20) {
                test_write("differs: pattern \"");
                test_write(achPat);
                test_write("\" name \"");
                test_write(achStr);
                test_write("\" flags ");
                test_write_num((unsigned long long)fl, 0, 16);
                test_write(" got ");
                test_write_num((unsigned long long)iGot, 0, 10);
                test_write("\n");
            }
        }
    CHECK_EQ(cDiffer, 0);
    /* The cases must hold matches as well as misses to mean anything. */
    CHECK(cMatches > cCases / 20 && cMatches < cCases - cCases / 20);
    return test_done();
}
