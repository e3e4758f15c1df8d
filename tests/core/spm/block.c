/* The shared process manager's block: its names, header and own record decoded from the record tables, seen from two processes. */
#include <os2.h>
#include "harness.h"
#include "spawn_self.h"
#include "spm_test.h"

static void name_of(char *psz, const char *pszPrefix, unsigned hmod)
{
    char szHex[9];
    psz[0] = '\0';
    str_cat(psz, pszPrefix);
    hex8(szHex, hmod & 0xffff);
    str_cat(psz, szHex + 4);
}

static void check_header(char *pHdr, int fLowOnly)
{
    unsigned c = 0;
    char *p;
    CHECK_EQ(RD(pHdr, H_VERSION), 0x00010003);
    /* 2 MB above 512 MB; without high memory 512 KB below. */
    if (fLowOnly) {
        CHECK_EQ(RD(pHdr, H_CB), 0x80000);
        CHECK((unsigned)pHdr < 0x20000000);
    } else {
        CHECK_EQ(RD(pHdr, H_CB), 0x200000);
        CHECK((unsigned)pHdr > 0x1fffffff);
    }
    CHECK_EQ(RD(pHdr, H_CBPROCESS), 256);
    CHECK_EQ(RD(pHdr, H_CSIGMAX), 1024);
    CHECK(RD(pHdr, H_HEVNOTIFY) != 0);
    CHECK_EQ(RDI(pHdr, H_PIDCREATE), my_pid());
    /* The date of creation is a plausible DATETIME (year at byte 6). */
    CHECK(*(unsigned short *)(pHdr + H_DTCREATE + 6) >= 2000);
    p = RDP(pHdr, H_TCPIP);
    CHECK(p && blk_in(pHdr, p));
    if (p && blk_in(pHdr, p)) {
        CHECK_EQ(RD(p, 0), 65544);
        CHECK_EQ(RD(p, 4), 32768);
    }
    for (p = RDP(pHdr, H_SIGFREEHEAD); p && blk_in(pHdr, p) && c < 100; p = RDP(p, S_NEXT), c++)
        CHECK_EQ(RD(p, S_CB), 92);
    CHECK_EQ(c, RD(pHdr, H_CSIGFREE));
    CHECK_EQ(RD(pHdr, H_CSIGACTIVE), 0);
}

static void check_own_record(char *pHdr, char *pSelf, int pid, int pidParent)
{
    char *pTerm;
    CHECK(blk_in(pHdr, pSelf) && blk_in(pHdr, pSelf + 255));
    /* Process records are cut from the top half of the pool. */
    CHECK(pSelf >= pHdr + RD(pHdr, H_CB) / 2);
    CHECK_EQ(RD(pSelf, P_VERSION), 0x00010003);
    CHECK_EQ(RDI(pSelf, P_STATE), ST_ALIVE);
    CHECK_EQ(RDI(pSelf, P_PID), pid);
    CHECK_EQ(RDI(pSelf, P_PPID), pidParent);
    CHECK_EQ(RD(pSelf, P_REFS), 1);
    CHECK_EQ(RD(pSelf, P_OPENS), 1);
    CHECK_EQ(RD(pSelf, P_EXEINITED), 1);
    /* No parent of this runtime prepared it: its own group, ids 0. */
    CHECK_EQ(RDI(pSelf, P_PGRP), pid);
    CHECK_EQ(RD(pSelf, P_UID) | RD(pSelf, P_EUID) | RD(pSelf, P_SVUID) | RD(pSelf, P_GID), 0);
    /* The modules' fork records: the library's, then the executable's (bit
       0 of its flags); the tail is the last record's link. */
    {
        char *pMod = RDP(pSelf, P_MODHEAD), *pLast = 0;
        unsigned cMods = 0, cExes = 0;
        for (; pMod && cMods < 16; pLast = pMod, pMod = RDP(pMod, 28), cMods++)
            cExes += RD(pMod, 24) & 1;
        CHECK_EQ(cMods, 2);
        CHECK_EQ(cExes, 1);
        CHECK(pLast && (RD(pLast, 24) & 1));
        CHECK_EQ(RD(pSelf, P_MODTAIL), (unsigned)(pLast ? pLast + 28 : pSelf + P_MODHEAD));
    }
    CHECK_EQ(RD(pSelf, P_NOTIFYTAIL), (unsigned)(pSelf + P_NOTIFYHEAD));
    CHECK_EQ(RD(pSelf, P_POOLPTRS), 2);
    CHECK_EQ(RD(pSelf, P_INHERIT) | RD(pSelf, P_INHERITLOCKED) | RD(pSelf, P_SIGHEAD), 0);
    pTerm = RDP(pSelf, P_TERM);
    CHECK(pTerm && blk_in(pHdr, pTerm));
    if (pTerm && blk_in(pHdr, pTerm)) {
        CHECK_EQ(RD(pTerm, N_CB), 24);
        CHECK_EQ(RDI(pTerm, N_PID), pid);
        CHECK_EQ(RDI(pTerm, N_WHY), WHY_NONE);
    }
}

/* The child: the same block at the same address, the parent's record and its own. */
static int child(void)
{
    const char *pszArg = self_arg() + 6;
    char *pHdrParent = (char *)unhex(pszArg);
    char *pParent = (char *)unhex(pszArg + 9);
    char *pHdr = blk_header();
    char *pSelf = (char *)__libc_spmSelf();
    BLOCKSTATS st;
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    CHECK(pHdr == pHdrParent);
    CHECK_EQ(RDI(pParent, P_STATE), ST_ALIVE);
    CHECK_EQ(RDI(pParent, P_PID), (int)ppib->pib_ulppid);
    CHECK(pSelf != pParent);
    check_own_record(pHdr, pSelf, my_pid(), (int)ppib->pib_ulppid);
    /* The newest record heads the alive list. */
    CHECK(RDP(pHdr, H_HEADS + 4 * ST_ALIVE) == pSelf);
    CHECK(RDP(pSelf, P_NEXT) == pParent);
    CHECK(__libc_spmQueryProcess(0) == pSelf);
    blk_decode(pHdr, &st);
    CHECK_EQ(st.cFaults, 0);
    CHECK_EQ(st.acState[ST_ALIVE], 2);
    return (int)g_cTestFailed;
}

int main(void)
{
    char *pHdr, *pSelf, szName[64], szArg[32];
    HMODULE hmod = 0;
    ULONG iObj, off;
    char szMod[260];
    PVOID pvNamed = 0;
    HMTX hmtx = 0;
    BLOCKSTATS st;
    RESULTCODES res;
    PID pid;
    NOTIFY n;
    PTIB ptib;
    PPIB ppib;

    if (self_arg_is("child"))
        return child();
    /* "low": the system has no memory above 512 MB. */
    DosGetInfoBlocks(&ptib, &ppib);

    pHdr = blk_header();
    pSelf = (char *)__libc_spmSelf();
    CHECK(pHdr != 0 && pSelf != 0);
    if (!pHdr || !pSelf)
        return test_done();
    check_header(pHdr, self_arg_is("low"));
    check_own_record(pHdr, pSelf, my_pid(), (int)ppib->pib_ulppid);
    blk_decode(pHdr, &st);
    CHECK_EQ(st.cFaults, 0);
    CHECK_EQ(st.acState[ST_ALIVE], 1);
    CHECK_EQ(st.acState[ST_EMBRYO] + st.acState[ST_ZOMBIE] + st.acState[ST_RESERVED], 0);
    /* Right after creation the pool was one chunk of cb - 264: what is
       allocated since accounts for the rest. */
    CHECK_EQ(st.cbChunks, RD(pHdr, H_CB) - 256);
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);

    /* The names carry the library's module handle in four hex digits. */
    CHECK_EQ(DosQueryModFromEIP(&hmod, &iObj, sizeof(szMod), szMod, &off, (ULONG)__libc_spmSelf), 0);
    name_of(szName, "\\SHAREMEM\\QZTLIBC-V1.3_", hmod);
    CHECK_EQ(DosGetNamedSharedMem(&pvNamed, szName, PAG_READ | PAG_WRITE), 0);
    CHECK(pvNamed == pHdr);
    name_of(szName, "\\SEM32\\QZTLIBC-V1.3_", hmod);
    CHECK_EQ(DosOpenMutexSem(szName, &hmtx), 0);

    /* A second process sees the same block and both records. */
    szArg[0] = '\0';
    str_cat(szArg, "child ");
    hex8(szArg + 6, (unsigned)pHdr);
    szArg[14] = ' ';
    hex8(szArg + 15, (unsigned)pSelf);
    CHECK_EQ(spawn_self(szArg, 0, 1, &res, &pid), 0);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pid), 0);
    CHECK_EQ(res.codeResult, 0);
    CHECK_EQ(__libc_spmQueryChildNotification(pid, &n), 0);
    CHECK_EQ(n.pid, pid);
    CHECK_EQ(n.enmReason, WHY_EXIT);
    CHECK_EQ(n.iExitCode, 0);
    blk_decode(pHdr, &st);
    CHECK_EQ(st.cFaults, 0);
    CHECK_EQ(st.acState[ST_ALIVE], 1);
    CHECK_EQ(st.acState[ST_ZOMBIE] + st.acState[ST_EMBRYO], 0);
    return test_done();
}
