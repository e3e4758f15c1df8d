/*
 * Scaling by a power of two (FSCALE) and taking a value apart into
 * exponent and significand (FXTRACT), in the three precisions.
 *
 * scalbn and its twins return FSCALE's result as it stands: it is not
 * rounded to the argument's type, so a result beyond the type's range
 * stays finite in st(0) until the caller stores it.  ldexp rounds its
 * result to double through memory, which raises overflow or underflow.
 * FSCALE truncates a non-integral scale toward zero.
 */
#include "x87asm.h"

/* scalbn(x, n): n at 4 + the size of x.  long and int are both 32 bits, so
   scalbln is the same routine; ldexpf and ldexpl are scalbnf and scalbnl. */
.macro SCALBN ld, size
        fildl   4+\size(%esp)
        \ld     4(%esp)
        fscale
        fstp    %st(1)
.endm

FENTRY(_std_scalbn)
FALIAS(_std_scalbln)
        SCALBN  fldl, 8
        ret
FEND(_std_scalbn)

FENTRY(_std_scalbnf)
FALIAS(_std_scalblnf)
FALIAS(_std_ldexpf)
        SCALBN  flds, 4
        ret
FEND(_std_scalbnf)

FENTRY(_std_scalbnl)
FALIAS(_std_scalblnl)
FALIAS(_std_ldexpl)
        SCALBN  fldt, 12
        ret
FEND(_std_scalbnl)

FENTRY(_std_ldexp)
        SCALBN  fldl, 8
        subl    $8, %esp
        fstpl   (%esp)
        fldl    (%esp)
        addl    $8, %esp
        ret
FEND(_std_ldexp)

/* scalb(x, n) with n a floating value. */
.macro SCALB name, ld, size
FENTRY(\name)
        \ld     4+\size(%esp)
        \ld     4(%esp)
        fscale
        fstp    %st(1)
        ret
FEND(\name)
.endm

        SCALB   _std_scalb, fldl, 8
        SCALB   _std_scalbf, flds, 4

/* logb: FXTRACT's exponent (0 gives -infinity with divide-by-zero, an
   infinity +infinity); the subnormals of float and double are normal once
   loaded, so they give their true exponent.  significand: its significand,
   in [1, 2) with the sign of x. */
.macro LOGB name, ld
FENTRY(\name)
        \ld     4(%esp)
        fxtract
        fstp    %st(0)
        ret
FEND(\name)
.endm

.macro SIGNIFICAND name, ld
FENTRY(\name)
        \ld     4(%esp)
        fxtract
        fstp    %st(1)
        ret
FEND(\name)
.endm

        LOGB    _std_logb, fldl
        LOGB    _std_logbf, flds
        LOGB    _std_logbl, fldt
        SIGNIFICAND _std_significand, fldl
        SIGNIFICAND _std_significandf, flds
        SIGNIFICAND _std_significandl, fldt

FENTRY(_std_fabs)
        fldl    4(%esp)
        fabs
        ret
FEND(_std_fabs)

        .section .note.GNU-stack, "", @progbits
