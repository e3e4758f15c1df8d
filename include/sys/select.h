/*
 * Waiting for descriptors: select and its descriptor sets.
 */
#ifndef _SYS_SELECT_H_
#define _SYS_SELECT_H_

#include <sys/types.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets of 32-bit words: descriptor n is bit n % 32 of word n / 32. */
#ifndef FD_SETSIZE
#define FD_SETSIZE      2048
#endif
typedef unsigned long fd_mask;
#define NFDBITS         32
#define howmany(x, y)   (((x) + ((y) - 1)) / (y))

typedef struct fd_set {
    fd_mask fds_bits[howmany(FD_SETSIZE, NFDBITS)];
} fd_set;

#define FD_SET(n, p)    ((p)->fds_bits[(n) / NFDBITS] |= (1UL << ((n) % NFDBITS)))
#define FD_CLR(n, p)    ((p)->fds_bits[(n) / NFDBITS] &= ~(1UL << ((n) % NFDBITS)))
#define FD_ISSET(n, p)  (((p)->fds_bits[(n) / NFDBITS] & (1UL << ((n) % NFDBITS))) != 0)
#define FD_ZERO(p)      __builtin_memset((p), 0, sizeof(*(p)))
#define FD_COPY(f, t)   __builtin_memcpy((t), (f), sizeof(*(f)))

/* The ready count, 0 at the time-out, or -1 with errno.  Sockets of one
   TCP/IP stack only: files, pipes, devices and a mix of the stacks give
   EINVAL.  Without descriptors it sleeps (a signal ends the sleep); at most
   2048 descriptors. */
int select(int __nfds, fd_set *__readfds, fd_set *__writefds, fd_set *__exceptfds, struct timeval *__timeout)
    __asm__("_std_select");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_SELECT_H_ */
