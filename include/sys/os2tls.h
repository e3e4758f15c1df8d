/*
 * The one per-thread accessor.
 *
 * OS/2 gives every thread the same address for its thread-local memory and
 * for the current thread id of the local information segment, with contents
 * of its own.  On this system those words live in the calling thread's
 * information block, which FS addresses, so they are read and written
 * FS-relative: never through a plain pointer, never through compiler TLS.
 */
#ifndef _SYS_OS2TLS_H_
#define _SYS_OS2TLS_H_

/* Addresses that DosAllocThreadLocalMemory hands out (32 words). */
#define __OS2_TLM_BASE      0x0000f000UL
#define __OS2_TLM_WORDS     32
/* Where those words lie in the thread information block (FS-relative). */
#define __OS2_TLM_FSOFF     0x40
/* FS-relative offset of tib_ptib2; tib2_ultid is the first word there. */
#define __OS2_TIB_PTIB2     0x0c
/* FS-relative: the flat code and data selectors, by which 16-bit code that
   the system calls (a process-flag handler) enters 32-bit code. */
#define __OS2_TIB_SELFLATCODE   0xfc
#define __OS2_TIB_SELFLATDATA   0xfe

#ifndef __ASSEMBLER__

static __inline__ unsigned long __os2_tlm_get(const void *__pv)
{
    unsigned long __v;
    __asm__ __volatile__("movl %%fs:(%1), %0"
                         : "=r"(__v)
                         : "r"((unsigned long)__pv - __OS2_TLM_BASE + __OS2_TLM_FSOFF)
                         : "memory");
    return __v;
}

static __inline__ void __os2_tlm_set(void *__pv, unsigned long __v)
{
    __asm__ __volatile__("movl %0, %%fs:(%1)"
                         :
                         : "r"(__v), "r"((unsigned long)__pv - __OS2_TLM_BASE + __OS2_TLM_FSOFF)
                         : "memory");
}

/* The OS/2 id of the calling thread. */
static __inline__ unsigned long __os2_tid(void)
{
    unsigned long __p;
    __asm__("movl %%fs:" "0x0c" ", %0" : "=r"(__p));
    return *(const volatile unsigned long *)__p;
}

#endif /* __ASSEMBLER__ */

#endif /* _SYS_OS2TLS_H_ */
