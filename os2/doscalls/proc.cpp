// The process table of the system and the process's own entry.
#include "system.h"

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

// The host's start time of a process (field 22 of its stat record).
uint64_t hostStartTime(pid_t pid)
{
    char szPath[64], szBuf[1024];
    snprintf(szPath, sizeof(szPath), "/proc/%d/stat", int(pid));
    int fd = open(szPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    ssize_t cb = read(fd, szBuf, sizeof(szBuf) - 1);
    close(fd);
    if (cb <= 0)
        return 0;
    szBuf[cb] = '\0';
    const char *psz = strrchr(szBuf, ')');
    if (!psz)
        return 0;
    // After ") " come the fields from the third (state) on.
    int iField = 2;
    for (psz++; *psz && iField < 22; psz++)
        if (*psz == ' ')
            iField++;
    return strtoull(psz, nullptr, 10);
}

bool hostAlive(const ProcEntry &e)
{
    if (e.linuxPid <= 0)
        return false;
    if (kill(e.linuxPid, 0) != 0 && errno == ESRCH)
        return false;
    return hostStartTime(e.linuxPid) == e.ullLinuxStart;
}

ProcEntry *g_pSelf;

}  // namespace

ProcEntry *procFind(ULONG pid)
{
    for (ProcEntry &e : sys()->procs.a)
        if (e.pid == pid && e.enmState != kProcFree)
            return &e;
    return nullptr;
}

bool procAlive(ULONG pid)
{
    SysLock lock;
    ProcEntry *pEntry = procFind(pid);
    return pEntry && pEntry->enmState == kProcAlive && hostAlive(*pEntry);
}

void procInit()
{
    SysLock lock;
    ProcTable &t = sys()->procs;
    // Entries of processes that died without ending in order are taken
    // back first, so that their pids and slots can be used again.
    for (ProcEntry &e : t.a)
        if (e.enmState == kProcAlive && !hostAlive(e)) {
            e.enmState = kProcEnded;
            e.ulTermCode = TC_KILLPROCESS;
            e.ulResult = 0;
        }
    ULONG pid = g_proc.pid;
    if (pid == 0) {
        for (unsigned c = 0; c < 0xfffe && !pid; c++) {
            ULONG pidTry = t.pidNext;
            t.pidNext = pidTry >= 0xfffe ? 2 : pidTry + 1;
            if (!procFind(pidTry))
                pid = pidTry;
        }
        if (!pid)
            fatal("no free process id");
    }
    ProcEntry *pEntry = procFind(pid);
    if (!pEntry)
        for (ProcEntry &e : t.a)
            if (e.enmState == kProcFree) {
                pEntry = &e;
                break;
            }
    if (!pEntry)
        fatal("the process table is full");
    memset(pEntry, 0, sizeof(*pEntry));
    pEntry->pid = pid;
    pEntry->ppid = g_proc.ppid;
    pEntry->linuxPid = g_proc.linuxPid;
    pEntry->ullLinuxStart = hostStartTime(g_proc.linuxPid);
    pEntry->enmState = kProcAlive;
    snprintf(pEntry->szName, sizeof(pEntry->szName), "%s", g_proc.szExeName);
    g_proc.pid = pid;
    g_pSelf = pEntry;
}

void procRecordEnd(ULONG ulTermCode, ULONG ulResult)
{
    SysLock lock;
    if (g_pSelf && g_pSelf->pid == g_proc.pid) {
        g_pSelf->ulTermCode = ulTermCode;
        g_pSelf->ulResult = ulResult;
        g_pSelf->enmState = kProcEnded;
    }
}

void procStopOtherThreads()
{
    // Threads other than the caller end before the exit lists run, as on
    // OS/2; here they are parked so that nothing of theirs runs meanwhile.
    for (ULONG tid = 1; tid < kMaxThreads; tid++) {
        LayerThread *pThrd = threadByTid(tid);
        if (!pThrd || (haveSelf() && pThrd == self()))
            continue;
        syscall(SYS_tgkill, g_proc.linuxPid, pThrd->linuxTid, kSigPark);
    }
}

}  // namespace layer
