// The newer TCP/IP stack: its entry points over the socket engine.  Its
// select sets are counted arrays of socket numbers; its ioctl takes the
// request's own argument size, os2_ioctl a given one.
#include "../common/sock.h"

using namespace layer;

extern "C" {

// The one-line entries here are thin calls into the same engine that serves the older stack, so a
// change in the engine reaches both.
int tcp44_accept(int s, void *pvAddr, int *pcbAddr) { return sock::accept(s, pvAddr, pcbAddr); }
int tcp44_bind(int s, const void *pvAddr, int cbAddr) { return sock::bind(s, pvAddr, cbAddr); }
int tcp44_connect(int s, const void *pvAddr, int cbAddr) { return sock::connect(s, pvAddr, cbAddr); }
int tcp44_getsockname(int s, void *pvAddr, int *pcbAddr) { return sock::getsockname(s, pvAddr, pcbAddr); }
// The size -1 tells the engine to use the request's own argument size, as this entry is given
// none. The request number is passed whole, without the low-word matching of tcp43_ioctl.
int tcp44_ioctl(int s, int iRequest, void *pvArg) { return sock::ioctl(s, unsigned(iRequest), pvArg, -1); }
int tcp44_listen(int s, int cBacklog) { return sock::listen(s, cBacklog); }
int tcp44_recv(int s, void *pv, int cb, int fFlags) { return sock::recv(s, pv, cb, fFlags); }
int tcp44_send(int s, const void *pv, int cb, int fFlags) { return sock::send(s, pv, cb, fFlags); }
int tcp44_socket(int iDomain, int iType, int iProtocol) { return sock::socket(iDomain, iType, iProtocol); }
int tcp44_soclose(int s) { return sock::close(s); }
int tcp44_sock_errno(void) { return sock::lastError(); }
// Any true result becomes exactly 1.
int tcp44_addsockettolist(int s) { return sock::listAdd(s) ? 1 : 0; }
int tcp44_removesocketfromlist(int s) { return sock::listRemove(s) ? 1 : 0; }
void tcp44_set_errno(int iError) { sock::setLastError(iError); }

int tcp44_socketpair(int iDomain, int iType, int iProtocol, int *paiSockets)
{
    return sock::socketpair(iDomain, iType, iProtocol, paiSockets);
}

int tcp44_bsdselect(int cSockets, void *pvRead, void *pvWrite, void *pvExcept, const struct tcp_timeval *pTimeout)
{
    // The sets must be arrays of socket numbers here; bit arrays belong to the older stack's
    // entry.
    return sock::select(sock::SetFormat::kCounted, cSockets, pvRead, pvWrite, pvExcept, pTimeout);
}

int tcp44_os2_ioctl(int s, int iRequest, void *pvArg, int cbArg)
{
    // Clamping a negative size to 0 keeps a caller's -1 from being taken for the marker that
    // tcp44_ioctl uses.
    return sock::ioctl(s, unsigned(iRequest), pvArg, cbArg < 0 ? 0 : cbArg);
}

}  // extern "C"
