// Constants and assembler macros shared by the SSE2 files of the area.
#pragma once

// From this many bytes on a copy or fill between areas that lie apart is
// left to the string instructions when the processor says they are fast.
#define STR_CB_REP_THRESHOLD 2048

// With the hits of the bytes 16 to 63 of a string or area marked in xmm1 to
// xmm3 (all ones): the place of the first of them (16 to 63) in \reg, on
// with the next instruction, or on to \none when there is none.  \tmp is
// changed, unless \reload gives where it is kept.
.macro	INDEX48 reg, tmp, none, reload
	pmovmskb %xmm1, \reg
	pmovmskb %xmm2, \tmp
	shll	$16, \tmp
	orl	\tmp, \reg
	pmovmskb %xmm3, \tmp
	bsfl	\reg, \reg
	jnz	2f
	bsfl	\tmp, \reg
	jnz	1f
.ifnb \reload
	movl	\reload, \tmp
.endif
	jmp	\none
1:	addl	$32, \reg
2:
.ifnb \reload
	movl	\reload, \tmp
.endif
	addl	$16, \reg
.endm
