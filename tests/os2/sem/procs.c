/* Shared semaphores between processes: by name and by handle, owner death, and freeing when the last user ends. */
#include <os2.h>
#include "harness.h"
#include "core/spawn_self.h"

#define NAME_GO     "\\SEM32\\procs\\go"
#define NAME_READY  "\\SEM32\\procs\\ready"
#define NAME_MUTEX  "\\SEM32\\procs\\mutex"
#define NAME_LEFT   "\\SEM32\\procs\\left"

static ULONG parseHex(const char *psz)
{
    ULONG ul = 0;
    for (; *psz && *psz != ' '; psz++)
        ul = ul * 16 + (ULONG)(*psz <= '9' ? *psz - '0' : (*psz | 0x20) - 'a' + 10);
    return ul;
}

static void formatHex(char *psz, const char *pszPrefix, ULONG ul)
{
    while (*pszPrefix)
        *psz++ = *pszPrefix++;
    for (int i = 7; i >= 0; i--)
        *psz++ = "0123456789abcdef"[(ul >> (i * 4)) & 15];
    *psz = '\0';
}

/* The children: each returns its finding as the exit code. */
static ULONG child(const char *pszArg)
{
    HEV hev = 0, hevReady = 0;
    HMTX hmtx = 0;
    APIRET rc;
    if (self_arg_is("wait-go")) {
        if ((rc = DosOpenEventSem(NAME_GO, &hev)) != NO_ERROR)
            return 100 + rc;
        return DosWaitEventSem(hev, 10000);
    }
    if (self_arg_is("wait-ever")) {     /* a lost wake-up hangs the test */
        if ((rc = DosOpenEventSem(NAME_GO, &hev)) != NO_ERROR)
            return 100 + rc;
        return DosWaitEventSem(hev, SEM_INDEFINITE_WAIT);
    }
    if (pszArg[0] == 'p' && pszArg[1] == ' ') {         /* "p HANDLE": post a shared event by handle */
        hev = parseHex(pszArg + 2);
        if (DosPostEventSem(hev) != ERROR_INVALID_HANDLE)  /* not before opening it */
            return 1;
        if ((rc = DosOpenEventSem(0, &hev)) != NO_ERROR)
            return 100 + rc;
        if (hev != parseHex(pszArg + 2))
            return 2;
        return DosPostEventSem(hev);
    }
    if (self_arg_is("hold") || self_arg_is("hold-linger")) {
        if ((rc = DosOpenMutexSem(NAME_MUTEX, &hmtx)) != NO_ERROR || (rc = DosRequestMutexSem(hmtx, 0)) != NO_ERROR
            || (rc = DosOpenEventSem(NAME_READY, &hevReady)) != NO_ERROR || (rc = DosPostEventSem(hevReady)) != NO_ERROR)
            return 100 + rc;
        if (self_arg_is("hold-linger"))
            DosSleep(400);
        return 0;               /* ends holding the mutex */
    }
    if (self_arg_is("leave")) {
        if ((rc = DosCreateEventSem(NAME_LEFT, &hev, 0, TRUE)) != NO_ERROR)
            return 100 + rc;
        return DosCreateMutexSem(0, &hmtx, DC_SEM_SHARED, FALSE);   /* ends without closing */
    }
    return 99;
}

static ULONG runChild(const char *pszArg, int fAsync, PID *ppid)
{
    RESULTCODES res = {0, 0};
    APIRET rc = spawn_self(pszArg, 0, fAsync, &res, ppid);
    CHECK_EQ(rc, NO_ERROR);
    return rc ? 0xffff : res.codeResult;
}

static ULONG waitChild(PID pid)
{
    RESULTCODES res = {0, 0};
    PID pidEnded = 0;
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pid), NO_ERROR);
    return res.codeResult;
}

static void testByName(void)
{
    HEV hev;
    PID pid = 0;
    CHECK_EQ(DosCreateEventSem(NAME_GO, &hev, 0, FALSE), NO_ERROR);
    runChild("wait-go", 1, &pid);
    DosSleep(200);
    CHECK_EQ(DosPostEventSem(hev), NO_ERROR);
    CHECK_EQ(waitChild(pid), NO_ERROR);
    /* A child that waits on an event posted already returns at once. */
    CHECK_EQ(runChild("wait-go", 0, &pid), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
}

static void testByHandle(void)
{
    static const ULONG s_aflAttr[] = {DC_SEM_SHARED};
    for (unsigned i = 0; i < sizeof(s_aflAttr) / sizeof(s_aflAttr[0]); i++) {
        HEV hev;
        PID pid;
        char szArg[32];
        ULONG c;
        CHECK_EQ(DosCreateEventSem(0, &hev, s_aflAttr[i], FALSE), NO_ERROR);
        formatHex(szArg, "p ", hev);
        CHECK_EQ(runChild(szArg, 0, &pid), NO_ERROR);
        CHECK_EQ(DosQueryEventSem(hev, &c), NO_ERROR);
        CHECK_EQ(c, 1);
        CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
    }
    /* A private handle means nothing in another process. */
    HEV hevPrivate;
    PID pid;
    char szArg[32];
    CHECK_EQ(DosCreateEventSem(0, &hevPrivate, 0, FALSE), NO_ERROR);
    formatHex(szArg, "p ", hevPrivate);
    CHECK_EQ(runChild(szArg, 0, &pid), 100 + ERROR_INVALID_HANDLE);
    CHECK_EQ(DosCloseEventSem(hevPrivate), NO_ERROR);
}

static void testOwnerDied(void)
{
    static const struct { const char *pszArg; int fWaitFirst; } s_aCases[] = {
        {"hold", 0},            /* the owner is gone before the request */
        {"hold-linger", 1},     /* it goes while the request waits */
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        HMTX hmtx;
        HEV hevReady;
        PID pid = 0, pidOwner;
        TID tid;
        ULONG c;
        CHECK_EQ(DosCreateMutexSem(NAME_MUTEX, &hmtx, 0, FALSE), NO_ERROR);
        CHECK_EQ(DosCreateEventSem(NAME_READY, &hevReady, 0, FALSE), NO_ERROR);
        runChild(s_aCases[i].pszArg, 1, &pid);
        CHECK_EQ(DosWaitEventSem(hevReady, 10000), NO_ERROR);
        if (s_aCases[i].fWaitFirst) {      /* the owner lingers: it is seen as such */
            CHECK_EQ(DosQueryMutexSem(hmtx, &pidOwner, &tid, &c), NO_ERROR);
            CHECK_EQ(pidOwner, pid);
            CHECK_EQ(tid, 1);
            CHECK_EQ(DosRequestMutexSem(hmtx, 0), ERROR_TIMEOUT);
        } else
            CHECK_EQ(waitChild(pid), NO_ERROR);
        CHECK_EQ(DosRequestMutexSem(hmtx, 10000), ERROR_SEM_OWNER_DIED);
        if (s_aCases[i].fWaitFirst)
            CHECK_EQ(waitChild(pid), NO_ERROR);
        CHECK_EQ(DosQueryMutexSem(hmtx, &pidOwner, &tid, &c), NO_ERROR);
        CHECK_EQ(tid, 1);
        CHECK_EQ(c, 1);
        CHECK_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
        CHECK_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
        CHECK_EQ(DosCloseEventSem(hevReady), NO_ERROR);
    }
}

/* A waiter killed while it waits takes its wait along: the waiter of
   another process is still woken by the post. */
static void testKilledWaiter(void)
{
    HEV hev;
    PID pidKilled = 0, pidWaiter = 0, pidSweep;
    CHECK_EQ(DosCreateEventSem(NAME_GO, &hev, 0, FALSE), NO_ERROR);
    runChild("wait-ever", 1, &pidKilled);
    runChild("wait-ever", 1, &pidWaiter);
    DosSleep(500);
    CHECK_EQ(DosKillProcess(DKP_PROCESS, pidKilled), NO_ERROR);
    waitChild(pidKilled);
    CHECK_EQ(runChild("leave", 0, &pidSweep), NO_ERROR);     /* a start sweeps the dead user out */
    CHECK_EQ(DosPostEventSem(hev), NO_ERROR);
    CHECK_EQ(waitChild(pidWaiter), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
}

/* What a process leaves open goes when it ends. */
static void testLastUser(void)
{
    HEV hev;
    PID pid;
    CHECK_EQ(runChild("leave", 0, &pid), NO_ERROR);
    CHECK_EQ(DosOpenEventSem(NAME_LEFT, &hev), ERROR_SEM_NOT_FOUND);
    CHECK_EQ(DosCreateEventSem(NAME_LEFT, &hev, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
}

int main(void)
{
    const char *pszArg = self_arg();
    if (*pszArg)
        DosExit(EXIT_PROCESS, child(pszArg));
    testByName();
    testByHandle();
    testOwnerDied();
    testKilledWaiter();
    testLastUser();
    return test_done();
}
