/*
 * The square roots: FSQRT of the argument loaded in its type, rounded as
 * the caller's precision control says and returned in st(0) as it stands
 * (a negative argument gives NaN with invalid, -0 gives -0).
 */
#include "x87asm.h"

.macro SQRT name, ld
FENTRY(\name)
        \ld     4(%esp)
        fsqrt
        ret
FEND(\name)
.endm

        SQRT    _std_sqrt, fldl
        SQRT    _std_sqrtf, flds
        SQRT    _std_sqrtl, fldt

        .section .note.GNU-stack, "", @progbits
