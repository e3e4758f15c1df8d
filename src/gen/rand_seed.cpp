// Seeds of the generators: the random devices, or the clock and the
// process id.
#include "rand_impl.h"
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace rnd {

bool readDevice(const char *pszDevice, void *pv, unsigned cb)
{
    // Binary: a text-mode read would drop CR bytes and stop at Ctrl-Z.
    int fd = open(pszDevice, O_RDONLY | O_BINARY | O_NOINHERIT);
    if (fd < 0)
        return false;
    ssize_t cbRead = read(fd, pv, cb);
    close(fd);
    return cbRead == ssize_t(cb);
}

uint32_t clockSeed()
{
    struct timeval tv = {};
    gettimeofday(&tv, nullptr);
    return (uint32_t(getpid()) << 16) ^ uint32_t(tv.tv_sec) ^ uint32_t(tv.tv_usec);
}

}  // namespace rnd
