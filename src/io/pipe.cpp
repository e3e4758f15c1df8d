// Anonymous pipes.
#include "desc.h"

using namespace fh;

extern "C" {

// The buffer size of pipe(); 0 means 8192.
constinit int _pipe_size = 0;

// Both handles get a record before pafh is written, so a failure closes them and leaves the
// caller's array unchanged. ppFHRead and ppFHWrite may be null.
int __pipe(int *pafh, unsigned cbPipe, __LIBC_PFILEHANDLE *ppFHRead, __LIBC_PFILEHANDLE *ppFHWrite)
{
    if (!pafh)
        return setErrno(EFAULT);
    HFILE hfRead = 0, hfWrite = 0;
    APIRET rc;
    // When the process is out of handles, __libc_FHMoreHandles is asked for more and the creation
    // repeated, at most three times; a nonzero result from it ends the loop with rc still holding
    // the failure.
    for (unsigned cRetries = 0;; cRetries++) {
        rc = SafeDosCreatePipe(&hfRead, &hfWrite, cbPipe);
        if (rc != ERROR_TOO_MANY_OPEN_FILES || cRetries >= 3 || __libc_FHMoreHandles() != 0)
            break;
    }
    if (rc != NO_ERROR)
        return setErrno(int(__libc_native2errno(rc)));
    __LIBC_PFILEHANDLE pRead, pWrite;
    if (__libc_FHAllocate(int(hfRead), __LIBC_FH_TYPE_PIPE | __LIBC_FH_RDONLY, sizeof(__LIBC_FILEHANDLE), nullptr,
                          &pRead, nullptr)) {
        DosClose(hfRead);
        DosClose(hfWrite);
        return -1;
    }
    if (__libc_FHAllocate(int(hfWrite), __LIBC_FH_TYPE_PIPE | __LIBC_FH_WRONLY, sizeof(__LIBC_FILEHANDLE),
                          nullptr, &pWrite, nullptr)) {
        // The cleanup may change errno, so it is saved first. The read end already has a record
        // and goes through __libc_FHClose; the write end has none and is closed directly.
        int iErr = *_errno();
        __libc_FHClose(int(hfRead));
        DosClose(hfWrite);
        return setErrno(iErr);
    }
    pRead->Dev = pWrite->Dev = __LIBC_FH_DEV_PIPE;
    pafh[0] = int(hfRead);
    pafh[1] = int(hfWrite);
    if (ppFHRead)
        *ppFHRead = pRead;
    if (ppFHWrite)
        *ppFHWrite = pWrite;
    return 0;
}

int _std_pipe(int *pafh)
{
    __LIBC_PFILEHANDLE pRead, pWrite;
    if (__pipe(pafh, _pipe_size ? unsigned(_pipe_size) : 8192, &pRead, &pWrite) != 0)
        return -1;
    if (!_fmode_bin) {
        fh::setBits(pRead, __LIBC_FH_TEXT);
        fh::setBits(pWrite, __LIBC_FH_TEXT);
    }
    return 0;
}

}  // extern "C"
