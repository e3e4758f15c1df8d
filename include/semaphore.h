/*
 * Unnamed POSIX semaphores.  A semaphore shared between processes
 * (pshared non-zero) must lie in memory all of them share, at one address.
 */
#ifndef _SEMAPHORE_H_
#define _SEMAPHORE_H_

#include <sys/_nstime.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __sem {
    unsigned int __uMarker;         /* the same in every process; else no semaphore */
    volatile int __cCount;          /* units free; minus the waiters when negative */
    unsigned long __hev;            /* the waiters' event semaphore */
    unsigned int __uReserved;
} sem_t;

#define SEM_FAILED      ((sem_t *)0)
#define SEM_VALUE_MAX   0x7fffffff

int sem_init(sem_t *__sem, int __pshared, unsigned int __value) __asm__("_std_sem_init");
int sem_destroy(sem_t *__sem) __asm__("_std_sem_destroy");
int sem_post(sem_t *__sem) __asm__("_std_sem_post");
int sem_wait(sem_t *__sem) __asm__("_std_sem_wait");
int sem_trywait(sem_t *__sem) __asm__("_std_sem_trywait");
int sem_timedwait(sem_t *__sem, const struct timespec *__abstime) __asm__("_std_sem_timedwait");
int sem_getvalue(sem_t *__sem, int *__value) __asm__("_std_sem_getvalue");

#ifdef __cplusplus
}
#endif

#endif /* _SEMAPHORE_H_ */
