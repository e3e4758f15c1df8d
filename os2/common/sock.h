// The socket engine of the two TCP/IP stack modules (TCPIP32, SO32DLL),
// over host sockets.
//
// Socket numbers are the system's: a table in the system's directory (the
// file "sockets", shared by every process and both stacks) holds, for each
// number in use, the host socket's inode.  Number n is host descriptor
// kFdBase + n in every process that has it, inheritable, so that a child
// started by DosExecPgm has its parent's sockets at their numbers.  Each
// module keeps the process's list of its sockets (those it created, and
// those put on it with addsockettolist); when the process ends (its last
// exit list), the module closes the sockets still on its list for every
// process, as soclose does.
// Errors are BSD errno values plus 10,000, kept per thread; blocking calls
// end with EINTR when the thread is poked.
#pragma once

#include "os2.h"
#include "sys/tcpstack.h"

#include <stddef.h>
#include <stdint.h>

namespace layer::sock {

constexpr int kFdBase = 2048;

// The calling thread's error (sock_errno, set_errno).
int lastError();
void setLastError(int iError);
// Sets the thread's error from a host errno value and returns -1.
int fail(int errHost);
// Sets the thread's error to a BSD errno value and returns -1.
int failBsd(int errBsd);

// The host descriptor of a live socket number, or -1 with the error set
// (ENOTSOCK for a number no socket has, EBADF for one this process does not
// have).
int fdOf(int s);

// Makes a number for a new host socket (consumed: closed or moved to its
// number); listed for the calling module.  -1 with the error set.
int adopt(int fdHost);

// The process's list of this module's sockets.
bool listAdd(int s);
bool listRemove(int s);     // true when s was listed; its descriptor is closed
// Closes s for every process: shut down, the number freed, taken off the list.
int close(int s);
// Closes every socket still listed (at the end of the process).
void closeListed();

// Operations.
int socket(int iDomain, int iType, int iProtocol);
int socketpair(int iDomain, int iType, int iProtocol, int *paiSockets);
int bind(int s, const void *pvAddr, int cbAddr);
int listen(int s, int cBacklog);
int accept(int s, void *pvAddr, int *pcbAddr);
int connect(int s, const void *pvAddr, int cbAddr);
int getsockname(int s, void *pvAddr, int *pcbAddr);
int recv(int s, void *pv, int cb, int fFlags);
int send(int s, const void *pv, int cb, int fFlags);
// cbArg < 0: the request's own size (the newer stack's ioctl).
int ioctl(int s, unsigned long ulRequest, void *pvArg, int cbArg);

enum class SetFormat { kCounted, kBits };
int select(SetFormat enmFormat, int cSockets, void *pvRead, void *pvWrite, void *pvExcept,
           const struct tcp_timeval *pTimeout);

}  // namespace layer::sock
