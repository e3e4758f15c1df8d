/*
 * The system's TCP/IP stacks, the modules TCPIP32 (the newer stack) and
 * SO32DLL (the older one), called by ordinal: their entry points, the
 * records they take, and their error convention.  Socket numbers are the
 * same in every process of a system, below 32,768; a socket a process
 * created or put on its list is closed when the process ends.  Errors are
 * BSD errno values plus TCP_ERRNO_BASE, per thread (sock_errno).
 */
#ifndef _SYS_TCPSTACK_H_
#define _SYS_TCPSTACK_H_

#ifdef __cplusplus
extern "C" {
#endif

#define TCP_ERRNO_BASE              10000
#define TCP_MAX_SOCKETS             32768

/* Ordinals of both stacks, unless noted. */
#define ORD_TCP_ACCEPT              1   /* int accept(int s, struct tcp_sockaddr_in *, int *plen) */
#define ORD_TCP_BIND                2   /* int bind(int s, const struct tcp_sockaddr_in *, int len) */
#define ORD_TCP_CONNECT             3   /* int connect(int s, const struct tcp_sockaddr_in *, int len) */
#define ORD_TCP_GETSOCKNAME         6   /* int getsockname(int s, struct tcp_sockaddr_in *, int *plen) */
#define ORD_TCP_IOCTL               8   /* newer: (int s, int req, void *arg); older: (..., int cbArg) */
#define ORD_TCP_LISTEN              9   /* int listen(int s, int backlog) */
#define ORD_TCP_RECV                10  /* int recv(int s, void *, int len, int flags) */
#define ORD_TCP_SEND                13  /* int send(int s, const void *, int len, int flags) */
#define ORD_TCP_SOCKET              16  /* int socket(int domain, int type, int protocol) */
#define ORD_TCP_SOCLOSE             17  /* int soclose(int s): closes it for every process */
#define ORD_TCP_SOCK_ERRNO          20  /* int sock_errno(void): the thread's last error */
#define ORD_TCP_ADDSOCKETTOLIST     27  /* int addsockettolist(int s) */
#define ORD_TCP_REMOVESOCKETFROMLIST 28 /* int removesocketfromlist(int s): 1 when it was listed */
#define ORD_TCP_BSDSELECT           32  /* int bsdselect(int n, sets..., struct tcp_timeval *) */
#define ORD_TCP_SET_ERRNO           35  /* void set_errno(int e) */
#define ORD_TCP_SOCKETPAIR          58  /* int socketpair(int domain, int type, int protocol, int sv[2]) */
#define ORD_TCP_OS2_IOCTL           200 /* newer only: (int s, int req, void *arg, int cbArg) */

/* Families, types and the loopback address (only loopback addresses are served). */
#define TCP_AF_UNIX                 1
#define TCP_AF_INET                 2
#define TCP_SOCK_STREAM             1
#define TCP_SOCK_DGRAM              2
#define TCP_INADDR_LOOPBACK         0x7f000001UL    /* host order */

/* Flags of recv and send. */
#define TCP_MSG_OOB                 0x01
#define TCP_MSG_PEEK                0x02
#define TCP_MSG_DONTROUTE           0x04
#define TCP_MSG_WAITALL             0x40
#define TCP_MSG_DONTWAIT            0x80

/* ioctl requests (an int argument). */
#define TCP_FIONBIO                 0x8004667EUL    /* non-blocking mode on or off */
#define TCP_FIONREAD                0x4004667FUL    /* bytes readable */
#define TCP_SIOCATMARK              0x40047307UL    /* at the out-of-band mark */

/* An address: the BSD layout with its length byte; port and address in
   network order. */
struct tcp_sockaddr_in {
    unsigned char  sin_len;
    unsigned char  sin_family;
    unsigned short sin_port;
    unsigned long  sin_addr;
    char           sin_zero[8];
};

struct tcp_timeval {
    long tv_sec;
    long tv_usec;
};

/* A select set of the newer stack: a count, then the socket numbers; the
   stack rewrites it to the ready ones.  The older stack takes bit arrays
   indexed by socket number instead. */
struct tcp_select_set {
    unsigned short cSockets;
    unsigned short usPad;
    int            aiSockets[1];
};

#ifdef __cplusplus
}
#endif

/* The layouts are checked where the language can (C11 and C++). */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#ifdef __cplusplus
#define TCP_STATIC_ASSERT static_assert
#else
#define TCP_STATIC_ASSERT _Static_assert
#endif
TCP_STATIC_ASSERT(sizeof(struct tcp_sockaddr_in) == 16 && __builtin_offsetof(struct tcp_sockaddr_in, sin_addr) == 4,
                  "tcp_sockaddr_in layout");
TCP_STATIC_ASSERT(__builtin_offsetof(struct tcp_select_set, aiSockets) == 4, "tcp_select_set layout");
#undef TCP_STATIC_ASSERT
#endif

#endif /* _SYS_TCPSTACK_H_ */
