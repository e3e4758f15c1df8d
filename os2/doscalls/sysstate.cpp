// DosQuerySysState at the process level: the system's processes and the
// state of each of their threads, as the host's process tables say.
#include "proc.h"

#include <dirent.h>
#include <sched.h>
#include <stddef.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace layer {

namespace {

struct ProcSnap {
    uint16_t pid, ppid;
    pid_t    linuxPid;
};

// The layer's own threads carry this name; they are no threads of the
// process as OS/2 counts them.
constexpr char kszLayerThread[] = "(os2layer-";

// The thread's state letter from its host stat line ('?' when unreadable,
// 0 for a thread of the layer's own).
char hostThreadState(pid_t pid, const char *pszTid)
{
    char szPath[64], sz[512];
    snprintf(szPath, sizeof(szPath), "/proc/%d/task/%s/stat", int(pid), pszTid);
    int fd = open(szPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return '?';
    ssize_t cb = read(fd, sz, sizeof(sz) - 1);
    close(fd);
    if (cb <= 0)
        return '?';
    sz[cb] = '\0';
    const char *pchName = strchr(sz, '(');
    if (pchName && !strncmp(pchName, kszLayerThread, sizeof(kszLayerThread) - 1))
        return 0;
    const char *pch = strrchr(sz, ')');     // the name may hold anything
    return pch && pch[1] == ' ' ? pch[2] : '?';
}

UCHAR os2State(char ch)
{
    switch (ch) {
        case 'R': return QS_STATE_RUNNING;
        case 'T':
        case 't': return QS_STATE_SUSPENDED;
        default: return QS_STATE_BLOCKED;
    }
}

}  // namespace

}  // namespace layer

using namespace layer;

extern "C" APIRET APIENTRY DosQuerySysState(ULONG EntityList, ULONG EntityLevel, PID pid, TID tid, PVOID pDataBuf,
                                            ULONG cbBuf)
{
    if (!pDataBuf || EntityList != QS_PROCESS || EntityLevel != 0 || tid != 0)
        return ERROR_INVALID_PARAMETER;
    static ProcSnap s_aSnap[kMaxProcs];     // under the lock below
    static int s_fLock;
    while (__atomic_exchange_n(&s_fLock, 1, __ATOMIC_ACQUIRE))
        sched_yield();
    unsigned cProcs = 0;
    {
        SysLock lock;
        for (const ProcEntry &e : sys()->procs.a)
            if (e.enmState == kProcAlive && (pid == 0 || e.pid == pid) && hostAlive(e))
                s_aSnap[cProcs++] = ProcSnap{uint16_t(e.pid), uint16_t(e.ppid), e.linuxPid};
    }
    char *pb = static_cast<char *>(pDataBuf), *pbEnd = pb + cbBuf;
    APIRET rc = NO_ERROR;
    for (unsigned i = 0; i < cProcs && rc == NO_ERROR; i++) {
        if (pbEnd - pb < ptrdiff_t(sizeof(QSPREC))) {
            rc = ERROR_BUFFER_OVERFLOW;
            break;
        }
        QSPREC *pRec = reinterpret_cast<QSPREC *>(pb);
        memset(pRec, 0, sizeof(*pRec));
        pRec->RecType = QS_PROCESS;
        pRec->pid = s_aSnap[i].pid;
        pRec->ppid = s_aSnap[i].ppid;
        pRec->pThrdRec = reinterpret_cast<PQSTREC>(pRec + 1);
        pb += sizeof(QSPREC);
        char szDir[48];
        snprintf(szDir, sizeof(szDir), "/proc/%d/task", int(s_aSnap[i].linuxPid));
        DIR *pDir = opendir(szDir);
        if (!pDir)
            continue;       // it ended meanwhile: no threads
        while (struct dirent *pEnt = readdir(pDir)) {
            if (pEnt->d_name[0] < '0' || pEnt->d_name[0] > '9')
                continue;
            if (pbEnd - pb < ptrdiff_t(sizeof(QSTREC))) {
                rc = ERROR_BUFFER_OVERFLOW;
                break;
            }
            const char chState = hostThreadState(s_aSnap[i].linuxPid, pEnt->d_name);
            if (!chState)
                continue;
            QSTREC *pThrd = reinterpret_cast<QSTREC *>(pb);
            memset(pThrd, 0, sizeof(*pThrd));
            pThrd->RecType = QS_THREAD;
            pThrd->tid = USHORT(pRec->cTCB + 1);
            pThrd->state = os2State(chState);
            pRec->cTCB++;
            pb += sizeof(QSTREC);
        }
        closedir(pDir);
    }
    if (rc == NO_ERROR) {
        if (pbEnd - pb < ptrdiff_t(sizeof(ULONG)))
            rc = ERROR_BUFFER_OVERFLOW;
        else
            *reinterpret_cast<ULONG *>(pb) = QS_END;
    }
    __atomic_store_n(&s_fLock, 0, __ATOMIC_RELEASE);
    return rc;
}
