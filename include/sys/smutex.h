/*
 * Spin mutexes: one byte, for one-time initialisations and very short
 * sections.  A waiter sleeps 1 ms between tries.
 */
#ifndef _SYS_SMUTEX_H_
#define _SYS_SMUTEX_H_

#include <386/builtin.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef volatile signed char _smutex;   /* 0 free, 1 taken */

void __smutex_request_internal(_smutex *sem);

static __inline__ void _smutex_request(_smutex *sem)
{
    if (__cxchg(sem, 1) != 0)
        __smutex_request_internal(sem);
}

static __inline__ void _smutex_release(_smutex *sem)
{
    __asm__ __volatile__("" : : : "memory");
    *sem = 0;
}

#ifdef __cplusplus
}
#endif

#endif /* _SYS_SMUTEX_H_ */
