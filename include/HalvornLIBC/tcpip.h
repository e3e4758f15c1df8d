/*
 * Socket descriptors for the socket library: a socket made with one of the
 * two TCP/IP stacks (the newer, TCPIP32: 44; the older, SO32DLL: 43) gets a
 * descriptor of this runtime, through which read, write, close, dup, fcntl,
 * ioctl and select reach the stack.  Processes share sockets by their
 * numbers; the stack closes a socket when the last holder closes it.
 */
#ifndef _HALVORNLIBC_TCPIP_H_
#define _HALVORNLIBC_TCPIP_H_

#include <sys/select.h>

#ifdef __cplusplus
extern "C" {
#endif

struct __libc_FileHandle;
/* The record of a socket descriptor; its socket number is read with
   __LIBC_TCPIP_SOCKET. */
struct __libc_SocketHandle;
#define __LIBC_TCPIP_SOCKET(pSH) (*(const int *)((const char *)(pSH) + 36))

/* Descriptor flags of a new socket: kind 4, read and write. */
#define __LIBC_TCPIP_FLAGS_NEW  0x04000002U

/* A descriptor for a new socket of the stack (a number of its own): the
   record, the descriptor in *pfh; NULL with errno. */
struct __libc_SocketHandle *__libc_TcpipAllocFH44(int __socket, int *__pfh);
struct __libc_SocketHandle *__libc_TcpipAllocFH43(int __socket, int *__pfh);
/* The same at descriptor fh (-1: any) with the flags given; fNew 0 for a
   socket that exists already (inherited, or held by another process).  0,
   or the failure's code with errno set. */
int __libc_TcpipAllocFHEx44(int __fh, int __socket, unsigned __flags, int __fnew, int *__pfh,
                            struct __libc_FileHandle **__ppfh);
int __libc_TcpipAllocFHEx43(int __fh, int __socket, unsigned __flags, int __fnew, int *__pfh,
                            struct __libc_FileHandle **__ppfh);
/* select on socket descriptors of the stack: the ready count, 0 at the
   time-out (the sets emptied), or -1 with errno (EINTR when a signal ended
   the wait). */
int __libc_Tcpipbsdselect44(int __nfds, fd_set *__readfds, fd_set *__writefds, fd_set *__exceptfds,
                            struct timeval *__timeout);
int __libc_Tcpipbsdselect43(int __nfds, fd_set *__readfds, fd_set *__writefds, fd_set *__exceptfds,
                            struct timeval *__timeout);
/* The record of a socket descriptor; NULL with EBADF (no descriptor) or
   ENOTSOCK (not a socket), which the newer stack's error then holds too. */
struct __libc_SocketHandle *__libc_TcpipFH(int __fh);
/* errno, and the newer stack's error (plus 10,000), set to err. */
void __libc_TcpipSetErrno(int __err);
/* errno from the newer stack's error when that is a socket error. */
void __libc_TcpipUpdateErrno(void);
/* The newer stack's error less 10,000; 88 when it is no socket error. */
int __libc_TcpipGetSocketErrno(void);

#ifdef __cplusplus
}
#endif

#endif /* _HALVORNLIBC_TCPIP_H_ */
