// Stands in until the sockets of the two TCP/IP stacks land: no process of
// this runtime can have made a socket descriptor, so no bundle holds one.
#include "fh.h"

#include <errno.h>

extern "C" {

int __libc_TcpipAllocFHEx44(int, int, unsigned, int, int *pfh, __LIBC_PFILEHANDLE *ppFH)
{
    if (pfh)
        *pfh = -1;
    if (ppFH)
        *ppFH = nullptr;
    return -ENOSYS;
}

int __libc_TcpipAllocFHEx43(int, int, unsigned, int, int *pfh, __LIBC_PFILEHANDLE *ppFH)
{
    if (pfh)
        *pfh = -1;
    if (ppFH)
        *ppFH = nullptr;
    return -ENOSYS;
}

}  // extern "C"
