// The open files of the system: one entry per handle of every process, in
// the shared state, so that share modes hold between handles and
// processes.  A new open conflicts with an existing one when either denies
// what the other one's access needs; open files cannot be deleted or
// moved.  Entries of processes that died without closing are dropped when
// they are met.
#include "fs.h"
#include "proc.h"

#include <fcntl.h>

namespace layer::fs {

namespace {

constexpr unsigned kRead = 1, kWrite = 2;

unsigned accessOf(ULONG fsMode)
{
    switch (fsMode & 7) {
    case OPEN_ACCESS_READONLY:  return kRead;
    case OPEN_ACCESS_WRITEONLY: return kWrite;
    default:                    return kRead | kWrite;
    }
}

unsigned deniedOf(ULONG fsMode)
{
    switch (fsMode & 0x70) {
    case OPEN_SHARE_DENYREADWRITE: return kRead | kWrite;
    case OPEN_SHARE_DENYWRITE:     return kWrite;
    case OPEN_SHARE_DENYREAD:      return kRead;
    default:                       return 0;
    }
}

inline bool sameFile(const OpenEntry &e, const struct statx &stx)
{
    return e.ino == stx.stx_ino && e.dev == devOf(stx);
}

void removeAt(FsTable &t, unsigned i)
{
    t.aOpen[i] = t.aOpen[--t.cOpens];
}

// An entry that counts: this process's, or one of a live process.  A dead
// one is removed (the caller then looks at index i again).
bool liveOrRemove(FsTable &t, unsigned i)
{
    const OpenEntry &e = t.aOpen[i];
    if (e.pid == g_proc.pid)
        return true;
    ProcEntry *pProc = procFind(e.pid);
    if (pProc && (pProc->enmState == kProcAlive || pProc->enmState == kProcStarting) && hostAlive(*pProc))
        return true;
    removeAt(t, i);
    return false;
}

void closeLocked(FsTable &t, HFILE hFile)
{
    for (unsigned i = 0; i < t.cOpens; i++)
        if (t.aOpen[i].pid == g_proc.pid && t.aOpen[i].hFile == hFile)
            removeAt(t, i--);
}

// The first live entry of the file that pred accepts, or NULL.
template <typename P>
const OpenEntry *findLive(FsTable &t, const struct statx &stx, P pred)
{
    for (unsigned i = 0; i < t.cOpens; i++)
        if (sameFile(t.aOpen[i], stx) && pred(t.aOpen[i])) {
            if (liveOrRemove(t, i))
                return &t.aOpen[i];
            i--;
        }
    return nullptr;
}

}  // namespace

APIRET shareOpen(const struct statx &stx, ULONG fsMode, HFILE hFile, unsigned iDrive)
{
    SysLock lock;
    FsTable &t = sys()->fs;
    unsigned fAccess = accessOf(fsMode), fDenied = deniedOf(fsMode);
    if (findLive(t, stx, [&](const OpenEntry &e) {
            return (fAccess & deniedOf(e.fsMode)) || (accessOf(e.fsMode) & fDenied);
        }))
        return ERROR_SHARING_VIOLATION;
    closeLocked(t, hFile);
    if (t.cOpens == kMaxOpens)
        return ERROR_TOO_MANY_OPEN_FILES;
    OpenEntry &e = t.aOpen[t.cOpens++];
    e.dev = devOf(stx);
    e.ino = stx.stx_ino;
    e.pid = g_proc.pid;
    e.hFile = uint16_t(hFile);
    e.fsMode = uint16_t(fsMode);
    e.iDrive = uint8_t(iDrive);
    return NO_ERROR;
}

void shareOpenFailed(HFILE hFile)
{
    shareClose(hFile);
}

void shareClose(HFILE hFile)
{
    SysLock lock;
    closeLocked(sys()->fs, hFile);
}

void shareDup(HFILE hFrom, HFILE hTo)
{
    SysLock lock;
    FsTable &t = sys()->fs;
    closeLocked(t, hTo);
    for (unsigned i = 0; i < t.cOpens; i++)
        if (t.aOpen[i].pid == g_proc.pid && t.aOpen[i].hFile == hFrom) {
            if (t.cOpens < kMaxOpens) {
                t.aOpen[t.cOpens] = t.aOpen[i];
                t.aOpen[t.cOpens++].hFile = uint16_t(hTo);
            }
            break;
        }
}

bool shareIsOpen(const struct statx &stx)
{
    SysLock lock;
    return findLive(sys()->fs, stx, [](const OpenEntry &) { return true; }) != nullptr;
}

bool shareDeniesWrite(const struct statx &stx)
{
    SysLock lock;
    return findLive(sys()->fs, stx, [](const OpenEntry &e) { return (deniedOf(e.fsMode) & kWrite) != 0; })
           != nullptr;
}

bool shareHandleMode(HFILE hFile, ULONG *pfsMode, unsigned *piDrive)
{
    SysLock lock;
    FsTable &t = sys()->fs;
    for (unsigned i = 0; i < t.cOpens; i++)
        if (t.aOpen[i].pid == g_proc.pid && t.aOpen[i].hFile == hFile) {
            *pfsMode = t.aOpen[i].fsMode;
            *piDrive = t.aOpen[i].iDrive;
            return true;
        }
    return false;
}

void shareInheritLocked(ULONG pidChild)
{
    FsTable &t = sys()->fs;
    unsigned cBefore = t.cOpens;
    for (unsigned i = 0; i < cBefore && t.cOpens < kMaxOpens; i++) {
        const OpenEntry &e = t.aOpen[i];
        if (e.pid != g_proc.pid)
            continue;
        int fFlags = fcntl(e.hFile, F_GETFD);
        if (fFlags < 0 || (fFlags & FD_CLOEXEC))
            continue;
        t.aOpen[t.cOpens] = e;
        t.aOpen[t.cOpens++].pid = pidChild;
    }
}

void shareProcEndedLocked(ULONG pid)
{
    FsTable &t = sys()->fs;
    for (unsigned i = 0; i < t.cOpens; i++)
        if (t.aOpen[i].pid == pid)
            removeAt(t, i--);
}

}  // namespace layer::fs
