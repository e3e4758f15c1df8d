/*
 * The fork engine's register work: the parent saves what the child needs to
 * come back into fork(), and the child moves to a stack of its own while the
 * parent's stack is written over its original one.
 */
        .text
        .hidden frk_parentDo
        .hidden frk_childDo2

/* int __libc_forkSaveAndDo(void *pvArg) */
        .globl  __libc_forkSaveAndDo
        .hidden __libc_forkSaveAndDo
        .type   __libc_forkSaveAndDo, @function
__libc_forkSaveAndDo:
        pushfl
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        pushl   %gs
        movl    %esp, %eax              /* where the child resumes */
        pushl   28(%esp)                /* pvArg, above the six saved words */
        pushl   %eax
        call    1f
1:      popl    %ecx
        addl    $(.Lresume - 1b), %ecx
        pushl   %ecx
        call    frk_parentDo
        addl    $12, %esp
        jmp     .Lrestore
.Lresume:
        xorl    %eax, %eax
.Lrestore:
        popl    %gs
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        popfl
        ret
        .size   __libc_forkSaveAndDo, . - __libc_forkSaveAndDo

/* void __libc_forkChildSwitch(pvNewStack, pFH, pvStackRet, pvForkRet):
   what the new stack needs is kept on it, never in the abandoned frame. */
        .globl  __libc_forkChildSwitch
        .hidden __libc_forkChildSwitch
        .type   __libc_forkChildSwitch, @function
__libc_forkChildSwitch:
        movl    4(%esp), %eax
        movl    16(%esp), %edx
        movl    %edx, -4(%eax)          /* pvForkRet */
        movl    12(%esp), %edx
        movl    %edx, -8(%eax)          /* pvStackRet */
        movl    8(%esp), %ecx
        leal    -16(%eax), %esp
        movl    %ecx, (%esp)
        call    frk_childDo2
        movl    8(%esp), %edx
        movl    12(%esp), %ecx
        movl    %edx, %esp
        xorl    %eax, %eax
        jmp     *%ecx
        .size   __libc_forkChildSwitch, . - __libc_forkChildSwitch

        .section .note.GNU-stack, "", @progbits
