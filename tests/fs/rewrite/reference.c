/* Path rewrite rules against a reference written another way: a flat list of registered rules with
   counts, the longest matching prefix chosen by comparing component lists.  Random add and remove
   operations and random paths; the library and the reference must agree on every answer. */
#include <HalvornLIBC/pathrewrite.h>
#include <errno.h>
#include <string.h>
#include "harness.h"

#define F __LIBC_PRW_FILE
#define D __LIBC_PRW_DIRECTORY
#define CS __LIBC_PRW_CASE_SENSITIVE

static unsigned long g_uSeed = 12345;
static unsigned rnd(unsigned n)
{
    g_uSeed = g_uSeed * 1103515245u + 12345u;
    return (unsigned)(g_uSeed >> 16) % n;
}

/* ---- The reference --------------------------------------------------------------------------- */

#define MAX_COMPS 8
typedef struct {
    int cComps;
    char aszComp[MAX_COMPS][8];
} Path;

static int is_sep(char ch)
{
    return ch == '/' || ch == '\\';
}

/* Splits at every separator: "/a//b" is "", "a", "", "b". */
static void split(const char *psz, Path *p)
{
    p->cComps = 0;
    for (;;) {
        unsigned cch = 0;
        while (psz[cch] && !is_sep(psz[cch]))
            cch++;
        memcpy(p->aszComp[p->cComps], psz, cch);
        p->aszComp[p->cComps][cch] = '\0';
        p->cComps++;
        if (!psz[cch])
            return;
        psz += cch + 1;
    }
}

static int fold(int ch)
{
    return ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
}

static int same_text(const char *a, const char *b, int fCase)
{
    for (; *a || *b; a++, b++)
        if (fCase ? *a != *b : fold(*a) != fold(*b))
            return 0;
    return 1;
}

typedef struct {
    unsigned fFlags;
    Path path;
    char szTo[16];
    int cRefs;
} RefRule;

static RefRule g_aRef[64 + 2];     /* every kept rule and the two built-in ones */
static int g_cRef;

/* How many leading components of p match the rule's, compared the rule's way. */
static int common_prefix(const RefRule *pr, const Path *p)
{
    int i = 0;
    while (i < pr->path.cComps && i < p->cComps
           && same_text(pr->path.aszComp[i], p->aszComp[i], pr->fFlags & CS))
        i++;
    return i;
}

static int ref_valid(unsigned fFlags, const char *pszFrom, const char *pszTo)
{
    Path p;
    split(pszFrom, &p);
    for (int i = 0; i < g_cRef; i++) {
        const RefRule *pr = &g_aRef[i];
        int c = common_prefix(pr, &p);
        if (c && (pr->fFlags & CS) != (fFlags & CS))
            return 0;
        if (c == p.cComps && c == pr->path.cComps) {
            if ((pr->fFlags & (F | D)) != (fFlags & (F | D)) || !same_text(pr->szTo, pszTo, 0))
                return 0;
        } else if ((c == p.cComps && (fFlags & F)) || (c == pr->path.cComps && (pr->fFlags & F)))
            return 0;                   /* a file rule's path cannot lead further */
    }
    return 1;
}

static RefRule *ref_find(unsigned fFlags, const char *pszFrom)
{
    Path p;
    split(pszFrom, &p);
    for (int i = 0; i < g_cRef; i++)
        if (g_aRef[i].path.cComps == p.cComps && common_prefix(&g_aRef[i], &p) == p.cComps
            && (g_aRef[i].fFlags & (F | D)) == (fFlags & (F | D)))
            return &g_aRef[i];
    return NULL;
}

static void ref_add(unsigned fFlags, const char *pszFrom, const char *pszTo)
{
    RefRule *pr = ref_find(fFlags, pszFrom);
    if (pr) {
        pr->cRefs++;
        return;
    }
    pr = &g_aRef[g_cRef++];
    pr->fFlags = fFlags;
    split(pszFrom, &pr->path);
    strcpy(pr->szTo, pszTo);
    pr->cRefs = 1;
}

static void ref_remove(unsigned fFlags, const char *pszFrom)
{
    RefRule *pr = ref_find(fFlags, pszFrom);
    if (pr && !--pr->cRefs)
        *pr = g_aRef[--g_cRef];
}

/* The rewritten path: the exact rule's target alone, else the deepest directory rule that is a
   proper prefix, its target, a backslash unless it ends in a separator, and the rest. */
static int ref_rewrite(const char *pszPath, char *pszOut)
{
    Path p;
    split(pszPath, &p);
    const RefRule *pBest = NULL;
    for (int i = 0; i < g_cRef; i++) {
        const RefRule *pr = &g_aRef[i];
        int c = common_prefix(pr, &p);
        if (c != pr->path.cComps)
            continue;
        if (c == p.cComps) {
            strcpy(pszOut, pr->szTo);
            return (int)strlen(pr->szTo) + 1;
        }
        if ((pr->fFlags & D) && (!pBest || pBest->path.cComps < c))
            pBest = pr;
    }
    if (!pBest)
        return 0;
    const char *pszRest = pszPath;
    for (int i = 0; i < pBest->path.cComps; i++) {
        while (*pszRest && !is_sep(*pszRest))
            pszRest++;
        pszRest++;
    }
    strcpy(pszOut, pBest->szTo);
    if (!is_sep(pszOut[strlen(pszOut) - 1]))
        strcat(pszOut, "\\");
    strcat(pszOut, pszRest);
    return (int)(strlen(pszRest) + strlen(pBest->szTo) + 2);
}

/* ---- Random rules and paths -------------------------------------------------------------------- */

static const char *const g_apszComp[] = {"@a", "@b", "x", "X", "yy", "dev", "null"};
static const char *const g_apszTo[] = {"D:/one", "d:/ONE", "E:/two", "/", "C:/", "F:/x/y", "/dev/con"};

static void random_from(char *psz, unsigned *pfFlags)
{
    int fDrive = rnd(3) == 0;
    unsigned cComps = 1 + rnd(3);
    strcpy(psz, fDrive ? (rnd(2) ? "C:" : "c:") : "");
    for (unsigned i = 0; i < cComps; i++) {
        strcat(psz, rnd(2) ? "/" : "\\");
        strcat(psz, g_apszComp[rnd(sizeof(g_apszComp) / sizeof(g_apszComp[0]))]);
    }
    /* Below the root every rule is case-sensitive; drive rules are not, so no component is shared
       by rules of both kinds. */
    *pfFlags = (rnd(3) ? D : F) | (fDrive ? 0 : CS);
}

static void random_path(char *psz)
{
    static const char *const s_apszExtra[] = {"", "q", "Null", "", "deep"};
    unsigned cComps = 1 + rnd(5);
    switch (rnd(4)) {
    case 0: strcpy(psz, "C:"); break;
    case 1: strcpy(psz, "c:"); break;
    case 2: strcpy(psz, "rel"); break;
    default: strcpy(psz, ""); break;
    }
    for (unsigned i = 0; i < cComps; i++) {
        strcat(psz, rnd(2) ? "/" : "\\");
        strcat(psz, rnd(4) ? g_apszComp[rnd(sizeof(g_apszComp) / sizeof(g_apszComp[0]))]
                           : s_apszExtra[rnd(sizeof(s_apszExtra) / sizeof(s_apszExtra[0]))]);
    }
    if (rnd(6) == 0)
        strcat(psz, "/");
}

static void report(const char *pszWhat, const char *psz)
{
    test_write("    ");
    test_write(pszWhat);
    test_write(" ");
    test_write(psz);
    test_write("\n");
}

int main(void)
{
    /* The built-in rules as the reference knows them. */
    ref_add(F | CS, "/dev/null", "/dev/nul");
    ref_add(F | CS, "/dev/tty", "/dev/con");

    static char s_aszFrom[64][40];
    static __LIBC_PATHREWRITE s_aRules[64];
    unsigned cKept = 0, cFailures = 0;
    for (unsigned iRound = 0; iRound < 3000 && cFailures < 10; iRound++) {
        unsigned uOp = rnd(10);
        if (uOp < 4 && cKept < 64) {
            /* Add a random rule. */
            __LIBC_PATHREWRITE *pr = &s_aRules[cKept];
            random_from(s_aszFrom[cKept], &pr->fFlags);
            pr->pszFrom = s_aszFrom[cKept];
            pr->cchFrom = (unsigned)strlen(pr->pszFrom);
            pr->pszTo = g_apszTo[rnd(sizeof(g_apszTo) / sizeof(g_apszTo[0]))];
            pr->cchTo = (unsigned)strlen(pr->pszTo);
            int fValid = ref_valid(pr->fFlags, pr->pszFrom, pr->pszTo);
            errno = 0;
            int rc = __libc_PathRewriteAdd(pr, 1);
            if (!CHECK_EQ(rc, fValid ? 0 : -1) || (!fValid && !CHECK_EQ(errno, EINVAL))) {
                report("adding", pr->pszFrom);
                cFailures++;
            }
            if (rc == 0) {
                ref_add(pr->fFlags, pr->pszFrom, pr->pszTo);
                cKept++;
            }
        } else if (uOp < 6 && cKept) {
            /* Remove one of the added rules. */
            unsigned i = rnd(cKept);
            if (!CHECK_EQ(__libc_PathRewriteRemove(&s_aRules[i], 1), 0))
                report("removing", s_aRules[i].pszFrom), cFailures++;
            ref_remove(s_aRules[i].fFlags, s_aRules[i].pszFrom);
            cKept--;
            s_aRules[i] = s_aRules[cKept];
            strcpy(s_aszFrom[i], s_aszFrom[cKept]);
            s_aRules[i].pszFrom = s_aszFrom[i];
        } else {
            /* Rewrite random paths. */
            for (int j = 0; j < 8; j++) {
                char szPath[80], szRef[120], szGot[120];
                random_path(szPath);
                int cbRef = ref_rewrite(szPath, szRef);
                int cb = __libc_PathRewrite(szPath, szGot, sizeof(szGot));
                if (!CHECK_EQ(cb, cbRef) || (cbRef > 0 && !CHECK_STR(szGot, szRef))) {
                    report("rewriting", szPath);
                    cFailures++;
                }
            }
        }
    }
    return test_done();
}
