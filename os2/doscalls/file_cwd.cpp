// The current drive and the current directory of each drive.
//
// Every process has them in its slot of the system's shared state, beside
// its entry in the process table: other processes must not remove or move
// a directory that is current somewhere.  A child started by DosExecPgm
// begins with its parent's; a process started from Linux with the drive
// and directory that hold the host's working directory.
#include "fs.h"
#include "proc.h"
#include "../common/mutex_guard.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace layer::fs {

namespace {

// Serialises this process's changes and reads of its own slot; the system
// lock is taken inside it when the slot changes, for other processes.
pthread_mutex_t g_mtxCwd = PTHREAD_MUTEX_INITIALIZER;
FsProcSlot g_slotEarly = {0, 0, 2, {}};     // before the process has its slot: C:'s root
FsProcSlot *g_pSlot = &g_slotEarly;

FsProcSlot *slotOfLocked(ULONG pid)
{
    ProcEntry *pEntry = procFind(pid);
    return pEntry ? &sys()->fs.aProc[pEntry - sys()->procs.a] : nullptr;
}

// The host's working directory as a drive and a directory below its root.
void fromHost(FsProcSlot &slot)
{
    char szCwd[PATH_MAX];
    unsigned iDrive;
    const char *pszRest;
    Drive drv;
    if (getcwd(szCwd, sizeof(szCwd)) && driveOfHost(szCwd, &iDrive, &pszRest) && driveGet(iDrive, drv)
        && strlen(pszRest) < kCchCurDir) {
        slot.iDrive = iDrive;
        if (*pszRest == '/')
            pszRest++;
        char *pszOut = slot.aszDir[iDrive];
        for (; *pszRest; pszRest++) {
            char ch = *pszRest == '/' ? '\\' : *pszRest;
            *pszOut++ = drv.fShortNames && ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch;
        }
        *pszOut = '\0';
        return;
    }
    // Outside every drive: the boot drive's root, or the first drive's.
    slot.iDrive = knobs().uBootDrive - 1;
    if (!driveGet(slot.iDrive, drv))
        for (unsigned i = 0; i < 26; i++)
            if (driveGet(i, drv)) {
                slot.iDrive = i;
                break;
            }
}

// Does the canonical host path lie at or below the canonical directory?
bool within(const char *pszReal, const char *pszRealDir)
{
    size_t cch = strlen(pszRealDir);
    if (cch == 1)
        return true;                        // the host's root holds everything
    return !strncmp(pszReal, pszRealDir, cch) && (pszReal[cch] == '/' || !pszReal[cch]);
}

// The drives' roots as the host resolves them, found once per root.
bool rootWithin(unsigned iDrive, const char *pszRealDir)
{
    static pthread_mutex_t s_mtx = PTHREAD_MUTEX_INITIALIZER;
    static struct {
        char szKnob[256];
        char szReal[PATH_MAX];
        bool fReal;
    } s_aRoot[26];
    Drive drv;
    if (!driveGet(iDrive, drv))
        return false;
    MutexGuard guard(&s_mtx);
    auto &r = s_aRoot[iDrive];
    if (strcmp(r.szKnob, drv.pszRoot) != 0) {
        snprintf(r.szKnob, sizeof(r.szKnob), "%s", drv.pszRoot);
        r.fReal = realpath(drv.cchRoot ? drv.pszRoot : "/", r.szReal) != nullptr;
    }
    return r.fReal && within(r.szReal, pszRealDir);
}

}  // namespace

unsigned curDrive()
{
    return __atomic_load_n(&g_pSlot->iDrive, __ATOMIC_RELAXED);
}

void curDirGet(unsigned iDrive, char *pszDir, size_t cbDir)
{
    MutexGuard guard(&g_mtxCwd);
    snprintf(pszDir, cbDir, "%s", g_pSlot->aszDir[iDrive]);
}

bool curDirInUse(const char *pszHostDir)
{
    char szTarget[PATH_MAX];
    if (!realpath(*pszHostDir ? pszHostDir : "/", szTarget))
        return false;
    char szReal[PATH_MAX];
    for (unsigned i = 0; i < 26; i++)
        if (rootWithin(i, szTarget))
            return true;
    SysLock lock;
    ProcTable &procs = sys()->procs;
    for (unsigned iProc = 0; iProc < procs.a.cUsed; iProc++) {
        const ProcEntry &e = procs.a[iProc];
        const FsProcSlot &slot = sys()->fs.aProc[iProc];
        if ((e.enmState != kProcAlive && e.enmState != kProcStarting) || slot.pid != e.pid)
            continue;
        for (unsigned i = 0; i < 26; i++) {
            Drive drv;
            if (!slot.aszDir[i][0] || !driveGet(i, drv))
                continue;
            char szHost[kCbHost];
            int cch = snprintf(szHost, sizeof(szHost), "%.*s/%s", int(drv.cchRoot), drv.pszRoot, slot.aszDir[i]);
            for (int j = int(drv.cchRoot); j < cch; j++)
                if (szHost[j] == '\\')
                    szHost[j] = '/';
            if (realpath(szHost, szReal) && within(szReal, szTarget) && hostAlive(e))
                return true;
        }
    }
    return false;
}

void curDirInheritLocked(ULONG pidChild)
{
    FsProcSlot *pChild = slotOfLocked(pidChild);
    if (!pChild || pChild == g_pSlot)
        return;
    memcpy(pChild, g_pSlot, sizeof(*pChild));
    pChild->pid = pidChild;
    pChild->fInherited = 1;
}

}  // namespace layer::fs

namespace layer {

void fsInit()
{
    using namespace fs;
    MutexGuard guard(&g_mtxCwd);
    SysLock lock;
    FsProcSlot *pSlot = slotOfLocked(g_proc.pid);
    if (!pSlot)
        fatal("the process has no entry for its current directories");
    if (pSlot->pid != g_proc.pid || !pSlot->fInherited || pSlot->iDrive >= 26) {
        memset(pSlot, 0, sizeof(*pSlot));
        pSlot->pid = g_proc.pid;
        fromHost(*pSlot);
    }
    pSlot->fInherited = 0;
    g_pSlot = pSlot;
}

}  // namespace layer

using namespace layer;
using namespace layer::fs;

extern "C" {

APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical)
{
    if (!pdisknum || !plogical)
        return ERROR_INVALID_PARAMETER;
    *pdisknum = curDrive() + 1;
    *plogical = driveMap();
    return NO_ERROR;
}

APIRET APIENTRY DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf)
{
    if (disknum > 26)
        return ERROR_INVALID_DRIVE;
    if (!pcbBuf)
        return ERROR_INVALID_PARAMETER;
    unsigned iDrive = disknum ? disknum - 1 : curDrive();
    Drive drv;
    if (!driveGet(iDrive, drv))
        return ERROR_INVALID_DRIVE;
    char szDir[kCchCurDir];
    curDirGet(iDrive, szDir, sizeof(szDir));
    ULONG cb = ULONG(strlen(szDir) + 1);
    if (*pcbBuf < cb) {
        *pcbBuf = cb;
        return ERROR_BUFFER_OVERFLOW;
    }
    if (!pBuf)
        return ERROR_INVALID_PARAMETER;
    memcpy(pBuf, szDir, cb);
    return NO_ERROR;
}

APIRET APIENTRY DosSetCurrentDir(PCSZ pszDir)
{
    Name n;
    if (APIRET rc = resolve(pszDir, n))
        return rc;
    if (!n.fExists || !isDir(n.stx))
        return ERROR_PATH_NOT_FOUND;
    MutexGuard guard(&g_mtxCwd);
    SysLock lock;
    strcpy(g_pSlot->aszDir[n.drv.iDrive], n.szOs2 + 3);
    return NO_ERROR;
}

APIRET APIENTRY DosSetDefaultDisk(ULONG disknum)
{
    Drive drv;
    if (disknum < 1 || !driveGet(disknum - 1, drv))
        return ERROR_INVALID_DRIVE;
    MutexGuard guard(&g_mtxCwd);
    SysLock lock;
    __atomic_store_n(&g_pSlot->iDrive, disknum - 1, __ATOMIC_RELAXED);
    return NO_ERROR;
}

}  // extern "C"
