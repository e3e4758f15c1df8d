// popen: a command run through the default shell with a pipe at its
// standard input or output, the other end of which becomes a stream.
//
// The child inherits its parent's table, so the pipe's end is put at the
// parent's own descriptor 0 or 1 while the child starts, and the parent's
// descriptor is put back afterwards.  Meanwhile the standard stream of
// that descriptor stays locked, so other threads' I/O through it waits
// instead of going into the pipe, and popen calls run one at a time
// (descriptors used directly, not through the stream, are not held).
#include "stdio_impl.h"
#include <sys/smutex.h>
#include <fcntl.h>
#include <process.h>
#include <unistd.h>

extern "C" int __libc_Back_processGetDefaultShell(char *pszShell, __SIZE_TYPE__ cbShell, __SIZE_TYPE__ *poffName,
                                                  char *pszOpt, __SIZE_TYPE__ cbOpt);

namespace {

constinit _fmutex g_mtxPopen = {};
constinit _smutex g_smtxInit = 0;
constinit bool g_fInited = false;

class PopenLock {
public:
    PopenLock()
    {
        if (!__atomic_load_n(&g_fInited, __ATOMIC_ACQUIRE)) {
            _smutex_request(&g_smtxInit);
            if (!g_fInited && _fmutex_create2(&g_mtxPopen, 0, "popen") == 0)
                __atomic_store_n(&g_fInited, true, __ATOMIC_RELEASE);
            _smutex_release(&g_smtxInit);
        }
        m_fHeld = g_fInited && _fmutex_request(&g_mtxPopen, _FMR_IGNINT) == 0;
    }
    ~PopenLock()
    {
        if (m_fHeld)
            _fmutex_release(&g_mtxPopen);
    }
    PopenLock(const PopenLock &) = delete;
    PopenLock &operator=(const PopenLock &) = delete;

private:
    bool m_fHeld;
};

// Puts the caller's descriptor back, keeping errno.
void restore(int fdCopy, int fFlags, int fdTarget)
{
    stdio::KeepErrno errnoKept;
    dup2(fdCopy, fdTarget);
    close(fdCopy);
    fcntl(fdTarget, F_SETFD, fFlags);
    errnoKept.restore();
}

// The stream on the parent's end with the child started; NULL with errno.
// *pfChildClosed tells the caller the child's end is gone, *pfParentClosed
// the parent's.
FILE *makePipe(int fdParent, int fdChild, int fdTarget, const char *pszCommand, const char *pszMode,
               bool *pfChildClosed, bool *pfParentClosed)
{
    fcntl(fdParent, F_SETFD, FD_CLOEXEC);
    int fFlags = fcntl(fdTarget, F_GETFD);
    if (fFlags == -1)
        return nullptr;
    int fdCopy = dup(fdTarget);
    if (fdCopy == -1)
        return nullptr;
    fcntl(fdCopy, F_SETFD, FD_CLOEXEC);
    if (dup2(fdChild, fdTarget) != fdTarget) {
        restore(fdCopy, fFlags, fdTarget);
        stdio::setErrno(EBADF);
        return nullptr;
    }
    *pfChildClosed = true;
    if (close(fdChild) == -1) {
        restore(fdCopy, fFlags, fdTarget);
        return nullptr;
    }
    FILE *pStream = fdopen(fdParent, pszMode);
    if (!pStream) {
        restore(fdCopy, fFlags, fdTarget);
        return nullptr;
    }
    char szShell[260], szOpt[8];
    __SIZE_TYPE__ offName = 0;
    int rc = __libc_Back_processGetDefaultShell(szShell, sizeof(szShell), &offName, szOpt, sizeof(szOpt));
    if (rc) {
        fclose(pStream);
        *pfParentClosed = true;
        restore(fdCopy, fFlags, fdTarget);
        stdio::setErrno(-rc);
        return nullptr;
    }
    int pid = spawnlp(P_NOWAIT, szShell, szShell + offName, szOpt, pszCommand, (char *)nullptr);
    if (pid == -1) {
        stdio::KeepErrno errnoKept;
        fclose(pStream);
        *pfParentClosed = true;
        restore(fdCopy, fFlags, fdTarget);
        errnoKept.restore();
        return nullptr;
    }
    pStream->_pid = pid;
    restore(fdCopy, fFlags, fdTarget);
    return pStream;
}

}  // namespace

extern "C" FILE *_std_popen(const char *pszCommand, const char *pszMode)
{
    if (!pszMode || (pszMode[0] != 'r' && pszMode[0] != 'w')) {
        stdio::setErrno(EINVAL);
        return nullptr;
    }
    int afd[2];
    if (pipe(afd) != 0)
        return nullptr;
    if (fcntl(afd[0], F_SETFD, FD_CLOEXEC) == -1 || fcntl(afd[1], F_SETFD, FD_CLOEXEC) == -1) {
        stdio::KeepErrno errnoKept;
        close(afd[0]);
        close(afd[1]);
        errnoKept.restore();
        return nullptr;
    }
    const bool fRead = pszMode[0] == 'r';
    const int fdParent = fRead ? afd[0] : afd[1], fdChild = fRead ? afd[1] : afd[0];
    bool fChildClosed = false, fParentClosed = false;
    FILE *pStream;
    {
        PopenLock lockPopen;
        stdio::Lock lockStd(fRead ? __stdoutp : __stdinp);
        pStream = makePipe(fdParent, fdChild, fRead ? 1 : 0, pszCommand, pszMode, &fChildClosed, &fParentClosed);
    }
    if (!pStream) {
        stdio::KeepErrno errnoKept;
        if (!fChildClosed)
            close(fdChild);
        if (!fParentClosed)
            close(fdParent);
        errnoKept.restore();
    }
    return pStream;
}
