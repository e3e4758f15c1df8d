/*
 * Modules linked without a base of their own are mapped at one address in
 * every process of the system, whatever the order in which the processes
 * load them and the module they need; freed, they come back there.
 */
#include <os2.h>
#include "harness.h"
#include "modcommon.h"

struct where {
    const char *pszMod, *pszFn, *pszData;
    ULONG ulFn, ulData;
};

/* MODBN is loaded as the module MODBB needs, or on its own. */
static struct where s_aWhere[] = {
    {"MODBA", "modba_value", "modba_data"},
    {"MODBB", "modbb_value", "modbb_data"},
    {"MODBN", "modbn_value", "modbn_data"},
};
#define WHERE_COUNT (sizeof(s_aWhere) / sizeof(s_aWhere[0]))

/* Loads the modules in the order given ('A', 'B', 'N'); the handles go to
   pahmod, 0 for one that failed. */
static void load_in_order(const char *pszOrder, HMODULE *pahmod)
{
    for (const char *p = pszOrder; *p; p++) {
        unsigned i = *p == 'A' ? 0 : *p == 'B' ? 1 : 2;
        if (!CHECK_EQ(DosLoadModule(NULL, 0, s_aWhere[i].pszMod, &pahmod[i]), NO_ERROR))
            pahmod[i] = 0;
    }
}

/* Where each module's function and data are now, checked against the
   modules' range and the module that owns each address. */
static void find_all(ULONG *paulFn, ULONG *paulData)
{
    for (unsigned i = 0; i < WHERE_COUNT; i++) {
        const struct where *p = &s_aWhere[i];
        HMODULE hmod = 0, hmodOwner = 0;
        PFN pfn = 0, pfnData = 0;
        paulFn[i] = paulData[i] = 0;
        if (!CHECK_EQ(DosQueryModuleHandle(p->pszMod, &hmod), NO_ERROR))
            continue;
        CHECK_EQ(DosQueryProcAddr(hmod, 0, p->pszFn, &pfn), NO_ERROR);
        CHECK_EQ(DosQueryProcAddr(hmod, 0, p->pszData, &pfnData), NO_ERROR);
        paulFn[i] = (ULONG)pfn;
        paulData[i] = (ULONG)pfnData;
        ULONG aul[2] = {(ULONG)pfn, (ULONG)pfnData};
        for (unsigned j = 0; j < 2; j++) {
            CHECK(aul[j] >= 0x1a000000 && aul[j] < 0x1c000000);
            ULONG iObj = 0, off = 0;
            char szName[64];
            CHECK_EQ(DosQueryModFromEIP(&hmodOwner, &iObj, sizeof(szName), szName, &off, aul[j]), NO_ERROR);
            CHECK_EQ(hmodOwner, hmod);
        }
    }
}

int main(void)
{
    const char *pszArgs = mod_args();
    HMODULE ahmod[WHERE_COUNT] = {0};
    ULONG aulFn[WHERE_COUNT], aulData[WHERE_COUNT];

    if (pszArgs[0] == 'c') {
        /* A child: loads in the order it was given and compares. */
        const char *pszOrder = pszArgs + 2;
        unsigned cch = 0;
        while (pszOrder[cch] != ' ')
            cch++;
        char szOrder[8] = {0};
        for (unsigned i = 0; i < cch && i < 7; i++)
            szOrder[i] = pszOrder[i];
        load_in_order(szOrder, ahmod);
        find_all(aulFn, aulData);
        const char *pszHex = pszOrder + cch + 1;
        for (unsigned i = 0; i < WHERE_COUNT; i++) {
            CHECK_EQ(aulFn[i], mod_hex(pszHex + 18 * i));
            CHECK_EQ(aulData[i], mod_hex(pszHex + 18 * i + 9));
        }
        return test_done();
    }

    /* The parent loads MODBA first, then MODBB with MODBN. */
    load_in_order("AB", ahmod);
    find_all(aulFn, aulData);
    PFN pfnB = 0;
    if (ahmod[1] && CHECK_EQ(DosQueryProcAddr(ahmod[1], 0, "modbb_value", &pfnB), NO_ERROR))
        CHECK_EQ(((int (*)(void))pfnB)(), 120);

    /* Children load in other orders: the same addresses. */
    static const char *const s_apszOrders[] = {"BA", "NBA"};
    for (unsigned iOrder = 0; iOrder < sizeof(s_apszOrders) / sizeof(s_apszOrders[0]); iOrder++) {
        char achArgs[128];
        unsigned off = 0;
        achArgs[off++] = 'c';
        achArgs[off++] = ' ';
        for (const char *psz = s_apszOrders[iOrder]; *psz; psz++)
            achArgs[off++] = *psz;
        achArgs[off++] = ' ';
        for (unsigned i = 0; i < WHERE_COUNT; i++) {
            mod_put_hex(achArgs + off, aulFn[i]);
            mod_put_hex(achArgs + off + 9, aulData[i]);
            off += 18;
        }
        achArgs[off] = '\0';
        RESULTCODES res = {99, 99};
        CHECK_EQ(mod_run_self(achArgs, &res), NO_ERROR);
        CHECK_EQ(res.codeTerminate, TC_EXIT);
        if (!CHECK_EQ(res.codeResult, 0))
            test_write(s_apszOrders[iOrder]), test_write(": the child saw other addresses\n");
    }

    /* Freed, the modules go with the one they needed, and come back to the
       same addresses in the other order. */
    CHECK_EQ(DosFreeModule(ahmod[1]), NO_ERROR);
    CHECK_EQ(DosFreeModule(ahmod[0]), NO_ERROR);
    HMODULE hmod = 0;
    for (unsigned i = 0; i < WHERE_COUNT; i++)
        CHECK_EQ(DosQueryModuleHandle(s_aWhere[i].pszMod, &hmod), ERROR_MOD_NOT_FOUND);
    load_in_order("BA", ahmod);
    ULONG aulFn2[WHERE_COUNT], aulData2[WHERE_COUNT];
    find_all(aulFn2, aulData2);
    for (unsigned i = 0; i < WHERE_COUNT; i++) {
        CHECK_EQ(aulFn2[i], aulFn[i]);
        CHECK_EQ(aulData2[i], aulData[i]);
    }
    return test_done();
}
