/* Module handles and module addresses are the same in every process of the system. */
#include <os2.h>
#include "harness.h"
#include "modcommon.h"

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

    char achArgs[32] = "c ";
    mod_put_hex(achArgs + 2, hmodTest);
    mod_put_hex(achArgs + 11, (unsigned long)pfnAdd);
    mod_put_hex(achArgs + 20, ppib->pib_hmte);
    achArgs[29] = '\0';

    RESULTCODES res = {99, 99};
    CHECK_EQ(mod_run_self(achArgs, &res), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 0);
    return test_done();
}
