// The processor's feature bits: EDX of CPUID leaf 1, 0 on a processor
// without CPUID (its ID bit of EFLAGS cannot be flipped).
#pragma once

static inline unsigned __libc_cpuidFeatures(void)
{
    unsigned uBefore, uAfter;
    __asm__ __volatile__("pushfl\n\t"
                         "popl %0\n\t"
                         "movl %0, %1\n\t"
                         "xorl $0x200000, %1\n\t"
                         "pushl %1\n\t"
                         "popfl\n\t"
                         "pushfl\n\t"
                         "popl %1\n\t"
                         "pushl %0\n\t"
                         "popfl"
                         : "=&r"(uBefore), "=&r"(uAfter) : : "cc");
    if (uBefore == uAfter)
        return 0;
    unsigned uEax = 1, uEbx, uEcx = 0, uEdx;
    __asm__ __volatile__("xchgl %%ebx, %1\n\tcpuid\n\txchgl %%ebx, %1"
                         : "+a"(uEax), "=&r"(uEbx), "+c"(uEcx), "=d"(uEdx));
    return uEdx;
}
