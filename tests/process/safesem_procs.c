/* A shared signal-safe mutex between three processes whose owner dies
   holding it: the two others both get it in turn (the same mutex, handed
   on by the system with its owner's death), never at once, and every
   process can go on using it afterwards. */
#include "harness.h"
#include "../core/spawn_self.h"
#include <os2.h>
#include <stddef.h>

typedef struct {
    volatile HMTX hmtx;
    unsigned      fShared;
} SAFEMTX;
int __libc_Back_safesemMtxCreate(SAFEMTX *pmtx, int fShared);
int __libc_Back_safesemMtxOpen(SAFEMTX *pmtx);
int __libc_Back_safesemMtxLock(SAFEMTX *pmtx);
int __libc_Back_safesemMtxUnlock(SAFEMTX *pmtx);

struct Shared {
    SAFEMTX      mtx;
    volatile int fHeld;         /* the owner holds it */
    volatile int cInside;       /* holders at this moment */
    volatile int cEntered;
    volatile int fOverlap;
};

#define SHM_NAME "\\SHAREMEM\\ZARVO_TEST_SAFESEM_PROCS"

static struct Shared *g_p;

/* Takes the mutex for a while; 0 when all went well. */
static int holdOnce(ULONG ms)
{
    int rc = __libc_Back_safesemMtxLock(&g_p->mtx);
    if (rc)
        return 10;
    if (__atomic_add_fetch(&g_p->cInside, 1, __ATOMIC_SEQ_CST) != 1)
        g_p->fOverlap = 1;
    g_p->cEntered++;
    DosSleep(ms);
    __atomic_sub_fetch(&g_p->cInside, 1, __ATOMIC_SEQ_CST);
    return __libc_Back_safesemMtxUnlock(&g_p->mtx) ? 11 : 0;
}

static int child(void)
{
    int fOwner = self_arg_is("owner"), fWaiter = self_arg_is("waiter"), fLater = self_arg_is("later");
    if (!fOwner && !fWaiter && !fLater)
        return -1;
    if (DosGetNamedSharedMem((PPVOID)&g_p, SHM_NAME, PAG_READ | PAG_WRITE) || __libc_Back_safesemMtxOpen(&g_p->mtx))
        return 20;
    if (fOwner) {
        if (__libc_Back_safesemMtxLock(&g_p->mtx))
            return 21;
        g_p->fHeld = 1;
        DosSleep(300);
        /* Ends holding the mutex. */
        DosExit(EXIT_PROCESS, 7);
    }
    return holdOnce(50);
}

static void endChild(PID pid, RESULTCODES *pres)
{
    PID pidEnd;
    ULONG ms;
    for (ms = 0; ms < 30000; ms += 10) {
        if (DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, pres, &pidEnd, pid) == NO_ERROR)
            return;
        DosSleep(10);
    }
    DosKillProcess(DKP_PROCESS, pid);
    DosWaitChild(DCWA_PROCESS, DCWW_WAIT, pres, &pidEnd, pid);
    pres->codeTerminate = 0xffff;
}

int main(void)
{
    RESULTCODES res;
    PID pidOwner, pidWaiter, pidLater;
    int rc = child();
    unsigned i;
    if (rc >= 0)
        return rc;
    if (!CHECK_EQ(DosAllocSharedMem((PPVOID)&g_p, SHM_NAME, 4096, PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR))
        return test_done();
    CHECK_EQ(__libc_Back_safesemMtxCreate(&g_p->mtx, 1), 0);
    CHECK_EQ(spawn_self("owner", NULL, 1, &res, &pidOwner), NO_ERROR);
    for (i = 0; i < 1000 && !g_p->fHeld; i++)
        DosSleep(10);
    CHECK(g_p->fHeld);
    /* Both wait while the owner holds it and dies. */
    CHECK_EQ(spawn_self("waiter", NULL, 1, &res, &pidWaiter), NO_ERROR);
    CHECK_EQ(holdOnce(50), 0);
    endChild(pidWaiter, &res);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 0);
    endChild(pidOwner, &res);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 7);
    CHECK_EQ(g_p->cEntered, 2);
    CHECK_EQ(g_p->fOverlap, 0);
    /* Still the one mutex of every process. */
    CHECK_EQ(spawn_self("later", NULL, 1, &res, &pidLater), NO_ERROR);
    CHECK_EQ(holdOnce(20), 0);
    endChild(pidLater, &res);
    CHECK_EQ(res.codeResult, 0);
    CHECK_EQ(g_p->cEntered, 4);
    CHECK_EQ(g_p->fOverlap, 0);
    return test_done();
}
