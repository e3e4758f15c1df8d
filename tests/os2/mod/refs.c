/* DosFreeModule: reference counts, modules of the program's load, fixed bases and their ranges. */
#include <os2.h>
#include "harness.h"
#include "modcommon.h"

static int inits(HMODULE hmod)
{
    PFN pfn = 0;
    if (DosQueryProcAddr(hmod, 0, "ModTestInits", &pfn) != NO_ERROR)
        return -1;
    return ((int (*)(void))pfn)();
}

int main(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);

    /* Two loads, two frees; the module really goes and comes back fresh. */
    HMODULE hmod1 = 0, hmod2 = 0, hmod3 = 0;
    CHECK_EQ(DosLoadModule(NULL, 0, "MODTEST", &hmod1), NO_ERROR);
    CHECK_EQ(DosLoadModule(NULL, 0, "MODTEST", &hmod2), NO_ERROR);
    CHECK_EQ(hmod1, hmod2);
    CHECK_EQ(inits(hmod1), 1);
    PFN pfnValue = 0;
    CHECK_EQ(DosQueryProcAddr(hmod1, 2, NULL, &pfnValue), NO_ERROR);
    if (pfnValue)
        *(int *)pfnValue = 99;
    CHECK_EQ(DosFreeModule(hmod1), NO_ERROR);
    CHECK_EQ(inits(hmod1), 1);
    CHECK_EQ(DosFreeModule(hmod1), NO_ERROR);
    CHECK_EQ(DosFreeModule(hmod1), ERROR_INVALID_HANDLE);
    PFN pfn = 0;
    CHECK_EQ(DosQueryProcAddr(hmod1, 1, NULL, &pfn), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosLoadModule(NULL, 0, "MODTEST", &hmod3), NO_ERROR);
    CHECK_EQ(hmod3, hmod1);
    CHECK_EQ(inits(hmod3), 1);
    PFN pfnValue2 = 0;
    CHECK_EQ(DosQueryProcAddr(hmod3, 2, NULL, &pfnValue2), NO_ERROR);
    CHECK_EQ((ULONG)pfnValue2, (ULONG)pfnValue);
    if (pfnValue2)
        CHECK_EQ(*(int *)pfnValue2, 1234);

    /* MODOVER wants MODTEST's range: not while MODTEST is there. */
    HMODULE hmodOver = 0;
    char szFail[32];
    CHECK_EQ(DosLoadModule(szFail, sizeof(szFail), "MODOVER", &hmodOver), ERROR_NOT_ENOUGH_MEMORY);
    CHECK_STR(szFail, "MODOVER");
    CHECK_EQ(inits(hmod3), 1);
    CHECK_EQ(DosFreeModule(hmod3), NO_ERROR);
    CHECK_EQ(DosLoadModule(NULL, 0, "MODOVER", &hmodOver), NO_ERROR);
    CHECK(hmodOver != hmod3);
    CHECK_EQ(DosQueryProcAddr(hmodOver, 0, "modover_three", &pfn), NO_ERROR);
    CHECK((ULONG)pfn >= 0x1b000000 && (ULONG)pfn < 0x1b100000);
    CHECK_EQ(DosFreeModule(hmodOver), NO_ERROR);

    /* After MODOVER went, MODTEST gets its range back. */
    CHECK_EQ(DosLoadModule(NULL, 0, "MODTEST", &hmod1), NO_ERROR);
    CHECK_EQ(inits(hmod1), 1);

    /* Modules of the program's load and the executable are not freed. */
    HMODULE hmodZ = 0, hmodDos = 0;
    CHECK_EQ(DosQueryModuleHandle("ZARVO6", &hmodZ), NO_ERROR);
    CHECK_EQ(DosQueryModuleHandle("DOSCALLS", &hmodDos), NO_ERROR);
    CHECK_EQ(DosFreeModule(hmodZ), ERROR_INVALID_ACCESS);
    CHECK_EQ(DosFreeModule(ppib->pib_hmte), ERROR_INVALID_ACCESS);
    HMODULE hmodZ2 = 0;
    CHECK_EQ(DosLoadModule(NULL, 0, "zarvo6", &hmodZ2), NO_ERROR);
    CHECK_EQ(hmodZ2, hmodZ);
    CHECK_EQ(DosFreeModule(hmodZ2), NO_ERROR);
    CHECK_EQ(DosFreeModule(hmodZ2), ERROR_INVALID_ACCESS);
    CHECK_EQ(DosQueryProcAddr(hmodDos, 229, NULL, &pfn), NO_ERROR);

    /* Handles that are no modules. */
    CHECK_EQ(DosFreeModule(0), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosFreeModule(0xfffe), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosFreeModule(0x12345678), ERROR_INVALID_HANDLE);
    return test_done();
}
