/*
 * sin, cos, tan, sincos and sincosf on the x87's own instructions (FSIN,
 * FCOS, FPTAN, FSINCOS), which reduce |x| < 2^63 themselves.  For a larger
 * argument the instruction sets C2 and leaves it alone: it is then reduced
 * by the IEEE partial remainder (FPREM1) by the x87's 2*pi until C2 clears,
 * and the instruction runs on the remainder.
 *
 * sin, cos and tan return the instruction's 80-bit result, not rounded to
 * double; sincos and sincosf store sine and cosine rounded through their
 * pointers.
 */
#include "x87asm.h"

/* st(0) = st(0) mod 2*pi (IEEE remainder); uses EAX. */
.macro REDUCE_2PI
        fldpi
        fadd    %st(0)
        fxch    %st(1)
1:      fprem1
        fnstsw  %ax
        testb   $4, %ah
        jnz     1b
        fstp    %st(1)
.endm

.macro TRIG name, op
FENTRY(\name)
        fldl    4(%esp)
        \op
        fnstsw  %ax
        testb   $4, %ah
        jnz     2f
        ret
2:      REDUCE_2PI
        \op
        ret
FEND(\name)
.endm

        TRIG    _std_sin, fsin
        TRIG    _std_cos, fcos

/* FPTAN pushes 1.0 above tan x, which is dropped. */
FENTRY(_std_tan)
        fldl    4(%esp)
        fptan
        fnstsw  %ax
        testb   $4, %ah
        jnz     2f
        fstp    %st(0)
        ret
2:      REDUCE_2PI
        fptan
        fstp    %st(0)
        ret
FEND(_std_tan)

/* FSINCOS leaves the cosine on top of the sine. */
.macro SINCOS name, ld, size, st
FENTRY(\name)
        \ld     4(%esp)
        fsincos
        fnstsw  %ax
        testb   $4, %ah
        jz      3f
        REDUCE_2PI
        fsincos
3:      movl    4+\size+4(%esp), %eax
        \st     (%eax)
        movl    4+\size(%esp), %eax
        \st     (%eax)
        ret
FEND(\name)
.endm

        SINCOS  _std_sincos, fldl, 8, fstpl
        SINCOS  _std_sincosf, flds, 4, fstps

/*
 * atan2 on FPATAN, the arc tangent of st(1)/st(0) with the quadrant from
 * both signs (the signed zeros and infinities as C99 has them).  Its
 * 80-bit result is returned unrounded; it is within an ulp of the 64-bit
 * value, so the caller's rounding to double is within half an ulp and a
 * little.
 */
FENTRY(_std_atan2)
        fldl    4(%esp)
        fldl    12(%esp)
        fpatan
        ret
FEND(_std_atan2)

        .section .note.GNU-stack, "", @progbits
