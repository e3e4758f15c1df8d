// errno of the calling thread.
#include <errno.h>
#include "thread.h"

namespace {

// errno until the thread-local word exists (before the library's entry).
constinit int g_iErrNoEarly = 0;

}  // namespace

extern "C" {

int *_errno(void)
{
    if (!__libc_gpTLS)
        return &g_iErrNoEarly;
    return &__libc_threadCurrent()->iErrNo;
}

int *_errno_fun(void) __attribute__((alias("_errno")));

void _sys_set_errno(unsigned long rc)
{
    *_errno() = (int)__libc_native2errno(rc);
}

}  // extern "C"
