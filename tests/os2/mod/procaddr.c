/* DosQueryProcAddr: by ordinal and by name, data exports, modules without ordinal tables. */
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "modcommon.h"

/* Loads four modules, runs a table of address lookups against them, and then uses some of the
   addresses found. Each result stays in apfn under its row number, which lets a later row demand
   the same address as an earlier one and lets the checks after the loop pick entries by index. The
   enum values index both the module name array and the handle array, so all three must keep one
   order. */
enum { TEST, PLAIN, DOSCALLS, ZARVO6 };

struct proc_case {
    int iMod;
    ULONG ordinal;
    const char *pszName;
    APIRET rc;
    int iSame;                  /* >= 0: must give the same address as that row */
};

/* Later checks use rows 0, 3, 5, 14, 18, 20 and 21 by number, so a new row belongs at the end, or
   those indices and the iSame values must be moved with it. */
static const struct proc_case s_aCases[] = {
    /* 0 */ {TEST, 1, NULL, NO_ERROR, -1},
    /* 1 */ {TEST, 0, "ModTestAdd", NO_ERROR, 0},
    /* 2 */ {TEST, 1, "ignored when an ordinal is given", NO_ERROR, 0},
    /* 3 */ {TEST, 2, NULL, NO_ERROR, -1},
    /* 4 */ {TEST, 0, "ModTestValue", NO_ERROR, 3},
    /* 5 */ {TEST, 10, NULL, NO_ERROR, -1},
    /* 6 */ {TEST, 0, "ModTestOther", NO_ERROR, 5},
    /* the table is what counts: ELF names and unknown names are not exports */
    {TEST, 0, "modtest_add", ERROR_PROC_NOT_FOUND, -1},
    {TEST, 0, "modtestadd", ERROR_PROC_NOT_FOUND, -1},
    {TEST, 0, "ModTestGone", ERROR_PROC_NOT_FOUND, -1},
    {TEST, 11, NULL, ERROR_INVALID_ORDINAL, -1},
    {TEST, 4, NULL, ERROR_INVALID_ORDINAL, -1},
    {TEST, 65536, NULL, ERROR_INVALID_ORDINAL, -1},
    {TEST, 0, NULL, ERROR_INVALID_PARAMETER, -1},
    /* without a table: ELF names of the module itself, no ordinals */
    {PLAIN, 0, "modplain_twice", NO_ERROR, -1},
    {PLAIN, 0, "DosSleep", ERROR_PROC_NOT_FOUND, -1},
    {PLAIN, 0, "__os2_exports", ERROR_PROC_NOT_FOUND, -1},
    {PLAIN, 1, NULL, ERROR_INVALID_ORDINAL, -1},
    /* 18 */ {DOSCALLS, 229, NULL, NO_ERROR, -1},
    /* 19 */ {DOSCALLS, 0, "DosSleep", NO_ERROR, 18},
    /* 20 */ {DOSCALLS, 217, NULL, NO_ERROR, -1},
    /* 21 */ {ZARVO6, 300, NULL, NO_ERROR, -1},
    /* 22 */ {ZARVO6, 0, "__std_memcpy", NO_ERROR, 21},
    {ZARVO6, 0, "_std_memcpy", ERROR_PROC_NOT_FOUND, -1},
};

int main(void)
{
    static const char *const s_apszMod[] = {"MODTEST", "MODPLAIN", "DOSCALLS", "ZARVO6"};
    HMODULE ahmod[4];
    for (int i = 0; i < 4; i++)
        CHECK_EQ(DosLoadModule(NULL, 0, s_apszMod[i], &ahmod[i]), NO_ERROR);

    enum { cCases = sizeof(s_aCases) / sizeof(s_aCases[0]) };
    PFN apfn[cCases];
    for (unsigned i = 0; i < cCases; i++) {
        const struct proc_case *p = &s_aCases[i];
        /* Starts at 0 so that the tests for a null entry below don't read an uninitialised slot. */
        apfn[i] = 0;
        if (!CHECK_EQ(DosQueryProcAddr(ahmod[p->iMod], p->ordinal, p->pszName, &apfn[i]), p->rc))
            test_write_num(i, 0, 10), test_write(" (row)\n");
        if (p->rc == NO_ERROR)
            CHECK(apfn[i] != 0);
        /* The row compared with must come earlier, because apfn is still being filled. Row 1 finds
           "ModTestAdd" by name and must get what ordinal 1 gave in row 0. */
        if (p->iSame >= 0)
            CHECK_EQ((ULONG)apfn[i], (ULONG)apfn[p->iSame]);
    }

    /* The entries are the real ones. */
    if (apfn[0])
        CHECK_EQ(((int (*)(int, int))apfn[0])(40, 2), 42);
    /* A data export yields the variable's own address, so it is read through a pointer and not
       called. */
    if (apfn[3])
        CHECK_EQ(*(int *)apfn[3], 1234);
    if (apfn[5])
        CHECK_EQ(((int (*)(void))apfn[5])(), 77);
    /* Row 14 is modplain_twice, the first MODPLAIN row: 21 goes in and 42 comes out. */
    if (apfn[14])
        CHECK_EQ(((int (*)(int))apfn[14])(21), 42);
    /* A queried address must equal the one the program itself was linked to. */
    CHECK_EQ((ULONG)apfn[18], (ULONG)DosSleep);
    CHECK_EQ((ULONG)apfn[20], (ULONG)DosGlobalSeg);
    CHECK_EQ((ULONG)apfn[21], (ULONG)memcpy);

    /* The module at its fixed base. */
    CHECK((ULONG)apfn[0] >= 0x1b000000 && (ULONG)apfn[0] < 0x1b100000);

    /* Bad handles and arguments. */
    PFN pfn = 0;
    /* Ordinal 1 exists in MODTEST, so only the handle can be at fault here. */
    CHECK_EQ(DosQueryProcAddr(0, 1, NULL, &pfn), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosQueryProcAddr(0xfffe, 1, NULL, &pfn), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosQueryProcAddr(ahmod[TEST], 1, NULL, NULL), ERROR_INVALID_PARAMETER);
    return test_done();
}
