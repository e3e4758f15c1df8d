// The slow path of the spin mutex: sleep 1 ms between tries.
#include <sys/smutex.h>
#include "thread.h"

extern "C" void __smutex_request_internal(_smutex *sem)
{
    DosSleep(1);
    while (__cxchg(sem, 1) != 0) {
        // Its holder cannot release it any more once the process ends.
        if (__libc_processExiting())
            __libc_Back_panic(0, nullptr, "smutex deadlock: %p\n", (void *)sem);
        DosSleep(1);
    }
}
