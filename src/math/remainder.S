/*
 * Remainders on the x87's partial remainder: FPREM (quotient truncated,
 * fmod) and FPREM1 (quotient rounded to nearest even, remainder), repeated
 * until C2 of the status word says the reduction is complete.  The result
 * is exact.  remquo also returns the low three bits of the quotient, which
 * the last partial remainder leaves in C0 (bit 2), C3 (bit 1) and C1 (bit
 * 0), negated when x and y differ in sign.
 */
#include "x87asm.h"

/* Loads y, then x, and reduces: x at 4(%esp), y at 4 + the argument size. */
.macro REDUCE ld, size, op
        \ld     4+\size(%esp)
        \ld     4(%esp)
1:      \op
        fnstsw  %ax
        testb   $4, %ah
        jnz     1b
        fstp    %st(1)
.endm

.macro REM name, ld, size, op
FENTRY(\name)
        REDUCE  \ld, \size, \op
        ret
FEND(\name)
.endm

        REM     _std_fmod, fldl, 8, fprem
        REM     _std_fmodl, fldt, 12, fprem

FENTRY(_std_remainder)
FALIAS(_std_drem)
        REDUCE  fldl, 8, fprem1
        ret
FEND(_std_remainder)

FENTRY(_std_remainderf)
FALIAS(_std_dremf)
        REDUCE  flds, 4, fprem1
        ret
FEND(_std_remainderf)

        REM     _std_remainderl, fldt, 12, fprem1

/* The quotient bits go through the pointer after y; the sign bytes are the
   last bytes of the two arguments' values. */
.macro REMQUO name, ld, size, xsign, ysign
FENTRY(\name)
        REDUCE  \ld, \size, fprem1
        xorl    %ecx, %ecx
        testl   $0x0100, %eax
        jz      2f
        orl     $4, %ecx
2:      testl   $0x4000, %eax
        jz      3f
        orl     $2, %ecx
3:      testl   $0x0200, %eax
        jz      4f
        orl     $1, %ecx
4:      movb    \xsign(%esp), %al
        xorb    \ysign(%esp), %al
        jns     5f
        negl    %ecx
5:      movl    4+2*\size(%esp), %edx
        movl    %ecx, (%edx)
        ret
FEND(\name)
.endm

        REMQUO  _std_remquo, fldl, 8, 11, 19
        REMQUO  _std_remquof, flds, 4, 7, 11
        REMQUO  _std_remquol, fldt, 12, 13, 25

        .section .note.GNU-stack, "", @progbits
