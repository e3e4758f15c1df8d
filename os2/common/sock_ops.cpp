// The socket engine: making sockets, addresses, data, control.
//
// Only loopback addresses are served: binding or connecting elsewhere
// gives EADDRNOTAVAIL or ENETUNREACH.  A blocking call ends with EINTR when
// the thread is poked; another host signal lets it go on.
#include "sock.h"
#include "services.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace layer::sock {

namespace {

bool loopback(uint32_t uAddrNet)
{
    return (ntohl(uAddrNet) >> 24) == 127;
}

// A BSD address of the stack as a host one.
int hostAddr(const void *pvAddr, int cbAddr, struct sockaddr_in &sin)
{
    if (!pvAddr || cbAddr < 8)
        return failBsd(22);                 // EINVAL
    struct tcp_sockaddr_in a;
    memset(&a, 0, sizeof(a));
    // Copies no more than the caller gave and no more than the structure holds: fields past a
    // short address stay zero, bytes past a long one are ignored.
    memcpy(&a, pvAddr, size_t(cbAddr) < sizeof(a) ? size_t(cbAddr) : sizeof(a));
    if (a.sin_family != TCP_AF_INET)
        return failBsd(47);                 // EAFNOSUPPORT
    memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    // Port and address are in network order on both sides, so neither is swapped.
    sin.sin_port = a.sin_port;
    sin.sin_addr.s_addr = uint32_t(a.sin_addr);
    return 0;
}

// The descriptor of s and the host form of a loopback address for it;
// another address gives errBsd.
int loopbackTarget(int s, const void *pvAddr, int cbAddr, struct sockaddr_in &sin, int errBsd)
{
    // The socket is checked before the address, so a bad number's error wins over a bad address's.
    // Whichever check fails has already set the thread's error.
    int fd = fdOf(s);
    if (fd < 0 || hostAddr(pvAddr, cbAddr, sin) < 0)
        return -1;
    return loopback(sin.sin_addr.s_addr) ? fd : failBsd(errBsd);
}

// A host address as the stack's, into the caller's buffer of *pcbAddr bytes.
void stackAddr(const struct sockaddr_in &sin, void *pvAddr, int *pcbAddr)
{
    if (!pvAddr || !pcbAddr)
        return;
    struct tcp_sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_len = sizeof(a);
    a.sin_family = TCP_AF_INET;
    a.sin_port = sin.sin_port;
    a.sin_addr = sin.sin_addr.s_addr;
    // A short buffer gets a truncated address, and one of zero or negative size gets nothing;
    // *pcbAddr still ends up as the full size.
    int cb = *pcbAddr < int(sizeof(a)) ? *pcbAddr : int(sizeof(a));
    if (cb > 0)
        memcpy(pvAddr, &a, size_t(cb));
    *pcbAddr = sizeof(a);
}

int hostType(int iType)
{
    return iType == TCP_SOCK_STREAM ? SOCK_STREAM : iType == TCP_SOCK_DGRAM ? SOCK_DGRAM : -1;
}

// Each known flag is moved to the host set and cleared from fFlags. A bit left over is one with no
// host form here, and the whole call is refused with -1 rather than the bit dropped. Sets no
// error; the callers do.
int hostFlags(int fFlags)
{
    static const struct { int fStack, fHost; } s_aFlags[] = {
        {TCP_MSG_OOB, MSG_OOB},         {TCP_MSG_PEEK, MSG_PEEK},        {TCP_MSG_DONTROUTE, MSG_DONTROUTE},
        {TCP_MSG_WAITALL, MSG_WAITALL}, {TCP_MSG_DONTWAIT, MSG_DONTWAIT},
    };
    int fHost = 0;
    for (const auto &f : s_aFlags)
        if (fFlags & f.fStack) {
            fHost |= f.fHost;
            fFlags &= ~f.fStack;
        }
    return fFlags ? -1 : fHost;
}

// Runs a blocking host call until it ends other than by a host signal that
// was no poke.  -1 with errno EINTR after a poke.
template <typename F>
long blocking(F fn)
{
    for (;;) {
        // fn runs again from the start after a signal, so it must be repeatable and leave its
        // result in errno.
        long rc = fn();
        if (rc >= 0 || errno != EINTR)
            return rc;
        // Asked only after an EINTR, since asking uses up the poke.
        if (__os2_poked()) {
            errno = EINTR;
            return -1;
        }
    }
}

}  // namespace

int socket(int iDomain, int iType, int iProtocol)
{
    int iHostType = hostType(iType);
    if (iDomain != TCP_AF_INET)
        return failBsd(47);
    if (iHostType < 0)
        return failBsd(44);                 // ESOCKTNOSUPPORT
    int fd = ::socket(AF_INET, iHostType, iProtocol);
    if (fd < 0)
        return fail(errno);
    // adopt consumes fd even when it fails, so nothing is left to close here.
    return adopt(fd);
}

int socketpair(int iDomain, int iType, int iProtocol, int *paiSockets)
{
    int iHostType = hostType(iType);
    if (!paiSockets)
        return failBsd(14);                 // EFAULT
    if (iDomain != TCP_AF_UNIX)
        return failBsd(47);
    if (iHostType < 0)
        return failBsd(44);
    int afd[2];
    if (::socketpair(AF_UNIX, iHostType, iProtocol, afd) != 0)
        return fail(errno);
    int s0 = adopt(afd[0]);
    // adopt has already closed afd[0]; afd[1] is still a plain host descriptor and is closed as
    // one.
    if (s0 < 0) {
        ::close(afd[1]);
        return -1;
    }
    int s1 = adopt(afd[1]);
    if (s1 < 0) {
        // This is the engine's close, taking a socket number: it also frees the number and takes
        // it off the list.
        close(s0);
        return -1;
    }
    paiSockets[0] = s0;
    paiSockets[1] = s1;
    return 0;
}

int bind(int s, const void *pvAddr, int cbAddr)
{
    struct sockaddr_in sin;
    int fd = loopbackTarget(s, pvAddr, cbAddr, sin, 49);    // EADDRNOTAVAIL
    if (fd < 0)
        return -1;
    return ::bind(fd, reinterpret_cast<struct sockaddr *>(&sin), sizeof(sin)) == 0 ? 0 : fail(errno);
}

int listen(int s, int cBacklog)
{
    int fd = fdOf(s);
    if (fd < 0)
        return -1;
    return ::listen(fd, cBacklog) == 0 ? 0 : fail(errno);
}

int accept(int s, void *pvAddr, int *pcbAddr)
{
    int fd = fdOf(s);
    if (fd < 0)
        return -1;
    struct sockaddr_in sin;
    socklen_t cb = sizeof(sin);
    int fdNew = int(blocking([&] { return long(::accept(fd, reinterpret_cast<struct sockaddr *>(&sin), &cb)); }));
    if (fdNew < 0)
        return fail(errno);
    // Does nothing when the caller passed no buffer or no length, so accept allows both to be
    // null.
    stackAddr(sin, pvAddr, pcbAddr);
    return adopt(fdNew);
}

int connect(int s, const void *pvAddr, int cbAddr)
{
    struct sockaddr_in sin;
    int fd = loopbackTarget(s, pvAddr, cbAddr, sin, 51);    // ENETUNREACH
    if (fd < 0)
        return -1;
    // Not run through blocking(): an interrupted connect goes on in the host, and calling it again
    // would report EALREADY instead of the outcome.
    if (::connect(fd, reinterpret_cast<struct sockaddr *>(&sin), sizeof(sin)) == 0)
        return 0;
    if (errno != EINTR)
        return fail(errno);
    // Interrupted, the connection goes on: wait for its outcome.
    if (__os2_poked())
        return fail(EINTR);
    // The socket turns writable when the attempt ends, whether it succeeded or failed; only
    // SO_ERROR tells which.
    struct pollfd pfd = {fd, POLLOUT, 0};
    if (blocking([&] { return long(poll(&pfd, 1, -1)); }) < 0)
        return fail(errno);
    int err = 0;
    socklen_t cbErr = sizeof(err);
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &cbErr);
    return err ? fail(err) : 0;
}

int getsockname(int s, void *pvAddr, int *pcbAddr)
{
    int fd = fdOf(s);
    if (fd < 0)
        return -1;
    if (!pvAddr || !pcbAddr)
        return failBsd(14);
    struct sockaddr_in sin;
    socklen_t cb = sizeof(sin);
    if (::getsockname(fd, reinterpret_cast<struct sockaddr *>(&sin), &cb) != 0)
        return fail(errno);
    stackAddr(sin, pvAddr, pcbAddr);
    return 0;
}

int recv(int s, void *pv, int cb, int fFlags)
{
    int fd = fdOf(s);
    int fHost = hostFlags(fFlags);
    // hostFlags sets no error, so testing fd first keeps the one fdOf set.
    if (fd < 0)
        return -1;
    // A negative cb would turn into a huge size_t in the host call.
    if (fHost < 0 || cb < 0)
        return failBsd(22);
    long c = blocking([&] { return long(::recv(fd, pv, size_t(cb), fHost)); });
    return c < 0 ? fail(errno) : int(c);
}

int send(int s, const void *pv, int cb, int fFlags)
{
    int fd = fdOf(s);
    int fHost = hostFlags(fFlags);
    if (fd < 0)
        return -1;
    if (fHost < 0 || cb < 0)
        return failBsd(22);
    // Without MSG_NOSIGNAL, sending on a stream whose peer has gone would raise SIGPIPE, which by
    // default ends the process. With it the caller gets EPIPE, 32 on both sides, as error 10032.
    // The count returned may be less than cb.
    long c = blocking([&] { return long(::send(fd, pv, size_t(cb), fHost | MSG_NOSIGNAL)); });
    return c < 0 ? fail(errno) : int(c);
}

int ioctl(int s, unsigned long ulRequest, void *pvArg, int cbArg)
{
    int fd = fdOf(s);
    if (fd < 0)
        return -1;
    if (!pvArg)
        return failBsd(14);
    // Every request served takes an int.
    if (cbArg >= 0 && cbArg < int(sizeof(int)))
        return failBsd(22);
    int *piArg = static_cast<int *>(pvArg);
    switch (ulRequest) {
    // Reads the flags first so that only O_NONBLOCK changes. The flag belongs to the open socket,
    // not the descriptor, so other processes holding the socket see the change too.
    case TCP_FIONBIO: {
        int fFl = fcntl(fd, F_GETFL);
        if (fFl < 0 || fcntl(fd, F_SETFL, *piArg ? fFl | O_NONBLOCK : fFl & ~O_NONBLOCK) < 0)
            return fail(errno);
        return 0;
    }
    case TCP_FIONREAD:
        return ::ioctl(fd, FIONREAD, piArg) == 0 ? 0 : fail(errno);
    case TCP_SIOCATMARK:
        return ::ioctl(fd, SIOCATMARK, piArg) == 0 ? 0 : fail(errno);
    default:
        return failBsd(22);
    }
}

}  // namespace layer::sock
