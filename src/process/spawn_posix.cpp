// __spawni, posix_spawn and posix_spawnp.
//
// A child inherits its parent's descriptor table as it is when it starts,
// so the file actions are carried out on the caller's own table just
// before a P_NOWAIT spawn and undone right after it.  Descriptors the
// actions displace are parked on spare descriptors (close-on-exec, so the
// child never sees them) and put back afterwards.
#include "spawn_posix.h"
#include "fh.h"
#include <assert.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int kfdLimit = 65536;

struct RestoreAction {
    int fdClose;            // to close afterwards, or -1
    int fdRestore;          // to put back, or -1
    int fdSaved;            // the spare copy of it, or -1
    int fSavedCoE;          // its descriptor flags before
};

bool isOpen(int fd)
{
    __LIBC_PFILEHANDLE pFH;
    return __libc_FHEx(fd, &pFH) == 0;
}

// Parks a descriptor that is open on a spare one: 0, or -1 when it cannot.
int saveHandle(int fd, int fdSpare, RestoreAction &ra)
{
    int fFlags = _std_fcntl(fd, F_GETFD);
    if (fFlags < 0)
        return 0;
    int fdCopy = _std_fcntl(fd, F_DUPFD, fdSpare);
    if (fdCopy < 0)
        return -1;
    // The copy is never the child's, whatever the descriptor's own flag.
    if (_std_fcntl(fdCopy, F_SETFD, FD_CLOEXEC) < 0) {
        _std_close(fdCopy);
        return -1;
    }
    ra.fdRestore = fd;
    ra.fdSaved = fdCopy;
    ra.fSavedCoE = fFlags;
    return 0;
}

void restoreHandle(RestoreAction &ra)
{
    if (ra.fdClose >= 0) {
        int rc = _std_close(ra.fdClose);
        assert(rc == 0);
        (void)rc;
    }
    if (ra.fdSaved >= 0) {
        int rc = _std_dup2(ra.fdSaved, ra.fdRestore);
        assert(rc == ra.fdRestore);
        rc = _std_close(ra.fdSaved);
        assert(rc == 0);
        rc = _std_fcntl(ra.fdRestore, F_SETFD, ra.fSavedCoE);
        assert(rc != -1);
        (void)rc;
    }
}

// The lowest descriptor of the spare copies: the opens and the dup2s to
// any number take the lowest free descriptors, which stay free for them.
int spareStart(const __spawn_action *paActs, int cActs, int cNeeded)
{
    int fd = 0;
    for (; fd < kfdLimit; fd++) {
        bool fTarget = false, fClosed = false;
        for (int i = 0; i < cActs && !fTarget; i++) {
            const __spawn_action &a = paActs[i];
            fTarget = (a.tag == spawn_do_open && a.action.open_action.fd == fd)
                      || (a.tag == spawn_do_dup2 && a.action.dup2_action.newfd == fd);
            fClosed = fClosed || (a.tag == spawn_do_close && a.action.close_action.fd == fd);
        }
        if (fTarget)
            continue;
        if ((fClosed || !isOpen(fd)) && --cNeeded < 0)
            break;
    }
    return fd;
}

// One action; 0, or -1 when it failed.
int apply(const __spawn_action &a, int fdSpare, RestoreAction &ra)
{
    switch (a.tag) {
    case spawn_do_close: {
        int fd = a.action.close_action.fd;
        if (saveHandle(fd, fdSpare, ra))
            return -1;
        if (_std_close(fd) != 0) {
            restoreHandle(ra);
            ra = RestoreAction{-1, -1, -1, 0};
            return -1;
        }
        return 0;
    }
    case spawn_do_dup2: {
        int fdNew = a.action.dup2_action.newfd;
        if (saveHandle(fdNew, fdSpare, ra))
            return -1;
        if (_std_dup2(a.action.dup2_action.fd, fdNew) != fdNew) {
            restoreHandle(ra);
            ra = RestoreAction{-1, -1, -1, 0};
            return -1;
        }
        ra.fdClose = fdNew;
        return 0;
    }
    default: {
        const auto &o = a.action.open_action;
        int fdOpened = _std_open(o.path, o.oflag, o.mode);
        if (fdOpened < 0)
            return -1;
        if (fdOpened == o.fd || o.fd == -1) {
            ra.fdClose = fdOpened;
            return 0;
        }
        if (saveHandle(o.fd, fdSpare, ra)) {
            _std_close(fdOpened);
            return -1;
        }
        if (_std_dup2(fdOpened, o.fd) != o.fd) {
            _std_close(fdOpened);
            restoreHandle(ra);
            ra = RestoreAction{-1, -1, -1, 0};
            return -1;
        }
        if (ra.fdSaved < 0)
            ra.fdClose = o.fd;
        _std_close(fdOpened);
        return 0;
    }
    }
}

// What the attributes ask of the child, or the reason it cannot be done.
int extrasOf(const posix_spawnattr_t *pAttr, spawn::Extras &ex)
{
    sigemptyset(&ex.SigSetDefault);
    ex.fResetIds = false;
    if (!pAttr)
        return 0;
    short fFlags = pAttr->__flags;
    if (fFlags & ~spawnposix::kfKnownFlags)
        return EINVAL;
    // No scheduling policies; a child starts with no signal blocked and in
    // its parent's group, which cannot be changed here.
    if (fFlags & (POSIX_SPAWN_SETSCHEDPARAM | POSIX_SPAWN_SETSCHEDULER))
        return ENOTSUP;
    if ((fFlags & POSIX_SPAWN_SETSIGMASK) && !sig::empty(pAttr->__ss))
        return ENOTSUP;
    if ((fFlags & POSIX_SPAWN_SETPGROUP) && pAttr->__pgrp != _std_getpgrp())
        return ENOTSUP;
    if (fFlags & POSIX_SPAWN_SETSIGDEF)
        ex.SigSetDefault = pAttr->__sd;
    ex.fResetIds = fFlags & POSIX_SPAWN_RESETIDS;
    return 0;
}

int spawnNow(pid_t *ppid, const char *pszPath, char *const *papszArgv, char *const *papszEnv, int fSearch,
             const spawn::Extras &ex)
{
    char szFound[260];
    if (fSearch) {
        if (_path2(pszPath, ".exe", szFound, sizeof(szFound)) != 0)
            return *_errno();
        pszPath = szFound;
    }
    int pid = spawn::spawnveExtras(P_NOWAIT, pszPath, papszArgv, papszEnv, &ex);
    if (pid < 0)
        return *_errno();
    if (ppid)
        *ppid = pid;
    return 0;
}

}  // namespace

extern "C" {

int __spawni(pid_t *ppid, const char *pszPath, const posix_spawn_file_actions_t *pActs,
             const posix_spawnattr_t *pAttr, char *const *papszArgv, char *const *papszEnv, int fSearch)
{
    spawn::Extras ex;
    if (int rc = extrasOf(pAttr, ex))
        return rc;
    if (!pActs || !pActs->__used)
        return spawnNow(ppid, pszPath, papszArgv, papszEnv, fSearch, ex);

    const __spawn_action *paActs = pActs->__actions;
    const int cActs = pActs->__used;
    int cNeeded = 0;
    for (int i = 0; i < cActs; i++) {
        const __spawn_action &a = paActs[i];
        bool fBad = (a.tag == spawn_do_close && !isOpen(a.action.close_action.fd))
                    || (a.tag == spawn_do_dup2 && !isOpen(a.action.dup2_action.fd));
        if (fBad) {
            *_errno() = EINVAL;
            return EINVAL;
        }
        cNeeded += a.tag == spawn_do_open || (a.tag == spawn_do_dup2 && a.action.dup2_action.newfd == -1);
    }
    auto *paRestore = static_cast<RestoreAction *>(_hmalloc(unsigned(cActs) * sizeof(RestoreAction)));
    if (!paRestore)
        return *_errno() = ENOMEM;
    for (int i = 0; i < cActs; i++)
        paRestore[i] = RestoreAction{-1, -1, -1, 0};
    const int fdSpare = spareStart(paActs, cActs, cNeeded);

    int rc = 0, cApplied = 0;
    for (; cApplied < cActs; cApplied++)
        if (apply(paActs[cApplied], fdSpare, paRestore[cApplied]) != 0) {
            rc = *_errno() = EINVAL;
            break;
        }
    if (!rc)
        rc = spawnNow(ppid, pszPath, papszArgv, papszEnv, fSearch, ex);

    // Back as it was, from the last action to the first.
    const int iErrSaved = *_errno();
    for (int i = cApplied - 1; i >= 0; i--)
        restoreHandle(paRestore[i]);
    *_errno() = iErrSaved;
    _std_free(paRestore);
    return rc;
}

int posix_spawn(pid_t *ppid, const char *pszPath, const posix_spawn_file_actions_t *pActs,
                const posix_spawnattr_t *pAttr, char *const *papszArgv, char *const *papszEnv)
{
    return __spawni(ppid, pszPath, pActs, pAttr, papszArgv, papszEnv, 0);
}

int posix_spawnp(pid_t *ppid, const char *pszFile, const posix_spawn_file_actions_t *pActs,
                 const posix_spawnattr_t *pAttr, char *const *papszArgv, char *const *papszEnv)
{
    return __spawni(ppid, pszFile, pActs, pAttr, papszArgv, papszEnv, 1);
}

}  // extern "C"
