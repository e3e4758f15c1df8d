/* Module handles and module addresses are the same in every process of the system. */
#include <os2.h>
#include "harness.h"
#include "modcommon.h"

static void put_hex(char *psz, unsigned long u)
{
    for (int i = 7; i >= 0; i--, u >>= 4)
        psz[i] = "0123456789abcdef"[u & 15];
    psz[8] = ' ';
}

int main(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    const char *pszArgs = mod_args();
    HMODULE hmodTest = 0;
    PFN pfnAdd = 0;

    if (pszArgs[0] == 'c') {
        /* The child: loads MODTEST alone and compares with what the parent saw. */
        unsigned long uWant = 0;
        if (DosLoadModule(NULL, 0, "modtest", &hmodTest) == NO_ERROR)
            uWant |= hmodTest != mod_hex(pszArgs + 2) ? 1 : 0;
        else
            uWant |= 2;
        if (DosQueryProcAddr(hmodTest, 1, NULL, &pfnAdd) != NO_ERROR || (unsigned long)pfnAdd != mod_hex(pszArgs + 11))
            uWant |= 4;
        if (ppib->pib_hmte != mod_hex(pszArgs + 20))
            uWant |= 8;
        DosExit(EXIT_PROCESS, uWant);
    }

    /* The parent loads another module first, so that load order differs. */
    HMODULE hmodPlain = 0;
    CHECK_EQ(DosLoadModule(NULL, 0, "MODPLAIN", &hmodPlain), NO_ERROR);
    CHECK_EQ(DosLoadModule(NULL, 0, "MODTEST", &hmodTest), NO_ERROR);
    CHECK_EQ(DosQueryProcAddr(hmodTest, 1, NULL, &pfnAdd), NO_ERROR);

    char szExe[512];
    CHECK_EQ(DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe), NO_ERROR);
    char achArgs[600];
    unsigned off = 0;
    for (const char *psz = szExe; *psz; psz++)
        achArgs[off++] = *psz;
    achArgs[off++] = '\0';
    achArgs[off++] = 'c';
    achArgs[off++] = ' ';
    put_hex(achArgs + off, hmodTest);
    put_hex(achArgs + off + 9, (unsigned long)pfnAdd);
    put_hex(achArgs + off + 18, ppib->pib_hmte);
    off += 27;
    achArgs[off++] = '\0';
    achArgs[off++] = '\0';

    RESULTCODES res = {99, 99};
    char szFail[64];
    CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, achArgs, NULL, &res, szExe), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 0);
    return test_done();
}
