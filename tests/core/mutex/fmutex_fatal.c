/* Fast and spin mutexes that cannot go on: recursion, a dead owner, a foreign release, deadlocks while exiting. */
#include <os2.h>
#include <sys/fmutex.h>
#include <sys/smutex.h>
#include "harness.h"
#include "../spawn_self.h"
#include "../panic/capture.h"

#define RETURNED 42     /* a child whose request came back instead of ending it */

static const char g_szShared[] = "\\SHAREMEM\\CORE_MUTEX_FATAL";
static _fmutex g_mtx = _FMUTEX_INITIALIZER;
static _smutex g_smtx;

typedef struct {
    volatile unsigned rcExiting;    /* what a request returned inside the exit list */
    volatile int fDone;
    volatile int fSpinReturned;     /* a spin request inside the exit list came back */
} SHARED;

static void owner_thread(ULONG ul)
{
    _fmutex_request(&g_mtx, 0);     /* and end without releasing it */
}

static void exiting_recursive(ULONG ulCode)
{
    SHARED *p;
    if (DosGetNamedSharedMem((PPVOID)&p, g_szShared, PAG_READ | PAG_WRITE) == NO_ERROR) {
        p->rcExiting = _fmutex_request(&g_mtx, 0);
        p->fDone = 1;
    }
    DosExitList(EXLST_EXIT, 0);
}

static void exiting_spin(ULONG ulCode)
{
    SHARED *p;
    _smutex_request(&g_smtx);
    if (DosGetNamedSharedMem((PPVOID)&p, g_szShared, PAG_READ | PAG_WRITE) == NO_ERROR)
        p->fSpinReturned = 1;
    DosExitList(EXLST_EXIT, 0);
}

static int child(void)
{
    if (self_arg_is("recursive")) {
        _fmutex_request(&g_mtx, 0);
        _fmutex_request(&g_mtx, 0);
    } else if (self_arg_is("owner-died")) {
        TID tid;
        if (DosCreateThread(&tid, owner_thread, 0, STACK_COMMITTED, 65536) || test_join(tid))
            return 2;
        _fmutex_request(&g_mtx, 0);
    } else if (self_arg_is("release-not-owner")) {
        _fmutex_checked_release(&g_mtx);
    } else if (self_arg_is("recursive-exiting")) {
        _fmutex_request(&g_mtx, 0);
        DosExitList(EXLST_ADD, exiting_recursive);
        return 0;
    } else if (self_arg_is("spin-exiting")) {
        _smutex_request(&g_smtx);
        DosExitList(EXLST_ADD, exiting_spin);
        return 0;
    } else
        return 3;
    return RETURNED;
}

/* Runs one case in a child; its exit code (0x100 + the termination code when it
   did not exit but was ended, as the panic ends it), and the time it took. */
static ULONG run_case(const char *pszCase, ULONG *pcMs)
{
    RESULTCODES res = {0, 0};
    PGINFOSEG pGis = (PGINFOSEG)OS2_SEL2FLAT(DosGlobalSeg);
    ULONG ms0 = pGis->msecs;
    APIRET rc = spawn_self(pszCase, 0, 0, &res, 0);
    *pcMs = pGis->msecs - ms0;
    if (!CHECK_EQ(rc, NO_ERROR)) {
        test_write("    case: ");
        test_write(pszCase);
        test_write("\n");
    }
    return res.codeTerminate == TC_EXIT ? res.codeResult : 0x100 + res.codeTerminate;
}

int main(void)
{
    static const struct {
        const char *pszCase;
        ULONG cMsMax;       /* it must end within this */
    } aCases[] = {
        /* Far above what a loaded machine takes to start and end a child:
           the cases catch a request that waits on instead of ending it. */
        {"recursive", 15000},
        {"owner-died", 3000 + 15000},   /* one slice of 3000 ms, then the owner check */
        {"release-not-owner", 15000},
    };
    SHARED *p;
    ULONG cMs, ulResult;
    unsigned i;
    if (*self_arg())
        return child();
    CHECK_EQ(DosAllocSharedMem((PPVOID)&p, g_szShared, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);

    for (i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        ulResult = run_case(aCases[i].pszCase, &cMs);
        if (!CHECK(ulResult != 0 && ulResult != RETURNED) | !CHECK(cMs < aCases[i].cMsMax)) {
            test_write("    case: ");
            test_write(aCases[i].pszCase);
            test_write("\n");
        }
    }

    /* A dead owner ends the requester through the panic, which says why. */
    {
        static char s_achErr[4096];
        RESULTCODES res = {0, 0};
        PID pid;
        if (CHECK_EQ(capture_child("owner-died", "LIBC_PANIC=NOEXCEPTQ\0", "core_mutex_fatal.err", s_achErr,
                                   sizeof(s_achErr), &res, &pid),
                     NO_ERROR)) {
            CHECK(str_has(s_achErr, "\r\nLIBC PANIC!!\r\nfmutex deadlock: Owner died!\r\n"));
            CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
        }
    }

    /* A spin mutex still taken while the process ends cannot be had. */
    p->fSpinReturned = 0;
    run_case("spin-exiting", &cMs);
    CHECK(!p->fSpinReturned);
    CHECK(cMs < 15000);

    /* While the process ends, a recursive request fails instead. */
    p->rcExiting = 0;
    p->fDone = 0;
    ulResult = run_case("recursive-exiting", &cMs);
    CHECK_EQ(ulResult, 0);
    CHECK(p->fDone);
    CHECK_EQ(p->rcExiting, 0xffffffff);
    return test_done();
}
