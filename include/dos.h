/*
 * Software interrupts from 32-bit code: _int86 loads the input registers,
 * executes INT n and stores the registers and the flags.  Interrupts that
 * are no gate for programs end in an OS/2 exception (access violation;
 * INT 3 a breakpoint) delivered through the thread's exception handlers.
 */
#ifndef _DOS_H_
#define _DOS_H_

#ifdef __cplusplus
extern "C" {
#endif

struct _REGS32 {
    unsigned long eax, ebx, ecx, edx, esi, edi, eflags;
};

union REGS {
    struct _REGS32 e;
};

/* The value of EAX after the interrupt. */
unsigned long _int86(int __n, const union REGS *__in, union REGS *__out) __asm__("_int86");

#ifdef __cplusplus
}
#endif

#endif /* _DOS_H_ */
