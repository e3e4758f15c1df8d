// Socket descriptors: a record of kind 4 for a socket number of a stack,
// counted in the shared process manager, so that the stack closes the
// socket only when the last process lets go of it.
#include "tcpip.h"

namespace tcpip {

namespace {

class ListLock {
public:
    explicit ListLock(Stack &s) : m_s(s) { _smutex_request(&s.smtx); }
    ~ListLock() { _smutex_release(&m_s.smtx); }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

private:
    Stack &m_s;
};

void link(Stack &s, __LIBC_PSOCKETHANDLE pSH)
{
    ListLock lock(s);
    pSH->pPrev = nullptr;
    pSH->pNext = s.pHead;
    if (s.pHead)
        s.pHead->pPrev = pSH;
    s.pHead = pSH;
}

}  // namespace

void unlink(Stack &s, __LIBC_PSOCKETHANDLE pSH)
{
    ListLock lock(s);
    if (pSH->pPrev)
        pSH->pPrev->pNext = pSH->pNext;
    else if (s.pHead == pSH)
        s.pHead = pSH->pNext;
    else
        return;
    if (pSH->pNext)
        pSH->pNext->pPrev = pSH->pPrev;
    pSH->pNext = pSH->pPrev = nullptr;
}

int allocate(Stack &s, int fh, int iSocket, unsigned fFlags, int fNew, int *pfh, __LIBC_PFILEHANDLE *ppFH)
{
    if (pfh)
        *pfh = -1;
    if (ppFH)
        *ppFH = nullptr;
    __LIBC_PFILEHANDLE pFH;
    int fhNew;
    if (int rc = __libc_FHAllocate(fh, fFlags, sizeof(__LIBC_SOCKETHANDLE), s.pOps, &pFH, &fhNew))
        return rc;
    auto pSH = reinterpret_cast<__LIBC_PSOCKETHANDLE>(pFH);
    pSH->iSocket = kiUncounted;
    link(s, pSH);
    // A socket the manager cannot count gets no descriptor: closing one
    // would close the socket under the processes that hold it.
    int rc = fNew ? __libc_spmSocketNew(iSocket) : __libc_spmSocketRef(iSocket);
    if (rc < 0) {
        __libc_FHClose(fhNew);
        *_errno() = -rc;
        return rc;
    }
    pSH->iSocket = iSocket;
    registerCleanup(s);
    if (!fNew && (unsigned(rc) >> 16) == 1)
        stackAddSocketToList(s, iSocket);
    if (pfh)
        *pfh = fhNew;
    if (ppFH)
        *ppFH = pFH;
    return 0;
}

int socketOf(Stack &s, int fh, __LIBC_PSOCKETHANDLE *ppSH)
{
    __LIBC_PFILEHANDLE pFH;
    int rc = __libc_FHEx(fh, &pFH);
    if (!rc && (!pFH->pOps || (pFH->pOps != g44.pOps && pFH->pOps != g43.pOps)))
        rc = -ENOTSOCK;
    if (rc) {
        setBoth(s, -rc);
        *ppSH = nullptr;
        return rc;
    }
    *ppSH = reinterpret_cast<__LIBC_PSOCKETHANDLE>(pFH);
    return 0;
}

}  // namespace tcpip

using namespace tcpip;

namespace {

constexpr unsigned kfNewSocket = __LIBC_FH_TYPE_SOCKET | __LIBC_FH_RDWR;

__LIBC_PSOCKETHANDLE allocNew(Stack &s, int iSocket, int *pfh)
{
    __LIBC_PFILEHANDLE pFH;
    int rc = allocate(s, -1, iSocket, kfNewSocket, 1, pfh, &pFH);
    if (rc) {
        if (rc > 0)
            *_errno() = int(__libc_native2errno(unsigned(rc)));
        else
            *_errno() = -rc;
        return nullptr;
    }
    return reinterpret_cast<__LIBC_PSOCKETHANDLE>(pFH);
}

}  // namespace

extern "C" {

int __libc_TcpipAllocFHEx44(int fh, int iSocket, unsigned fFlags, int fNew, int *pfh, __LIBC_PFILEHANDLE *ppFH)
{
    return allocate(g44, fh, iSocket, fFlags, fNew, pfh, ppFH);
}

int __libc_TcpipAllocFHEx43(int fh, int iSocket, unsigned fFlags, int fNew, int *pfh, __LIBC_PFILEHANDLE *ppFH)
{
    return allocate(g43, fh, iSocket, fFlags, fNew, pfh, ppFH);
}

__LIBC_PSOCKETHANDLE __libc_TcpipAllocFH44(int iSocket, int *pfh)
{
    return allocNew(g44, iSocket, pfh);
}

__LIBC_PSOCKETHANDLE __libc_TcpipAllocFH43(int iSocket, int *pfh)
{
    return allocNew(g43, iSocket, pfh);
}

__LIBC_PSOCKETHANDLE __libc_TcpipFH(int fh)
{
    __LIBC_PSOCKETHANDLE pSH;
    return socketOf(g44, fh, &pSH) ? nullptr : pSH;
}

}  // extern "C"

// Programs read the socket number at this offset (<HalvornLIBC/tcpip.h>).
static_assert(__builtin_offsetof(__LIBC_SOCKETHANDLE, iSocket) == 36);
