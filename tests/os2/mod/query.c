/* Module names and handles, and the module that holds an address. */
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "modcommon.h"

/* Checks the queries that turn a module handle into a path, a name into a handle, and an address
   into its module, object and offset. The handles and entry addresses gathered at the start serve
   as the expected values for everything after them. MODPLAIN is freed near the end, so whatever
   needs it loaded must run before that point. This variable supplies an address in the
   executable's data, as main does for its code. */
static int s_iData = 5;

/* The length test comes first because psz + cch - cchEnd would otherwise point before the string
   when the ending is the longer one. */
static int ends_with(const char *psz, const char *pszEnd)
{
    unsigned cch = mod_strlen(psz), cchEnd = mod_strlen(pszEnd);
    return cch >= cchEnd && mod_streq(psz + cch - cchEnd, pszEnd);
}

/* One address and the answer expected for it. Rows with an error code expect handle 0, and their
   name is not compared. */
struct eip_case {
    const char *pszWhat;
    ULONG uAddr;
    HMODULE hmod;
    const char *pszName;
    APIRET rc;
};

int main(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    HMODULE hmodExe = ppib->pib_hmte;
    CHECK(hmodExe >= 0x100 && hmodExe < 0x10000);

    HMODULE hmodTest = 0, hmodZ = 0, hmodDos = 0, hmodPlain = 0;
    CHECK_EQ(DosLoadModule(NULL, 0, "MODTEST", &hmodTest), NO_ERROR);
    CHECK_EQ(DosLoadModule(NULL, 0, "MODPLAIN", &hmodPlain), NO_ERROR);
    /* ZARVO6 and DOSCALLS are only looked up, not loaded, so they must already be in the process.
       The lower-case "doscalls" also shows that case does not matter. */
    CHECK_EQ(DosQueryModuleHandle("ZARVO6", &hmodZ), NO_ERROR);
    CHECK_EQ(DosQueryModuleHandle("doscalls", &hmodDos), NO_ERROR);
    PFN pfnAdd = 0, pfnTwice = 0, pfnCpy = 0;
    CHECK_EQ(DosQueryProcAddr(hmodTest, 1, NULL, &pfnAdd), NO_ERROR);
    CHECK_EQ(DosQueryProcAddr(hmodPlain, 0, "modplain_twice", &pfnTwice), NO_ERROR);
    CHECK_EQ(DosQueryProcAddr(hmodZ, 300, NULL, &pfnCpy), NO_ERROR);

    /* Full OS/2 paths. */
    char sz[512];
    CHECK_EQ(DosQueryModuleName(hmodExe, sizeof(sz), sz), NO_ERROR);
    CHECK(sz[1] == ':' && sz[2] == '\\' && ends_with(sz, "\\os2_mod_query.exe"));
    CHECK_EQ(DosQueryModuleName(hmodTest, sizeof(sz), sz), NO_ERROR);
    CHECK(sz[1] == ':' && ends_with(sz, "\\tests\\MODTEST.dll"));
    /* The buffer length counts the terminator: cch + 1 bytes are just enough, and cch bytes are
       one too few. */
    unsigned cch = mod_strlen(sz);
    CHECK_EQ(DosQueryModuleName(hmodTest, cch + 1, sz), NO_ERROR);
    CHECK_EQ(DosQueryModuleName(hmodTest, cch, sz), ERROR_BAD_LENGTH);
    CHECK_EQ(DosQueryModuleName(hmodZ, sizeof(sz), sz), NO_ERROR);
    CHECK(ends_with(sz, "\\lib\\zarvo6.dll"));
    CHECK_EQ(DosQueryModuleName(0, sizeof(sz), sz), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosQueryModuleName(0xfffe, sizeof(sz), sz), ERROR_INVALID_HANDLE);

    /* Handles by module name and by file name. */
    HMODULE hmod = 1;
    CHECK_EQ(DosQueryModuleHandle("modtest", &hmod), NO_ERROR);
    CHECK_EQ(hmod, hmodTest);
    CHECK_EQ(DosQueryModuleHandle("OS2_MOD_QUERY", &hmod), NO_ERROR);
    CHECK_EQ(hmod, hmodExe);
    /* The same module is now asked for by its full path, and must give the same handle as its bare
       name. */
    mod_beside_exe("MODTEST.DLL", sz, sizeof(sz));
    CHECK_EQ(DosQueryModuleHandle(sz, &hmod), NO_ERROR);
    CHECK_EQ(hmod, hmodTest);
    CHECK_EQ(DosQueryModuleHandle("MODOVER", &hmod), ERROR_MOD_NOT_FOUND);
    /* hmod still held MODTEST's handle, so a 0 here proves that the failed call clears it. */
    CHECK_EQ(hmod, 0);
    CHECK_EQ(DosQueryModuleHandle("", &hmod), ERROR_MOD_NOT_FOUND);

    /* The module of an address. */
    const struct eip_case aCases[] = {
        {"exe code", (ULONG)main, hmodExe, "os2_mod_query", NO_ERROR},
        {"exe data", (ULONG)&s_iData, hmodExe, "os2_mod_query", NO_ERROR},
        {"library", (ULONG)pfnCpy, hmodZ, "zarvo6", NO_ERROR},
        {"layer", (ULONG)DosSleep, hmodDos, "DOSCALLS", NO_ERROR},
        {"test module", (ULONG)pfnAdd, hmodTest, "MODTEST", NO_ERROR},
        {"module at zcc's base", (ULONG)pfnTwice, hmodPlain, "MODPLAIN", NO_ERROR},
        {"null page", 0x100, 0, "", ERROR_INVALID_ADDRESS},
        {"stack", (ULONG)&cch, 0, "", ERROR_INVALID_ADDRESS},
        {"information segment", 0x1ffe0000, 0, "", ERROR_INVALID_ADDRESS},
    };
    for (unsigned i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        const struct eip_case *p = &aCases[i];
        /* The start values can't be right answers: 0xdead shows that the handle is written even on
           failure, where 0 is expected, and 99 would fail the iObj < 16 check. */
        HMODULE hmodGot = 0xdead;
        ULONG iObj = 99, off = 0;
        char szName[64] = "";
        if (!CHECK_EQ(DosQueryModFromEIP(&hmodGot, &iObj, sizeof(szName), szName, &off, p->uAddr), p->rc))
            test_write(p->pszWhat), test_write("\n");
        CHECK_EQ(hmodGot, p->hmod);
        if (p->rc == NO_ERROR) {
            CHECK_STR(szName, p->pszName);
            CHECK(iObj < 16);
        }
    }

    /* Object and offset: two addresses of one object differ by their offsets. */
    HMODULE hmod1, hmod2;
    ULONG iObj1, iObj2, off1, off2;
    char szName[64];
    CHECK_EQ(DosQueryModFromEIP(&hmod1, &iObj1, sizeof(szName), szName, &off1, (ULONG)pfnAdd), NO_ERROR);
    CHECK_EQ(DosQueryModFromEIP(&hmod2, &iObj2, sizeof(szName), szName, &off2, (ULONG)pfnAdd + 3), NO_ERROR);
    CHECK_EQ(iObj1, iObj2);
    CHECK_EQ(off2 - off1, 3);
    /* Taking the offset from the address gives the start of the object, which must lie on a 4 KB
       page boundary within MODTEST's fixed range. */
    ULONG uSeg = (ULONG)pfnAdd - off1;
    CHECK(uSeg >= 0x1b000000 && uSeg < 0x1b100000 && (uSeg & 0xfff) == 0);
    CHECK_EQ(DosQueryModFromEIP(&hmod1, &iObj1, sizeof(szName), szName, &off1, (ULONG)main), NO_ERROR);
    CHECK_EQ(DosQueryModFromEIP(&hmod2, &iObj2, sizeof(szName), szName, &off2, (ULONG)&s_iData), NO_ERROR);
    /* Code and data of the executable belong to different objects. */
    CHECK(iObj1 != iObj2);
    /* "MODTEST" has 7 letters and needs 8 bytes with its terminator, so 7 fails and 8 succeeds. */
    CHECK_EQ(DosQueryModFromEIP(&hmod1, &iObj1, 7, szName, &off1, (ULONG)pfnAdd), ERROR_BAD_LENGTH);
    CHECK_EQ(DosQueryModFromEIP(&hmod1, &iObj1, 8, szName, &off1, (ULONG)pfnAdd), NO_ERROR);
    CHECK_EQ(DosQueryModFromEIP(NULL, &iObj1, 8, szName, &off1, (ULONG)pfnAdd), ERROR_INVALID_PARAMETER);

    /* A module's code is memory the program can ask about; a freed module
       is no longer there, and neither is its memory. */
    ULONG cbMem = 1, flMem = 0;
    CHECK_EQ(DosQueryMem((PVOID)pfnTwice, &cbMem, &flMem), NO_ERROR);
    /* PAG_BASE is masked out because it depends on whether the function lies in the first page of
       its memory object. */
    CHECK_EQ(flMem & ~PAG_BASE, PAG_COMMIT | PAG_READ | PAG_EXECUTE);
    /* This one free matches the one load above, so the module goes away. From here on pfnTwice is
       only a number to ask about and must not be called. */
    CHECK_EQ(DosFreeModule(hmodPlain), NO_ERROR);
    CHECK_EQ(DosQueryModFromEIP(&hmod1, &iObj1, sizeof(szName), szName, &off1, (ULONG)pfnTwice),
             ERROR_INVALID_ADDRESS);
    /* The size is both input and output, so it is set again before the second query. */
    cbMem = 1;
    /* Asking about free memory is no error; the answer is in the flags. */
    CHECK_EQ(DosQueryMem((PVOID)pfnTwice, &cbMem, &flMem), NO_ERROR);
    CHECK_EQ(flMem, PAG_FREE);
    CHECK_EQ(DosQueryModuleName(hmodPlain, sizeof(sz), sz), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosQueryModuleHandle("MODPLAIN", &hmod), ERROR_MOD_NOT_FOUND);
    return test_done();
}
