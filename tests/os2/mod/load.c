/* DosLoadModule: by name in any case, by path, missing modules, bad formats, modules without a base, failing entries. */
#include <os2.h>
#include "harness.h"
#include "modcommon.h"

struct load_case {
    const char *pszName;        /* module name, or a file beside the executable ('@' prefix) */
    APIRET rc;
    const char *pszFail;        /* the fail name expected after a failure */
    int fTest;                  /* names MODTEST: the same handle every time */
};

static const struct load_case s_aCases[] = {
    {"MODTEST", NO_ERROR, "", 1},
    {"modtest", NO_ERROR, "", 1},
    {"ModTest", NO_ERROR, "", 1},
    {"@MODTEST.DLL", NO_ERROR, "", 1},
    {"@modtest.dll", NO_ERROR, "", 1},
    {"MODPLAIN", NO_ERROR, ""},
    {"DOSCALLS", NO_ERROR, ""},
    {"zarvo6", NO_ERROR, ""},
    {"NOSUCHMOD", ERROR_FILE_NOT_FOUND, "NOSUCHMOD"},
    {"@NOSUCH.DLL", ERROR_FILE_NOT_FOUND, "NOSUCH"},
    {"@nodir\\MODTEST.DLL", ERROR_PATH_NOT_FOUND, "MODTEST"},
    {"MODTEXT", ERROR_BAD_EXE_FORMAT, "MODTEXT"},
    {"@os2_mod_load.exe", ERROR_BAD_EXE_FORMAT, "os2_mod_load"},
    {"MODFAIL", ERROR_INIT_ROUTINE_FAILED, "MODFAIL"},
    {"MODNEED", ERROR_FILE_NOT_FOUND, "MODGONE"},
    {"MODBB", NO_ERROR, ""},
    {"MODZERO", ERROR_BAD_EXE_FORMAT, "MODZERO"},
    {"MODHIGH", ERROR_BAD_EXE_FORMAT, "MODHIGH"},
    {"MODNEEDZ", ERROR_BAD_EXE_FORMAT, "MODZERO"},
    {"MODRUNP", ERROR_BAD_EXE_FORMAT, "MODZ0"},
    {"", ERROR_INVALID_NAME, ""},
};

int main(void)
{
    HMODULE hmodTest = 0;
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        const struct load_case *p = &s_aCases[i];
        char szName[512], szFail[32];
        if (p->pszName[0] == '@')
            mod_beside_exe(p->pszName + 1, szName, sizeof(szName));
        else {
            unsigned j = 0;
            for (; p->pszName[j]; j++)
                szName[j] = p->pszName[j];
            szName[j] = '\0';
        }
        HMODULE hmod = 0xdead;
        szFail[0] = 'x';
        szFail[1] = '\0';
        APIRET rc = DosLoadModule(szFail, sizeof(szFail), szName, &hmod);
        if (!CHECK_EQ(rc, p->rc))
            test_write(szName), test_write("\n");
        CHECK_STR(szFail, p->pszFail);
        if (rc == NO_ERROR) {
            CHECK(hmod >= 0x100 && hmod < 0x10000);
            if (p->fTest && !hmodTest)
                hmodTest = hmod;
            else if (p->fTest)
                CHECK_EQ(hmod, hmodTest);
            CHECK_EQ(DosFreeModule(hmod), NO_ERROR);
        } else
            CHECK_EQ(hmod, 0);
    }

    /* A failing entry leaves nothing loaded, and fails again the next time;
       neither do failed loads leave the modules they needed, nor MODBB's. */
    HMODULE hmod = 0;
    static const char *const s_apszGone[] = {"MODFAIL", "MODZERO", "MODZ0", "MODNEEDZ", "MODRUNP", "MODBN"};
    for (unsigned i = 0; i < sizeof(s_apszGone) / sizeof(s_apszGone[0]); i++)
        if (!CHECK_EQ(DosQueryModuleHandle(s_apszGone[i], &hmod), ERROR_MOD_NOT_FOUND))
            test_write(s_apszGone[i]), test_write(" stayed\n");
    CHECK_EQ(DosLoadModule(NULL, 0, "MODFAIL", &hmod), ERROR_INIT_ROUTINE_FAILED);

    /* A failing module loaded by another module's entry fails only that inner load. */
    char szFail[32] = "x";
    CHECK_EQ(DosLoadModule(szFail, sizeof(szFail), "MODNEST", &hmod), NO_ERROR);
    CHECK_STR(szFail, "");
    PFN pfnRc = 0, pfnFail = 0;
    CHECK_EQ(DosQueryProcAddr(hmod, 0, "modnest_inner_rc", &pfnRc), NO_ERROR);
    CHECK_EQ(DosQueryProcAddr(hmod, 0, "modnest_inner_failname", &pfnFail), NO_ERROR);
    if (pfnRc && pfnFail) {
        CHECK_EQ(((APIRET (*)(void))pfnRc)(), ERROR_INIT_ROUTINE_FAILED);
        CHECK_STR(((const char *(*)(void))pfnFail)(), "MODFAIL");
    }

    /* Bad arguments, and a fail name buffer too small for the name. */
    CHECK_EQ(DosLoadModule(NULL, 0, "MODTEST", NULL), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosLoadModule(NULL, 0, NULL, &hmod), ERROR_INVALID_PARAMETER);
    char szSmall[4];
    CHECK_EQ(DosLoadModule(szSmall, sizeof(szSmall), "NOSUCHMOD", &hmod), ERROR_FILE_NOT_FOUND);
    CHECK_STR(szSmall, "NOS");
    return test_done();
}
