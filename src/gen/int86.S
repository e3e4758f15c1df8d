/*
 * _int86(n, in, out): loads EAX, EBX, ECX, EDX, ESI, EDI from *in, executes
 * INT n, stores the six registers and the flags into *out and returns EAX.
 *
 * The INT instructions sit in a read-only table of 256 stubs (INT n, RET,
 * RET), so no code is built on the stack and the stack need not be
 * executable.  Vector 0x80 is the host kernel's system-call gate and must
 * never reach it from a program: its stub raises the fault that any other
 * vector that is no gate for programs raises (an access violation).
 */
        .text

        .globl  _int86
        .type   _int86, @function
_int86:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movzbl  8(%ebp), %eax
        call    1f
1:      popl    %ecx
        leal    .Lstubs-1b(%ecx,%eax,4), %eax
        pushl   %eax
        movl    12(%ebp), %edi
        movl    0(%edi), %eax
        movl    4(%edi), %ebx
        movl    8(%edi), %ecx
        movl    12(%edi), %edx
        movl    16(%edi), %esi
        movl    20(%edi), %edi
        call    *(%esp)
        pushfl
        pushl   %edi
        movl    16(%ebp), %edi
        movl    %eax, 0(%edi)
        movl    %ebx, 4(%edi)
        movl    %ecx, 8(%edi)
        movl    %edx, 12(%edi)
        movl    %esi, 16(%edi)
        popl    20(%edi)
        popl    24(%edi)
        leal    -12(%ebp), %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
        .size   _int86, .-_int86

        .p2align 2
.Lstubs:
        .irp    hi, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .irp    lo, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        .if     \hi * 16 + \lo == 0x80
        .byte   0xcd, 0x81, 0xc3, 0xc3
        .else
        .byte   0xcd, \hi * 16 + \lo, 0xc3, 0xc3
        .endif
        .endr
        .endr

        .section .note.GNU-stack, "", @progbits
