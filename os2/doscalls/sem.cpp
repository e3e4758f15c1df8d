// Event and mutex semaphores, private and shared.
//
// Handles.  Private semaphores (unnamed, without DC_SEM_SHARED) live in a
// table of this process; events and mutexes share one handle space, handed
// out lowest free first as 0x00010000 | (slot + 1).  The low 16 bits stay
// small (at most kMaxPrivateSems), and a process that creates semaphores
// one after another gets the same values as any other process that did the
// same: a fork child re-creates its parent's handles by creating until the
// wanted value comes back.  Shared semaphores (named, or DC_SEM_SHARED) live
// in the system's state; their handle, 0x80000000 | generation << 16 |
// (slot + 1), is the same in every process, and a process must create or
// open one before it may use it.  A shared semaphore is freed when its last
// user closes it or ends; users that died without closing are swept out
// when their entry is looked up by name, when the table is full and when a
// process starts.
//
// Waiting.  Waiters sleep on the semaphore's futex word (SemCore::uSeq),
// which a post and every change of a mutex's owner bump.  A waiter that
// finds the word changed counts as woken even if the event has been reset
// again since.  Mutex waits run in slices so that an owner that ended
// without releasing (its thread, or its whole process) is noticed: the
// next requester becomes the owner and gets ERROR_SEM_OWNER_DIED.
//
// DCE_POSTONE events count their posts: each wait that returns takes one,
// so a post releases exactly one waiter, also one that comes later.
//
// Pokes.  A poke (DosKillThread) interrupts a wait with ERROR_INTERRUPT
// once the thread's exception handlers have seen it.  A poke that reaches a
// thread inside a must-complete section is lost: DosKillThread and the
// poke's signal handler drop it, and should fPoked be set all the same (the
// section began while the poke was on its way), a wait inside a section
// drops it too and goes on waiting.  Nothing of a poke is kept for later.
#include "system.h"

#include <errno.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace layer {

namespace {

constexpr uint32_t kSharedBit      = 0x80000000u;
constexpr uint32_t kPrivateTag     = 0x00010000u;
constexpr unsigned kMaxPrivateSems = 8192;
constexpr uint32_t kMaxPosts       = 0xffff;
constexpr uint32_t kMaxRequests    = 0xffff;
constexpr uint32_t kMaxOpens       = 0xffff;
constexpr ULONG    kOwnerCheckMs   = 250;   // how often a mutex waiter checks the owner
constexpr uint64_t kSpinNs         = 100000;    // how long a mutex request watches before it sleeps

struct PrivateSem {
    SemCore  core;
    uint32_t cOpens;
    uint32_t cWaiters;
};

pthread_mutex_t g_mtxPrivate = PTHREAD_MUTEX_INITIALIZER;
PrivateSem g_aPrivate[kMaxPrivateSems];

void lockRobust(pthread_mutex_t *pMtx)
{
    int rc = pthread_mutex_lock(pMtx);
    if (rc == EOWNERDEAD)
        pthread_mutex_consistent(pMtx);
    else if (rc != 0)
        fatal("semaphore lock failed (%d)", rc);
}

// Holds the lock of one semaphore table: the process's own for private
// semaphores, the system lock for shared ones.  A wake asked for with
// wakeAfter happens once the lock is let go: a sleeper woken while it is
// held would at once block on it again.
class SemLock {
public:
    explicit SemLock(bool fShared)
        : m_pMtx(fShared ? &sys()->mtx : &g_mtxPrivate), m_puWake(nullptr), m_fShared(fShared)
    {
        lockRobust(m_pMtx);
    }
    ~SemLock()
    {
        pthread_mutex_unlock(m_pMtx);
        if (m_puWake)
            futexWake(m_puWake, INT_MAX, m_fShared);
    }
    void wakeAfter(volatile uint32_t *pu) { m_puWake = pu; }
    SemLock(const SemLock &) = delete;
    SemLock &operator=(const SemLock &) = delete;

private:
    pthread_mutex_t   *m_pMtx;
    volatile uint32_t *m_puWake;
    bool               m_fShared;
};

// What a handle names, for the calling process; valid while the table's
// lock is held, and while unlocked as long as the process keeps an open.
struct Slot {
    SemCore   *pCore;
    uint32_t  *pcOpens;
    uint32_t  *pcWaiters;
    SharedSem *pShared;     // NULL for a private semaphore
};

inline bool isShared(ULONG h)
{
    return (h & kSharedBit) != 0;
}

ULONG sharedHandle(const SharedSem &e)
{
    unsigned idx = unsigned(&e - sys()->sems.a);
    return kSharedBit | ((e.uGen & 0x7fff) << 16) | (idx + 1);
}

ULONG privateHandle(const PrivateSem &e)
{
    return kPrivateTag | unsigned(&e - g_aPrivate + 1);
}

// The entry a shared handle names, whatever its state; NULL when the
// handle cannot name one.
SharedSem *sharedEntry(ULONG h)
{
    unsigned idx = unsigned(h & 0xffff) - 1;
    if (!isShared(h) || idx >= kMaxSharedSems)
        return nullptr;
    SharedSem &e = sys()->sems.a[idx];
    if (e.core.enmKind == kSemFree || (e.uGen & 0x7fff) != ((h >> 16) & 0x7fff))
        return nullptr;
    return &e;
}

SemUser *userOf(SharedSem &e, uint32_t pid)
{
    for (SemUser &u : e.aUsers)
        if (u.pid == pid)
            return &u;
    return nullptr;
}

ULONG myTid()
{
    return haveSelf() ? self()->tid : 0;
}

bool inMustComplete()
{
    return haveSelf() && self()->cMustComplete > 0;
}

// With the table's lock held: bumps the word, true when threads sleep on
// it.  Waiters count themselves in under the same lock before they read
// the word, so with none counted there is nobody to wake and the system
// call is saved.  The semaphore's memory stays mapped after the lock is
// let go (a wake for an entry reused meanwhile only makes its waiters look
// again).
bool bump(SemCore &c)
{
    c.uSeq = c.uSeq + 1;
    if (!c.cSleepers)
        return false;
    // The only sleeper may be the caller itself, posting from a handler
    // that runs above its wait: it looks at the word before it sleeps again.
    return c.cSleepers > 1 || !haveSelf() || self()->pvSleepCore != &c;
}

void wakeAll(SemCore &c, bool fShared)
{
    if (bump(c))
        futexWake(&c.uSeq, INT_MAX, fShared);
}

void waiterIn(const Slot &s)
{
    ++*s.pcWaiters;
    ++s.pCore->cSleepers;
}

void waiterOut(const Slot &s)
{
    --*s.pcWaiters;
    --s.pCore->cSleepers;
}

// A user record goes: the waits its process left behind go with it.
void dropUser(SemCore &c, SemUser &u)
{
    c.cSleepers -= u.cWaiters;
    u = SemUser{};
}

// The owner ended holding the mutex: the next requester takes it over.
void markOwnerDied(SemCore &c, bool fShared)
{
    c.pidOwner = 0;
    c.tidOwner = 0;
    c.cRequests = 0;
    c.fOwnerDied = 1;
    wakeAll(c, fShared);
}

// With the system lock held: does the OS/2 process pid still run?
bool pidAliveLocked(uint32_t pid)
{
    if (pid == g_proc.pid)
        return true;
    ProcEntry *pEntry = procFind(pid);
    if (!pEntry || pEntry->enmState != kProcAlive || pEntry->linuxPid <= 0)
        return false;
    return kill(pEntry->linuxPid, 0) == 0 || errno != ESRCH;
}

void freeShared(SharedSem &e)
{
    e.core.enmKind = kSemFree;
    e.core.cPosts = 0;
    e.core.pidOwner = e.core.tidOwner = e.core.cRequests = e.core.fOwnerDied = 0;
    wakeAll(e.core, true);
    e.uGen++;
    e.szName[0] = '\0';
    memset(e.aUsers, 0, sizeof(e.aUsers));
}

bool hasUsers(const SharedSem &e)
{
    for (const SemUser &u : e.aUsers)
        if (u.pid)
            return true;
    return false;
}

// Takes the users that ended without closing out of an entry; frees it
// when nobody is left.  With the system lock held.
void sweepShared(SharedSem &e)
{
    if (e.core.enmKind == kSemFree)
        return;
    for (SemUser &u : e.aUsers) {
        if (!u.pid || pidAliveLocked(u.pid))
            continue;
        if (e.core.enmKind == kSemMutex && e.core.pidOwner == u.pid)
            markOwnerDied(e.core, true);
        dropUser(e.core, u);
    }
    if (!hasUsers(e))
        freeShared(e);
}

// One more open of a shared entry by the calling process.
APIRET addUser(SharedSem &e)
{
    if (SemUser *pUser = userOf(e, g_proc.pid)) {
        if (pUser->cOpens >= kMaxOpens)
            return ERROR_TOO_MANY_OPENS;
        pUser->cOpens++;
        return NO_ERROR;
    }
    for (int iPass = 0; iPass < 2; iPass++) {
        if (SemUser *pUser = userOf(e, 0)) {
            *pUser = SemUser{g_proc.pid, 1, 0};
            return NO_ERROR;
        }
        sweepShared(e);
    }
    return ERROR_TOO_MANY_OPENS;
}

// Names are "\SEM32\" (either slash, any case) and at least one more
// character, printable, shorter than kSemNameMax.
bool validName(PCSZ pszName)
{
    static const char s_szPrefix[] = "\\SEM32\\";
    size_t cch = strlen(pszName);
    if (cch <= sizeof(s_szPrefix) - 1 || cch >= kSemNameMax)
        return false;
    for (size_t i = 0; i < sizeof(s_szPrefix) - 1; i++) {
        char ch = pszName[i];
        if (ch == '/')
            ch = '\\';
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 32);
        if (ch != s_szPrefix[i])
            return false;
    }
    for (size_t i = 0; i < cch; i++)
        if ((unsigned char)pszName[i] < 0x20)
            return false;
    return true;
}

SharedSem *findByName(PCSZ pszName)
{
    for (SharedSem &e : sys()->sems.a)
        if (e.core.enmKind != kSemFree && e.szName[0] && !nameCmp(e.szName, pszName))
            return &e;
    return nullptr;
}

// With the lock of the handle's table held: what h names for the calling
// process, when it is a semaphore of that kind the process has open.
APIRET resolve(ULONG h, uint32_t enmKind, Slot &s)
{
    if (isShared(h)) {
        SharedSem *pEntry = sharedEntry(h);
        SemUser *pUser = pEntry ? userOf(*pEntry, g_proc.pid) : nullptr;
        if (!pUser || pEntry->core.enmKind != enmKind)
            return ERROR_INVALID_HANDLE;
        s = Slot{&pEntry->core, &pUser->cOpens, &pUser->cWaiters, pEntry};
        return NO_ERROR;
    }
    unsigned idx = unsigned(h & 0xffff) - 1;
    if ((h & 0xffff0000u) != kPrivateTag || idx >= kMaxPrivateSems)
        return ERROR_INVALID_HANDLE;
    PrivateSem &e = g_aPrivate[idx];
    if (e.core.enmKind != enmKind || !e.cOpens)
        return ERROR_INVALID_HANDLE;
    s = Slot{&e.core, &e.cOpens, &e.cWaiters, nullptr};
    return NO_ERROR;
}

void initCore(SemCore &c, uint32_t enmKind, BOOL32 fState, ULONG flAttr)
{
    c.enmKind = enmKind;
    c.fPostOne = enmKind == kSemEvent && (flAttr & DCE_POSTONE) ? 1 : 0;
    c.cPosts = enmKind == kSemEvent && fState ? 1 : 0;
    c.fOwnerDied = 0;
    bool fOwned = enmKind == kSemMutex && fState;
    c.pidOwner = fOwned ? g_proc.pid : 0;
    c.tidOwner = fOwned ? myTid() : 0;
    c.cRequests = fOwned ? 1 : 0;
}

APIRET createSem(PCSZ pszName, PULONG ph, ULONG flAttr, BOOL32 fState, uint32_t enmKind)
{
    ULONG flAllowed = DC_SEM_SHARED | (enmKind == kSemEvent ? DCE_POSTONE : 0);
    if (!ph || (flAttr & ~flAllowed))
        return ERROR_INVALID_PARAMETER;
    if (pszName && !validName(pszName))
        return ERROR_INVALID_NAME;
    if (enmKind == kSemMutex && fState && !myTid())
        return ERROR_INVALID_THREADID;

    if (!pszName && !(flAttr & DC_SEM_SHARED)) {
        SemLock lock(false);
        for (PrivateSem &e : g_aPrivate)
            if (e.core.enmKind == kSemFree) {
                initCore(e.core, enmKind, fState, flAttr);
                e.cOpens = 1;
                e.cWaiters = 0;
                *ph = privateHandle(e);
                return NO_ERROR;
            }
        return ERROR_TOO_MANY_SEMAPHORES;
    }

    SemLock lock(true);
    if (pszName)
        if (SharedSem *pOld = findByName(pszName)) {
            sweepShared(*pOld);
            if (pOld->core.enmKind != kSemFree)
                return ERROR_DUPLICATE_NAME;
        }
    SemTable &t = sys()->sems;
    for (int iPass = 0; iPass < 2; iPass++) {
        if (SharedSem *pFree = t.a.firstFree([](const SharedSem &e) { return e.core.enmKind == kSemFree; })) {
            SharedSem &e = *pFree;
            t.a.note(pFree);
            initCore(e.core, enmKind, fState, flAttr);
            snprintf(e.szName, sizeof(e.szName), "%s", pszName ? pszName : "");
            memset(e.aUsers, 0, sizeof(e.aUsers));
            e.aUsers[0] = SemUser{g_proc.pid, 1, 0};
            *ph = sharedHandle(e);
            return NO_ERROR;
        }
        for (SharedSem &e : t.a)
            sweepShared(e);
    }
    return ERROR_TOO_MANY_SEMAPHORES;
}

APIRET openSem(PCSZ pszName, PULONG ph, uint32_t enmKind)
{
    if (!ph)
        return ERROR_INVALID_PARAMETER;
    if (pszName) {
        if (!validName(pszName))
            return ERROR_INVALID_NAME;
        SemLock lock(true);
        SharedSem *pEntry = findByName(pszName);
        if (pEntry)
            sweepShared(*pEntry);
        if (!pEntry || pEntry->core.enmKind != enmKind)
            return ERROR_SEM_NOT_FOUND;
        APIRET rc = addUser(*pEntry);
        if (rc == NO_ERROR)
            *ph = sharedHandle(*pEntry);
        return rc;
    }
    ULONG h = *ph;
    if (isShared(h)) {
        SemLock lock(true);
        SharedSem *pEntry = sharedEntry(h);
        if (pEntry)
            sweepShared(*pEntry);
        if (!pEntry || pEntry->core.enmKind != enmKind)
            return ERROR_INVALID_HANDLE;
        return addUser(*pEntry);
    }
    SemLock lock(false);
    Slot s;
    APIRET rc = resolve(h, enmKind, s);
    if (rc != NO_ERROR)
        return rc;
    if (*s.pcOpens >= kMaxOpens)
        return ERROR_TOO_MANY_OPENS;
    ++*s.pcOpens;
    return NO_ERROR;
}

APIRET closeSem(ULONG h, uint32_t enmKind)
{
    bool fShared = isShared(h);
    SemLock lock(fShared);
    Slot s;
    APIRET rc = resolve(h, enmKind, s);
    if (rc != NO_ERROR)
        return rc;
    // Threads of this process still waiting, or a mutex a thread of this
    // process holds: closing would pull the semaphore from under them.
    if (*s.pcWaiters || (enmKind == kSemMutex && s.pCore->pidOwner == g_proc.pid))
        return ERROR_SEM_BUSY;
    if (--*s.pcOpens)
        return NO_ERROR;
    if (!fShared) {
        s.pCore->enmKind = kSemFree;
        return NO_ERROR;
    }
    *userOf(*s.pShared, g_proc.pid) = SemUser{};
    if (!hasUsers(*s.pShared))
        freeShared(*s.pShared);
    return NO_ERROR;
}

// Milliseconds left until nsEnd (0 when past), or the indefinite wait.
ULONG msLeft(ULONG ulTimeout, uint64_t nsEnd)
{
    if (ulTimeout == SEM_INDEFINITE_WAIT)
        return SEM_INDEFINITE_WAIT;
    uint64_t nsNow = monoNs();
    if (nsNow >= nsEnd)
        return 0;
    return ULONG((nsEnd - nsNow + 999999) / 1000000);
}

// Sleeps on the semaphore's word while it holds uSeq; ERROR_INTERRUPT only
// for a poke outside must-complete.
APIRET sleepOn(SemCore &c, uint32_t uSeq, ULONG ulMs, bool fShared)
{
    APIRET rc = waitOn(&c.uSeq, uSeq, ulMs, fShared);
    if (rc == ERROR_INTERRUPT && inMustComplete())
        return NO_ERROR;    // the poke is lost; the caller looks again
    return rc;
}

APIRET waitEvent(HEV hev, ULONG ulTimeout)
{
    bool fShared = isShared(hev);
    uint64_t nsEnd = ulTimeout == SEM_INDEFINITE_WAIT ? 0 : monoNs() + uint64_t(ulTimeout) * 1000000u;
    Slot s;
    uint32_t uSeq;
    {
        SemLock lock(fShared);
        APIRET rc = resolve(hev, kSemEvent, s);
        if (rc != NO_ERROR)
            return rc;
        if (s.pCore->cPosts) {
            if (s.pCore->fPostOne)
                s.pCore->cPosts--;
            return NO_ERROR;
        }
        if (ulTimeout == SEM_IMMEDIATE_RETURN)
            return ERROR_TIMEOUT;
        uSeq = s.pCore->uSeq;
        waiterIn(s);
    }
    // Handlers above this wait may wait on events of their own.
    LayerThread *pThrd = haveSelf() ? self() : nullptr;
    const void *pvOuter = pThrd ? pThrd->pvSleepCore : nullptr;
    if (pThrd)
        pThrd->pvSleepCore = s.pCore;
    APIRET rcResult;
    for (;;) {
        ULONG ulMs = msLeft(ulTimeout, nsEnd);
        APIRET rc = ulMs ? sleepOn(*s.pCore, uSeq, ulMs, fShared) : ERROR_TIMEOUT;
        SemLock lock(fShared);
        if (s.pCore->fPostOne) {
            // Another waiter may have taken the post that woke this one.
            if (s.pCore->cPosts) {
                s.pCore->cPosts--;
                rcResult = NO_ERROR;
            } else if (rc == ERROR_INTERRUPT || rc == ERROR_TIMEOUT)
                rcResult = rc;
            else {
                uSeq = s.pCore->uSeq;
                continue;
            }
        } else if (s.pCore->uSeq != uSeq)
            rcResult = NO_ERROR;
        else if (rc == ERROR_INTERRUPT || rc == ERROR_TIMEOUT)
            rcResult = rc;
        else
            continue;
        waiterOut(s);
        if (pThrd)
            pThrd->pvSleepCore = pvOuter;
        return rcResult;
    }
}

// Can a mutex's owner run while a requester waits: may the process use more
// than one processor?  Asked of the host on the first contended request.
bool canSpin()
{
    static int s_fSpin = -1;
    int f = __atomic_load_n(&s_fSpin, __ATOMIC_RELAXED);
    if (f < 0) {
        cpu_set_t set;
        f = sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 1;
        __atomic_store_n(&s_fSpin, f, __ATOMIC_RELAXED);
    }
    return f;
}

// A request that finds the mutex taken watches it for a moment before it
// sleeps: an owner running on another processor mostly lets go within
// microseconds, and going to sleep and being woken costs the requester and
// the owner's release far more.  True when the mutex changed hands.
bool spinFor(const SemCore &c, uint32_t uSeq, uint64_t nsEnd)
{
    if (!canSpin())
        return false;
    uint64_t nsStop = monoNs() + kSpinNs;
    if (nsEnd && nsEnd < nsStop)
        nsStop = nsEnd;
    for (unsigned i = 1;; i++) {
        if (__atomic_load_n(&c.uSeq, __ATOMIC_ACQUIRE) != uSeq)
            return true;
        __builtin_ia32_pause();
        if (!(i & 63) && monoNs() >= nsStop)
            return false;
    }
}

// Does the owner of a mutex still run?  Called without locks held.
bool ownerAlive(uint32_t pidOwner, uint32_t tidOwner)
{
    if (pidOwner != g_proc.pid)
        return procAlive(pidOwner);
    return threadByTid(tidOwner) != nullptr;
}

APIRET requestMutex(HMTX hmtx, ULONG ulTimeout)
{
    ULONG tid = myTid();
    if (!tid)
        return ERROR_INVALID_THREADID;
    bool fShared = isShared(hmtx);
    uint64_t nsEnd = ulTimeout == SEM_INDEFINITE_WAIT ? 0 : monoNs() + uint64_t(ulTimeout) * 1000000u;
    bool fWaiting = false;
    APIRET rcWait = NO_ERROR;
    Slot s;
    for (;;) {
        uint32_t uSeq = 0, pidOwner = 0, tidOwner = 0;
        {
            SemLock lock(fShared);
            if (!fWaiting) {
                APIRET rc = resolve(hmtx, kSemMutex, s);
                if (rc != NO_ERROR)
                    return rc;
            }
            SemCore &c = *s.pCore;
            bool fDone = true;
            APIRET rc = NO_ERROR;
            if (c.fOwnerDied || !c.pidOwner) {
                rc = c.fOwnerDied ? ERROR_SEM_OWNER_DIED : NO_ERROR;
                c.fOwnerDied = 0;
                c.pidOwner = g_proc.pid;
                c.tidOwner = tid;
                c.cRequests = 1;
                c.uSeq = c.uSeq + 1;
            } else if (c.pidOwner == g_proc.pid && c.tidOwner == tid) {
                if (c.cRequests >= kMaxRequests)
                    rc = ERROR_TOO_MANY_SEM_REQUESTS;
                else
                    c.cRequests++;
            } else if (rcWait == ERROR_INTERRUPT || rcWait == ERROR_TIMEOUT)
                rc = rcWait;
            else {
                fDone = false;
                uSeq = c.uSeq;
                pidOwner = c.pidOwner;
                tidOwner = c.tidOwner;
                if (!fWaiting)
                    waiterIn(s);
                fWaiting = true;
            }
            if (fDone) {
                if (fWaiting)
                    waiterOut(s);
                return rc;
            }
        }
        // An owner in another process is looked for on the host (a read of
        // its process record) only when a slice has run out or the request
        // gives up without waiting: a mutex passed on between live
        // processes never waits that long, and one whose owner died is
        // still noticed within a slice.
        auto fnOwnerGone = [&] {
            if (ownerAlive(pidOwner, tidOwner))
                return false;
            SemLock lock(fShared);
            if (s.pCore->uSeq == uSeq && s.pCore->pidOwner == pidOwner && s.pCore->tidOwner == tidOwner)
                markOwnerDied(*s.pCore, fShared);
            return true;
        };
        ULONG ulMs = msLeft(ulTimeout, nsEnd);
        if ((!ulMs || pidOwner == g_proc.pid) && fnOwnerGone())
            continue;
        if (!ulMs) {
            rcWait = ERROR_TIMEOUT;
            continue;
        }
        if (spinFor(*s.pCore, uSeq, nsEnd)) {
            rcWait = NO_ERROR;
            continue;
        }
        if (ulMs > kOwnerCheckMs)
            ulMs = kOwnerCheckMs;
        rcWait = sleepOn(*s.pCore, uSeq, ulMs, fShared);
        if (rcWait == ERROR_TIMEOUT && (fnOwnerGone() || msLeft(ulTimeout, nsEnd)))
            rcWait = NO_ERROR;      // only a slice ran out, or the owner is gone
    }
}

APIRET releaseMutex(HMTX hmtx)
{
    bool fShared = isShared(hmtx);
    SemLock lock(fShared);
    Slot s;
    APIRET rc = resolve(hmtx, kSemMutex, s);
    if (rc != NO_ERROR)
        return rc;
    SemCore &c = *s.pCore;
    if (c.pidOwner != g_proc.pid || c.tidOwner != myTid() || !c.tidOwner)
        return ERROR_NOT_OWNER;
    if (--c.cRequests == 0) {
        c.pidOwner = 0;
        c.tidOwner = 0;
        if (bump(c))
            lock.wakeAfter(&c.uSeq);
    }
    return NO_ERROR;
}

// The process ends: its opens of shared semaphores go, and mutexes it
// holds pass to the next requester with ERROR_SEM_OWNER_DIED.  Another
// thread may be parked holding the system lock: then the entries stay
// until a later sweep finds this process gone.
__attribute__((destructor)) void semProcessEnd()
{
    if (!sys() || !g_proc.pid)
        return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_sec += 1;
    int rcLock = pthread_mutex_timedlock(&sys()->mtx, &ts);
    if (rcLock == EOWNERDEAD)
        pthread_mutex_consistent(&sys()->mtx);
    else if (rcLock != 0)
        return;
    for (SharedSem &e : sys()->sems.a) {
        SemUser *pUser = e.core.enmKind != kSemFree ? userOf(e, g_proc.pid) : nullptr;
        if (!pUser)
            continue;
        if (e.core.enmKind == kSemMutex && e.core.pidOwner == g_proc.pid)
            markOwnerDied(e.core, true);
        dropUser(e.core, *pUser);
        if (!hasUsers(e))
            freeShared(e);
    }
    pthread_mutex_unlock(&sys()->mtx);
}

}  // namespace

void semInit()
{
    // Semaphores of processes that died without closing them are taken
    // back before this process can run into their names.
    SemLock lock(true);
    for (SharedSem &e : sys()->sems.a)
        sweepShared(e);
}

void semThreadEnded(ULONG tid)
{
    {
        SemLock lock(false);
        for (PrivateSem &e : g_aPrivate)
            if (e.core.enmKind == kSemMutex && e.core.tidOwner == tid && e.core.pidOwner == g_proc.pid)
                markOwnerDied(e.core, false);
    }
    SemLock lock(true);
    for (SharedSem &e : sys()->sems.a)
        if (e.core.enmKind == kSemMutex && e.core.tidOwner == tid && e.core.pidOwner == g_proc.pid)
            markOwnerDied(e.core, true);
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState)
{
    return createSem(pszName, phev, flAttr, fState, kSemEvent);
}

APIRET APIENTRY DosOpenEventSem(PCSZ pszName, PHEV phev)
{
    return openSem(pszName, phev, kSemEvent);
}

APIRET APIENTRY DosCloseEventSem(HEV hev)
{
    return closeSem(hev, kSemEvent);
}

APIRET APIENTRY DosResetEventSem(HEV hev, PULONG pulPostCt)
{
    if (!pulPostCt)
        return ERROR_INVALID_PARAMETER;
    SemLock lock(isShared(hev));
    Slot s;
    APIRET rc = resolve(hev, kSemEvent, s);
    if (rc != NO_ERROR)
        return rc;
    *pulPostCt = s.pCore->cPosts;
    if (!s.pCore->cPosts)
        return ERROR_ALREADY_RESET;
    s.pCore->cPosts = 0;
    return NO_ERROR;
}

APIRET APIENTRY DosPostEventSem(HEV hev)
{
    bool fShared = isShared(hev);
    SemLock lock(fShared);
    Slot s;
    APIRET rc = resolve(hev, kSemEvent, s);
    if (rc != NO_ERROR)
        return rc;
    SemCore &c = *s.pCore;
    if (c.cPosts >= kMaxPosts)
        return ERROR_TOO_MANY_POSTS;
    if (c.cPosts++)
        return ERROR_ALREADY_POSTED;
    if (bump(c))
        lock.wakeAfter(&c.uSeq);
    return NO_ERROR;
}

APIRET APIENTRY DosWaitEventSem(HEV hev, ULONG ulTimeout)
{
    return waitEvent(hev, ulTimeout);
}

APIRET APIENTRY DosQueryEventSem(HEV hev, PULONG pulPostCt)
{
    if (!pulPostCt)
        return ERROR_INVALID_PARAMETER;
    SemLock lock(isShared(hev));
    Slot s;
    APIRET rc = resolve(hev, kSemEvent, s);
    if (rc == NO_ERROR)
        *pulPostCt = s.pCore->cPosts;
    return rc;
}

APIRET APIENTRY DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState)
{
    return createSem(pszName, phmtx, flAttr, fState, kSemMutex);
}

APIRET APIENTRY DosOpenMutexSem(PCSZ pszName, PHMTX phmtx)
{
    return openSem(pszName, phmtx, kSemMutex);
}

APIRET APIENTRY DosCloseMutexSem(HMTX hmtx)
{
    return closeSem(hmtx, kSemMutex);
}

APIRET APIENTRY DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout)
{
    return requestMutex(hmtx, ulTimeout);
}

APIRET APIENTRY DosReleaseMutexSem(HMTX hmtx)
{
    return releaseMutex(hmtx);
}

APIRET APIENTRY DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount)
{
    if (!ppid || !ptid || !pulCount)
        return ERROR_INVALID_PARAMETER;
    SemLock lock(isShared(hmtx));
    Slot s;
    APIRET rc = resolve(hmtx, kSemMutex, s);
    if (rc != NO_ERROR)
        return rc;
    *ppid = s.pCore->pidOwner;
    *ptid = s.pCore->tidOwner;
    *pulCount = s.pCore->cRequests;
    return s.pCore->fOwnerDied ? ERROR_SEM_OWNER_DIED : NO_ERROR;
}

}  // extern "C"
