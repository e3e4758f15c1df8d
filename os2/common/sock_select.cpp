// The socket engine: bsdselect in the two stacks' set formats.
//
// The newer stack's sets are counted arrays of socket numbers, rewritten
// in place to the ready ones; the older stack's are bit arrays indexed by
// socket number, cSockets bits long.  The result is the number of ready
// entries of all sets (a socket in two sets counts twice), 0 after the
// time-out, or -1; a poke ends the wait with EINTR.
#include "sock.h"
#include "services.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace layer::sock {

namespace {

constexpr int kSets = 3;
constexpr short kafEvents[kSets] = {POLLIN, POLLOUT, POLLPRI};

bool ready(int iSet, short fRevents)
{
    switch (iSet) {
    case 0:  return fRevents & (POLLIN | POLLHUP | POLLERR);
    case 1:  return fRevents & (POLLOUT | POLLHUP | POLLERR);
    default: return fRevents & POLLPRI;
    }
}

// One asked entry: a socket number in one set.
struct Asked {
    int s;
    int iSet;
    int iPoll;                  // its descriptor's place in the poll array
};

class Request {
public:
    ~Request()
    {
        free(m_paAsked);
        free(m_paPoll);
    }

    bool add(int s, int iSet)
    {
        int fd = fdOf(s);
        if (fd < 0)
            return false;
        if (!grow())
            return false;
        int iPoll = 0;
        while (iPoll < m_cPoll && m_paPoll[iPoll].fd != fd)
            iPoll++;
        if (iPoll == m_cPoll)
            m_paPoll[m_cPoll++] = {fd, 0, 0};
        m_paPoll[iPoll].events |= kafEvents[iSet];
        m_paAsked[m_cAsked++] = {s, iSet, iPoll};
        return true;
    }

    // Waits; false with the error set.
    bool wait(const struct tcp_timeval *pTimeout)
    {
        int64_t msEnd = 0;
        if (pTimeout) {
            if (pTimeout->tv_sec < 0 || pTimeout->tv_usec < 0 || pTimeout->tv_usec >= 1000000) {
                failBsd(22);
                return false;
            }
            msEnd = nowMs() + int64_t(pTimeout->tv_sec) * 1000 + (pTimeout->tv_usec + 999) / 1000;
        }
        for (;;) {
            int64_t msLeft = pTimeout ? msEnd - nowMs() : -1;
            if (pTimeout && msLeft < 0)
                msLeft = 0;
            int c = poll(m_paPoll, nfds_t(m_cPoll), msLeft > 0x7fffffff ? 0x7fffffff : int(msLeft));
            if (c >= 0) {
                if (c == 0 && pTimeout && nowMs() < msEnd)
                    continue;               // a long time-out goes in pieces
                return true;
            }
            if (errno != EINTR || __os2_poked()) {
                fail(errno);
                return false;
            }
        }
    }

    int cAsked() const { return m_cAsked; }
    const Asked &asked(int i) const { return m_paAsked[i]; }
    bool isReady(int i) const { return ready(m_paAsked[i].iSet, m_paPoll[m_paAsked[i].iPoll].revents); }

private:
    static int64_t nowMs()
    {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }

    bool grow()
    {
        if (m_cAsked < m_cMax)
            return true;
        int cMax = m_cMax ? m_cMax * 2 : 64;
        Asked *paAsked = static_cast<Asked *>(realloc(m_paAsked, sizeof(Asked) * size_t(cMax)));
        if (paAsked)
            m_paAsked = paAsked;
        struct pollfd *paPoll = static_cast<struct pollfd *>(realloc(m_paPoll, sizeof(struct pollfd) * size_t(cMax)));
        if (paPoll)
            m_paPoll = paPoll;
        if (!paAsked || !paPoll) {
            failBsd(55);                    // ENOBUFS
            return false;
        }
        m_cMax = cMax;
        return true;
    }

    Asked         *m_paAsked = nullptr;
    struct pollfd *m_paPoll = nullptr;
    int            m_cAsked = 0, m_cPoll = 0, m_cMax = 0;
};

bool bitSet(const void *pv, int i)
{
    return static_cast<const unsigned char *>(pv)[i / 8] & (1u << (i % 8));
}

}  // namespace

int select(SetFormat enmFormat, int cSockets, void *pvRead, void *pvWrite, void *pvExcept,
           const struct tcp_timeval *pTimeout)
{
    void *apvSets[kSets] = {pvRead, pvWrite, pvExcept};
    if (cSockets < 0 || (enmFormat == SetFormat::kBits && cSockets > TCP_MAX_SOCKETS))
        return failBsd(22);
    Request req;
    for (int iSet = 0; iSet < kSets; iSet++) {
        if (!apvSets[iSet])
            continue;
        if (enmFormat == SetFormat::kCounted) {
            auto *pSet = static_cast<struct tcp_select_set *>(apvSets[iSet]);
            for (unsigned i = 0; i < pSet->cSockets; i++)
                if (!req.add(pSet->aiSockets[i], iSet))
                    return -1;
        } else {
            for (int s = 0; s < cSockets; s++)
                if (bitSet(apvSets[iSet], s) && !req.add(s, iSet))
                    return -1;
        }
    }
    if (!req.wait(pTimeout))
        return -1;
    // The sets hold what is ready now.
    int cReady = 0;
    for (int iSet = 0; iSet < kSets; iSet++) {
        if (!apvSets[iSet])
            continue;
        if (enmFormat == SetFormat::kCounted)
            static_cast<struct tcp_select_set *>(apvSets[iSet])->cSockets = 0;
        else
            memset(apvSets[iSet], 0, size_t(cSockets + 7) / 8);
    }
    for (int i = 0; i < req.cAsked(); i++) {
        if (!req.isReady(i))
            continue;
        const Asked &a = req.asked(i);
        cReady++;
        if (enmFormat == SetFormat::kCounted) {
            auto *pSet = static_cast<struct tcp_select_set *>(apvSets[a.iSet]);
            pSet->aiSockets[pSet->cSockets++] = a.s;
        } else
            static_cast<unsigned char *>(apvSets[a.iSet])[a.s / 8] |= (unsigned char)(1u << (a.s % 8));
    }
    return cReady;
}

}  // namespace layer::sock
