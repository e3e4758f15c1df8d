/* TLS slots: allocation limits, per-thread values, destructors, and slots given out again. */
#include <os2.h>
#include <errno.h>
#include <386/builtin.h>
#include "harness.h"

/* Fills, frees and reuses the TLS slots and records the destructor calls that the end of a thread
   brings. The three tests run in a fixed order and share state: test_limits must give every slot
   back, test_destructors allocates g_iSlotA to g_iSlotC and expects g_cCalls to start at 0, and
   test_reuse goes on with g_iSlotA still allocated. The destructor only records what it sees; the
   main thread checks the records after waiting for the threads. */
int   _beginthread(void (*pfnStart)(void *), void *pvStack, unsigned cbStack, void *pvArg);
int   __libc_TLSAlloc(void);
int   __libc_TLSFree(int iIndex);
void *__libc_TLSGet(int iIndex);
int   __libc_TLSSet(int iIndex, void *pvValue);
int   __libc_TLSDestructor(int iIndex, void (*pfn)(void *, int, unsigned), unsigned fFlags);
void (*__libc_TLSGetDestructor(int iIndex, unsigned *pfFlags))(void *, int, unsigned);

static void wait_thread(int tid)
{
    TID t = (TID)tid;
    APIRET rc;
    CHECK(tid > 0);
    rc = DosWaitThread(&t, DCWW_WAIT);
    CHECK(rc == NO_ERROR || rc == ERROR_INVALID_THREADID);     /* or gone already */
}

static void test_limits(void)
{
    static int ai[128];
    static const int aiBad[] = {-1, 128, 1000};
    int i, j, fDistinct = 1, iFreed;
    for (i = 0; i < 128; i++) {
        ai[i] = __libc_TLSAlloc();
        if (ai[i] < 0 || ai[i] > 127)
            fDistinct = 0;
        /* 128 different numbers from 0 to 127 mean that each slot was given out once. */
        for (j = 0; j < i; j++)
            if (ai[j] == ai[i])
                fDistinct = 0;
    }
    CHECK(fDistinct);
    errno = 0;
    CHECK_EQ(__libc_TLSAlloc(), -1);
    CHECK_EQ(errno, ENOMEM);
    /* With the other 127 slots taken, the one just freed is the only one the next allocation can
       return. */
    iFreed = ai[77];
    CHECK_EQ(__libc_TLSFree(iFreed), 0);
    CHECK_EQ(__libc_TLSAlloc(), iFreed);
    for (i = 0; i < 128; i++)
        CHECK_EQ(__libc_TLSFree(ai[i]), 0);

    /* Invalid and unallocated slots. */
    for (i = 0; i < (int)(sizeof(aiBad) / sizeof(aiBad[0])) + 1; i++) {
        /* The pass after the table, i = 3, takes ai[5]: a number in range whose slot has been
           freed. */
        int iSlot = i < (int)(sizeof(aiBad) / sizeof(aiBad[0])) ? aiBad[i] : ai[5];
        unsigned fFlags = 7;
        errno = 0;
        CHECK(__libc_TLSGet(iSlot) == 0);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK_EQ(__libc_TLSSet(iSlot, &fFlags), -1);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK_EQ(__libc_TLSFree(iSlot), -1);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK(__libc_TLSGetDestructor(iSlot, &fFlags) == 0);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK_EQ(__libc_TLSDestructor(iSlot, 0, 0), -1);
        CHECK_EQ(errno, EINVAL);
    }
}

/* Destructor calls: (value, slot) pairs as they arrived. */
static struct {
    void *pv;
    int iSlot;
    unsigned fFlags;
    void *pvSlotDuring;
} g_aCalls[32];
static volatile int g_cCalls;
static int g_iSlotA, g_iSlotB, g_iSlotC;

static void destructor(void *pv, int iSlot, unsigned fFlags)
{
    /* Threads may end at the same time, so the atomic count gives each call its own entry: the
       first gets 1 - 1 = 0. */
    int i = __atomic_increment_s32(&g_cCalls) - 1;
    if (i < 32) {
        g_aCalls[i].pv = pv;
        g_aCalls[i].iSlot = iSlot;
        g_aCalls[i].fFlags = fFlags;
        g_aCalls[i].pvSlotDuring = __libc_TLSGet(iSlot);
    }
}

static int g_aiValue[4];

static void setter(void *pv)
{
    /* A: value and destructor; B: destructor but NULL; C: value, no destructor. */
    __libc_TLSSet(g_iSlotA, pv);
    __libc_TLSSet(g_iSlotC, pv);
}

static void test_destructors(void)
{
    unsigned fFlags = 5;
    int i, cA = 0, fOwn = 1;
    g_iSlotA = __libc_TLSAlloc();
    g_iSlotB = __libc_TLSAlloc();
    g_iSlotC = __libc_TLSAlloc();
    CHECK_EQ(__libc_TLSDestructor(g_iSlotA, destructor, 1), -1);
    CHECK_EQ(__libc_TLSDestructor(g_iSlotA, destructor, 0), 0);
    CHECK_EQ(__libc_TLSDestructor(g_iSlotB, destructor, 0), 0);
    CHECK(__libc_TLSGetDestructor(g_iSlotA, &fFlags) == destructor);
    CHECK_EQ(fFlags, 0);
    CHECK(__libc_TLSGetDestructor(g_iSlotC, 0) == 0);

    /* Values are per thread. */
    CHECK_EQ(__libc_TLSSet(g_iSlotA, &fFlags), 0);
    /* Each thread gets a different address as its value, so a recorded call can be matched to its
       thread. Each is waited for before the next starts, so g_cCalls is complete after the loop. */
    for (i = 0; i < 4; i++)
        wait_thread(_beginthread(setter, 0, 0, &g_aiValue[i]));
    CHECK(__libc_TLSGet(g_iSlotA) == &fFlags);

    /* One call per thread, for slot A only, with the slot already NULL. */
    CHECK_EQ(g_cCalls, 4);
    for (i = 0; i < g_cCalls && i < 32; i++) {
        CHECK_EQ(g_aCalls[i].iSlot, g_iSlotA);
        CHECK(g_aCalls[i].pvSlotDuring == 0);
        CHECK_EQ(g_aCalls[i].fFlags, 0);
        if (g_aCalls[i].pv == &g_aiValue[0] || g_aCalls[i].pv == &g_aiValue[1] || g_aCalls[i].pv == &g_aiValue[2]
            || g_aCalls[i].pv == &g_aiValue[3])
            cA++;
        else
            fOwn = 0;
    }
    CHECK_EQ(cA, 4);
    CHECK(fOwn);
    /* The value points at the local fFlags, which is gone once this function returns. */
    __libc_TLSSet(g_iSlotA, 0);
}

/* A slot freed and given out again reads NULL everywhere, also in threads that set it before. */
static volatile int g_fHolderSet, g_fHolderGo;
static void *volatile g_pvHolderSaw;

/* Keeps its thread alive across the free and the new allocation: it sets the old value, signals,
   waits for g_fHolderGo and only then reads the slot. */
static void holder(void *pv)
{
    __libc_TLSSet(g_iSlotA, pv);
    g_fHolderSet = 1;
    while (!g_fHolderGo)
        DosSleep(1);
    g_pvHolderSaw = __libc_TLSGet(g_iSlotA);
}

static void test_reuse(void)
{
    static int iOld;
    int tid, iNew;
    g_cCalls = 0;
    tid = _beginthread(holder, 0, 0, &iOld);
    while (!g_fHolderSet)
        DosSleep(1);
    CHECK_EQ(__libc_TLSSet(g_iSlotA, &iOld), 0);
    CHECK_EQ(__libc_TLSFree(g_iSlotA), 0);
    iNew = __libc_TLSAlloc();
    CHECK_EQ(iNew, g_iSlotA);
    CHECK(__libc_TLSGet(iNew) == 0);
    CHECK(__libc_TLSGetDestructor(iNew, 0) == 0);
    /* This destructor would be called at the holder's end if the holder's old value still counted;
       g_cCalls must stay 0. */
    CHECK_EQ(__libc_TLSDestructor(iNew, destructor, 0), 0);
    /* Preset to a non-null address, so that the null checked below can only come from the holder's
       read. */
    g_pvHolderSaw = &iNew;
    g_fHolderGo = 1;
    wait_thread(tid);
    CHECK(g_pvHolderSaw == 0);
    CHECK_EQ(g_cCalls, 0);
}

int main(void)
{
    test_limits();
    test_destructors();
    test_reuse();
    return test_done();
}
