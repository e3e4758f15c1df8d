// Closing and duplicating descriptors, importing a native handle, and the
// native path of a descriptor.
#include "desc.h"

#include <string.h>

namespace {

using namespace fh;

// The record of a new native duplicate at fhNew, from the source's: its
// state and look-ahead byte, but inheritable.  0 or a negated errno; the
// new handle is closed on failure.
int recordDuplicate(__LIBC_PFILEHANDLE pSrc, int fhNew)
{
    __LIBC_PFILEHANDLE pNew;
    // A duplicate starts without close-on-exec, whatever the source has, as dup requires.
    unsigned fFlags = pSrc->fFlags & ~__LIBC_FH_NOINHERIT_BOTH;
    // No operations are passed, so placeLocked opens no null-device handle and simply puts the
    // record at the handle that DosDupHandle made.
    if (__libc_FHAllocate(fhNew, fFlags, sizeof(__LIBC_FILEHANDLE), nullptr, &pNew, nullptr) != 0) {
        int iErr = *_errno();
        DosClose(HFILE(fhNew));
        return -iErr;
    }
    pNew->fFlags = fFlags;
    pNew->iLookAhead = pSrc->iLookAhead;
    pNew->Inode = pSrc->Inode;
    pNew->Dev = pSrc->Dev;
    // Each record gives back one reference and frees its own path when destroyed, so neither may
    // be shared. If the path copy fails the duplicate still works, but __libc_Back_ioFHToPath
    // answers -ENOSYS for it.
    pNew->pFsInfo = pSrc->pFsInfo ? __libc_back_fsInfoObjAddRef(pSrc->pFsInfo) : nullptr;
    pNew->pszNativePath = pSrc->pszNativePath ? _hstrdup(pSrc->pszNativePath) : nullptr;
    return fhNew;
}

// DosDupHandle, growing the handle limit when it is full.
APIRET dupHandle(int fh, HFILE *phfNew)
{
    APIRET rc;
    // Starts from the caller's number on each try and grows the limit at most three times, so
    // there are four tries in all.
    for (unsigned cRetries = 0;; cRetries++) {
        HFILE hfNew = *phfNew;
        rc = SafeDosDupHandle(HFILE(fh), &hfNew);
        if (rc == NO_ERROR)
            *phfNew = hfNew;
        if (rc != ERROR_TOO_MANY_OPEN_FILES || cRetries >= 3 || __libc_FHMoreHandles() != 0)
            return rc;
    }
}

int dupTo(int fh, int fhTarget)
{
    Use src(fh);
    if (src.rc)
        return src.rc;
    // A kind with operations makes both the new handle and its record itself.
    if (src->pOps) {
        if (!src->pOps->pfnDuplicate)
            return -EOPNOTSUPP;
        int fhNew = fhTarget;
        int rc = src->pOps->pfnDuplicate(src.pFH, fh, &fhNew);
        return rc ? negErrno(rc) : fhNew;
    }
    // 0xffffffff asks DosDupHandle for any free handle; another value names the target, and OS/2
    // closes what is open there.
    HFILE hfNew = fhTarget == -1 ? HFILE(0xffffffff) : HFILE(fhTarget);
    if (APIRET rc = dupHandle(fh, &hfNew))
        return -int(__libc_native2errno(rc));
    return recordDuplicate(src.pFH, int(hfNew));
}

}  // namespace

extern "C" {

int __close(int fh)
{
    return __libc_FHClose(fh) ? -1 : 0;
}

int _std_close(int fh)
{
    return __close(fh);
}

int __dup(int fh)
{
    return frontEnd(dupTo(fh, -1));
}

int _std_dup(int fh)
{
    return __dup(fh);
}

int __dup2(int fh, int fhTarget)
{
    if (fhTarget < 0)
        return setErrno(EBADF);
    // The source is checked before the target is touched, so a bad source leaves the target open.
    __LIBC_PFILEHANDLE pFH;
    if (int rc = __libc_FHEx(fh, &pFH))
        return setErrno(-rc);
    // Nothing is closed or copied here. A plain handle is still queried, because its record can
    // outlast it.
    if (fhTarget == fh) {
        ULONG fMode;
        if (!pFH->pOps)
            if (APIRET rc = SafeDosQueryFHState(HFILE(fh), &fMode))
                return setErrno(int(__libc_native2errno(rc)));
        return fhTarget;
    }
    if (int rc = __libc_FHEnsureHandles(fhTarget))
        return setErrno(rc > 0 ? int(__libc_native2errno(unsigned(rc))) : EBADF);
    __LIBC_PFILEHANDLE pTarget;
    // A target with operations needs its own close to run first. A plain one is left to
    // DosDupHandle, and its record is replaced in placeLocked.
    if (__libc_FHEx(fhTarget, &pTarget) == 0 && pTarget->pOps && __libc_FHClose(fhTarget) != 0)
        return -1;
    return frontEnd(dupTo(fh, fhTarget));
}

int _std_dup2(int fh, int fhTarget)
{
    return __dup2(fh, fhTarget);
}

int _imphandle(int fh)
{
    return __libc_FH(fh) ? fh : -1;
}

int __libc_Back_ioFHToPath(int fh, char *pszPath, unsigned cbPath)
{
    Use use(fh);
    if (use.rc)
        return use.rc;
    const char *pszNative = use->pszNativePath;
    if (!pszNative)
        return -ENOSYS;
    unsigned cch = unsigned(strlen(pszNative));
    // The nul must fit too: "C:/a" with cbPath 4 stores "C:/" and returns -EOVERFLOW. With cbPath
    // 0 nothing is written.
    if (cch >= cbPath) {
        if (cbPath) {
            memcpy(pszPath, pszNative, cbPath - 1);
            pszPath[cbPath - 1] = '\0';
        }
        return -EOVERFLOW;
    }
    memcpy(pszPath, pszNative, cch + 1);
    return 0;
}

}  // extern "C"
