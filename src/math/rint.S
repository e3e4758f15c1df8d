/*
 * Rounding to an integral value and to an integer type on FRNDINT and
 * FISTP, in the three precisions.  The integral value is returned in st(0)
 * as FRNDINT leaves it: it is exact in the argument's type.
 */
#include "x87asm.h"

/* ceil, floor, trunc: the rounding field set for the one FRNDINT. */
.macro DIRECTED name, ld, rc
FENTRY(\name)
        subl    $4, %esp
        fnstcw  (%esp)
        movzwl  (%esp), %eax
        andl    $RC_MASK, %eax
        orl     $\rc, %eax
        movw    %ax, 2(%esp)
        \ld     8(%esp)
        fldcw   2(%esp)
        frndint
        fldcw   (%esp)
        addl    $4, %esp
        ret
FEND(\name)
.endm

        DIRECTED _std_ceil, fldl, RC_UP
        DIRECTED _std_ceilf, flds, RC_UP
        DIRECTED _std_ceill, fldt, RC_UP
        DIRECTED _std_floor, fldl, RC_DOWN
        DIRECTED _std_floorf, flds, RC_DOWN
        DIRECTED _std_floorl, fldt, RC_DOWN
        DIRECTED _std_trunc, fldl, RC_CHOP
        DIRECTED _std_truncf, flds, RC_CHOP
        DIRECTED _std_truncl, fldt, RC_CHOP

/* rint: FRNDINT in the caller's rounding mode. */
.macro RINT name, ld
FENTRY(\name)
        \ld     4(%esp)
        frndint
        ret
FEND(\name)
.endm

        RINT    _std_rint, fldl
        RINT    _std_rintf, flds
        RINT    _std_rintl, fldt

/*
 * nearbyint: FRNDINT between a store and a reload of the x87 environment,
 * so that no flag the rounding raises survives and the flags raised before
 * the call stay as they were.  FNSTENV masks every exception, so FRNDINT
 * does not trap.  The argument is loaded first: its register is tagged in
 * use in the stored image, and FLDENV keeps it so.  MXCSR is not touched by
 * FRNDINT and needs no restoring.
 */
.macro NEARBY name, ld
FENTRY(\name)
        \ld     4(%esp)
        subl    $28, %esp
        fnstenv (%esp)
        frndint
        fldenv  (%esp)
        addl    $28, %esp
        ret
FEND(\name)
.endm

        NEARBY  _std_nearbyint, fldl
        NEARBY  _std_nearbyintf, flds
        NEARBY  _std_nearbyintl, fldt

/* lrint, llrint: FISTP in the caller's rounding mode; out of range or NaN
   gives the integer indefinite and raises invalid. */
.macro LRINT name, ld
FENTRY(\name)
        \ld     4(%esp)
        subl    $4, %esp
        fistpl  (%esp)
        popl    %eax
        ret
FEND(\name)
.endm

.macro LLRINT name, ld
FENTRY(\name)
        \ld     4(%esp)
        subl    $8, %esp
        fistpll (%esp)
        popl    %eax
        popl    %edx
        ret
FEND(\name)
.endm

        LRINT   _std_lrint, fldl
        LRINT   _std_lrintf, flds
        LRINT   _std_lrintl, fldt
        LLRINT  _std_llrint, fldl
        LLRINT  _std_llrintf, flds
        LLRINT  _std_llrintl, fldt

        .section .note.GNU-stack, "", @progbits
