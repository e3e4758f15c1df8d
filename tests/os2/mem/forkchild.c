/*
 * What a fork child of this system stands on: a process started with
 * DosExecPgm from the same executable has the parent's image segments,
 * modules and thread 1's stack at the same addresses and protections, and
 * can take every private object, shared object and module of the parent at
 * the parent's address.  Both sides are compared twice: by what DosQueryMem
 * says and by the host's own map of the process.
 *
 * The parent describes each range in a file (its DosQueryMem runs and host
 * mappings); the child re-creates the parent's objects the way the fork
 * engine does (allocation at the address, then the page states), describes
 * the same ranges and compares.
 */
#define INCL_DOS
#include <os2.h>
#include <sys/dosex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"

#define PAGE 0x1000UL
#define RW (PAG_READ | PAG_WRITE)

/* A page-aligned array of the executable's bss and one of its data. */
static char g_abBss[3 * PAGE] __attribute__((aligned(4096)));
static char g_abData[2 * PAGE] __attribute__((aligned(4096))) = {1};

/* The parent's private objects: allocation flags, then page states set with
   DosSetMem (page index, count, flags). */
struct objcase {
    ULONG cb, flAlloc;
    struct { ULONG iPage, cPages, fl; } aSet[3];
};
static const struct objcase s_aObjs[] = {
    {16 * PAGE, RW | PAG_COMMIT, {{0}}},
    {3 * PAGE, RW, {{1, 1, PAG_COMMIT | RW}}},                               /* reserved, committed, reserved */
    {4 * PAGE, RW | PAG_COMMIT, {{1, 1, PAG_READ}, {2, 1, RW | PAG_GUARD}}},  /* read-only and guard pages */
    {2 * PAGE, PAG_READ | PAG_EXECUTE | PAG_COMMIT, {{0}}},
    {0x100000, RW | PAG_COMMIT | OBJ_ANY, {{8, 2, PAG_READ}}},                 /* above 512 MB */
    {PAGE, RW, {{0}}},                                                      /* reserved only */
};
#define OBJ_COUNT (sizeof(s_aObjs) / sizeof(s_aObjs[0]))

/* Gettable shared objects below and above 512 MB. */
static const ULONG s_aflShared[] = {RW | PAG_COMMIT | OBJ_GETTABLE, RW | PAG_COMMIT | OBJ_GETTABLE | OBJ_ANY};
#define SHARED_COUNT (sizeof(s_aflShared) / sizeof(s_aflShared[0]))

/* One range of the process as both sides see it: its DosQueryMem runs and
   the host's mappings over it ("lo hi rwxp", cut to the range). */
static void describe(FILE *pf, char chKind, ULONG uLo, ULONG uHi, ULONG fl)
{
    fprintf(pf, "R %c %08lx %08lx %08lx\n", chKind, uLo, uHi, fl);
    for (ULONG u = uLo; u < uHi;) {
        ULONG cb = uHi - u, flRun = 0;
        if (DosQueryMem((PVOID)u, &cb, &flRun) != NO_ERROR || !cb) {
            fprintf(pf, "q %08lx failed\n", u);
            break;
        }
        fprintf(pf, "q %08lx %08lx %08lx\n", u, cb, flRun);
        u += cb;
    }
    FILE *pfMaps = fopen("/proc/self/maps", "r");
    char szLine[512], szPrev[8] = "";
    unsigned long ulPrevLo = 0, ulPrevHi = 0;
    while (pfMaps && fgets(szLine, sizeof(szLine), pfMaps)) {
        unsigned long ulLo, ulHi;
        char szPerms[8];
        if (sscanf(szLine, "%lx-%lx %7s", &ulLo, &ulHi, szPerms) != 3 || ulHi <= uLo || ulLo >= uHi)
            continue;
        if (ulLo < uLo)
            ulLo = uLo;
        if (ulHi > uHi)
            ulHi = uHi;
        /* A file mapping followed by its zero-filled rest is one range. */
        if (ulLo == ulPrevHi && !strcmp(szPerms, szPrev)) {
            ulPrevHi = ulHi;
            continue;
        }
        if (ulPrevHi)
            fprintf(pf, "m %s %08lx %08lx\n", szPrev, ulPrevLo, ulPrevHi);
        ulPrevLo = ulLo;
        ulPrevHi = ulHi;
        strcpy(szPrev, szPerms);
    }
    if (ulPrevHi)
        fprintf(pf, "m %s %08lx %08lx\n", szPrev, ulPrevLo, ulPrevHi);
    if (pfMaps)
        fclose(pfMaps);
    else
        fprintf(pf, "m unreadable\n");
}

/* The page range of a DosQueryMem object around u, from its base on. */
static void objectAround(ULONG u, ULONG *puLo, ULONG *puHi)
{
    ULONG uLo = u & ~(PAGE - 1);
    for (;;) {
        ULONG cb = PAGE, fl = 0;
        if (DosQueryMem((PVOID)uLo, &cb, &fl) != NO_ERROR || (fl & PAG_BASE) || uLo == 0)
            break;
        uLo -= PAGE;
    }
    ULONG uHi = uLo;
    do {
        ULONG cb = 0x40000000, fl = 0;
        if (DosQueryMem((PVOID)uHi, &cb, &fl) != NO_ERROR || (fl & PAG_FREE))
            break;
        uHi += cb;
        cb = PAGE;
        fl = 0;
        if (DosQueryMem((PVOID)uHi, &cb, &fl) != NO_ERROR || (fl & (PAG_BASE | PAG_FREE)))
            break;
    } while (1);
    *puLo = uLo;
    *puHi = uHi;
}

/* Every committed range of the modules' area and the ranges the fork copies
   by address: the executable's data and bss, thread 1's stack. */
static void describeFixed(FILE *pf)
{
    ULONG uLo, uHi, uBssLo, uBssHi;
    objectAround((ULONG)g_abData, &uLo, &uHi);
    describe(pf, 'I', uLo, uHi, 0);
    objectAround((ULONG)g_abBss, &uBssLo, &uBssHi);
    if (uBssLo != uLo)
        describe(pf, 'I', uBssLo, uBssHi, 0);
    describe(pf, 'I', 0x07800000, 0x08000000, 0);
    describe(pf, 'I', 0x1a000000, 0x1ffe0000, 0);
}

/* What the process got first at its start (main): a private semaphore
   handle and a private object, given back at once.  A child of the same
   executable gets the same: nothing of the system took another before its
   program ran. */
static ULONG g_hevFirst, g_uFirst;

static ULONG g_uThreadLo, g_uThreadHi;
static HEV g_hevDone;

static void APIENTRY waiter(ULONG ul)
{
    (void)ul;
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    g_uThreadLo = (ULONG)ptib->tib_pstack;
    g_uThreadHi = (ULONG)ptib->tib_pstacklimit;
    DosWaitEventSem(g_hevDone, SEM_INDEFINITE_WAIT);
}

/* DosQueryMem and DosSetMem on ranges that are no allocation of the
   program: the image's pages and thread 1's stack. */
static void checkFixedRanges(void)
{
    static const struct {
        ULONG u, cb, flWant;
    } s_aCases[] = {
        {(ULONG)g_abData, PAGE, PAG_COMMIT | RW},
        {(ULONG)g_abBss, 3 * PAGE, PAG_COMMIT | RW},
        {(ULONG)checkFixedRanges, 1, PAG_COMMIT | PAG_READ | PAG_EXECUTE},
        {0x07800000, 0x00800000, PAG_BASE | PAG_COMMIT | RW},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        ULONG cb = s_aCases[i].cb, fl = 0;
        CHECK_EQ(DosQueryMem((PVOID)s_aCases[i].u, &cb, &fl), NO_ERROR);
        CHECK(cb >= (s_aCases[i].cb < PAGE ? PAGE : s_aCases[i].cb));
        CHECK_EQ(fl & ~PAG_BASE, s_aCases[i].flWant & ~PAG_BASE);
        if (s_aCases[i].flWant & PAG_BASE)
            CHECK(fl & PAG_BASE);
    }

    /* The middle page of the bss array read-only, then back. */
    ULONG uMid = (ULONG)g_abBss + PAGE, cb = 3 * PAGE, fl = 0;
    CHECK_EQ(DosSetMem((PVOID)uMid, PAGE, PAG_READ), NO_ERROR);
    CHECK_EQ(DosQueryMem(g_abBss, &cb, &fl), NO_ERROR);
    CHECK_EQ(cb, PAGE);
    cb = 3 * PAGE;
    CHECK_EQ(DosQueryMem((PVOID)uMid, &cb, &fl), NO_ERROR);
    CHECK_EQ(cb, PAGE);
    CHECK_EQ(fl, PAG_COMMIT | PAG_READ);
    CHECK_EQ(((volatile char *)uMid)[5], 0);
    CHECK_EQ(DosSetMem((PVOID)uMid, PAGE, RW), NO_ERROR);
    g_abBss[PAGE + 5] = 7;
    CHECK_EQ(g_abBss[PAGE + 5], 7);

    /* Always committed, never the program's to free or decommit. */
    CHECK_EQ(DosSetMem(g_abBss, PAGE, PAG_COMMIT | RW), ERROR_ACCESS_DENIED);
    CHECK_EQ(DosSetMem(g_abBss, PAGE, PAG_DECOMMIT), ERROR_ACCESS_DENIED);
    CHECK_EQ(DosFreeMem((PVOID)0x07800000), ERROR_INVALID_ADDRESS);
    CHECK_EQ(DosSetMem((PVOID)0x07800000, PAGE, PAG_DECOMMIT), ERROR_ACCESS_DENIED);
}

static int parent(void)
{
    checkFixedRanges();

    char szFile[64];
    sprintf(szFile, "/tmp/os2_mem_forkchild_%lu", test_host_pid());
    FILE *pf = fopen(szFile, "w");
    if (!CHECK(pf != NULL))
        return test_done();
    CHECK(g_hevFirst != 0 && g_uFirst != 0);
    fprintf(pf, "F %08lx %08lx\n", g_hevFirst, g_uFirst);

    /* The objects, each described once its pages are set. */
    for (unsigned i = 0; i < OBJ_COUNT; i++) {
        const struct objcase *p = &s_aObjs[i];
        PVOID pv = NULL;
        if (!CHECK_EQ(DosAllocMem(&pv, p->cb, p->flAlloc), NO_ERROR))
            continue;
        for (unsigned j = 0; j < 3 && p->aSet[j].cPages; j++)
            CHECK_EQ(DosSetMem((char *)pv + p->aSet[j].iPage * PAGE, p->aSet[j].cPages * PAGE, p->aSet[j].fl),
                     NO_ERROR);
        describe(pf, 'P', (ULONG)pv, (ULONG)pv + p->cb, p->flAlloc & ~PAG_COMMIT);
    }
    for (unsigned i = 0; i < SHARED_COUNT; i++) {
        PVOID pv = NULL;
        if (!CHECK_EQ(DosAllocSharedMem(&pv, NULL, 64 * 1024, s_aflShared[i]), NO_ERROR))
            continue;
        memset(pv, 0x5a + i, 64 * 1024);
        describe(pf, 'S', (ULONG)pv, (ULONG)pv + 64 * 1024, 0x5a + i);
    }

    /* A thread alive while the child runs: its stack is an object below
       512 MB like any other, which the child can take. */
    DosCreateEventSem(NULL, &g_hevDone, 0, FALSE);
    TID tid;
    CHECK_EQ(DosCreateThread(&tid, waiter, 0, 0, 64 * 1024), NO_ERROR);
    while (!g_uThreadHi)
        DosSleep(1);
    CHECK(g_uThreadHi <= 0x20000000);
    describe(pf, 'T', g_uThreadLo, g_uThreadHi, RW);

    /* A module loaded now, which the child finds by its handle and loads
       later in its own life; and one freed again, loaded by nobody. */
    HMODULE hmod = 0, hmodFreed = 0;
    PFN pfnData = 0;
    if (CHECK_EQ(DosLoadModule(NULL, 0, "MODBA", &hmod), NO_ERROR)
        && CHECK_EQ(DosQueryProcAddr(hmod, 0, "modba_data", &pfnData), NO_ERROR))
        fprintf(pf, "M %08lx %08lx\n", (ULONG)hmod, (ULONG)pfnData);
    if (CHECK_EQ(DosLoadModule(NULL, 0, "MODPLAIN", &hmodFreed), NO_ERROR)) {
        CHECK_EQ(DosFreeModule(hmodFreed), NO_ERROR);
        fprintf(pf, "N %08lx\n", (ULONG)hmodFreed);
    }

    describeFixed(pf);
    fclose(pf);

    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    char szExe[260], achArgs[600];
    DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe);
    int cch = sprintf(achArgs, "%s", szExe);
    cch += 1 + sprintf(achArgs + cch + 1, "child %s", szFile);
    achArgs[cch + 1] = '\0';
    char szFail[64];
    RESULTCODES res = {99, 99};
    CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_SYNC, achArgs, NULL, &res, szExe), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 0);
    DosPostEventSem(g_hevDone);
    DosWaitThread(&tid, DCWW_WAIT);
    remove(szFile);
    return test_done();
}

/* The child: re-creates what the parent had, then compares. */
static int child(const char *pszFile)
{
    FILE *pf = fopen(pszFile, "r");
    if (!CHECK(pf != NULL))
        return test_done();
    static char s_achParent[256 * 1024], s_achChild[256 * 1024];
    size_t cbParent = fread(s_achParent, 1, sizeof(s_achParent) - 1, pf);
    fclose(pf);
    s_achParent[cbParent] = '\0';

    /* First every resource at the parent's address, with the page states
       of its runs (DosSetMem commits what is not committed yet). */
    char chKind = 0;
    for (char *psz = s_achParent; *psz; psz = strchr(psz, '\n') + 1) {
        unsigned long ulLo, ulHi, ulFl;
        char szName[260];
        if (sscanf(psz, "R %c %lx %lx %lx", &chKind, &ulLo, &ulHi, &ulFl) == 4) {
            PVOID pv = (PVOID)ulLo;
            if (chKind == 'P' || chKind == 'T') {
                if (!CHECK_EQ(DosAllocMemEx(&pv, ulHi - ulLo, ulFl | DOSEX_FLAG_AT_ADDRESS), NO_ERROR))
                    fprintf(stderr, "cannot allocate at %#lx\n", ulLo);
            } else if (chKind == 'S') {
                CHECK_EQ(DosGetSharedMem(pv, RW), NO_ERROR);
                CHECK_EQ(((unsigned char *)pv)[100], ulFl);
            }
        } else if ((chKind == 'P' || chKind == 'T') && sscanf(psz, "q %lx %lx %lx", &ulLo, &ulHi, &ulFl) == 3
                   && (ulFl & PAG_COMMIT))
            CHECK_EQ(DosSetMem((PVOID)ulLo, ulHi, ulFl & (PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_GUARD | PAG_COMMIT)),
                     NO_ERROR);
        else if (sscanf(psz, "M %lx %lx", &ulHi, &ulLo) == 2) {
            /* The engine's way: the name from the parent's handle. */
            HMODULE hmod = 0;
            PFN pfnData = 0;
            if (CHECK_EQ(DosQueryModuleName(ulHi, sizeof(szName), szName), NO_ERROR)
                && CHECK_EQ(DosLoadModule(NULL, 0, szName, &hmod), NO_ERROR)
                && CHECK_EQ(hmod, ulHi) && CHECK_EQ(DosQueryProcAddr(hmod, 0, "modba_data", &pfnData), NO_ERROR))
                CHECK_EQ((ULONG)pfnData, ulLo);
        } else if (sscanf(psz, "F %lx %lx", &ulHi, &ulLo) == 2) {
            CHECK_EQ(g_hevFirst, ulHi);
            CHECK_EQ(g_uFirst, ulLo);
        } else if (sscanf(psz, "N %lx", &ulHi) == 1)
            CHECK_EQ(DosQueryModuleName(ulHi, sizeof(szName), szName), ERROR_INVALID_HANDLE);
        if (!strchr(psz, '\n'))
            break;
    }

    /* Then the same description of every range. */
    char szMine[80];
    snprintf(szMine, sizeof(szMine), "%s.child", pszFile);
    FILE *pfMem = fopen(szMine, "w+");
    if (!CHECK(pfMem != NULL))
        return test_done();
    for (char *psz = s_achParent; *psz; psz = strchr(psz, '\n') + 1) {
        unsigned long ulLo, ulHi, ulFl;
        if (sscanf(psz, "R %c %lx %lx %lx", &chKind, &ulLo, &ulHi, &ulFl) == 4)
            describe(pfMem, chKind, ulLo, ulHi, ulFl);
        else if (*psz == 'M' || *psz == 'N' || *psz == 'F')
            fwrite(psz, 1, strcspn(psz, "\n") + 1, pfMem);
        if (!strchr(psz, '\n'))
            break;
    }
    rewind(pfMem);
    s_achChild[fread(s_achChild, 1, sizeof(s_achChild) - 1, pfMem)] = '\0';
    fclose(pfMem);
    remove(szMine);

    /* Line by line: the first difference tells where. */
    char *pszP = s_achParent, *pszC = s_achChild;
    while (*pszP || *pszC) {
        size_t cchP = strcspn(pszP, "\n"), cchC = strcspn(pszC, "\n");
        if (cchP != cchC || memcmp(pszP, pszC, cchP)) {
            CHECK(!"the child's ranges are the parent's");
            fprintf(stderr, "parent: %.*s\nchild:  %.*s\n", (int)cchP, pszP, (int)cchC, pszC);
            break;
        }
        pszP += cchP + (pszP[cchP] != '\0');
        pszC += cchC + (pszC[cchC] != '\0');
    }
    return test_done();
}

int main(int argc, char **argv)
{
    HEV hev = 0;
    PVOID pv = NULL;
    DosCreateEventSem(NULL, &hev, 0, FALSE);
    DosCloseEventSem(hev);
    DosAllocMem(&pv, 64 * 1024, RW);
    DosFreeMem(pv);
    g_hevFirst = hev;
    g_uFirst = (ULONG)pv;
    if (argc == 3 && !strcmp(argv[1], "child"))
        return child(argv[2]);
    return parent();
}
