// ioctl, the handle-type and device-information requests, isatty,
// _isterm and setmode.
#include "desc.h"

#include <fcntl.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace fh;

// Routes a control request to the operations table of a descriptor's record when there is one, and
// otherwise answers a few requests from what OS/2 tells of the handle. _std_ioctl goes through
// __ioctl2 and, once that succeeds, copies the request's effect into the record's flags; _isterm
// builds on the handle-type request of __ioctl2. Code that touches a record holds it through a Use
// object and gives up with errno set when that reports an error.
constexpr unsigned kReqHandleType = 32;
constexpr unsigned kReqNonBlock = 0x667e;
constexpr unsigned kReqReadable = 0x667f;
constexpr unsigned kfTermioDefault = 0x8000;   // c_lflag: the untranslated settings
constexpr unsigned kcbTermioLFlag = 12;        // c_lflag behind c_iflag, c_oflag, c_cflag

// The handle type of request 32, or -errno.
int handleType(int fh)
{
    ULONG ulType, fAttr;
    if (APIRET rc = SafeDosQueryHType(HFILE(fh), &ulType, &fAttr))
        return -int(__libc_native2errno(rc));
    switch (ulType & 0xff) {
    case HANDTYPE_FILE:
        return HT_FILE;
    case HANDTYPE_PIPE: {
        ULONG fState;
        APIRET rc = SafeDosQueryNPHState(HFILE(fh), &fState);
        // A named pipe that nobody has connected to still fails this query, so that one error
        // counts as proof of a named pipe; any other error means an unnamed one.
        return rc == NO_ERROR || rc == ERROR_PIPE_NOT_CONNECTED ? HT_NPIPE : HT_UPIPE;
    }
    case HANDTYPE_DEVICE:
        if (fAttr & (DEVATTR_STDIN | DEVATTR_STDOUT))
            return HT_DEV_CON;
        if (fAttr & DEVATTR_NUL)
            return HT_DEV_NUL;
        if (fAttr & DEVATTR_CLOCK)
            return HT_DEV_CLK;
        return HT_DEV_OTHER;
    default:
        return -EINVAL;
    }
}

}  // namespace

extern "C" {

int __ioctl2(int fh, unsigned long ulRequest, int iArg)
{
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    if (use->pOps) {
        if (!use->pOps->pfnIOControl)
            return setErrno(EINVAL);
        int iResult = 0;
        int rc = use->pOps->pfnIOControl(use.pFH, fh, ulRequest, iArg, &iResult);
        return rc ? setErrno(-negErrno(rc)) : iResult;
    }
    // Only the low 16 bits select the request, so bits encoded above them do not matter. iArg
    // carries a pointer to the int that receives the type.
    if ((ulRequest & 0xffff) == kReqHandleType) {
        int iType = handleType(fh);
        if (iType < 0)
            return setErrno(-iType);
        *reinterpret_cast<int *>(iArg) = iType;
        return 0;
    }
    return setErrno(EINVAL);
}

int __ioctl1(int fh, int iCode)
{
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    if (use->pOps || iCode != 0)
        return setErrno(EINVAL);
    ULONG ulType, fAttr;
    if (APIRET rc = SafeDosQueryHType(HFILE(fh), &ulType, &fAttr))
        return setErrno(int(__libc_native2errno(rc)));
    if ((ulType & 0xff) == HANDTYPE_FILE)
        return 0;
    // For example, attributes ending in the hex digit 3 give 0x83; a plain file has already
    // returned 0.
    return int((fAttr & 0xf) | 0x80);
}

int _std_ioctl(int fh, unsigned long ulRequest, ...)
{
    va_list args;
    va_start(args, ulRequest);
    int iArg = va_arg(args, int);
    va_end(args);
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    // errno is cleared first because a failure may show there alone, with a result other than -1.
    // The caller's value comes back only on success.
    KeepErrno errnoKept;
    *_errno() = 0;
    int rc = __ioctl2(fh, ulRequest, iArg);
    if (rc == -1 || *_errno() != 0)
        return rc;
    errnoKept.restore();
    unsigned uReq = ulRequest & 0xffff;
    const void *pvArg = reinterpret_cast<const void *>(iArg);
    // These requests are tested before the null check because their argument is not read here.
    if (uReq >= 9 && uReq <= 11)
        setBits(use.pFH, __LIBC_FH_TERMIOS);
    else if (!pvArg)
        return rc;
    else if (uReq >= 2 && uReq <= 4) {
        unsigned fLFlag = *reinterpret_cast<const unsigned *>(static_cast<const char *>(pvArg) + kcbTermioLFlag);
        // A c_lflag of 0x8000 clears the flag, while 0x0008 sets it.
        if (fLFlag & kfTermioDefault)
            clearBits(use.pFH, __LIBC_FH_TERMIOS);
        else
            setBits(use.pFH, __LIBC_FH_TERMIOS);
    } else if (uReq == kReqNonBlock) {
        if (*static_cast<const int *>(pvArg))
            setBits(use.pFH, __LIBC_FH_NONBLOCK);
        else
            clearBits(use.pFH, __LIBC_FH_NONBLOCK);
    } else if (uReq == kReqReadable && use->iLookAhead != -1)
        ++*reinterpret_cast<int *>(iArg);
    return rc;
}

int _std_isatty(int fh)
{
    Use use(fh);
    // The comma discards setErrno's result, so a bad descriptor gives 0 and not a nonzero value
    // that would read as a terminal.
    if (use.rc)
        return setErrno(-use.rc), 0;
    if (kind(use.pFH) == __LIBC_FH_TYPE_DEV)
        return 1;
    *_errno() = ENOTTY;
    return 0;
}

int _isterm(int fh)
{
    // Stays -1, which is no console, if a back end succeeds without storing a type.
    int iType = -1;
    KeepErrno errnoKept;
    if (__ioctl2(fh, kReqHandleType, int(reinterpret_cast<long>(&iType))) != 0)
        return 0;
    errnoKept.restore();
    return iType == HT_DEV_CON;
}

int _std_setmode(int fh, int fMode)
{
    Use use(fh);
    if (use.rc)
        return setErrno(-use.rc);
    if (fMode != O_BINARY && fMode != O_TEXT)
        return setErrno(EINVAL);
    // Taken before the bits change, since the result reports the previous mode.
    unsigned fOld = use->fFlags;
    if (fMode == O_BINARY) {
        clearBits(use.pFH, __LIBC_FH_TEXT);
        setBits(use.pFH, __LIBC_FH_BINARY);
    } else {
        clearBits(use.pFH, __LIBC_FH_BINARY);
        setBits(use.pFH, __LIBC_FH_TEXT);
    }
    return (fOld & __LIBC_FH_TEXT) ? O_TEXT : O_BINARY;
}

}  // extern "C"
