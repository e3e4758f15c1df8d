// Hook modules named by LIBC_HOOK_DLLS, loaded at start-up, each entry
// point handed the services of its kind:
//
//   entries   separated by any number of blanks, tabs and semicolons
//   entry     module SEP entry-point [ "!" kind ]
//   module    'quoted' or "quoted" (may hold anything but its quote), or up
//             to the first blank, tab, ';', '@' or '!', which is SEP; after
//             a quoted name SEP is the next character, whatever it is
//   entry-point, kind
//             up to the next blank, tab, ';', '!', '@' or quote; not empty
//
// Kinds: none or "generic..." get (hmod, __libc_Back_ldrSymbol);
// "pathrewrite..." get (__libc_PathRewriteAdd, __libc_PathRewriteRemove,
// __libc_PathRewrite, hmod); a module of another kind is only loaded.
// Names are at most 259 characters.  A syntax error ends the processing of
// the variable; a module or entry point that cannot be had is skipped.
#include "startup.h"
#include "ldr.h"
#include <HalvornLIBC/pathrewrite.h>
#include <string.h>

namespace {

constexpr size_t kcchNameMax = 259;

bool isSeparator(char ch)
{
    return ch == ' ' || ch == '\t' || ch == ';';
}

// Ends an entry-point name or a kind.
bool endsWord(char ch)
{
    return !ch || isSeparator(ch) || ch == '!' || ch == '@' || ch == '\'' || ch == '"';
}

bool startsWith(const char *psz, size_t cch, const char *pszPrefix)
{
    size_t cchPrefix = strlen(pszPrefix);
    return cch >= cchPrefix && !memcmp(psz, pszPrefix, cchPrefix);
}

struct Entry {
    char   szModule[kcchNameMax + 1];
    char   szEntry[kcchNameMax + 1];
    const char *pchKind;            // nullptr when absent
    size_t cchKind;
};

// Copies a name of cch characters; false when it is too long.
bool takeName(char (&sz)[kcchNameMax + 1], const char *pch, size_t cch)
{
    if (cch > kcchNameMax)
        return false;
    memcpy(sz, pch, cch);
    sz[cch] = '\0';
    return true;
}

// Parses the entry at *ppch (not at a separator); false on a syntax error.
bool parseEntry(const char *&pch, Entry &e)
{
    const char *pchName;
    size_t cchName;
    if (*pch == '\'' || *pch == '"') {
        const char *pchEnd = strchr(pch + 1, *pch);
        if (!pchEnd)
            return false;
        pchName = pch + 1;
        cchName = size_t(pchEnd - pchName);
        pch = pchEnd + 1;
    } else {
        pchName = pch;
        while (*pch && !isSeparator(*pch) && *pch != '@' && *pch != '!')
            pch++;
        cchName = size_t(pch - pchName);
    }
    if (!*pch || !takeName(e.szModule, pchName, cchName))
        return false;
    pch++;                          // the separator

    const char *pchEntry = pch;
    while (!endsWord(*pch))
        pch++;
    if (pch == pchEntry || !takeName(e.szEntry, pchEntry, size_t(pch - pchEntry)))
        return false;
    e.pchKind = nullptr;
    e.cchKind = 0;
    if (*pch == '!') {
        e.pchKind = ++pch;
        while (!endsWord(*pch))
            pch++;
        e.cchKind = size_t(pch - e.pchKind);
        if (!e.cchKind)
            return false;
    }
    return !*pch || isSeparator(*pch);
}

typedef void FNGENERIC(unsigned long hmod, int (*pfnSymbol)(void *, const char *, void **));
typedef void FNPATHREWRITE(int (*pfnAdd)(const __LIBC_PATHREWRITE *, unsigned),
                           int (*pfnRemove)(const __LIBC_PATHREWRITE *, unsigned),
                           int (*pfnRewrite)(const char *, char *, unsigned), unsigned long hmod);

void callHook(const Entry &e)
{
    HMODULE hmod = 0;
    char szFail[260];
    if (DosLoadModuleEx(szFail, sizeof(szFail), e.szModule, &hmod) != NO_ERROR)
        return;
    PFN pfn = nullptr;
    if (DosQueryProcAddr(hmod, 0, e.szEntry, &pfn) != NO_ERROR || !pfn)
        return;
    if (!e.pchKind || startsWith(e.pchKind, e.cchKind, "generic"))
        ((FNGENERIC *)(void *)pfn)(hmod, __libc_Back_ldrSymbol);
    else if (startsWith(e.pchKind, e.cchKind, "pathrewrite"))
        ((FNPATHREWRITE *)(void *)pfn)(__libc_PathRewriteAdd, __libc_PathRewriteRemove, __libc_PathRewrite, hmod);
}

}  // namespace

extern "C" int __libc_back_hooksInit(const char *pszValue, unsigned long hmodCaller)
{
    const char *pch = pszValue;
    for (;;) {
        while (isSeparator(*pch))
            pch++;
        if (!*pch)
            return 0;
        Entry e;
        if (!parseEntry(pch, e))
            return 0;
        callHook(e);
    }
}
