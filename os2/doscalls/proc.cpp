// The process table of the system, the process's own entry, and
// DosVerifyPidTid.
#include "proc.h"
#include "fs.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace layer {

namespace {

ProcEntry *g_pSelf;
// Threads that started before the process entered the table.
uint32_t g_au32ThreadsEarly[kMaxThreads / 32];

// The state letter and start time of a host process (fields 3 and 22 of
// its stat record); false when there is no such process.
bool hostStat(pid_t pid, char *pchState, uint64_t *pullStart)
{
    char szPath[64], szBuf[1024];
    snprintf(szPath, sizeof(szPath), "/proc/%d/stat", int(pid));
    int fd = open(szPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t cb = read(fd, szBuf, sizeof(szBuf) - 1);
    close(fd);
    if (cb <= 0)
        return false;
    szBuf[cb] = '\0';
    const char *psz = strrchr(szBuf, ')');
    if (!psz || psz[1] != ' ')
        return false;
    *pchState = psz[2];
    // After ") " come the fields from the third (state) on.
    int iField = 2;
    for (psz++; *psz && iField < 22; psz++)
        if (*psz == ' ')
            iField++;
    *pullStart = strtoull(psz, nullptr, 10);
    return true;
}

bool entryAlive(const ProcEntry &e)
{
    return (e.enmState == kProcAlive || e.enmState == kProcStarting) && hostAlive(e);
}

// The start time of this host process, read once for each (a forked
// child has a pid and a time of its own): the tables are swept for live
// processes at every start and wait, and this one is among them.
pid_t g_pidSelfKnown;
uint64_t g_ullSelfStart;

void knowSelfStart(pid_t pid, uint64_t ullStart)
{
    __atomic_store_n(&g_ullSelfStart, ullStart, __ATOMIC_RELAXED);
    __atomic_store_n(&g_pidSelfKnown, pid, __ATOMIC_RELEASE);
}

uint64_t selfStartTime()
{
    pid_t pid = getpid();
    if (__atomic_load_n(&g_pidSelfKnown, __ATOMIC_ACQUIRE) == pid)
        return __atomic_load_n(&g_ullSelfStart, __ATOMIC_RELAXED);
    char chState;
    uint64_t ull;
    if (!hostStat(pid, &chState, &ull))
        return 0;
    knowSelfStart(pid, ull);
    return ull;
}

constexpr unsigned kPidBits = 22;           // the host's pids stay below 2^22
constexpr uint64_t kPidMask = (uint64_t(1) << kPidBits) - 1;
uint64_t g_uParentKnown;                    // start time << kPidBits | pid, 0: none

// Keeps the start time of the parent ppid, if it fits and ppid is still
// the parent after it was learnt.
bool knowParentStart(pid_t ppid, uint64_t ullStart)
{
    if (ppid <= 0 || uint64_t(ppid) > kPidMask || !ullStart || ullStart >> (64 - kPidBits) || getppid() != ppid)
        return false;
    __atomic_store_n(&g_uParentKnown, ullStart << kPidBits | uint64_t(ppid), __ATOMIC_RELEASE);
    return true;
}

// The start time of this host process's parent (pid ppid, getppid()'s
// answer), read once for each parent, or 0 when it is not known.  While
// getppid() names it, it has neither ended nor become a zombie: a process
// hands its children on before it ends.  A child checks its parent's
// entry at its start, its end and in between, and so does a sweep.  The
// pid and the time share one word, so that no thread pairs one parent's
// pid with another's time.
uint64_t parentStartTime(pid_t ppid)
{
    uint64_t u = __atomic_load_n(&g_uParentKnown, __ATOMIC_ACQUIRE);
    if (u && (u & kPidMask) == uint64_t(ppid))
        return u >> kPidBits;
    char chState;
    uint64_t ull;
    if (ppid <= 0 || uint64_t(ppid) > kPidMask || !hostStat(ppid, &chState, &ull) || chState == 'Z' || chState == 'X')
        return 0;
    // Still the parent after the read: the record read was its own.
    return knowParentStart(ppid, ull) ? ull : 0;
}

// A process started by a parent of this system finds both start times in
// the table, as the parent recorded them: its own, read by the parent once
// the host process existed (this process runs under that pid, so it is
// this one's), and the parent's own, while the parent is still its host
// parent (an attached start: the parent's entry names that host process
// for as long as it lives).  Reading them from the host's records costs
// each start two reads of /proc.
void knowStartTimesLocked()
{
    const ProcEntry *pEntry = g_proc.pid ? procFind(g_proc.pid) : nullptr;
    if (pEntry && pEntry->enmState == kProcStarting && pEntry->ppid == g_proc.ppid
        && pEntry->linuxPid == g_proc.linuxPid && pEntry->ullLinuxStart)
        knowSelfStart(g_proc.linuxPid, pEntry->ullLinuxStart);
    const ProcEntry *pParent = g_proc.ppid ? procFind(g_proc.ppid) : nullptr;
    if (pParent && pParent->enmState == kProcAlive && pParent->linuxPid == getppid())
        knowParentStart(pParent->linuxPid, pParent->ullLinuxStart);
}

}  // namespace

uint64_t hostStartTime(pid_t pid)
{
    if (pid == getpid())
        return selfStartTime();
    if (pid == getppid())
        if (uint64_t ull = parentStartTime(pid))
            return ull;
    char chState;
    uint64_t ull;
    return hostStat(pid, &chState, &ull) ? ull : 0;
}

bool hostAlive(const ProcEntry &e)
{
    if (e.linuxPid <= 0)
        return false;
    if (e.linuxPid == getpid())
        return e.ullLinuxStart == selfStartTime();      // running, so neither ended nor a zombie
    if (e.linuxPid == getppid())
        if (uint64_t ull = parentStartTime(e.linuxPid))
            return e.ullLinuxStart == ull;
    char chState;
    uint64_t ullStart;
    if (!hostStat(e.linuxPid, &chState, &ullStart))
        return false;
    return chState != 'Z' && chState != 'X' && ullStart == e.ullLinuxStart;
}

ProcEntry *procFind(ULONG pid)
{
    if (pid == 0)
        return nullptr;
    for (ProcEntry &e : sys()->procs.a)
        if (e.pid == pid && e.enmState != kProcFree)
            return &e;
    return nullptr;
}

ProcEntry *procSelfEntry()
{
    return g_pSelf;
}

bool procAliveLocked(ULONG pid)
{
    ProcEntry *pEntry = procFind(pid);
    return pEntry && entryAlive(*pEntry);
}

bool procAlive(ULONG pid)
{
    SysLock lock;
    return procAliveLocked(pid);
}

void procNotifyEnd()
{
    __atomic_add_fetch(&sys()->procs.uEndSeq, 1, __ATOMIC_RELEASE);
    futexWake(&sys()->procs.uEndSeq, 0x7fffffff, true);
}

void procFreeLocked(ProcEntry *pEntry)
{
    if (pEntry == g_pSelf)
        g_pSelf = nullptr;
    memset(pEntry, 0, sizeof(*pEntry));
}

void procSweepLocked()
{
    ProcTable &t = sys()->procs;
    bool fEnded = false;
    for (ProcEntry &e : t.a)
        if (e.enmState != kProcFree && e.enmState != kProcEnded && !hostAlive(e)) {
            e.enmState = kProcEnded;
            e.ulTermCode = TC_KILLPROCESS;
            e.ulResult = 0;
            e.fRecorded = 0;
            fEnded = true;
        }
    // An ended entry stays while its parent may still collect it, and while
    // entries name it as parent (DCWA_PROCESSTREE and DosKillProcess walk
    // those links); freeing one may release its parent's entry in turn.
    for (bool fFreed = true; fFreed;) {
        fFreed = false;
        for (ProcEntry &e : t.a) {
            if (e.enmState != kProcEnded)
                continue;
            if (e.fResultKept) {
                ProcEntry *pParent = procFind(e.ppid);
                if (pParent && (pParent->enmState == kProcAlive || pParent->enmState == kProcStarting))
                    continue;
            }
            bool fReferenced = false;
            for (const ProcEntry &c : t.a)
                if (c.enmState != kProcFree && c.ppid == e.pid && &c != &e) {
                    fReferenced = true;
                    break;
                }
            if (fReferenced)
                continue;
            procFreeLocked(&e);
            fFreed = true;
        }
    }
    if (fEnded)
        procNotifyEnd();
}

ProcEntry *procAllocLocked()
{
    ProcTable &t = sys()->procs;
    ProcEntry *pEntry = t.a.firstFree([](const ProcEntry &e) { return e.enmState == kProcFree; });
    if (!pEntry)
        return nullptr;
    for (unsigned c = 0; c < 0xfffe; c++) {
        ULONG pidTry = t.pidNext;
        t.pidNext = pidTry >= 0xfffe ? 2 : pidTry + 1;
        if (pidTry >= 2 && !procFind(pidTry)) {
            memset(pEntry, 0, sizeof(*pEntry));
            pEntry->pid = pidTry;
            t.a.note(pEntry);
            return pEntry;
        }
    }
    return nullptr;
}

bool procDescendsLocked(ULONG pid, ULONG pidAncestor)
{
    // Parent links cannot form a cycle, but a table damaged by a dead
    // process must not hang the walk either.
    for (unsigned c = 0; pid && c <= kMaxProcs; c++) {
        if (pid == pidAncestor)
            return true;
        ProcEntry *pEntry = procFind(pid);
        if (!pEntry)
            return false;
        pid = pEntry->ppid;
    }
    return false;
}

bool procIsOwnDescendantLocked(ULONG pid)
{
    return procDescendsLocked(pid, g_proc.pid);
}

bool procHasLiveDescendantLocked(ULONG pid)
{
    for (const ProcEntry &e : sys()->procs.a)
        if (e.enmState != kProcFree && e.pid != pid && entryAlive(e) && procDescendsLocked(e.ppid, pid))
            return true;
    return false;
}

void procInit()
{
    SysLock lock;
    knowStartTimesLocked();
    procSweepLocked();
    // A parent that started this process reserved its entry and pid.
    ProcEntry *pEntry = g_proc.pid ? procFind(g_proc.pid) : nullptr;
    if (pEntry && (pEntry->enmState != kProcStarting || pEntry->ppid != g_proc.ppid))
        pEntry = nullptr;
    if (!pEntry) {
        pEntry = procAllocLocked();
        if (!pEntry)
            fatal("the process table is full");
        pEntry->ppid = g_proc.ppid;
    }
    pEntry->linuxPid = g_proc.linuxPid;
    pEntry->ullLinuxStart = hostStartTime(g_proc.linuxPid);
    snprintf(pEntry->szName, sizeof(pEntry->szName), "%s", g_proc.szExeName);
    memcpy(pEntry->au32Threads, g_au32ThreadsEarly, sizeof(pEntry->au32Threads));
    pEntry->au32Threads[0] |= 1u << 1;      // thread 1
    priorityInit(pEntry->ulPrtyStart);
    pEntry->ulPrtyStart = 0;
    __atomic_store_n(&pEntry->enmState, kProcAlive, __ATOMIC_RELEASE);
    g_proc.pid = pEntry->pid;
    g_pSelf = pEntry;
    killInit();
}

void procThreadStarted(ULONG tid)
{
    if (tid == 0 || tid >= kMaxThreads)
        return;
    __atomic_or_fetch(&g_au32ThreadsEarly[tid / 32], 1u << (tid % 32), __ATOMIC_RELAXED);
    if (ProcEntry *pSelf = g_pSelf)
        __atomic_or_fetch(&pSelf->au32Threads[tid / 32], 1u << (tid % 32), __ATOMIC_RELEASE);
}

void procThreadEnded(ULONG tid)
{
    if (tid == 0 || tid >= kMaxThreads)
        return;
    __atomic_and_fetch(&g_au32ThreadsEarly[tid / 32], ~(1u << (tid % 32)), __ATOMIC_RELAXED);
    if (ProcEntry *pSelf = g_pSelf)
        __atomic_and_fetch(&pSelf->au32Threads[tid / 32], ~(1u << (tid % 32)), __ATOMIC_RELEASE);
}

void procRecordEnd(ULONG ulTermCode, ULONG ulResult)
{
    {
        SysLock lock;
        ProcEntry *pSelf = g_pSelf;
        if (pSelf && pSelf->pid == g_proc.pid) {
            pSelf->ulTermCode = ulTermCode;
            pSelf->ulResult = ulResult;
            pSelf->fRecorded = 1;
            memset(pSelf->au32Threads, 0, sizeof(pSelf->au32Threads));
            __atomic_store_n(&pSelf->enmState, kProcEnded, __ATOMIC_RELEASE);
        }
        // Its handles are closed now.
        fs::shareProcEndedLocked(g_proc.pid);
        // Frees this entry when nobody waits for it, and the entries of
        // ended children this process will never collect now.
        procSweepLocked();
    }
    procNotifyEnd();
}

void procStopOtherThreads()
{
    // Threads other than the caller end before the exit lists run, as on
    // OS/2; here they are parked so that nothing of theirs runs meanwhile.
    // The system lock is held meanwhile, so that no thread is parked while
    // it holds it: the ending thread still needs it.
    SysLock lock;
    for (ULONG tid = 1; tid < kMaxThreads; tid++) {
        LayerThread *pThrd = threadByTid(tid);
        if (!pThrd || (haveSelf() && pThrd == self()))
            continue;
        syscall(SYS_tgkill, g_proc.linuxPid, pThrd->linuxTid, kSigPark);
    }
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosVerifyPidTid(PID pid, TID tid)
{
    if (pid == 0 || pid > 0xffff)
        return ERROR_INVALID_PROCID;
    if (pid == g_proc.pid)
        return threadByTid(tid) ? NO_ERROR : ERROR_INVALID_THREADID;
    SysLock lock;
    ProcEntry *pEntry = procFind(pid);
    if (!pEntry || !entryAlive(*pEntry))
        return ERROR_INVALID_PROCID;
    if (tid == 0 || tid >= kMaxThreads)
        return ERROR_INVALID_THREADID;
    // A child still starting up has only its thread 1.
    if (pEntry->enmState == kProcStarting)
        return tid == 1 ? NO_ERROR : ERROR_INVALID_THREADID;
    uint32_t u = __atomic_load_n(&pEntry->au32Threads[tid / 32], __ATOMIC_ACQUIRE);
    return (u >> (tid % 32)) & 1 ? NO_ERROR : ERROR_INVALID_THREADID;
}

}  // extern "C"
