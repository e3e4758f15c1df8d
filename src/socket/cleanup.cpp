// The sockets a process still holds when it ends: each is released by the
// shared counts, closed in the stack only when no process holds it any
// longer.
#include "tcpip.h"

namespace tcpip {

namespace {

// A socket whose count cannot be had is taken off this process's list
// only: closing it could close it under other holders.
void cleanup(Stack &s)
{
    for (__LIBC_PSOCKETHANDLE pSH = s.pHead; pSH; pSH = pSH->pNext) {
        int iSocket = pSH->iSocket;
        if (iSocket == kiUncounted)
            continue;
        int cRefs = __libc_spmSocketDeref(iSocket);
        pSH->iSocket = kiUncounted;
        if (cRefs == 0)
            stackSoclose(s, iSocket);
        else if (cRefs < 0x10000) {
            stackSetErrno(s, 0);
            stackRemoveSocketFromList(s, iSocket);
        }
    }
}

}  // namespace

void registerCleanup(Stack &s)
{
    if (!__atomic_load_n(&s.fCleanupRegistered, __ATOMIC_ACQUIRE)) {
        __libc_spmRegTerm(s.pfnCleanup);
        __atomic_store_n(&s.fCleanupRegistered, 1, __ATOMIC_RELEASE);
    }
}

}  // namespace tcpip

using namespace tcpip;

extern "C" {

void __libc_tcpipCleanup44(void)
{
    cleanup(g44);
}

void __libc_tcpipCleanup43(void)
{
    cleanup(g43);
}

}  // extern "C"
