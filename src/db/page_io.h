// Transfers of the access methods at a file offset: a seek and the
// transfer.  The handle is the method's own and its position means nothing
// to anyone, so it is not put back as pread and pwrite would, which costs
// two more seeks per page.
#pragma once

#include <sys/types.h>
#include <unistd.h>

namespace dbio {

inline ssize_t readAt(int fd, void *pv, size_t cb, off_t off)
{
    return lseek(fd, off, SEEK_SET) < 0 ? -1 : read(fd, pv, cb);
}

inline ssize_t writeAt(int fd, const void *pv, size_t cb, off_t off)
{
    return lseek(fd, off, SEEK_SET) < 0 ? -1 : write(fd, pv, cb);
}

}  // namespace dbio
