// The older TCP/IP stack: its entry points over the socket engine.  Its
// select sets are bit arrays indexed by socket number; its ioctl takes the
// argument's size, so a request is known by its low 16 bits.
#include "../common/sock.h"

using namespace layer;

extern "C" {

// This and the one-line entries below pass their arguments and the engine's result through
// unchanged, apart from the two list calls.
int tcp43_accept(int s, void *pvAddr, int *pcbAddr) { return sock::accept(s, pvAddr, pcbAddr); }
int tcp43_bind(int s, const void *pvAddr, int cbAddr) { return sock::bind(s, pvAddr, cbAddr); }
int tcp43_connect(int s, const void *pvAddr, int cbAddr) { return sock::connect(s, pvAddr, cbAddr); }
int tcp43_getsockname(int s, void *pvAddr, int *pcbAddr) { return sock::getsockname(s, pvAddr, pcbAddr); }
int tcp43_listen(int s, int cBacklog) { return sock::listen(s, cBacklog); }
int tcp43_recv(int s, void *pv, int cb, int fFlags) { return sock::recv(s, pv, cb, fFlags); }
int tcp43_send(int s, const void *pv, int cb, int fFlags) { return sock::send(s, pv, cb, fFlags); }
int tcp43_socket(int iDomain, int iType, int iProtocol) { return sock::socket(iDomain, iType, iProtocol); }
int tcp43_soclose(int s) { return sock::close(s); }
int tcp43_sock_errno(void) { return sock::lastError(); }
// The engine's result is reduced to exactly 1 or 0 for C callers; the same holds for removal.
int tcp43_addsockettolist(int s) { return sock::listAdd(s) ? 1 : 0; }
int tcp43_removesocketfromlist(int s) { return sock::listRemove(s) ? 1 : 0; }
void tcp43_set_errno(int iError) { sock::setLastError(iError); }

// Replaces a request whose low 16 bits match a known one by the full constant, so the engine sees
// a single form of it whatever the upper half held. A request that matches none is passed on as it
// came.
int tcp43_ioctl(int s, int iRequest, void *pvArg, int cbArg)
{
    static const unsigned long s_aulKnown[] = {TCP_FIONBIO, TCP_FIONREAD, TCP_SIOCATMARK};
    unsigned uRequest = unsigned(iRequest);
    for (unsigned long ulKnown : s_aulKnown)
        if ((uRequest & 0xffff) == (ulKnown & 0xffff))
            uRequest = unsigned(ulKnown);
    // A negative size becomes 0, because -1 has a meaning of its own in the engine: tcp44_ioctl
    // passes it to select the request's own size.
    return sock::ioctl(s, uRequest, pvArg, cbArg < 0 ? 0 : cbArg);
}

int tcp43_socketpair(int iDomain, int iType, int iProtocol, int *paiSockets)
{
    return sock::socketpair(iDomain, iType, iProtocol, paiSockets);
}

int tcp43_bsdselect(int cSockets, void *pvRead, void *pvWrite, void *pvExcept, const struct tcp_timeval *pTimeout)
{
    // The format tells the engine how to read the three set pointers, which are untyped here.
    return sock::select(sock::SetFormat::kBits, cSockets, pvRead, pvWrite, pvExcept, pTimeout);
}

}  // extern "C"
