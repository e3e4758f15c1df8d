/* A hook module that keeps a log of its loading and of every entry point
   called in the process, its own and those of the modules forwarding to
   it: "L+" when it is loaded, then for each call the module's letter, the
   entry's digit and 'g' (called as a generic hook with this module's
   handle and a working symbol lookup), 'r' (as a path-rewrite hook with
   the three working rewrite services) or '?' (anything else). */
#include <os2.h>
#include <string.h>
#include <HalvornLIBC/pathrewrite.h>

int __libc_Back_ldrSymbol(void *pvHandle, const char *pszSymbol, void **ppvSymbol);

static char s_szLog[1024];

void hooklog_add(const char *psz)
{
    size_t cch = strlen(s_szLog);
    if (cch + strlen(psz) < sizeof(s_szLog))
        strcpy(s_szLog + cch, psz);
}

const char *hookLogText(void)
{
    return s_szLog;
}

static unsigned long moduleOf(void *pv)
{
    HMODULE hmod = 0;
    ULONG ulObj, ulOff;
    char szName[260];
    return DosQueryModFromEIP(&hmod, &ulObj, sizeof(szName), szName, &ulOff, (ULONG)pv) == NO_ERROR ? hmod : 0;
}

static int rewriteWorks(void *pvAdd, void *pvRemove, void *pvRewrite)
{
    int (*pfnAdd)(const __LIBC_PATHREWRITE *, unsigned) = (int (*)(const __LIBC_PATHREWRITE *, unsigned))pvAdd;
    int (*pfnRemove)(const __LIBC_PATHREWRITE *, unsigned) = (int (*)(const __LIBC_PATHREWRITE *, unsigned))pvRemove;
    int (*pfnRewrite)(const char *, char *, unsigned) = (int (*)(const char *, char *, unsigned))pvRewrite;
    __LIBC_PATHREWRITE rule;
    char sz[64];
    int fOk;
    memset(&rule, 0, sizeof(rule));
    rule.fFlags = __LIBC_PRW_DIRECTORY | __LIBC_PRW_CASE_SENSITIVE;
    rule.pszFrom = "/hooklog-from";
    rule.cchFrom = strlen(rule.pszFrom);
    rule.pszTo = "/hooklog-to";
    rule.cchTo = strlen(rule.pszTo);
    if (pfnAdd(&rule, 1) != 0)
        return 0;
    fOk = pfnRewrite("/hooklog-from/x", sz, sizeof(sz)) > 0 && !strncmp(sz, "/hooklog-to", 11)
          && (sz[11] == '/' || sz[11] == '\\') && !strcmp(sz + 12, "x");
    return pfnRemove(&rule, 1) == 0 && fOk && pfnRewrite("/hooklog-from/x", sz, sizeof(sz)) == 0;
}

/* An entry point (pfnEntry, exported as pszEntry) of a hook module, called
   with at most four words. */
void hooklog_entry(char chModule, char chEntry, void *pfnEntry, const char *pszEntry, void *a0, void *a1, void *a2,
                   void *a3)
{
    char sz[4] = {chModule, chEntry, '?', 0};
    unsigned long hmodSelf = moduleOf(pfnEntry);
    void *pv = NULL;
    if ((unsigned long)a0 == hmodSelf && a1 == (void *)__libc_Back_ldrSymbol
        && __libc_Back_ldrSymbol(a0, pszEntry, &pv) == 0 && pv == pfnEntry)
        sz[2] = 'g';
    else if (a0 == (void *)__libc_PathRewriteAdd && a1 == (void *)__libc_PathRewriteRemove
             && a2 == (void *)__libc_PathRewrite && (unsigned long)a3 == hmodSelf && rewriteWorks(a0, a1, a2))
        sz[2] = 'r';
    hooklog_add(sz);
}

void hookOne(void *a0, void *a1, void *a2, void *a3)
{
    hooklog_entry('L', '1', (void *)hookOne, "hookOne", a0, a1, a2, a3);
}

void hookTwo(void *a0, void *a1, void *a2, void *a3)
{
    hooklog_entry('L', '2', (void *)hookTwo, "hookTwo", a0, a1, a2, a3);
}

static void __attribute__((constructor)) loaded(void)
{
    hooklog_add("L+");
}
