/*
 * setjmp, sigsetjmp and longjmp.  The buffer holds, by 32-bit word:
 *   0 EBX, 1 ESI, 2 EDI, 3 ESP after the return, 4 EBP, 5 the return
 *   address, 6 the head of the thread's OS/2 exception chain (FS:0),
 *   12 sigsetjmp's save-mask flag, 13-14 the signal mask.
 * A jump first unwinds the exception handlers registered since the buffer
 * was filled, so that none of them is left pointing into abandoned frames.
 */
        .text

        .globl  _std_setjmp
        .type   _std_setjmp, @function
_std_setjmp:
        movl    4(%esp), %edx
        call    .Lsave
        xorl    %eax, %eax
        ret
        .size   _std_setjmp, .-_std_setjmp

        .globl  _std_sigsetjmp
        .type   _std_sigsetjmp, @function
_std_sigsetjmp:
        movl    4(%esp), %edx
        call    .Lsave
        movl    8(%esp), %ecx
        movl    %ecx, 48(%edx)
        testl   %ecx, %ecx
        jz      1f
        pushl   %edx
        call    __libc_jmpSaveMask
        addl    $4, %esp
1:      xorl    %eax, %eax
        ret
        .size   _std_sigsetjmp, .-_std_sigsetjmp

/* Fills words 0-6 of the buffer at EDX with the context of the caller of
   the entry point that called this (one return address deeper). */
.Lsave:
        movl    %ebx, 0(%edx)
        movl    %esi, 4(%edx)
        movl    %edi, 8(%edx)
        leal    8(%esp), %ecx
        movl    %ecx, 12(%edx)
        movl    %ebp, 16(%edx)
        movl    4(%esp), %ecx
        movl    %ecx, 20(%edx)
        movl    %fs:0, %ecx
        movl    %ecx, 24(%edx)
        ret

        .globl  _std_longjmp
        .type   _std_longjmp, @function
_std_longjmp:
        movl    4(%esp), %esi
        movl    8(%esp), %edi
        pushl   24(%esi)
        call    .Lunwind2
        addl    $4, %esp
        movl    %edi, %eax
        testl   %eax, %eax
        jnz     1f
        incl    %eax
1:      movl    0(%esi), %ebx
        movl    8(%esi), %edi
        movl    16(%esi), %ebp
        movl    12(%esi), %esp
        pushl   20(%esi)
        movl    4(%esi), %esi
        ret
        .size   _std_longjmp, .-_std_longjmp

/* __unwind2(record): OS/2 calls and unlinks every handler registered after
   the record, then resumes right behind the call, as if it had returned. */
        .globl  __unwind2
        .type   __unwind2, @function
__unwind2:
.Lunwind2:
        pushl   %ebx
        call    1f
1:      popl    %ebx
        addl    $_GLOBAL_OFFSET_TABLE_+(.-1b), %ebx
        pushl   $0
        leal    .Lresumed@GOTOFF(%ebx), %eax
        pushl   %eax
        pushl   16(%esp)
        call    *DosUnwindException@GOT(%ebx)
.Lresumed:
        addl    $12, %esp
        popl    %ebx
        ret
        .size   __unwind2, .-__unwind2

        .section .note.GNU-stack, "", @progbits
