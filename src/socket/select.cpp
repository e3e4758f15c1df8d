// select over a stack: the caller's descriptor sets become the stack's
// sets of socket numbers (counted arrays for the newer stack, bit arrays
// indexed by socket number for the older one), and the stack's answer
// comes back as the descriptors that are ready.
#include "tcpip.h"
#include "thread.h"

#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/tcpstack.h>

namespace tcpip {

namespace {

constexpr int kcSets = 3;
// What the stacks' sets take at the least.
constexpr unsigned kcbCountedMin = 260;
constexpr unsigned kcbBitsMin = 256;
// Sets up to this size live on the stack.
constexpr unsigned kcbOnStack = 3 * 1024;

// Calls fn(fh, iSocket) for each descriptor of the set below cFHs with the
// number of its socket (-1, errno set, when it is none); a false answer of
// fn stops the walk with false.
template <typename Fn>
bool forEachSocket(Stack &s, const fd_set *pSet, int cFHs, Fn fn)
{
    for (int fh = 0; fh < cFHs; fh++) {
        if (!FD_ISSET(fh, pSet))
            continue;
        __LIBC_PSOCKETHANDLE pSH;
        if (!fn(fh, socketOf(s, fh, &pSH) ? -1 : pSH->iSocket))
            return false;
    }
    return true;
}

// The stack's three sets, in one block.
class StackSets {
public:
    ~StackSets()
    {
        if (m_pb != m_abLocal)
            free(m_pb);
    }
    // false with ENOMEM.
    bool init(unsigned cbEach)
    {
        m_cbEach = cbEach;
        m_pb = 3 * cbEach <= sizeof(m_abLocal) ? m_abLocal : static_cast<unsigned char *>(malloc(3 * cbEach));
        if (!m_pb) {
            *_errno() = ENOMEM;
            return false;
        }
        memset(m_pb, 0, 3 * cbEach);
        return true;
    }
    void *set(int i) { return m_pb + unsigned(i) * m_cbEach; }

private:
    alignas(4) unsigned char m_abLocal[kcbOnStack];
    unsigned char *m_pb = nullptr;
    unsigned m_cbEach = 0;
};

}  // namespace

int bsdselect(Stack &s, int cFHs, struct fd_set *pRead, struct fd_set *pWrite, struct fd_set *pExcept,
              struct timeval *pTimeout)
{
    fd_set *apSets[kcSets] = {pRead, pWrite, pExcept};
    if (cFHs < 0 || cFHs > FD_SETSIZE) {
        *_errno() = EINVAL;
        return -1;
    }
    // The sockets of the descriptors, and the sizes of the stack's sets.
    unsigned cMax = 0;
    int iHighest = -1;
    for (int i = 0; i < kcSets; i++) {
        unsigned c = 0;
        if (apSets[i] && !forEachSocket(s, apSets[i], cFHs, [&](int, int iSocket) {
                if (iSocket > iHighest)
                    iHighest = iSocket;
                c++;
                return iSocket >= 0;
            }))
            return -1;
        if (c > cMax)
            cMax = c;
    }
    unsigned cbEach = s.fNewer ? 4 + 4 * cMax : unsigned(iHighest + 8) / 8;
    unsigned cbMin = s.fNewer ? kcbCountedMin : kcbBitsMin;
    StackSets sets;
    if (!sets.init(cbEach < cbMin ? cbMin : cbEach))
        return -1;
    void *apvStack[kcSets] = {};
    for (int i = 0; i < kcSets; i++) {
        if (!apSets[i])
            continue;
        apvStack[i] = sets.set(i);
        auto *pCounted = static_cast<struct tcp_select_set *>(apvStack[i]);
        auto *pbBits = static_cast<unsigned char *>(apvStack[i]);
        // Another thread may have put another socket at a number meanwhile.
        bool fOk = forEachSocket(s, apSets[i], cFHs, [&](int, int iSocket) {
            if (iSocket < 0 || iSocket > iHighest || (s.fNewer && pCounted->cSockets >= cMax)) {
                if (iSocket >= 0)
                    setBoth(s, EBADF);
                return false;
            }
            if (s.fNewer)
                pCounted->aiSockets[pCounted->cSockets++] = iSocket;
            else
                pbBits[iSocket / 8] |= (unsigned char)(1u << (iSocket % 8));
            return true;
        });
        if (!fOk)
            return -1;
    }

    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    if (pThrd)
        pThrd->ulSigLastTS = 0;
    int cArg = s.fNewer ? int(cMax) + 1 : iHighest + 1;
    int rc = stackBsdSelect(s, cArg, apvStack[0], apvStack[1], apvStack[2], pTimeout);
    if (rc < 0) {
        *_errno() = -failure(s);
        return -1;
    }
    if (rc == 0) {
        // A signal delivered meanwhile ended the wait.
        if (pThrd && pThrd->ulSigLastTS)
            return setBoth(s, EINTR);
        for (int i = 0; i < kcSets; i++)
            if (apSets[i])
                memset(apSets[i], 0, unsigned(cFHs + 7) / 8);
        return 0;
    }
    // The descriptors whose sockets are not ready, or that were closed
    // meanwhile, leave the caller's sets.
    for (int i = 0; i < kcSets; i++) {
        if (!apSets[i])
            continue;
        const auto *pCounted = static_cast<const struct tcp_select_set *>(apvStack[i]);
        const auto *pbBits = static_cast<const unsigned char *>(apvStack[i]);
        forEachSocket(s, apSets[i], cFHs, [&](int fh, int iSocket) {
            bool fReady = false;
            if (iSocket >= 0 && s.fNewer) {
                for (unsigned k = 0; k < pCounted->cSockets && !fReady; k++)
                    fReady = pCounted->aiSockets[k] == iSocket;
            } else if (iSocket >= 0 && iSocket <= iHighest)
                fReady = (pbBits[iSocket / 8] >> (iSocket % 8)) & 1;
            if (!fReady)
                FD_CLR(fh, apSets[i]);
            return true;
        });
    }
    return rc;
}

}  // namespace tcpip

using namespace tcpip;

extern "C" {

int __libc_Tcpipbsdselect44(int cFHs, struct fd_set *pRead, struct fd_set *pWrite, struct fd_set *pExcept,
                            struct timeval *pTimeout)
{
    return bsdselect(g44, cFHs, pRead, pWrite, pExcept, pTimeout);
}

int __libc_Tcpipbsdselect43(int cFHs, struct fd_set *pRead, struct fd_set *pWrite, struct fd_set *pExcept,
                            struct timeval *pTimeout)
{
    return bsdselect(g43, cFHs, pRead, pWrite, pExcept, pTimeout);
}

}  // extern "C"
