/*
 * _libc_thunk1(pArgs, pfn16): calls the 16-bit far function pfn16 with the
 * argument block pArgs (a 32-bit byte count, then the bytes as the 16-bit
 * stack holds them) and returns its DX:AX as one 32-bit value.
 *
 * The 16-bit code runs on the caller's own stack, addressed as a tiled
 * 16-bit segment.  When fewer than 4 KB of the stack's 64 KB block lie
 * below the stack pointer, the call moves down to the block's boundary, so
 * that the 16-bit code gets the whole next block.  Below the far return
 * into this routine the block keeps the flat data selector and the stack
 * pointer to come back to; a small 16-bit sequence far-calls pfn16 and
 * returns here with a 32-bit far return.
 */
        .text

        .globl  _libc_thunk1
        .type   _libc_thunk1, @function
_libc_thunk1:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %es
        call    1f
1:      popl    %ebx
        addl    $_GLOBAL_OFFSET_TABLE_ + (. - 1b), %ebx
        movl    %esp, %ecx
        testl   $0xf000, %esp
        jnz     2f
        andl    $0xffff0000, %esp
2:      pushl   %ecx                    /* the stack to come back to */
        pushl   %ds
        pushl   %cs
        leal    .Lback32@GOTOFF(%ebx), %eax
        pushl   %eax
        movl    8(%ebp), %esi
        movl    (%esi), %ecx
        addl    $4, %esi
        subl    %ecx, %esp
        movl    %esp, %edi
        cld
        rep movsb
        leal    .Lcall16@GOTOFF(%ebx), %eax
        pushl   %eax
        call    *DosFlatToSel@GOT(%ebx)
        addl    $4, %esp
        movl    %eax, %edx
        shrl    $16, %edx
        pushl   %edx                    /* the far return into the 16-bit sequence */
        movzwl  %ax, %eax
        pushl   %eax
        pushl   %esp
        call    *DosFlatToSel@GOT(%ebx)
        addl    $4, %esp
        movl    12(%ebp), %ebx          /* pfn16, for the 16-bit sequence */
        movl    %eax, %edx
        shrl    $16, %edx
        movzwl  %ax, %eax
        movw    %dx, %ss
        movl    %eax, %esp
        lret

/* Back with the 16-bit stack: the flat data selector and the stack to go on with. */
.Lback32:
        movl    4(%esp), %ecx
        movw    (%esp), %bx
        movw    %bx, %ss
        movl    %ecx, %esp
        movzwl  %ax, %eax
        shll    $16, %edx
        orl     %edx, %eax
        popl    %es
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

/* The 16-bit sequence: a far call of pfn16 (in EBX), then back to 32 bits. */
        .code16
.Lcall16:
        call    3f
3:      popw    %si
        addw    $(.Lret16 - 3b), %si
        pushw   %cs
        pushw   %si
        pushl   %ebx
        lretw
.Lret16:
        lretl
        .code32
        .size   _libc_thunk1, . - _libc_thunk1

        .section .note.GNU-stack, "", @progbits
