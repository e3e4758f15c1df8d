// Terminal names are not known to the system: ttyname says so and fails.
// Also the predecessor runtime's switch-character query.
#include "libc.h"
#include "thread.h"

#include <errno.h>

extern "C" {

void _std_perror(const char *pszPrefix);

int __ttyname(int, char *, __SIZE_TYPE__)
{
    errno = ENOSYS;
    _std_perror("ttyname() not implemented");
    return -1;
}

char *_std_ttyname(int fh)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    if (!pThrd) {
        errno = ENOMEM;
        return nullptr;
    }
    if (__ttyname(fh, pThrd->szTTYNameBuf, sizeof(pThrd->szTTYNameBuf)))
        return nullptr;
    return pThrd->szTTYNameBuf;
}

// No switch character is ever set, whatever is asked.
int __swchar(int, int)
{
    return 0xff;
}

}  // extern "C"
