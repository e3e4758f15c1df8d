/* Byte-range locks between processes and handles: conflicts, waiting, time-outs, pokes, exact ranges, the 32-bit call, and the knob that takes the 64-bit call away. */
#include <os2.h>
#include "harness.h"
#include "core/spawn_self.h"
#include "os2/poked.h"

/* Each run of the program has its own file (the runs go on at the same time). */
static const char *g_pszFile = "os2_handle_locks.tmp";
#define FILE_NAME   g_pszFile
#define SEM_WAITING "\\SEM32\\locks\\waiting"
#define SEM_UNLOCK  "\\SEM32\\locks\\unlocking"
#define OPEN_RW     (OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE)

static APIRET lockL(HFILE hf, LONGLONG off, LONGLONG cb, ULONG ulTimeout, ULONG fl)
{
    FILELOCKL fl0 = {0, 0}, flLock = {off, cb};
    return DosSetFileLocksL(hf, &fl0, &flLock, ulTimeout, fl);
}

static APIRET unlockL(HFILE hf, LONGLONG off, LONGLONG cb)
{
    FILELOCKL flUnlock = {off, cb}, fl0 = {0, 0};
    return DosSetFileLocksL(hf, &flUnlock, &fl0, 0, 0);
}

static APIRET lock32(HFILE hf, ULONG off, ULONG cb, ULONG ulTimeout)
{
    FILELOCK fl0 = {0, 0}, flLock = {(LONG)off, (LONG)cb};
    return DosSetFileLocks(hf, &fl0, &flLock, ulTimeout, 0);
}

static HFILE openFile(void)
{
    HFILE hf = 0;
    ULONG ulAction;
    APIRET rc = DosOpen(FILE_NAME, &hf, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                        OPEN_RW, 0);
    return rc ? 0 : hf;
}

/* What another process finds while the parent holds its locks.  The exit
   code is 0, or the number of the first case that went wrong. */
enum { kExclusive, kShared, kMixed };
static ULONG probe(int enmHeld)
{
    static const struct { int enmHeld; LONGLONG off, cb; ULONG ulTimeout, fl; int f32; APIRET rc; } s_aCases[] = {
        /* The parent holds [0, 10) exclusively. */
        {kExclusive, 5, 1, 0, 0, 0, ERROR_LOCK_VIOLATION},
        {kExclusive, 0, 10, 0, LOCKING_SHARED, 0, ERROR_LOCK_VIOLATION},
        {kExclusive, 9, 100, 150, 0, 0, ERROR_LOCK_VIOLATION},     /* waits, then gives up */
        {kExclusive, 10, 10, 0, 0, 0, NO_ERROR},
        {kExclusive, 0, 0xffffffffLL, 0, 0, 1, ERROR_LOCK_VIOLATION},
        /* The parent holds [0, 10) shared. */
        {kShared, 0, 10, 0, LOCKING_SHARED, 0, NO_ERROR},
        {kShared, 2, 2, 0, 0, 0, ERROR_LOCK_VIOLATION},
        /* The parent holds [0xFFFFFFF0, +4) and [4 GB, +10): a 32-bit range of
           0xFFFFFFFF from 0 reaches the first, not the second. */
        {kMixed, 0x100000000LL - 0x20, 0x10, 0, 0, 0, NO_ERROR},
        {kMixed, 0, 0xffffffffLL, 0, 0, 1, ERROR_LOCK_VIOLATION},
        {kMixed, 0xfffffff8LL, 0x10, 0, 0, 0, ERROR_LOCK_VIOLATION},
        {kMixed, 0x100000000LL + 10, 0x10, 0, 0, 0, NO_ERROR},
        {kMixed, 0x100000000LL + 9, 1, 0, 0, 0, ERROR_LOCK_VIOLATION},
    };
    HFILE hf = openFile();
    if (!hf)
        return 100;
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        if (s_aCases[i].enmHeld != enmHeld)
            continue;
        APIRET rc = s_aCases[i].f32 ? lock32(hf, (ULONG)s_aCases[i].off, (ULONG)s_aCases[i].cb, s_aCases[i].ulTimeout)
                                    : lockL(hf, s_aCases[i].off, s_aCases[i].cb, s_aCases[i].ulTimeout, s_aCases[i].fl);
        if (rc != s_aCases[i].rc)
            return i + 1;
        /* What was taken is given back exactly. */
        if (rc == NO_ERROR) {
            FILELOCK fl0 = {0, 0}, flUnlock = {(LONG)s_aCases[i].off, (LONG)s_aCases[i].cb};
            FILELOCKL flUnlockL = {s_aCases[i].off, s_aCases[i].cb}, flL0 = {0, 0};
            rc = s_aCases[i].f32 ? DosSetFileLocks(hf, &flUnlock, &fl0, 0, 0)
                                 : DosSetFileLocksL(hf, &flUnlockL, &flL0, 0, 0);
            if (rc != NO_ERROR)
                return 50 + i;
        }
    }
    return 0;
}

/* Waits for the parent's lock on [0, 10); ends with 0 when it got it only
   after the parent announced the unlock. */
static ULONG waiter(void)
{
    HEV hevWaiting = 0, hevUnlock = 0;
    ULONG cPosts = 0;
    HFILE hf = openFile();
    if (!hf || DosOpenEventSem(SEM_WAITING, &hevWaiting) || DosOpenEventSem(SEM_UNLOCK, &hevUnlock))
        return 100;
    DosPostEventSem(hevWaiting);
    if (lockL(hf, 0, 10, SEM_INDEFINITE_WAIT, 0) != NO_ERROR)
        return 101;
    DosQueryEventSem(hevUnlock, &cPosts);
    return cPosts ? 0 : 102;
}

/* The knob: the 64-bit call answers as on a volume without 64-bit locks,
   the 32-bit call still locks. */
static void largeLocksOff(void)
{
    HFILE hf = openFile();
    CHECK_EQ(lockL(hf, 0, 10, 0, 0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(lock32(hf, 0, 10, 0), NO_ERROR);
    CHECK_EQ(lock32(hf, 0, 10, 0), ERROR_LOCK_VIOLATION);
    DosClose(hf);
}

static ULONG runProbe(int enmHeld)
{
    RESULTCODES res = {0, 0};
    const char *pszArg = enmHeld == kExclusive ? "probe-x" : enmHeld == kShared ? "probe-s" : "probe-m";
    CHECK_EQ(spawn_self(pszArg, 0, 0, &res, 0), NO_ERROR);
    return res.codeResult;
}

static HFILE g_hfOther;

static APIRET waitForever(void *pv)
{
    (void)pv;
    return lockL(g_hfOther, 0, 10, SEM_INDEFINITE_WAIT, 0);
}

int main(void)
{
    if (self_arg_is("probe-x"))
        return (int)probe(kExclusive);
    if (self_arg_is("probe-s"))
        return (int)probe(kShared);
    if (self_arg_is("probe-m"))
        return (int)probe(kMixed);
    if (self_arg_is("waiter"))
        return (int)waiter();
    if (self_arg_is("nolarge")) {
        g_pszFile = "os2_handle_locks_nolarge.tmp";
        DosForceDelete(FILE_NAME);
        largeLocksOff();
        DosForceDelete(FILE_NAME);
        return test_done();
    }
    DosForceDelete(FILE_NAME);
    HFILE hf = openFile();
    if (!CHECK(hf != 0))
        return test_done();

    /* The handle's own ranges: no overlap, unlocks name a held range exactly. */
    CHECK_EQ(lockL(hf, 0, 10, 0, 0), NO_ERROR);
    CHECK_EQ(lockL(hf, 5, 10, 0, 0), ERROR_LOCK_VIOLATION);
    CHECK_EQ(unlockL(hf, 0, 5), ERROR_NOT_LOCKED);
    CHECK_EQ(unlockL(hf, 20, 5), ERROR_NOT_LOCKED);
    CHECK_EQ(DosSetFileLocksL(hf, 0, 0, 0, 0), NO_ERROR);
    CHECK_EQ(lockL(hf, -1, 10, 0, 0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(lockL(hf, 0, 10, 0, 4), ERROR_INVALID_PARAMETER);
    CHECK_EQ(lockL(899, 0, 10, 0, 0), ERROR_INVALID_HANDLE);
    CHECK_EQ(runProbe(kExclusive), 0);

    /* Unlock and lock in one call: the range becomes shared. */
    FILELOCKL flUnlock = {0, 10}, flLock = {0, 10};
    CHECK_EQ(DosSetFileLocksL(hf, &flUnlock, &flLock, 0, LOCKING_SHARED), NO_ERROR);
    CHECK_EQ(runProbe(kShared), 0);
    CHECK_EQ(unlockL(hf, 0, 10), NO_ERROR);

    CHECK_EQ(lockL(hf, 0xfffffff0LL, 4, 0, 0), NO_ERROR);
    CHECK_EQ(lockL(hf, 0x100000000LL, 10, 0, 0), NO_ERROR);
    CHECK_EQ(runProbe(kMixed), 0);
    CHECK_EQ(unlockL(hf, 0xfffffff0LL, 4), NO_ERROR);
    CHECK_EQ(unlockL(hf, 0x100000000LL, 10), NO_ERROR);

    /* Another process waits without a time-out until the lock is free. */
    HEV hevWaiting, hevUnlock;
    PID pid = 0;
    RESULTCODES res = {0, 0};
    CHECK_EQ(DosCreateEventSem(SEM_WAITING, &hevWaiting, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(SEM_UNLOCK, &hevUnlock, 0, FALSE), NO_ERROR);
    CHECK_EQ(lockL(hf, 0, 10, 0, 0), NO_ERROR);
    if (CHECK_EQ(spawn_self("waiter", 0, 1, &res, &pid), NO_ERROR)) {
        CHECK_EQ(DosWaitEventSem(hevWaiting, 10000), NO_ERROR);
        DosSleep(100);                      /* let it block (it fails only if it did not wait) */
        DosPostEventSem(hevUnlock);
        CHECK_EQ(unlockL(hf, 0, 10), NO_ERROR);
        PID pidEnded;
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pid), NO_ERROR);
        CHECK_EQ(res.codeResult, 0);
    }

    /* A second open of the file is another owner; its endless wait ends
       with a poke. */
    CHECK_EQ(lockL(hf, 0, 10, 0, 0), NO_ERROR);
    g_hfOther = openFile();
    CHECK_EQ(lockL(g_hfOther, 0, 10, 0, 0), ERROR_LOCK_VIOLATION);
    CHECK_EQ(poked_call(waitForever, 0), ERROR_INTERRUPT);
    /* Closing a handle gives its locks up. */
    CHECK_EQ(DosClose(hf), NO_ERROR);
    CHECK_EQ(lockL(g_hfOther, 0, 10, 0, 0), NO_ERROR);
    DosClose(g_hfOther);
    DosForceDelete(FILE_NAME);
    return test_done();
}
