/* Share modes between handles and processes: conflicting opens, open
   files that are not deleted or moved, by-path EA access while write is
   denied, duplicated and inherited handles, opens that end with their
   process, and a known name whose file another process replaced. */
#include "fs_util.h"

#define RO OPEN_ACCESS_READONLY
#define WO OPEN_ACCESS_WRITEONLY
#define RW OPEN_ACCESS_READWRITE
#define DRW OPEN_SHARE_DENYREADWRITE
#define DW OPEN_SHARE_DENYWRITE
#define DR OPEN_SHARE_DENYREAD
#define DN OPEN_SHARE_DENYNONE

static unsigned char g_ab[1024];

static APIRET openAs(const char *pszName, ULONG fsMode, HFILE *phf)
{
    ULONG ulAction;
    return DosOpen(pszName, phf, &ulAction, 0, FILE_NORMAL, OLD_RW, fsMode, 0);
}

/* What by-path calls answer while the file is open as it is now. */
static int pathCalls(const char *pszName, APIRET rcEas, APIRET rcMove)
{
    FILESTATUS4 fs4;
    FILESTATUS3 fs3;
    PGEA2LIST pReq = (PGEA2LIST)(g_ab + 512);
    fs_memcpy(pReq, "\x10\0\0\0\0\0\0\0\x03MOD\0\0\0\0", 16);
    EAOP2 op = {pReq, (PFEA2LIST)g_ab, 0};
    *(ULONG *)g_ab = 256;
    ULONG c = 9;
    HDIR hdir = HDIR_CREATE;
    int fOk = CHECK_EQ(DosQueryPathInfo(pszName, FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR)
              & CHECK_EQ(DosQueryPathInfo(pszName, FIL_QUERYEASIZE, &fs4, sizeof(fs4)), rcEas)
              & CHECK_EQ(DosQueryPathInfo(pszName, FIL_QUERYEASFROMLIST, &op, sizeof(op)), rcEas)
              & CHECK_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, (PVOID)pszName, 1, g_ab, 256, &c, 1), rcEas)
              & CHECK_EQ(DosSetPathInfo(pszName, FIL_STANDARD, &fs3, sizeof(fs3), 0), rcEas);
    if (rcMove)
        fOk &= CHECK_EQ(DosDelete(pszName), rcMove) & CHECK_EQ(DosForceDelete(pszName), rcMove)
               & CHECK_EQ(DosMove(pszName, "J:\\moved"), rcMove);
    else
        fOk &= CHECK_EQ(DosMove(pszName, "J:\\moved"), NO_ERROR) & CHECK_EQ(DosMove("J:\\moved", pszName), NO_ERROR);
    /* Searches ignore share modes. */
    EAOP2 *pop = (EAOP2 *)g_ab;
    pop->fpGEA2List = pReq;
    c = 1;
    fOk &= CHECK_EQ(DosFindFirst(pszName, &hdir, 0, g_ab, sizeof(g_ab), &c, FIL_QUERYEASFROMLIST), NO_ERROR);
    DosFindClose(hdir);
    return fOk;
}

/* fSwap: the file is moved aside and a new one made under its name first. */
static int childHold(int fSwap)
{
    HEV hevReady = 0, hevDone = 0;
    HFILE hf;
    if (DosOpenEventSem("\\SEM32\\FSTEST_READY", &hevReady) || DosOpenEventSem("\\SEM32\\FSTEST_DONE", &hevDone))
        return 2;
    if (fSwap && (DosMove("J:\\held", "J:\\held.old") || fs_make("J:\\held", "new")))
        return 4;
    if (openAs("J:\\held", RW | DRW, &hf))
        return 3;
    DosPostEventSem(hevReady);
    DosWaitEventSem(hevDone, SEM_INDEFINITE_WAIT);
    return 0;                   /* without closing: the end of the process closes */
}

static int childInherit(const char *pszHandle)
{
    HFILE hfInh = 0, hf;
    ULONG fsMode;
    while (*pszHandle >= '0' && *pszHandle <= '9')
        hfInh = hfInh * 10 + (HFILE)(*pszHandle++ - '0');
    if (DosQueryFHState(hfInh, &fsMode) || (fsMode & 0x77) != (RW | DW))
        return 2;
    if (openAs("J:\\inherited", WO | DN, &hf) != ERROR_SHARING_VIOLATION)
        return 3;
    if (openAs("J:\\inherited", RO | DN, &hf))
        return 4;
    DosClose(hf);
    if (DosDelete("J:\\inherited") != ERROR_SHARING_VIOLATION)
        return 5;
    return 0;
}

int main(void)
{
    const char *pszArg = fs_arg();
    if (pszArg && (fs_streq(pszArg, "hold") || fs_streq(pszArg, "swap")))
        return childHold(pszArg[0] == 's');
    if (pszArg && pszArg[0] == 'i')
        return childInherit(pszArg + 8);

    /* Two opens of one file in this process. */
    static const struct { ULONG fsFirst, fsSecond; APIRET rc; } s_aPair[] = {
        {RW | DN, RW | DN, NO_ERROR},
        {RW | DW, RO | DN, NO_ERROR},
        {RW | DW, WO | DN, ERROR_SHARING_VIOLATION},
        {RW | DW, RO | DW, ERROR_SHARING_VIOLATION},   /* the first one writes */
        {RO | DW, RO | DW, NO_ERROR},
        {RO | DR, WO | DN, NO_ERROR},
        {RO | DR, RO | DN, ERROR_SHARING_VIOLATION},
        {RO | DN, RW | DR, ERROR_SHARING_VIOLATION},   /* the first one reads */
        {RW | DRW, RO | DN, ERROR_SHARING_VIOLATION},
        {WO | DN, RO | DRW, ERROR_SHARING_VIOLATION},
        {WO | DN, RO | DW, ERROR_SHARING_VIOLATION},
        {WO | DR, WO | DR, NO_ERROR},
        {RO | DN, RO | DRW, ERROR_SHARING_VIOLATION},
    };
    CHECK_EQ(fs_make("J:\\pair", "x"), NO_ERROR);
    for (unsigned i = 0; i < sizeof(s_aPair) / sizeof(s_aPair[0]); i++) {
        HFILE hf1, hf2;
        int fOk = CHECK_EQ(openAs("j:\\PAIR", s_aPair[i].fsFirst, &hf1), NO_ERROR);
        APIRET rc = openAs("J:\\pair", s_aPair[i].fsSecond, &hf2);
        fOk &= CHECK_EQ(rc, s_aPair[i].rc);
        if (rc == NO_ERROR)
            DosClose(hf2);
        DosClose(hf1);
        /* After closing both, anything opens again. */
        fOk &= CHECK_EQ(openAs("J:\\pair", RW | DRW, &hf1), NO_ERROR);
        DosClose(hf1);
        if (!fOk)
            test_write_num(i, 0, 10), test_write(" (pair case)\n");
    }

    /* An open file: not deleted nor moved; by path, its EAs and settings
       are refused while write is denied, not otherwise. */
    HFILE hf, hfDup = 0xffffffffUL;
    CHECK_EQ(openAs("J:\\pair", RO | DN, &hf), NO_ERROR);
    if (!pathCalls("J:\\pair", NO_ERROR, ERROR_SHARING_VIOLATION))
        fs_case("open deny-none", 0);
    DosClose(hf);
    CHECK_EQ(openAs("J:\\pair", RO | DW, &hf), NO_ERROR);
    if (!pathCalls("J:\\pair", ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION))
        fs_case("open deny-write", 0);
    /* A duplicate holds the file open as well. */
    CHECK_EQ(DosDupHandle(hf, &hfDup), NO_ERROR);
    DosClose(hf);
    CHECK_EQ(DosDelete("J:\\pair"), ERROR_SHARING_VIOLATION);
    CHECK_EQ(openAs("J:\\pair", WO | DN, &hf), ERROR_SHARING_VIOLATION);
    DosClose(hfDup);
    if (!pathCalls("J:\\pair", NO_ERROR, NO_ERROR))
        fs_case("closed", 0);

    /* Another process's open; it ends without closing, or is killed, or
       it first replaced the file this process just asked about: then the
       name's opens meet the new file's, the old file is free. */
    HEV hevReady, hevDone;
    CHECK_EQ(DosCreateEventSem("\\SEM32\\FSTEST_READY", &hevReady, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem("\\SEM32\\FSTEST_DONE", &hevDone, 0, FALSE), NO_ERROR);
    for (int iCase = 0; iCase < 3; iCase++) {
        int fKill = iCase == 1, fSwap = iCase == 2;
        RESULTCODES res;
        ULONG ulPosts;
        CHECK_EQ(fs_make("J:\\held", 0), NO_ERROR);
        FILESTATUS3 fs3;
        CHECK_EQ(DosQueryPathInfo("J:\\held", FIL_STANDARD, &fs3, sizeof(fs3)), NO_ERROR);
        DosResetEventSem(hevReady, &ulPosts);
        DosResetEventSem(hevDone, &ulPosts);
        PID pidChild, pidEnded;
        if (!CHECK_EQ(spawn_self(fSwap ? "swap" : "hold", 0, 1, &res, &pidChild), NO_ERROR))
            break;
        CHECK_EQ(DosWaitEventSem(hevReady, 20000), NO_ERROR);
        int fOk = CHECK_EQ(openAs("J:\\held", RO | DN, &hf), ERROR_SHARING_VIOLATION)
                  & pathCalls("J:\\held", ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION);
        if (fSwap) {
            fOk &= CHECK_EQ(openAs("J:\\held.old", RW | DRW, &hf), NO_ERROR);
            DosClose(hf);
            fOk &= CHECK_EQ(DosDelete("J:\\held.old"), NO_ERROR);
        }
        if (fKill)
            CHECK_EQ(DosKillProcess(DKP_PROCESS, pidChild), NO_ERROR);
        else
            DosPostEventSem(hevDone);
        fOk &= CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pidChild), NO_ERROR);
        fOk &= CHECK_EQ(openAs("J:\\held", RW | DRW, &hf), NO_ERROR);
        DosClose(hf);
        fOk &= CHECK_EQ(DosDelete("J:\\held"), NO_ERROR);
        if (!fOk)
            fs_case(fSwap ? "a holder that replaced the file" : fKill ? "a killed holder" : "a holder that ends", 0);
    }

    /* An inherited handle is the child's open too; one not inherited is not. */
    CHECK_EQ(fs_make("J:\\inherited", 0), NO_ERROR);
    CHECK_EQ(openAs("J:\\inherited", RW | DW, &hf), NO_ERROR);
    char szArg[32];
    char szNum[8];
    unsigned i = sizeof(szNum) - 1;
    szNum[i] = '\0';
    HFILE h = hf;
    do
        szNum[--i] = (char)('0' + h % 10);
    while (h /= 10);
    CHECK_EQ(fs_child(fs_cat(szArg, "inherit ", szNum + i, 0)), 0);
    DosClose(hf);
    CHECK_EQ(openAs("J:\\inherited", RW | DRW | OPEN_FLAGS_NOINHERIT, &hf), NO_ERROR);
    CHECK_EQ(fs_child(fs_cat(szArg, "inherit ", szNum + i, 0)), 2);
    DosClose(hf);
    CHECK_EQ(DosDelete("J:\\inherited"), NO_ERROR);
    return test_done();
}
