/*
 * Makes a uniquely named binary temporary file with mkstemp and reports its absolute path, all
 * while signals are blocked.
 */
#include "libc.h"
#include "dbtemp.h"
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace dbtemp {

int create(char *pszTemplate, char **ppszName)
{
    sigset_t set, old;
    sigfillset(&set);
    sigprocmask(SIG_BLOCK, &set, &old);
    *ppszName = nullptr;
    int fd = mkstemp(pszTemplate);
    // Kept because the calls below may change errno; the caller gets the value mkstemp left.
    int err = errno;
    if (fd >= 0) {
        setmode(fd, O_BINARY);
        char *psz = static_cast<char *>(malloc(260));
        if (psz && _abspath(psz, pszTemplate, 260) == 0)
            *ppszName = psz;
        else
            free(psz);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return fd;
}

}  // namespace dbtemp
