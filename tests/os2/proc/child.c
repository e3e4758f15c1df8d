/* Child program of the process tests: does what its first argument says and reports on handle 7. */
#include <os2.h>
#include "proc_util.h"

static void putTagged(char chTag, ULONG ulTermCode)
{
    char sz[4] = {chTag, (char)('0' + ulTermCode), '\n', 0};
    util_puts(sz);
}

static void onExitKill(ULONG ulTermCode)
{
    putTagged('K', ulTermCode);
    DosExitList(EXLST_EXIT, 0);
}

static void onExitA(ULONG tc) { putTagged('a', tc); DosExitList(EXLST_EXIT, 0); }
static void onExitB(ULONG tc) { putTagged('b', tc); DosExitList(EXLST_EXIT, 0); }
static void onExitC(ULONG tc) { putTagged('c', tc); DosExitList(EXLST_EXIT, 0); }
static void onExitE(ULONG tc) { putTagged('e', tc); DosExitList(EXLST_EXIT, 0); }
static void onExitRemoved(ULONG tc) { putTagged('r', tc); DosExitList(EXLST_EXIT, 0); }

/* Ending the process again inside a handler ends only the handler. */
static void onExitD(ULONG tc)
{
    putTagged('d', tc);
    DosExit(EXIT_PROCESS, 99);
}

static void put32(ULONG ul)
{
    util_put(&ul, 4);
}

static void sleepForever(void)
{
    for (;;)
        DosSleep(20);
}

static volatile int g_fThreadRuns;

static void threadSleeping(ULONG ul)
{
    g_fThreadRuns = 1;
    sleepForever();
}

static void spinForever(void)
{
    volatile unsigned long ul = 0;
    for (;;)
        ul++;
}

/* The command line and environment blocks exactly as received. */
static void echoBlocks(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    const char *pch = ppib->pib_pchcmd;
    ULONG cb = 0;
    while (pch[cb] || pch[cb + 1])
        cb++;
    cb += 2;
    put32(cb);
    util_put(pch, cb);
    pch = ppib->pib_pchenv;
    cb = 0;
    while (pch[cb])
        cb += util_strlen(pch + cb) + 1;
    cb++;
    put32(cb);
    util_put(pch, cb);
    LINFOSEG *pLis = (LINFOSEG *)OS2_SEL2FLAT(DosLocalSeg);
    put32(ppib->pib_ulpid);
    put32(ppib->pib_ulppid);
    put32(pLis->pidParent);
}

/* Handles open in the program's range, as one line. */
static void listHandles(void)
{
    char sz[600];
    char *psz = util_handles(sz, sizeof(sz));
    *psz++ = '\n';
    util_put(sz, (unsigned long)(psz - sz));
}

/* What a process can know of another one; the exit code counts failures. */
static ULONG verifyOthers(PID pidParent)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    ULONG cFailed = 0;
    cFailed += DosVerifyPidTid(pidParent, 1) != NO_ERROR;
    cFailed += DosVerifyPidTid(pidParent, 77) != ERROR_INVALID_THREADID;
    cFailed += DosVerifyPidTid(pidParent, 0) != ERROR_INVALID_THREADID;
    cFailed += DosVerifyPidTid(ppib->pib_ulpid, 1) != NO_ERROR;
    cFailed += DosKillProcess(DKP_PROCESS, pidParent) != ERROR_NOT_DESCENDANT;
    cFailed += ppib->pib_ulppid != pidParent;
    return cFailed;
}

/* "chTag rc" on a line. */
static void putRc(char chTag, APIRET rc)
{
    char sz[32] = {chTag, ' '}, *psz = test_num_text(sz + 2, rc);
    *psz++ = '\n';
    util_put(sz, (unsigned long)(psz - sz));
}

/* Reports what DosVerifyPidTid says of the parent ("W rc"), then waits
   until it no longer knows it and reports that answer ("G rc"); gives up
   after some 20 s. */
static void watchParent(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    PID pidParent = ppib->pib_ulppid;
    APIRET rc = DosVerifyPidTid(pidParent, 1);
    putRc('W', rc);
    for (unsigned c = 0; rc == NO_ERROR && c < 2000; c++) {
        DosSleep(10);
        rc = DosVerifyPidTid(pidParent, 1);
    }
    putRc('G', rc);
    DosExit(EXIT_PROCESS, 0);
}

/* Starts a grandchild in the mode given, reports "T pid", then sleeps. */
static void startTree(const char *pszGrandchild)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    const char *pszSelf = ppib->pib_pchcmd;
    char achCmd[300];
    unsigned long cch = util_strlen(pszSelf) + 1;
    util_memcpy(achCmd, pszSelf, cch);
    ULONG cchMode = util_strlen(pszGrandchild) + 1;
    util_memcpy(achCmd + cch, pszGrandchild, cchMode);
    achCmd[cch + cchMode] = '\0';
    RESULTCODES res;
    char szFail[64];
    if (DosExecPgm(szFail, sizeof(szFail), EXEC_ASYNCRESULT, achCmd, 0, &res, pszSelf) != NO_ERROR)
        DosExit(EXIT_PROCESS, 40);
    char sz[32] = "T ", *psz = test_num_text(sz + 2, res.codeTerminate);
    *psz++ = '\n';
    util_put(sz, (unsigned long)(psz - sz));
    DosExitList(EXLST_ADD | 0x1000, onExitKill);
    sleepForever();
}

static void exitLists(int fWait)
{
    /* Registered in an order unlike the order bytes; b and c share one. */
    DosExitList(EXLST_ADD | 0x9000, onExitE);
    DosExitList(EXLST_ADD | 0x5000, onExitB);
    DosExitList(EXLST_ADD | 0x1000, onExitA);
    DosExitList(EXLST_ADD | 0x3000, onExitRemoved);
    DosExitList(EXLST_ADD | 0x2000, onExitD);
    DosExitList(EXLST_ADD | 0x5000, onExitC);
    DosExitList(EXLST_REMOVE, onExitRemoved);
    if (fWait) {
        util_puts("R\n");
        sleepForever();
    }
    DosExit(EXIT_PROCESS, 5);
}

int main(void)
{
    const char *pszMode = util_arg(0);
    if (!pszMode)
        DosExit(EXIT_PROCESS, 50);
    if (util_streq(pszMode, "exit"))
        DosExit(EXIT_PROCESS, util_atoul(util_arg(1)));
    if (util_streq(pszMode, "waitexit")) {
        /* Ends once the parent posts the event named. */
        HEV hev = 0;
        if (DosOpenEventSem(util_arg(1), &hev) != NO_ERROR || DosWaitEventSem(hev, SEM_INDEFINITE_WAIT) != NO_ERROR)
            DosExit(EXIT_PROCESS, 42);
        DosExit(EXIT_PROCESS, 0);
    }
    if (util_streq(pszMode, "echo")) {
        echoBlocks();
        DosExit(EXIT_PROCESS, 0);
    }
    if (util_streq(pszMode, "fds")) {
        listHandles();
        DosExit(EXIT_PROCESS, 0);
    }
    if (util_streq(pszMode, "verify"))
        DosExit(EXIT_PROCESS, verifyOthers(util_atoul(util_arg(1))));
    if (util_streq(pszMode, "sleep") || util_streq(pszMode, "spin")) {
        DosExitList(EXLST_ADD | 0x1000, onExitKill);
        util_puts("R\n");
        if (pszMode[1] == 'l')
            sleepForever();
        spinForever();
    }
    if (util_streq(pszMode, "thread")) {
        /* A second thread, then the kill: it is stopped, thread 1 runs the exit list. */
        TID tid = 0;
        if (DosCreateThread(&tid, threadSleeping, 0, CREATE_READY | STACK_COMMITTED, 65536) != NO_ERROR || tid != 2)
            DosExit(EXIT_PROCESS, 41);
        while (!g_fThreadRuns)
            DosSleep(1);
        DosExitList(EXLST_ADD | 0x1000, onExitKill);
        util_puts("R\n");
        sleepForever();
    }
    if (util_streq(pszMode, "selfkill")) {
        DosExitList(EXLST_ADD | 0x1000, onExitKill);
        PTIB ptib;
        PPIB ppib;
        DosGetInfoBlocks(&ptib, &ppib);
        APIRET rc = DosKillProcess(DKP_PROCESS, ppib->pib_ulpid);
        DosExit(EXIT_PROCESS, 60 + rc);
    }
    if (util_streq(pszMode, "tree"))
        startTree("sleep");
    if (util_streq(pszMode, "orphan"))
        startTree("watchparent");
    if (util_streq(pszMode, "watchparent"))
        watchParent();
    if (util_streq(pszMode, "exitlist"))
        exitLists(util_arg(1) != 0);
    return 70;
}
