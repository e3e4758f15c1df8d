/*
 * Sockets: the address record and the values of the TCP/IP stacks (BSD
 * numbering).  The socket calls themselves come from the socket library;
 * this runtime gives its sockets descriptors (<HalvornLIBC/tcpip.h>).
 */
#ifndef _SYS_SOCKET_H_
#define _SYS_SOCKET_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int  socklen_t;
typedef unsigned char sa_family_t;

/* Address families (and protocol families, the same values). */
#define AF_UNSPEC       0
#define AF_UNIX         1
#define AF_LOCAL        AF_UNIX
#define AF_INET         2
#define PF_UNSPEC       AF_UNSPEC
#define PF_UNIX         AF_UNIX
#define PF_LOCAL        AF_LOCAL
#define PF_INET         AF_INET

/* Socket types. */
#define SOCK_STREAM     1
#define SOCK_DGRAM      2
#define SOCK_RAW        3
#define SOCK_SEQPACKET  5

/* Flags of recv and send. */
#define MSG_OOB         0x01
#define MSG_PEEK        0x02
#define MSG_DONTROUTE   0x04
#define MSG_WAITALL     0x40
#define MSG_DONTWAIT    0x80

/* The level of socket options, and the options. */
#define SOL_SOCKET      0xffff
#define SO_DEBUG        0x0001
#define SO_ACCEPTCONN   0x0002
#define SO_REUSEADDR    0x0004
#define SO_KEEPALIVE    0x0008
#define SO_DONTROUTE    0x0010
#define SO_BROADCAST    0x0020
#define SO_LINGER       0x0080
#define SO_OOBINLINE    0x0100
#define SO_SNDBUF       0x1001
#define SO_RCVBUF       0x1002
#define SO_SNDLOWAT     0x1003
#define SO_RCVLOWAT     0x1004
#define SO_SNDTIMEO     0x1005
#define SO_RCVTIMEO     0x1006
#define SO_ERROR        0x1007
#define SO_TYPE         0x1008

#define SOMAXCONN       5

/* shutdown */
#define SHUT_RD         0
#define SHUT_WR         1
#define SHUT_RDWR       2

/* An address: its length, its family, the family's data. */
struct sockaddr {
    unsigned char sa_len;
    sa_family_t   sa_family;
    char          sa_data[14];
};

struct linger {
    int l_onoff;
    int l_linger;
};

#ifdef __cplusplus
}
#endif

#endif /* _SYS_SOCKET_H_ */
