/* Starting this test program again with exact command-line and environment bytes. */
#ifndef CORE_STARTUP_CHILD_H
#define CORE_STARTUP_CHILD_H

#include <os2.h>

/* The running executable's name as OS/2 knows it. */
static APIRET child_self_name(char *pszExe, ULONG cbExe)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    return DosQueryModuleName(ppib->pib_hmte, cbExe, pszExe);
}

/*
 * Runs this program synchronously with the argument bytes pchArgs[0..cbArgs)
 * (the string after the program name, given without its closing NUL) and
 * the environment block pchEnv (NULL: the caller's OS/2 block).
 */
static APIRET child_run(const char *pchArgs, unsigned cbArgs, const char *pchEnv, RESULTCODES *pres)
{
    static char achCmd[8192];
    char szExe[260], szFail[64];
    unsigned i = 0, j;
    APIRET rc = child_self_name(szExe, sizeof(szExe));
    if (rc)
        return rc;
    for (j = 0; szExe[j]; j++)
        achCmd[i++] = szExe[j];
    achCmd[i++] = '\0';
    for (j = 0; j < cbArgs && i < sizeof(achCmd) - 2; j++)
        achCmd[i++] = pchArgs[j];
    achCmd[i++] = '\0';
    achCmd[i] = '\0';
    return DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, achCmd, pchEnv, pres, szExe);
}

static unsigned child_strlen(const char *psz)
{
    unsigned cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

#endif
