/*
 * The kernel module's 16-bit code: the entry points of the process-flag
 * services (ordinals 14 and 15), and how the layer calls a process's
 * 16-bit flag handler.
 */
#include "../common/entry16.h"

TEXT16_BEGIN
ENTRY16(DOSSETSIGHANDLER, dosSetSigHandler16, 16)
ENTRY16(DOSFLAGPROCESS, dosFlagProcess16, 8)

/* A flag handler returns here (far, removing its two arguments); a 32-bit
   far return then leads back into flagCall16. */
flagRet16:
        lretl
        .set    FLAGRET16_FAR, (((TEXT16_ADDR) >> 16) << 19) | 0x70000 | (flagRet16 - text16_start)

/*
 * void flagCall16(ULONG fpHandler, ULONG usSigNum, ULONG usArg): calls the
 * 16-bit far handler fpHandler(usArg, usSigNum) (Pascal order: the first
 * argument lies at the higher address) on the calling thread's own stack,
 * addressed through its tiled 16-bit selector.  When fewer than 4 KB of
 * the stack's 64 KB block lie below the stack pointer, the call moves down
 * to the block's boundary, so that the handler starts with a whole block.
 * Returns 0, or 1 when the stack has no 16-bit address.
 */
        .code32
        .text
        .globl  flagCall16
        .hidden flagCall16
        .type   flagCall16, @function
flagCall16:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        subl    $8, %esp
        movzwl  8(%ebp), %eax           /* the handler as a 16:32 far pointer */
        movl    %eax, (%esp)
        movw    10(%ebp), %ax
        movw    %ax, 4(%esp)
        movl    %esp, %edi
        movl    %esp, %esi              /* the flat stack to come back to */
        testl   $0xf000, %esp
        jnz     1f
        andl    $0xffff0000, %esp
1:      pushl   %esi
        pushl   %ds
        pushl   %cs
        call    2f
2:      popl    %eax
        addl    $(.Lback32 - 2b), %eax
        pushl   %eax                    /* the stub's far return into 32-bit code */
        movl    16(%ebp), %eax
        pushw   %ax
        movl    12(%ebp), %eax
        pushw   %ax
        pushl   $FLAGRET16_FAR          /* the handler's far return */
        call    3f
3:      popl    %ebx
        addl    $_GLOBAL_OFFSET_TABLE_ + (. - 3b), %ebx
        movl    %esp, %eax
        pushl   %eax
        call    DosFlatToSel@PLT
        addl    $4, %esp
        testl   %eax, %eax
        jz      .Lnostack
        movl    %eax, %edx
        shrl    $16, %edx
        movzwl  %ax, %eax
        movw    %dx, %ss
        movl    %eax, %esp
        ljmpl   *(%edi)

/* Back with the 16-bit stack: the flat data selector and the stack to go on with. */
.Lback32:
        movl    4(%esp), %ecx
        movw    (%esp), %bx
        movw    %bx, %ss
        movl    %ecx, %esp
        movw    %bx, %ds
        movw    %bx, %es
        xorl    %eax, %eax
        jmp     4f
.Lnostack:
        movl    %esi, %esp
        movl    $1, %eax
4:      addl    $8, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
        .size   flagCall16, . - flagCall16

TEXT16_END
