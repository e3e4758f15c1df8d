/*
 * Atomic primitives of the i386.
 *
 * Compiled into every module that uses them.  "Locked" operations are
 * processor-locked read-modify-writes, so they are atomic between the
 * processors and between processes sharing the memory.
 */
#ifndef _386_BUILTIN_H_
#define _386_BUILTIN_H_

#ifdef __cplusplus
extern "C" {
#endif

/* Exchanges a byte; the old byte. */
static __inline__ signed char __cxchg(volatile signed char *__pb, signed char __b)
{
    __asm__ __volatile__("xchgb %0, %1" : "=q"(__b), "+m"(*__pb) : "0"(__b) : "memory");
    return __b;
}

/* Exchanges a word; the old value. */
static __inline__ int __lxchg(volatile int *__p, int __v)
{
    __asm__ __volatile__("xchgl %0, %1" : "=r"(__v), "+m"(*__p) : "0"(__v) : "memory");
    return __v;
}

static __inline__ unsigned __atomic_xchg(volatile unsigned *__p, unsigned __v)
{
    __asm__ __volatile__("xchgl %0, %1" : "=r"(__v), "+m"(*__p) : "0"(__v) : "memory");
    return __v;
}

/* 1 when *p held uOld and now holds uNew, else 0. */
static __inline__ int __atomic_cmpxchg32(volatile unsigned *__p, unsigned __uNew, unsigned __uOld)
{
    unsigned char __f;
    __asm__ __volatile__("lock; cmpxchgl %3, %1\n\tsete %0"
                         : "=q"(__f), "+m"(*__p), "+a"(__uOld)
                         : "r"(__uNew)
                         : "memory", "cc");
    return __f;
}

/* Locked +1 and -1; the new value. */
static __inline__ int __atomic_increment_s32(volatile int *__p)
{
    int __v = 1;
    __asm__ __volatile__("lock; xaddl %0, %1" : "+r"(__v), "+m"(*__p) : : "memory", "cc");
    return __v + 1;
}

static __inline__ int __atomic_decrement_s32(volatile int *__p)
{
    int __v = -1;
    __asm__ __volatile__("lock; xaddl %0, %1" : "+r"(__v), "+m"(*__p) : : "memory", "cc");
    return __v - 1;
}

static __inline__ void __atomic_add(volatile unsigned *__p, unsigned __v)
{
    __asm__ __volatile__("lock; addl %1, %0" : "+m"(*__p) : "ir"(__v) : "memory", "cc");
}

static __inline__ void __atomic_sub(volatile unsigned *__p, unsigned __v)
{
    __asm__ __volatile__("lock; subl %1, %0" : "+m"(*__p) : "ir"(__v) : "memory", "cc");
}

static __inline__ void __atomic_decrement(volatile unsigned *__p)
{
    __asm__ __volatile__("lock; decl %0" : "+m"(*__p) : : "memory", "cc");
}

/*
 * Bit i of the bit string at p (i may go beyond the first word).  Setting
 * gives non-zero when the bit was set already.
 */
static __inline__ int __atomic_set_bit(volatile void *__p, int __i)
{
    unsigned char __f;
    __asm__ __volatile__("lock; btsl %2, %1\n\tsetc %0"
                         : "=q"(__f), "+m"(*(volatile unsigned *)__p)
                         : "r"(__i)
                         : "memory", "cc");
    return __f;
}

static __inline__ void __atomic_clear_bit(volatile void *__p, int __i)
{
    __asm__ __volatile__("lock; btrl %1, %0" : "+m"(*(volatile unsigned *)__p) : "r"(__i) : "memory", "cc");
}

static __inline__ int __atomic_test_bit(const volatile void *__p, int __i)
{
    unsigned char __f;
    __asm__ __volatile__("btl %2, %1\n\tsetc %0"
                         : "=q"(__f)
                         : "m"(*(const volatile unsigned *)__p), "r"(__i)
                         : "memory", "cc");
    return __f;
}

/* Adds 1 only while the value is below uMax: 0 when it added, else the value found. */
static __inline__ unsigned __atomic_increment_max(volatile unsigned *__p, unsigned __uMax)
{
    for (;;) {
        unsigned __u = *__p;
        if (__u >= __uMax)
            return __u ? __u : (unsigned)-1;
        if (__atomic_cmpxchg32(__p, __u + 1, __u))
            return 0;
    }
}

#ifdef __cplusplus
}
#endif

#endif /* _386_BUILTIN_H_ */
