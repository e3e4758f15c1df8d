/* The knob absent.modules: listed modules are not there, EXCEPTQ keeps only its load-time entries. */
#include <os2.h>
#include "harness.h"
#include "modcommon.h"

/* Loads modules by bare name, in upper and lower case, and by path, and compares each return code
   and fail name with a table. It then takes the handle of EXCEPTQ, already in the process through
   this import, and expects two names and an ordinal to be refused. The imported entry itself must
   still install a handler. */
APIRET APIENTRY InstallExceptq(PEXCEPTIONREGISTRATIONRECORD pRegRec, PCSZ pszOptions, PCSZ pszTitle);

struct absent_case {
    const char *pszName;        /* '@': a file beside the executable */
    APIRET rc;
    /* The base name as the caller spelled it, without directory or extension: "@MODPLAIN.DLL"
       gives "MODPLAIN". Empty on success. */
    const char *pszFail;
};

static const struct absent_case s_aCases[] = {
    {"MODPLAIN", ERROR_FILE_NOT_FOUND, "MODPLAIN"},
    {"modplain", ERROR_FILE_NOT_FOUND, "modplain"},
    {"@MODPLAIN.DLL", ERROR_FILE_NOT_FOUND, "MODPLAIN"},
    {"MODTEST", NO_ERROR, ""},
    {"EXCEPTQ", NO_ERROR, ""},
};

int main(void)
{
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        /* Starting from "x" shows that a successful load really empties the fail name. */
        char szName[512], szFail[32] = "x";
        if (s_aCases[i].pszName[0] == '@')
            mod_beside_exe(s_aCases[i].pszName + 1, szName, sizeof(szName));
        else {
            unsigned j = 0;
            for (; s_aCases[i].pszName[j]; j++)
                szName[j] = s_aCases[i].pszName[j];
            szName[j] = '\0';
        }
        HMODULE hmod = 0;
        CHECK_EQ(DosLoadModule(szFail, sizeof(szFail), szName, &hmod), s_aCases[i].rc);
        CHECK_STR(szFail, s_aCases[i].pszFail);
    }

    /* EXCEPTQ is imported at load time: there, but without its run-time entries. */
    HMODULE hmod = 0;
    PFN pfn = 0;
    CHECK_EQ(DosQueryModuleHandle("EXCEPTQ", &hmod), NO_ERROR);
    CHECK_EQ(DosQueryProcAddr(hmod, 0, "MYHANDLER", &pfn), ERROR_PROC_NOT_FOUND);
    CHECK_EQ(DosQueryProcAddr(hmod, 0, "SetExceptqOptions", &pfn), ERROR_PROC_NOT_FOUND);
    CHECK_EQ(DosQueryProcAddr(hmod, 3, NULL, &pfn), ERROR_INVALID_ORDINAL);
    EXCEPTIONREGISTRATIONRECORD rec = {0, 0};
    CHECK_EQ(InstallExceptq(&rec, "DI", "title"), NO_ERROR);
    CHECK(rec.ExceptionHandler != 0);
    /* rec lies on main's stack, so it must leave the handler chain before main returns. */
    CHECK_EQ(DosUnsetExceptionHandler(&rec), NO_ERROR);
    return test_done();
}
