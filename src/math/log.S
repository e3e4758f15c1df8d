/*
 * The x87 logarithms: FYL2X computes y log2(x), FYL2XP1 y log2(1 + x),
 * accurately for small x; y is ln 2 (FLDLN2) for natural logarithms,
 * log10 2 (FLDLG2) for base 10 and 1 for base 2.  Zero gives -infinity
 * with divide-by-zero, a negative argument a NaN with invalid.  Results
 * are returned in st(0) as computed (they lie well within every type's
 * range).
 *
 * The near-1 forms take d = x - 1 and use FYL2XP1(d) when |d| <= 0.29
 * (FYL2XP1 needs |d| < 1 - sqrt(2)/2), else FYL2X(x); x = 1 itself goes to
 * FYL2X, which gives +0 in every rounding mode (x - 1 is -0 when rounding
 * downward).
 */
#include "x87asm.h"

/* log, logf, log10, log10f: one FYL2X. */
.macro PLAIN name, mult, ld
FENTRY(\name)
        \mult
        \ld     4(%esp)
        fyl2x
        ret
FEND(\name)
.endm

        PLAIN   _std_log, fldln2, fldl
        PLAIN   _std_logf, fldln2, flds
        PLAIN   _std_log10, fldlg2, fldl
        PLAIN   _std_log10f, fldlg2, flds

/* Jumps to \nan when FXAM of st(0) says NaN. */
.macro IF_NAN nan
        fxam
        fnstsw  %ax
        andb    $0x45, %ah
        cmpb    $0x01, %ah
        je      \nan
.endm

/*
 * st(0) = x, st(1) = y becomes y log(x) by the near-1 rule.  The constant
 * 0.29 (a double) is built on the stack.
 */
.macro NEAR1
        fld     %st
        fld1
        fsubrp                          /* d = x - 1, x, y */
        pushl   $0x3fd28f5c
        pushl   $0x28f5c28f
        fld     %st
        fabs
        fldl    (%esp)
        addl    $8, %esp
        fucomip %st(1), %st             /* 0.29 against |d| */
        fstp    %st(0)
        jb      1f
        fldz
        fucomip %st(1), %st
        je      1f
        fstp    %st(1)                  /* d, y */
        fyl2xp1
        jmp     2f
1:      fstp    %st(0)                  /* x, y */
        fyl2x
2:
.endm

/* logl: the near-1 rule without a classification first. */
FENTRY(_std_logl)
        fldln2
        fldt    4(%esp)
        NEAR1
        ret
FEND(_std_logl)

/* log10l and log2 in the three precisions: a NaN is returned as it is. */
.macro NEAR1_NAN name, mult, ld
FENTRY(\name)
        \ld     4(%esp)
        IF_NAN  3f
        \mult
        fxch
        NEAR1
3:      ret
FEND(\name)
.endm

        NEAR1_NAN _std_log10l, fldlg2, fldt
        NEAR1_NAN _std_log2, fld1, fldl
        NEAR1_NAN _std_log2f, fld1, flds
        NEAR1_NAN _std_log2l, fld1, fldt

/*
 * log1pl: FYL2XP1(x) for |x| <= 0.29; otherwise FYL2X(u) for u = 1 + x,
 * plus c/u, where c = x - (u - 1) is the rounding error of u (exact, like
 * u - 1), so that the rounding of 1 + x costs nothing.  A NaN is returned
 * as it is; infinities and u = 0 (x = -1) take FYL2X(u) alone, and from
 * 2^63 on FYL2X(x).
 */
FENTRY(_std_log1pl)
        fldt    4(%esp)
        fxam
        fnstsw  %ax
        andb    $0x45, %ah
        cmpb    $0x01, %ah
        je      3f
        pushl   $0x3fd28f5c
        pushl   $0x28f5c28f
        fld     %st
        fabs
        fldl    (%esp)
        addl    $8, %esp
        fucomip %st(1), %st             /* 0.29 against |x| */
        fstp    %st(0)
        jb      1f
        fldln2
        fxch
        fyl2xp1
        ret
1:      movzwl  12(%esp), %ecx
        andl    $0x7fff, %ecx
        cmpl    $0x403e, %ecx
        jae     4f                      /* |x| >= 2^63: 1 + x is x */
        fld1
        fadd    %st(1), %st             /* u = 1 + x, x */
        cmpb    $0x05, %ah
        je      2f
        fldz
        fucomip %st(1), %st
        je      2f
        fld1
        fsubr   %st(1), %st             /* u - 1, u, x */
        fsubr   %st(2), %st             /* c = x - (u - 1), u, x */
        fdiv    %st(1), %st             /* c/u, u, x */
        fstp    %st(2)                  /* u, c/u */
        fldln2
        fxch
        fyl2x                           /* log u, c/u */
        faddp
        ret
2:      fstp    %st(1)                  /* u */
4:      fldln2
        fxch
        fyl2x
3:      ret
FEND(_std_log1pl)

        .section .note.GNU-stack, "", @progbits
