/*
 * Non-local jumps.  The buffer keeps EBX, ESI, EDI, ESP, EBP, the return
 * address and the head of the thread's OS/2 exception-handler chain
 * (words 0..6); sigsetjmp adds its flag and the signal mask (words 12..14).
 * A jump removes the OS/2 exception handlers registered since the buffer
 * was filled, and must stay in the thread that filled it.
 */
#ifndef _SETJMP_H_
#define _SETJMP_H_

#ifdef __cplusplus
extern "C" {
#endif

#define _JBLEN 16

typedef int jmp_buf[_JBLEN];
typedef int sigjmp_buf[_JBLEN];

int setjmp(jmp_buf __env) __asm__("_std_setjmp") __attribute__((__returns_twice__));
void longjmp(jmp_buf __env, int __val) __asm__("_std_longjmp") __attribute__((__noreturn__));
int sigsetjmp(sigjmp_buf __env, int __savemask) __asm__("_std_sigsetjmp") __attribute__((__returns_twice__));
void siglongjmp(sigjmp_buf __env, int __val) __asm__("_std_siglongjmp") __attribute__((__noreturn__));

/* Removes the OS/2 exception handlers registered after the record (an
   EXCEPTIONREGISTRATIONRECORD of the calling thread's chain), calling each
   with the unwinding flag, as longjmp does. */
void __unwind2(void *__pRegRec) __asm__("__unwind2");

#ifdef __cplusplus
}
#endif

#endif /* _SETJMP_H_ */
