/* Helpers of the module tests: the test's own directory and arguments. */
#ifndef MODCOMMON_H
#define MODCOMMON_H

#include <stddef.h>
#include <os2.h>

static unsigned mod_strlen(const char *psz)
{
    unsigned cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

static int mod_streq(const char *psz1, const char *psz2)
{
    while (*psz1 && *psz1 == *psz2)
        psz1++, psz2++;
    return *psz1 == *psz2;
}

/* "dir\" + name: the OS/2 path of a file beside the test executable. */
static void mod_beside_exe(const char *pszName, char *pszOut, ULONG cbOut)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    pszOut[0] = '\0';
    if (DosQueryModuleName(ppib->pib_hmte, cbOut, pszOut) != NO_ERROR)
        return;
    unsigned off = 0;
    for (unsigned i = 0; pszOut[i]; i++)
        if (pszOut[i] == '\\')
            off = i + 1;
    for (unsigned i = 0; pszName[i] && off + 1 < cbOut; i++)
        pszOut[off++] = pszName[i];
    pszOut[off] = '\0';
}

/* The program's argument string (after the program name), "" for none. */
static const char *mod_args(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    const char *psz = ppib->pib_pchcmd;
    return psz + mod_strlen(psz) + 1;
}

static unsigned long mod_hex(const char *psz)
{
    unsigned long u = 0;
    for (;; psz++) {
        unsigned d;
        if (*psz >= '0' && *psz <= '9')
            d = *psz - '0';
        else if ((*psz | 0x20) >= 'a' && (*psz | 0x20) <= 'f')
            d = (*psz | 0x20) - 'a' + 10;
        else
            return u;
        u = u * 16 + d;
    }
}

/* Eight hexadecimal digits and a blank. */
static void mod_put_hex(char *psz, unsigned long u)
{
    for (int i = 7; i >= 0; i--, u >>= 4)
        psz[i] = "0123456789abcdef"[u & 15];
    psz[8] = ' ';
}

/* Runs the test's own executable again with the argument string and waits
   for it. */
static APIRET mod_run_self(const char *pszArgs, RESULTCODES *pres)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    char szExe[512], achArgs[1024];
    APIRET rc = DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe);
    if (rc != NO_ERROR)
        return rc;
    unsigned cchExe = mod_strlen(szExe), cchArgs = mod_strlen(pszArgs);
    if (cchExe + cchArgs + 3 > sizeof(achArgs))
        return ERROR_BUFFER_OVERFLOW;
    for (unsigned i = 0; i <= cchExe; i++)
        achArgs[i] = szExe[i];
    for (unsigned i = 0; i <= cchArgs; i++)
        achArgs[cchExe + 1 + i] = pszArgs[i];
    achArgs[cchExe + cchArgs + 2] = '\0';
    char szFail[64];
    return DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, achArgs, NULL, pres, szExe);
}

#endif
