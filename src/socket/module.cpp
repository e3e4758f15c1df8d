// The stack modules, loaded on first use, and their entry points, resolved
// by ordinal as each is first needed.  Two threads may resolve the same
// entry; both store the same value.
#include "tcpip.h"

namespace tcpip {

namespace {

// Finds the entry points of a stack and wraps each in a typed call. A wrapper asks entryAs, which
// goes through entry to the cached pointer, or loads the module and looks up the ordinal; the
// table is indexed by Entry, so its order must match that enumeration. Without an entry a wrapper
// gives a fallback answer, errno having been set to ENOSYS by entry. The stack keeps its own
// errno, offset by kErrnoBase, which socketErrno, failure and setBoth translate.
constexpr ULONG kaulOrdinals[kcEntries] = {8, 10, 13, 17, 20, 27, 28, 32, 35, 200};

// The entry, or NULL with errno ENOSYS when the module or the entry is
// missing.
PFN entry(Stack &s, Entry e)
{
    PFN pfn = __atomic_load_n(&s.apfn[e], __ATOMIC_ACQUIRE);
    if (pfn)
        return pfn;
    HMODULE hmod = __atomic_load_n(&s.hmod, __ATOMIC_ACQUIRE);
    if (!hmod) {
        char szFail[16];
        if (DosLoadModuleEx(szFail, sizeof(szFail), s.pszModule, &hmod) != NO_ERROR) {
            *_errno() = ENOSYS;
            return nullptr;
        }
        __atomic_store_n(&s.hmod, hmod, __ATOMIC_RELEASE);
    }
    if (DosQueryProcAddr(hmod, kaulOrdinals[e], nullptr, &pfn) != NO_ERROR || !pfn) {
        *_errno() = ENOSYS;
        return nullptr;
    }
    __atomic_store_n(&s.apfn[e], pfn, __ATOMIC_RELEASE);
    return pfn;
}

template <typename Fn>
Fn *entryAs(Stack &s, Entry e)
{
    return reinterpret_cast<Fn *>(reinterpret_cast<void (*)(void)>(entry(s, e)));
}

}  // namespace

int stackIoctl(Stack &s, int iSocket, unsigned long ulRequest, void *pvArg, int cbArg)
{
    if (s.fNewer) {
        // A negative size means that the caller knows none: the newer stack's kIoctl takes no
        // size, while a known one goes to kOs2Ioctl.
        if (cbArg < 0) {
            auto pfn = entryAs<int(int, int, void *)>(s, kIoctl);
            return pfn ? pfn(iSocket, int(ulRequest), pvArg) : -1;
        }
        auto pfn = entryAs<int(int, int, void *, int)>(s, kOs2Ioctl);
        return pfn ? pfn(iSocket, int(ulRequest), pvArg, cbArg) : -1;
    }
    // The older stack's kIoctl takes the size as a fourth argument, so an unknown one goes as 0.
    auto pfn = entryAs<int(int, int, void *, int)>(s, kIoctl);
    return pfn ? pfn(iSocket, int(ulRequest), pvArg, cbArg < 0 ? 0 : cbArg) : -1;
}

int stackRecv(Stack &s, int iSocket, void *pv, int cb, int fFlags)
{
    auto pfn = entryAs<int(int, void *, int, int)>(s, kRecv);
    return pfn ? pfn(iSocket, pv, cb, fFlags) : -1;
}

int stackSend(Stack &s, int iSocket, const void *pv, int cb, int fFlags)
{
    auto pfn = entryAs<int(int, const void *, int, int)>(s, kSend);
    return pfn ? pfn(iSocket, pv, cb, fFlags) : -1;
}

int stackSoclose(Stack &s, int iSocket)
{
    auto pfn = entryAs<int(int)>(s, kSoclose);
    return pfn ? pfn(iSocket) : -1;
}

int stackAddSocketToList(Stack &s, int iSocket)
{
    auto pfn = entryAs<int(int)>(s, kAddSocketToList);
    return pfn ? pfn(iSocket) : 0;
}

int stackRemoveSocketFromList(Stack &s, int iSocket)
{
    auto pfn = entryAs<int(int)>(s, kRemoveSocketFromList);
    return pfn ? pfn(iSocket) : 0;
}

int stackBsdSelect(Stack &s, int cSockets, void *pvRead, void *pvWrite, void *pvExcept, struct timeval *pTimeout)
{
    auto pfn = entryAs<int(int, void *, void *, void *, struct timeval *)>(s, kBsdSelect);
    return pfn ? pfn(cSockets, pvRead, pvWrite, pvExcept, pTimeout) : -1;
}

int stackErrno(Stack &s)
{
    auto pfn = entryAs<int()>(s, kSockErrno);
    return pfn ? pfn() : *_errno();
}

void stackSetErrno(Stack &s, int iError)
{
    if (auto pfn = entryAs<void(int)>(s, kSetErrno))
        pfn(iError);
}

int socketErrno(Stack &s)
{
    int iErr = stackErrno(s);
    // Only values from kErrnoBase to kErrnoBase + 999 are translated: kErrnoBase + 9 gives 9,
    // kErrnoBase + 1000 gives EDOOFUS.
    if (iErr >= kErrnoBase && iErr < kErrnoBase + 1000)
        return iErr - kErrnoBase;
    return EDOOFUS;
}

int failure(Stack &s)
{
    // With no module loaded there is no stack errno to ask for, so the answer is ENOSYS.
    return -(__atomic_load_n(&s.hmod, __ATOMIC_ACQUIRE) ? socketErrno(s) : ENOSYS);
}

int setBoth(Stack &s, int iErrno)
{
    // The stack's errno goes first: when its entry is missing, entry sets errno to ENOSYS, and the
    // store after it puts iErrno there.
    stackSetErrno(s, iErrno + kErrnoBase);
    *_errno() = iErrno;
    return -1;
}

}  // namespace tcpip

using namespace tcpip;

extern "C" {

// The errno helpers of the socket library, over the newer stack.
void __libc_TcpipSetErrno(int iErrno)
{
    setBoth(g44, iErrno);
}

void __libc_TcpipUpdateErrno(void)
{
    int iErr = stackErrno(g44);
    // A value outside the range is not copied, where socketErrno would turn it into EDOOFUS.
    if (iErr >= kErrnoBase && iErr < kErrnoBase + 1000)
        *_errno() = iErr - kErrnoBase;
}

int __libc_TcpipGetSocketErrno(void)
{
    return socketErrno(g44);
}

}  // extern "C"
