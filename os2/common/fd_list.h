// The descriptors open in this process, as the host lists them: one
// directory read instead of a question per number.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

// Calls fn(fd) for each open descriptor but the list's own, until fn
// returns false; false where the list cannot be read.
template <typename F> bool forEachOpenFd(F fn)
{
    int fdDir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return false;
    bool fOk = true, fMore = true;
    alignas(8) char ab[2048];
    while (fMore) {
        long cb = syscall(SYS_getdents64, fdDir, ab, sizeof(ab));
        if (cb <= 0) {
            fOk = cb == 0;
            break;
        }
        for (long off = 0; off < cb && fMore;) {
            const struct dirent64 *pEnt = reinterpret_cast<const struct dirent64 *>(ab + off);
            off += pEnt->d_reclen;
            if (pEnt->d_name[0] < '0' || pEnt->d_name[0] > '9')
                continue;
            int fd = atoi(pEnt->d_name);
            if (fd != fdDir)
                fMore = fn(fd);
        }
    }
    close(fdDir);
    return fOk;
}
