/*
 * Fast mutexes.
 *
 * A request or release that finds no contention is one atomic exchange and
 * one store, done by the functions below in the calling module; only a
 * request that finds the mutex taken, or a release that finds waiters,
 * calls into the library, which blocks on an OS/2 event semaphore.  The
 * record may live in shared memory: its layout is fixed.
 */
#ifndef _SYS_FMUTEX_H_
#define _SYS_FMUTEX_H_

#include <386/builtin.h>

#ifdef __cplusplus
extern "C" {
#endif

/* State (fs). */
#define _FMS_UNINIT         0       /* never created */
#define _FMS_AVAILABLE      1
#define _FMS_OWNED_SIMPLE   2
#define _FMS_OWNED_HARD     3       /* owned and possibly waited for */
#define _FMS_STATIC_INIT    (-1)    /* available, semaphore not created yet */

/* Flags (flags): the mutex's kind. */
#define _FMC_SHARED         0x01    /* shared between processes */
#define _FMC_MUST_COMPLETE  0x02    /* held inside OS/2's must-complete state */
#define _FMC_DUMMY          0x04    /* never used by two threads: no semaphore */

/* Flags of a request. */
#define _FMR_IGNINT         0x01    /* an interrupted wait is a time slice that ran out */
#define _FMR_NOWAIT         0x02    /* fail with ERROR_MUTEX_OWNED instead of waiting */

typedef struct _fmutex {
    volatile unsigned long hev;     /* event semaphore of the waiters; 0: not created */
    volatile signed char   fs;
    unsigned char          flags;
    char                   padding[2];
    volatile int           Owner;   /* (pid << 16) | tid of the owner, 0 when free */
    const char            *pszDesc;
} _fmutex;

#define _FMUTEX_INITIALIZER_EX(fFlags, pszDesc) \
    { 0, _FMS_STATIC_INIT, (fFlags), { 'B', 'B' }, 0, (pszDesc) }
#define _FMUTEX_INITIALIZER     _FMUTEX_INITIALIZER_EX(0, __FILE__)

unsigned _fmutex_create(_fmutex *sem, unsigned flags);
unsigned _fmutex_create2(_fmutex *sem, unsigned flags, const char *pszDesc);
unsigned _fmutex_open(_fmutex *sem);
unsigned _fmutex_close(_fmutex *sem);
void     _fmutex_dummy(_fmutex *sem);
unsigned __fmutex_request_internal(_fmutex *sem, unsigned flags, signed char fsOld);
unsigned __fmutex_request_internal_must_complete(_fmutex *sem, unsigned flags);
unsigned __fmutex_release_internal(_fmutex *sem);
unsigned __fmutex_release_internal_must_complete(_fmutex *sem);
void     _fmutex_abort(_fmutex *sem, const char *pszOp) __attribute__((__noreturn__));
void     _fmutex_checked_create(_fmutex *sem, unsigned flags);
void     _fmutex_checked_create2(_fmutex *sem, unsigned flags, const char *pszDesc);
void     _fmutex_checked_open(_fmutex *sem);
void     _fmutex_checked_close(_fmutex *sem);

/* The local information segment, through its selector as OS/2 programs reach it. */
extern char DosLocalSeg[];

/* The owner value of the calling thread: (pid << 16) | tid. */
static __inline__ int __fmutex_self(void)
{
    unsigned long __ulLis = ((unsigned long)DosLocalSeg * 8192UL) & 0x1fff0000UL;
    unsigned long __p;
    __asm__("movl %%fs:0x0c, %0" : "=r"(__p));
    return (int)(((unsigned long)*(const volatile unsigned short *)__ulLis << 16)
                 | (*(const volatile unsigned long *)__p & 0xffff));
}

static __inline__ unsigned _fmutex_request(_fmutex *sem, unsigned flags)
{
    signed char fsOld;
    if (sem->flags & _FMC_MUST_COMPLETE)
        return __fmutex_request_internal_must_complete(sem, flags);
    fsOld = __cxchg(&sem->fs, _FMS_OWNED_SIMPLE);
    if (fsOld == _FMS_AVAILABLE) {
        __lxchg(&sem->Owner, __fmutex_self());
        return 0;
    }
    return __fmutex_request_internal(sem, flags, fsOld);
}

static __inline__ unsigned _fmutex_release(_fmutex *sem)
{
    if (sem->flags & _FMC_MUST_COMPLETE)
        return __fmutex_release_internal_must_complete(sem);
    __lxchg(&sem->Owner, 0);
    if (__cxchg(&sem->fs, _FMS_AVAILABLE) == _FMS_OWNED_HARD)
        return __fmutex_release_internal(sem);
    return 0;
}

/* Available or statically initialised (also: never created). */
static __inline__ int _fmutex_available(const _fmutex *sem)
{
    return sem->fs <= _FMS_AVAILABLE;
}

static __inline__ int _fmutex_is_owner(const _fmutex *sem)
{
    return sem->fs > _FMS_AVAILABLE && sem->Owner == __fmutex_self();
}

/* In a fork child: frees a mutex that the forking thread held, waking nobody. */
static __inline__ void _fmutex_release_fork(_fmutex *sem)
{
    sem->fs = _FMS_AVAILABLE;
    sem->Owner = 0;
}

static __inline__ void _fmutex_checked_request(_fmutex *sem, unsigned flags)
{
    if (_fmutex_request(sem, flags) != 0)
        _fmutex_abort(sem, "request");
}

static __inline__ void _fmutex_checked_release(_fmutex *sem)
{
    if (sem->Owner != __fmutex_self())
        _fmutex_abort(sem, "release not owner");
    if (_fmutex_release(sem) != 0)
        _fmutex_abort(sem, "release");
}

#ifdef __cplusplus
}
#endif

#endif /* _SYS_FMUTEX_H_ */
