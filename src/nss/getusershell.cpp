// The list of login shells: "/@unixroot/etc/shells" through the switch's
// "files" source, or a built-in list when that gives nothing.  Lines are
// read whole, however long.
#include "libc.h"
#include <nsswitch.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <stringlist.h>
#include <unistd.h>

namespace {

// Walks the login shells with one process-wide cursor. The first getusershell, or a setusershell,
// loads the list through initshells; further calls step the cursor up to the closing null.
// endusershell frees the list and resets the cursor, so strings handed out earlier end there and
// the next call loads afresh.
const char *const g_apszBuiltin[] = {"/@unixroot/usr/bin/sh", "/@unixroot/usr/bin/csh", nullptr};

StringList *g_pList;
const char *const *g_ppCursor;

int localInitshells(void *, void *, va_list)
{
    FILE *fp = fopen("/@unixroot/etc/shells", "r");
    if (!fp)
        return NS_UNAVAIL;
    char *pszLine = nullptr;
    size_t cb = 0;
    while (getline(&pszLine, &cb, fp) >= 0) {
        char *p = pszLine;
        // The path runs from the first slash outside a comment to a blank or "#": " /bin/sh # x"
        // gives "/bin/sh".
        while (*p && *p != '#' && *p != '/')
            p++;
        if (*p != '/')
            continue;
        size_t cch = strcspn(p, " \t\r\n#");
        char *pszShell = static_cast<char *>(malloc(cch + 1));
        if (!pszShell)
            continue;
        memcpy(pszShell, p, cch);
        pszShell[cch] = '\0';
        if (sl_add(g_pList, pszShell) != 0)
            free(pszShell);
    }
    free(pszLine);
    fclose(fp);
    return NS_SUCCESS;
}

const ns_dtab g_aTab[] = {
    {NSSRC_FILES, localInitshells, nullptr},
    {nullptr, nullptr, nullptr},
};

void freeList()
{
    if (g_pList)
        sl_free(g_pList, 1);
    g_pList = nullptr;
    g_ppCursor = nullptr;
}

const char *const *initshells()
{
    freeList();
    g_pList = sl_init();
    // The walk stops only at a null entry, so failing to add one also selects the built-in list.
    if (_nsdispatch(nullptr, g_aTab, NSDB_SHELLS, "initshells", __nsdefaultsrc) == NS_SUCCESS &&
        sl_add(g_pList, nullptr) == 0)
        return g_pList->sl_str;
    sl_free(g_pList, 1);
    g_pList = nullptr;
    return g_apszBuiltin;
}

}  // namespace

extern "C" {

char *getusershell(void)
{
    if (!g_ppCursor)
        g_ppCursor = initshells();
    const char *psz = *g_ppCursor;
    // The cursor stays on the null, so calls after the end keep returning null.
    if (psz)
        g_ppCursor++;
    return const_cast<char *>(psz);
}

void setusershell(void)
{
    g_ppCursor = initshells();
}

void endusershell(void)
{
    freeList();
}

}  // extern "C"
