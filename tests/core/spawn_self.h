/* Runs this test program again as a child process with one argument. */
#ifndef CORE_SPAWN_SELF_H
#define CORE_SPAWN_SELF_H

#include <os2.h>

/*
 * Starts the running executable with pszArg as its argument and pszEnv as
 * its environment block (NULL: inherit).  fAsync: returns at once with the
 * child's pid in *ppid; otherwise waits and fills *pres.
 */
static APIRET spawn_self(const char *pszArg, const char *pszEnv, int fAsync, RESULTCODES *pres, PID *ppid)
{
    PTIB ptib;
    PPIB ppib;
    char szExe[260], achArgs[600], szFail[64];
    APIRET rc;
    unsigned i = 0, j = 0;
    DosGetInfoBlocks(&ptib, &ppib);
    rc = DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe);
    if (rc)
        return rc;
    while (szExe[j] && i < sizeof(achArgs) - 4)
        achArgs[i++] = szExe[j++];
    achArgs[i++] = '\0';
    for (j = 0; pszArg[j] && i < sizeof(achArgs) - 3; j++)
        achArgs[i++] = pszArg[j];
    achArgs[i++] = '\0';
    achArgs[i] = '\0';
    rc = DosExecPgm(szFail, sizeof(szFail), fAsync ? EXEC_ASYNCRESULT : EXEC_SYNC, achArgs, pszEnv, pres, szExe);
    if (!rc && fAsync)
        *ppid = pres->codeTerminate;
    return rc;
}

/* The argument string of this process (from the command line block), "" when none. */
static const char *self_arg(void)
{
    PTIB ptib;
    PPIB ppib;
    const char *psz;
    DosGetInfoBlocks(&ptib, &ppib);
    psz = ppib->pib_pchcmd;
    while (*psz)
        psz++;
    psz++;
    while (*psz == ' ')
        psz++;
    return psz;
}

/* 1 when the argument string of this process is psz. */
static int self_arg_is(const char *psz)
{
    const char *pszArg = self_arg();
    while (*psz && *psz == *pszArg)
        psz++, pszArg++;
    return !*psz && (!*pszArg || *pszArg == ' ');
}

#endif
