/*
 * The handler of process flag A: a 16-bit far entry, which the system calls
 * on thread 1 with two 16-bit arguments (Pascal order: the flag argument at
 * the higher address, the signal number below it), and its way into the
 * 32-bit handler __libc_back_signalOS2V1Handler32bit(signal, argument).
 *
 * The 16-bit side saves the registers and segment registers of the code it
 * interrupted, forms the flat stack pointer from its 16-bit stack (the
 * tiled selector's index in the upper 16 bits, the offset in the lower) and
 * goes on in the 32-bit half, which runs on that same memory with the flat
 * selectors (the thread block holds them); FS stays the thread block's.
 * Back on the 16-bit stack, the 16-bit side restores what it saved and
 * returns far, removing the 4 bytes of arguments.  A 32-bit handler that
 * never returns (a signal handler leaving by longjmp) leaves the thread
 * with the flat selectors loaded.
 *
 * The code lies in one 256-byte block, so that its 16-bit parts share one
 * 64 KB segment.
 */
#include <sys/os2tls.h>

/* The 16-bit side's frame, from its stack pointer up. */
#define F_CS16      0               /* its code selector; es, ds and pushal's 32 bytes follow */
#define F_ARGSIG    42              /* behind the far return: the signal number */
#define F_ARGFLAG   44              /* and the flag argument */

        .text
        .balign 256
        .code16
        .globl  __libc_back_signalOS2V1Handler16bit
        .hidden __libc_back_signalOS2V1Handler16bit
        .type   __libc_back_signalOS2V1Handler16bit, @function
__libc_back_signalOS2V1Handler16bit:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %cs
        movw    %ss, %ax
        movzwl  %ax, %eax
        shrl    $3, %eax
        shll    $16, %eax
        movzwl  %sp, %ebx
        addl    %ebx, %eax              /* the flat stack pointer */
        movw    %cs, %bx
        movzwl  %bx, %ebx
        shrl    $3, %ebx
        shll    $16, %ebx
        call    1f
1:      popw    %si
        movzwl  %si, %esi
        addl    %esi, %ebx
        addl    $(.Lhalf32 - 1b), %ebx  /* the 32-bit half, flat */
        pushl   %fs:__OS2_TIB_SELFLATCODE
        pushl   %ebx
        lretl

        .code32
.Lhalf32:
        movw    %fs:__OS2_TIB_SELFLATDATA, %cx
        movw    %cx, %ss
        movl    %eax, %esp
        movw    %cx, %ds
        movw    %cx, %es
        movl    %eax, %esi              /* the frame, flat */
        call    2f
2:      popl    %ebx
        addl    $_GLOBAL_OFFSET_TABLE_ + (. - 2b), %ebx
        movzwl  F_ARGFLAG(%esi), %ecx
        pushl   %ecx
        movzwl  F_ARGSIG(%esi), %ecx
        pushl   %ecx
        cld
        call    *__libc_back_signalOS2V1Handler32bit@GOT(%ebx)
        /* Back to the 16-bit stack (its offset is the frame's low 16 bits:
           the stack's segment starts on a 64 KB boundary) and side. */
        movl    %esi, %eax
        shrl    $16, %eax
        shll    $3, %eax
        orl     $7, %eax
        movzwl  %si, %ecx
        movw    %ax, %ss
        movl    %ecx, %esp
        call    3f
3:      popl    %edx
        addl    $(.Ltail16 - 3b), %edx
        movzwl  %dx, %edx
        movzwl  F_CS16(%esp), %eax
        pushl   %eax
        pushl   %edx
        lret

        .code16
.Ltail16:
        addw    $2, %sp
        popw    %es
        popw    %ds
        popal
        lretw   $4
        .code32
        .size   __libc_back_signalOS2V1Handler16bit, . - __libc_back_signalOS2V1Handler16bit

        .section .note.GNU-stack, "", @progbits
