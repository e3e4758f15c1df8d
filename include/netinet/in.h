/*
 * Internet addresses: the address records of AF_INET (BSD layout, with
 * their length byte) and the byte-order conversions.  The stacks serve
 * loopback addresses only.
 */
#ifndef _NETINET_IN_H_
#define _NETINET_IN_H_

#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long  in_addr_t;
typedef unsigned short in_port_t;

struct in_addr {
    in_addr_t s_addr;       /* network order */
};

struct sockaddr_in {
    unsigned char  sin_len;
    sa_family_t    sin_family;
    in_port_t      sin_port;    /* network order */
    struct in_addr sin_addr;
    char           sin_zero[8];
};

#define IPPROTO_IP      0
#define IPPROTO_ICMP    1
#define IPPROTO_TCP     6
#define IPPROTO_UDP     17

/* Host order. */
#define INADDR_ANY      0x00000000UL
#define INADDR_LOOPBACK 0x7f000001UL
#define INADDR_NONE     0xffffffffUL

/* The host is little-endian: network order is the other one. */
#define htons(x)        ((in_port_t)__builtin_bswap16((unsigned short)(x)))
#define ntohs(x)        htons(x)
#define htonl(x)        ((in_addr_t)__builtin_bswap32((unsigned int)(x)))
#define ntohl(x)        htonl(x)

#ifdef __cplusplus
}
#endif

#endif /* _NETINET_IN_H_ */
