// The operations of socket descriptors: closing by the shared counts,
// reading and writing through the stack, duplication, the status flags
// with the socket's non-blocking mode, control requests, select and the
// fork child's reference.
#include "tcpip.h"

#include <fcntl.h>

namespace tcpip {

namespace {

// Builds one table of descriptor operations for each stack from templates over the Stack object,
// so a handler knows its stack without looking it up. A handler takes the socket number from the
// handle, calls the stack wrappers and returns 0 or an error, with counts and results going out
// through pointers. Duplicating and forking take a reference in the shared manager and closing
// gives one back. The handle's O_NONBLOCK flag mirrors the mode of the socket, so the paths that
// change one change the other.
inline __LIBC_PSOCKETHANDLE sh(__LIBC_PFILEHANDLE pFH)
{
    return reinterpret_cast<__LIBC_PSOCKETHANDLE>(pFH);
}

// The stack takes an int, and a larger count would turn negative: 0x80000000 is cut to 0x7fffffff,
// and the caller sees a short transfer.
inline int clampCount(__SIZE_TYPE__ cb)
{
    return cb > 0x7fffffff ? 0x7fffffff : int(cb);
}

// The socket stays open in the stack for the processes that still hold it;
// only the last holder closes it.
template <Stack &S>
int sockClose(__LIBC_PFILEHANDLE pFH, int)
{
    int iSocket = sh(pFH)->iSocket;
    int rc = 0;
    // allocate marks a handle kiUncounted until its socket is counted, and cleanup does so after
    // its release; such a handle has no reference to give back.
    if (iSocket != kiUncounted) {
        int cRefs = __libc_spmSocketDeref(iSocket);
        // The upper 16 bits of the count are this process's own holds. 0 means that nobody is
        // left, 0x00000002 that only others hold the socket, and 0x00010002 that this process
        // still has it through another descriptor, so nothing more is done.
        if (cRefs == 0) {
            if (stackSoclose(S, iSocket) < 0) {
                rc = failure(S);
                // These errors leave nothing to hold on to. After another one the socket is still
                // open, so the reference just dropped is taken again.
                if (rc != -EBADF && rc != -EALREADY && rc != -ENOTSOCK)
                    __libc_spmSocketRef(iSocket);
            }
        } else if (cRefs > 0 && cRefs < 0x10000) {
            // Others hold it, this process no longer does.
            int iKept = stackErrno(S);
            int fRemoved = stackRemoveSocketFromList(S, iSocket);
            // The list call may have changed the stack's errno, so the earlier value is put back.
            stackSetErrno(S, iKept);
            rc = fRemoved ? 0 : -EBADF;
        } else if (cRefs < 0)
            rc = cRefs;
    }
    // A handle whose close failed otherwise stays on the list, where cleanup finds it when the
    // process ends.
    if (rc == 0 || rc == -EBADF || rc == -ENOTSOCK)
        unlink(S, sh(pFH));
    return rc;
}

template <Stack &S>
int sockRead(__LIBC_PFILEHANDLE pFH, int, void *pv, __SIZE_TYPE__ cb, __SIZE_TYPE__ *pcbRead)
{
    int c = stackRecv(S, sh(pFH)->iSocket, pv, clampCount(cb), 0);
    *pcbRead = c < 0 ? 0 : (__SIZE_TYPE__)c;
    return c < 0 ? failure(S) : 0;
}

template <Stack &S>
int sockWrite(__LIBC_PFILEHANDLE pFH, int, const void *pv, __SIZE_TYPE__ cb, __SIZE_TYPE__ *pcbWritten)
{
    int c = stackSend(S, sh(pFH)->iSocket, pv, clampCount(cb), 0);
    *pcbWritten = c < 0 ? 0 : (__SIZE_TYPE__)c;
    return c < 0 ? failure(S) : 0;
}

// The copy is inheritable whatever the original is.
template <Stack &S>
int sockDuplicate(__LIBC_PFILEHANDLE pFH, int, int *pfhNew)
{
    __LIBC_PFILEHANDLE pNew;
    int fhWanted = *pfhNew;
    int rc = allocate(S, fhWanted, sh(pFH)->iSocket, __LIBC_FH_TYPE_SOCKET | __LIBC_FH_RDWR, 0, pfhNew, &pNew);
    if (rc)
        return rc;
    // Both descriptors name the same socket and so share its mode; O_NONBLOCK has to come along
    // with the flags.
    pNew->fFlags = pFH->fFlags & ~unsigned(__LIBC_FH_NOINHERIT_BOTH);
    pNew->iLookAhead = pFH->iLookAhead;
    pNew->Inode = pFH->Inode;
    pNew->Dev = pFH->Dev;
    return 0;
}

int setNonBlocking(Stack &s, int iSocket, bool fOn)
{
    int i = fOn;
    return stackIoctl(s, iSocket, s.fNewer ? kulFionbio : 0x667eUL, &i, sizeof(i));
}

// A change of O_NONBLOCK goes to the socket first, and is taken back there
// when the flags cannot be stored.
template <Stack &S>
int sockFileControl(__LIBC_PFILEHANDLE pFH, int fh, int iRequest, int iArg, int *prc)
{
    switch (iRequest) {
    case F_SETFL: {
        bool fOld = (pFH->fFlags & O_NONBLOCK) != 0, fNew = (iArg & O_NONBLOCK) != 0;
        if (fOld == fNew)
            return __libc_Back_ioFileControlStandard(pFH, fh, iRequest, iArg, prc);
        int iSocket = sh(pFH)->iSocket;
        if (setNonBlocking(S, iSocket, fNew) < 0) {
            *prc = -1;
            return failure(S);
        }
        int rc = __libc_Back_ioFileControlStandard(pFH, fh, iRequest, iArg, prc);
        if (rc)
            setNonBlocking(S, iSocket, fOld);
        return rc;
    }
    case F_GETFD:
    case F_SETFD:
    case F_GETFL:
        return __libc_Back_ioFileControlStandard(pFH, fh, iRequest, iArg, prc);
    default:
        *prc = -1;
        return -EINVAL;
    }
}

// A range of requests, both ends included, with one argument size: {0x667d, 0x667f, 4} covers
// three requests.
struct SizedRequest {
    unsigned short usFirst, usLast;     // low 16 bits of the request
    unsigned       cbArg;
};

// The newer stack's statistics requests, which go by their full request
// and the size of their record.
constexpr SizedRequest kaNewerStats[] = {
    {0x6e2c, 0x6e2c, 16},   {0x6e2d, 0x6e2d, 32772}, {0x6e30, 0x6e30, 4664},
    {0x6e31, 0x6e31, 16},   {0x6e32, 0x6e32, 40},    {0x6e33, 0x6e33, 4664},
};

// The older stack's requests and the sizes of their arguments.
constexpr SizedRequest kaOlderSizes[] = {
    {0x6678, 0x6678, 8},    {0x6914, 0x6914, 8},    {0x667a, 0x667a, 2},    {0x667d, 0x667f, 4},
    {0x6e2e, 0x6e2e, 4},    {0x6e34, 0x6e35, 4},    {0x7300, 0x7303, 4},    {0x7307, 0x730d, 4},
    {0x694c, 0x694c, 4},    {0x690c, 0x6913, 32},   {0x6915, 0x6918, 32},   {0x6928, 0x692b, 32},
    {0x692d, 0x6930, 32},   {0x6996, 0x699b, 32},   {0x6933, 0x6934, 32},   {0x693d, 0x6940, 32},
    {0x6945, 0x6945, 32},   {0x694b, 0x694b, 32},   {0x691e, 0x6920, 36},   {0x6931, 0x6932, 56},
    {0x6951, 0x6951, 1312}, {0x6e28, 0x6e28, 524},  {0x6e29, 0x6e29, 188},  {0x6e2a, 0x6e2a, 24},
    {0x6e2b, 0x6e2b, 92},   {0x6e2c, 0x6e2c, 16},   {0x6e31, 0x6e31, 16},   {0x6e2d, 0x6e2d, 32772},
    {0x6e2f, 0x6e2f, 192},  {0x6e30, 0x6e30, 4664}, {0x6e33, 0x6e33, 4664}, {0x6e32, 0x6e32, 40},
    {0x720a, 0x720b, 64},
};

template <__SIZE_TYPE__ N>
int sizeOf(const SizedRequest (&aTable)[N], unsigned long ulRequest)
{
    // Only the low 16 bits are compared and the first match wins; -1 stands for an unknown
    // request, since a size is never negative.
    unsigned usLow = ulRequest & 0xffff;
    for (const SizedRequest &r : aTable)
        if (usLow >= r.usFirst && usLow <= r.usLast)
            return int(r.cbArg);
    return -1;
}

template <Stack &S>
int sockIOControl(__LIBC_PFILEHANDLE pFH, int fh, unsigned long ulRequest, int iArg, int *prc)
{
    int iSocket = sh(pFH)->iSocket;
    void *pvArg = reinterpret_cast<void *>(iArg);
    bool fNonBlocking = (ulRequest & 0xffff) == (kulFionbio & 0xffff);
    int iResult;
    if (S.fNewer) {
        // A statistics request is rebuilt from its low 16 bits: one ending in 6e30 goes out as
        // 0x40016e30 with size 4664.
        int cbStats = sizeOf(kaNewerStats, ulRequest);
        if (fNonBlocking)
            iResult = stackIoctl(S, iSocket, kulFionbio, pvArg, -1);
        else if (cbStats >= 0)
            iResult = stackIoctl(S, iSocket, 0x40010000UL | (ulRequest & 0xffff), pvArg, cbStats);
        else
            iResult = stackIoctl(S, iSocket, ulRequest, pvArg, -1);
    } else {
        int cbArg = sizeOf(kaOlderSizes, ulRequest);
        // The older stack needs a size, so a request without one is refused before it gets there.
        if (cbArg < 0) {
            *prc = -1;
            return -ENOSYS;
        }
        iResult = stackIoctl(S, iSocket, ulRequest, pvArg, cbArg);
    }
    *prc = iResult;
    if (iResult < 0)
        return failure(S);
    // Without this, a later F_SETFL in sockFileControl would compare with a stale flag and could
    // skip the socket.
    if (fNonBlocking) {
        unsigned fFlags = *static_cast<int *>(pvArg) ? pFH->fFlags | O_NONBLOCK : pFH->fFlags & ~unsigned(O_NONBLOCK);
        if (S.fNewer)
            return __libc_FHSetFlags(pFH, fh, fFlags);
        pFH->fFlags = fFlags;
    }
    return 0;
}

// The caller's errno stays as it was; the failure is the result.
template <Stack &S>
int sockSelect(int cFHs, struct fd_set *pRead, struct fd_set *pWrite, struct fd_set *pExcept,
               struct timeval *pTimeout, int *prc)
{
    int iKept = *_errno();
    int rc = bsdselect(S, cFHs, pRead, pWrite, pExcept, pTimeout);
    *prc = rc;
    // bsdselect reports through errno, which must be read before the caller's value is restored.
    int iResult = rc < 0 ? -*_errno() : 0;
    *_errno() = iKept;
    return iResult;
}

// The fork child holds the socket too.
template <Stack &S>
int sockForkChild(__LIBC_PFILEHANDLE pFH, int, struct __libc_ForkHandle *, int)
{
    int iSocket = sh(pFH)->iSocket;
    if (iSocket == kiUncounted)
        return 0;
    int rc = __libc_spmSocketRef(iSocket);
    // An upper half of 1 means this is the process's first hold, as in 0x00010003, so the stack
    // has to list the socket; at 0x00020003 it is listed already.
    if (rc > 0 && (unsigned(rc) >> 16) == 1)
        stackAddSocketToList(S, iSocket);
    return 0;
}

// Does no harm after sockClose has unlinked the handle: unlink leaves the list alone when the
// handle is neither its head nor has a predecessor.
template <Stack &S>
void sockDestroy(__LIBC_PFILEHANDLE pFH)
{
    unlink(S, sh(pFH));
}

template <Stack &S>
constexpr __LIBC_FILEHANDLEOPERATIONS opsOf(__LIBC_FHTYPE enmType)
{
    // The initialisers go by position, so their order must follow the fields of the structure.
    return {enmType,
            sockClose<S>,
            sockRead<S>,
            sockWrite<S>,
            sockDuplicate<S>,
            sockFileControl<S>,
            sockIOControl<S>,
            sockSelect<S>,
            nullptr,
            sockForkChild<S>,
            sockDestroy<S>};
}

constinit const __LIBC_FILEHANDLEOPERATIONS gSocketOps44 = opsOf<g44>(enmFH_Socket44);
constinit const __LIBC_FILEHANDLEOPERATIONS gSocketOps43 = opsOf<g43>(enmFH_Socket43);

}  // namespace

}  // namespace tcpip

extern "C" {
void __libc_tcpipCleanup44(void);
void __libc_tcpipCleanup43(void);
}

namespace tcpip {

// The zeroed fields mean that no module is loaded, no entry resolved, no handle listed and no
// cleanup registered; each is filled on first need.
constinit Stack g44 = {"TCPIP32", true, &gSocketOps44, 0, {}, nullptr, 0, __libc_tcpipCleanup44, 0};
constinit Stack g43 = {"SO32DLL", false, &gSocketOps43, 0, {}, nullptr, 0, __libc_tcpipCleanup43, 0};

}  // namespace tcpip
