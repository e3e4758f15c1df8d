/*
 * The x87 exponentials of double and float: exp, exp10 and exp10f.
 *
 * With t = x log2(base): i = FRNDINT(t) in the caller's rounding mode,
 * f = t - i (exact), and the result is (F2XM1(f) + 1) scaled by 2^i with
 * FSCALE.  The computation runs at 64-bit precision: exp and exp10 load
 * 0x137f (64 bits, to nearest, every exception masked) for it when the
 * caller's precision is another, and give the caller's word back; at 64
 * bits nothing is changed, not even the rounding.  exp10f needs no switch:
 * at 53 bits t keeps more than float needs.
 *
 * The result is returned in st(0) as computed, with 64 bits, except where
 * it may lie beyond the type's normal range (|x| from 708 for exp, 307 for
 * exp10, 37 for exp10f): there it is rounded to the type through memory,
 * so that the function returns the infinity, zero or subnormal of its type
 * and raises overflow or underflow itself.
 */
#include "x87asm.h"

/* st(0) = t becomes 2^t. */
.macro EXP2_ST0
        fld     %st
        frndint                         /* i, t */
        fxch
        fsub    %st(1), %st             /* f = t - i, i */
        f2xm1
        fld1
        faddp                           /* 2^f, i */
        fscale
        fstp    %st(1)
.endm

/*
 * exp and exp10: \mult loads log2 of the base.  The high word of |x| is in
 * ECX; \round is the high word from which the result is rounded.
 */
.macro EXP_DOUBLE name, mult, round
FENTRY(\name)
        movl    8(%esp), %eax
        movl    %eax, %ecx
        andl    $0x7fffffff, %ecx
        cmpl    $0x7ff00000, %ecx
        jae     3f
        subl    $4, %esp
        fnstcw  (%esp)
        movzwl  (%esp), %edx
        andl    $0x300, %edx
        cmpl    $0x300, %edx
        jne     2f
        fldl    8(%esp)
        \mult
        fmulp
        EXP2_ST0
        addl    $4, %esp
        cmpl    $\round, %ecx
        jae     4f
        ret
2:      movw    $0x137f, 2(%esp)
        fldcw   2(%esp)
        fldl    8(%esp)
        \mult
        fmulp
        EXP2_ST0
        fldcw   (%esp)
        addl    $4, %esp
        cmpl    $\round, %ecx
        jae     4f
        ret
        /* -infinity gives +0; +infinity and NaN come back as they are. */
3:      cmpl    $0xfff00000, %eax
        jne     5f
        cmpl    $0, 4(%esp)
        jne     5f
        fldz
        ret
5:      fldl    4(%esp)
        ret
4:      fstpl   4(%esp)
        fldl    4(%esp)
        ret
FEND(\name)
.endm

        EXP_DOUBLE _std_exp, fldl2e, 0x40862000
        EXP_DOUBLE _std_exp10, fldl2t, 0x40733000

/* exp10f: FXAM sorts out the infinities. */
FENTRY(_std_exp10f)
        flds    4(%esp)
        fxam
        fnstsw  %ax
        movb    %ah, %dl
        andb    $0x45, %ah
        cmpb    $0x05, %ah
        je      2f
        fldl2t
        fmulp
        EXP2_ST0
        movl    4(%esp), %eax
        andl    $0x7fffffff, %eax
        cmpl    $0x42140000, %eax
        jae     3f
        ret
3:      fstps   4(%esp)
        flds    4(%esp)
        ret
        /* An infinity: +infinity returned, -infinity gives +0. */
2:      testb   $0x02, %dl
        jz      1f
        fstp    %st(0)
        fldz
1:      ret
FEND(_std_exp10f)

        .section .note.GNU-stack, "", @progbits
