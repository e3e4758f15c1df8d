// strlen, strchr, strchrnul and memchr on processors with SSE2.
//
// Most strings and areas searched are short, so the entry points set up no
// frame.  The first 64 bytes are looked at with unaligned loads when they
// lie in the page of the first byte (so they cannot fault); the rest, and
// every start near a page end, in aligned blocks: single ones up to a
// 64-byte boundary, then groups of four (memchr takes two groups at a time
// from a 128-byte boundary; both lie in the page of the first).  An
// aligned block or group that holds a byte of the string or area lies in
// that byte's page, so no read ever touches a page the caller did not hand
// over, wherever the string or the area ends.

#include "sse2_asm.h"

	.text

// The place in \reg of the first hit among the 64 bytes at \base
// (aligned or not), which hold one: blocks 0 and 1 are looked at together,
// then blocks 2 and 3.  \hits turns the block in \x into one that is 0
// exactly at its hits; \zero is all zeros.
.macro	LOCATE base, reg, tmp, x, y, zero, hits
	movdqu	(\base), \x
	\hits	\x
	pcmpeqb	\zero, \x
	pmovmskb \x, \reg
	movdqu	16(\base), \y
	\hits	\y
	pcmpeqb	\zero, \y
	pmovmskb \y, \tmp
	shll	$16, \tmp
	orl	\tmp, \reg
	bsfl	\reg, \reg
	jnz	1f
	movdqu	32(\base), \x
	\hits	\x
	pcmpeqb	\zero, \x
	pmovmskb \x, \reg
	movdqu	48(\base), \y
	\hits	\y
	pcmpeqb	\zero, \y
	pmovmskb \y, \tmp
	shll	$16, \tmp
	orl	\tmp, \reg
	bsfl	\reg, \reg
	addl	$32, \reg
1:
.endm

// The low byte of the argument at \arg in every byte of xmm7.
.macro	BROADCAST arg
	movd	\arg, %xmm7
	punpcklbw %xmm7, %xmm7
	punpcklwd %xmm7, %xmm7
	pshufd	$0, %xmm7, %xmm7
.endm

// ---- strlen --------------------------------------------------------------
// A byte is a hit when it is 0: the block itself, compared with zeros.
.macro	NUL_HITS x
.endm

// size_t __libc_str_strlenSse2(const char *psz)
	.p2align 4
	.globl	__libc_str_strlenSse2
	.hidden	__libc_str_strlenSse2
	.type	__libc_str_strlenSse2, @function
__libc_str_strlenSse2:
	movl	4(%esp), %eax
	pxor	%xmm0, %xmm0
	movl	%eax, %ecx
	andl	$4095, %ecx
	cmpl	$4096 - 64, %ecx
	ja	.Lsl_page_end
	movdqu	(%eax), %xmm1
	pcmpeqb	%xmm0, %xmm1
	pmovmskb %xmm1, %edx
	bsfl	%edx, %eax
	jz	.Lsl_past16
	ret
.Lsl_past16:
	movl	4(%esp), %eax
	movdqu	16(%eax), %xmm1
	movdqu	32(%eax), %xmm2
	movdqu	48(%eax), %xmm3
	pcmpeqb	%xmm0, %xmm1
	pcmpeqb	%xmm0, %xmm2
	pcmpeqb	%xmm0, %xmm3
	INDEX48	%edx, %ecx, .Lsl_past64
	movl	%edx, %eax
	ret
.Lsl_past64:
	// On in groups from the first 64-byte boundary above.
	addl	$64, %eax
	andl	$-64, %eax
	.p2align 6
.Lsl_group:
	movdqa	(%eax), %xmm1
	pminub	16(%eax), %xmm1
	movdqa	32(%eax), %xmm2
	pminub	48(%eax), %xmm2
	pminub	%xmm2, %xmm1
	pcmpeqb	%xmm0, %xmm1
	pmovmskb %xmm1, %edx
	addl	$64, %eax
	testl	%edx, %edx
	jz	.Lsl_group
	subl	$64, %eax
.Lsl_found:
	// In the 64 bytes at EAX.
	LOCATE	%eax, %edx, %ecx, %xmm1, %xmm2, %xmm0, NUL_HITS
	addl	%edx, %eax
	subl	4(%esp), %eax
.Lsl_ret:
	ret
.Lsl_page_end:
	// The aligned block holding the first byte, its bytes before the
	// string shifted out, then single blocks up to the page end.
	movl	%eax, %ecx
	andl	$-16, %eax
	movdqa	(%eax), %xmm1
	pcmpeqb	%xmm0, %xmm1
	pmovmskb %xmm1, %edx
	andl	$15, %ecx
	shrl	%cl, %edx
	bsfl	%edx, %eax
	jz	.Lsl_page_next
	ret
.Lsl_page_next:
	movl	4(%esp), %eax
	andl	$-16, %eax
.Lsl_block:
	addl	$16, %eax
	testl	$63, %eax
	jz	.Lsl_group
	movdqa	(%eax), %xmm1
	pcmpeqb	%xmm0, %xmm1
	pmovmskb %xmm1, %edx
	bsfl	%edx, %edx
	jz	.Lsl_block
	addl	%edx, %eax
	subl	4(%esp), %eax
	ret
	.size	__libc_str_strlenSse2, . - __libc_str_strlenSse2

// ---- strchr and strchrnul --------------------------------------------------
// A byte x is a hit when it is ch or 0, that is when min(x, x ^ ch) is 0;
// xmm7 holds ch in every byte.
.macro	CHR_HITS x
	movdqa	\x, %xmm6
	pxor	%xmm7, %xmm6
	pminub	%xmm6, \x
.endm

// EAX at the first hit: strchr answers NULL unless it is ch.
.macro	CHR_RESULT fNul
.if !\fNul
	movzbl	(%eax), %edx
	xorl	%ecx, %ecx
	cmpb	8(%esp), %dl
	cmovne	%ecx, %eax
.endif
.endm

// The body of both: EAX ends at the first hit.
.macro	STRCHR name, fNul
	.p2align 4
	.globl	\name
	.hidden	\name
	.type	\name, @function
\name:
	movl	4(%esp), %eax
	BROADCAST 8(%esp)
	pxor	%xmm0, %xmm0
	movl	%eax, %ecx
	andl	$4095, %ecx
	cmpl	$4096 - 64, %ecx
	ja	.Lsc_page_end\@
	movdqu	(%eax), %xmm1
	CHR_HITS %xmm1
	pcmpeqb	%xmm0, %xmm1
	pmovmskb %xmm1, %edx
	bsfl	%edx, %edx
	jnz	.Lsc_at\@
	movdqu	16(%eax), %xmm1
	movdqu	32(%eax), %xmm2
	movdqu	48(%eax), %xmm3
	CHR_HITS %xmm1
	CHR_HITS %xmm2
	CHR_HITS %xmm3
	pcmpeqb	%xmm0, %xmm1
	pcmpeqb	%xmm0, %xmm2
	pcmpeqb	%xmm0, %xmm3
	INDEX48	%edx, %ecx, .Lsc_past64\@
	addl	%edx, %eax
	CHR_RESULT \fNul
	ret
.Lsc_past64\@:
	addl	$64, %eax
	andl	$-64, %eax
	.p2align 6
.Lsc_group\@:
	movdqa	(%eax), %xmm1
	movdqa	16(%eax), %xmm2
	movdqa	32(%eax), %xmm3
	movdqa	48(%eax), %xmm4
	CHR_HITS %xmm1
	CHR_HITS %xmm2
	CHR_HITS %xmm3
	CHR_HITS %xmm4
	movdqa	%xmm1, %xmm5
	pminub	%xmm2, %xmm5
	pminub	%xmm3, %xmm5
	pminub	%xmm4, %xmm5
	pcmpeqb	%xmm0, %xmm5
	pmovmskb %xmm5, %edx
	addl	$64, %eax
	testl	%edx, %edx
	jz	.Lsc_group\@
	// The hits of the group's blocks are still in xmm1 to xmm4.
	subl	$64, %eax
	pcmpeqb	%xmm0, %xmm1
	pcmpeqb	%xmm0, %xmm2
	pcmpeqb	%xmm0, %xmm3
	pcmpeqb	%xmm0, %xmm4
	pmovmskb %xmm1, %edx
	pmovmskb %xmm2, %ecx
	shll	$16, %ecx
	orl	%ecx, %edx
	bsfl	%edx, %edx
	jnz	.Lsc_at\@
	pmovmskb %xmm3, %edx
	pmovmskb %xmm4, %ecx
	shll	$16, %ecx
	orl	%ecx, %edx
	bsfl	%edx, %edx
	addl	$32, %eax
.Lsc_at\@:
	addl	%edx, %eax
	CHR_RESULT \fNul
	ret
.Lsc_page_end\@:
	movl	%eax, %ecx
	andl	$-16, %eax
	movdqa	(%eax), %xmm1
	CHR_HITS %xmm1
	pcmpeqb	%xmm0, %xmm1
	pmovmskb %xmm1, %edx
	andl	$15, %ecx
	shrl	%cl, %edx
	bsfl	%edx, %edx
	jz	.Lsc_next\@
	movl	4(%esp), %eax
	jmp	.Lsc_at\@
.Lsc_next\@:
	addl	$16, %eax
	testl	$63, %eax
	jz	.Lsc_group\@
	movdqa	(%eax), %xmm1
	CHR_HITS %xmm1
	pcmpeqb	%xmm0, %xmm1
	pmovmskb %xmm1, %edx
	bsfl	%edx, %edx
	jz	.Lsc_next\@
	jmp	.Lsc_at\@
	.size	\name, . - \name
.endm

// char *__libc_str_strchrSse2(const char *psz, int ch)
	STRCHR	__libc_str_strchrSse2, 0
// char *__libc_str_strchrnulSse2(const char *psz, int ch)
	STRCHR	__libc_str_strchrnulSse2, 1

// ---- memchr --------------------------------------------------------------
// A byte is a hit when it is ch (xmm7 holds ch in every byte).  The loops
// take the mask of the comparison with ch itself; for LOCATE that
// comparison is inverted by one with zeros.
.macro	MEM_HITS x
	pcmpeqb	%xmm7, \x
	pcmpeqb	%xmm0, \x
.endm

// EDX the count, from the second block on the end of the area: a count
// beyond the address space ends at its top (a count may be larger than the
// area when the byte is known to be there).
.macro	END_OF_AREA
	addl	%eax, %edx
	sbbl	%ecx, %ecx
	orl	%ecx, %edx
.endm

// void *__libc_str_memchrSse2(const void *pv, int ch, size_t cb)
// A hit at or past the end of the area is none.
	.p2align 4
	.globl	__libc_str_memchrSse2
	.hidden	__libc_str_memchrSse2
	.type	__libc_str_memchrSse2, @function
__libc_str_memchrSse2:
	movl	4(%esp), %eax
	movl	12(%esp), %edx
	// No byte of an empty area may be read: it may start a page that is
	// not there.
	testl	%edx, %edx
	jz	.Lmc_null
	BROADCAST 8(%esp)
	movl	%eax, %ecx
	andl	$4095, %ecx
	cmpl	$4096 - 64, %ecx
	ja	.Lmc_page_end
	movdqu	(%eax), %xmm1
	pcmpeqb	%xmm7, %xmm1
	pmovmskb %xmm1, %ecx
	bsfl	%ecx, %ecx
	jnz	.Lmc_hit16
	cmpl	$16, %edx
	ja	.Lmc_past16
	xorl	%eax, %eax
	ret
.Lmc_hit16:
	// A hit at or past the count is none.
	cmpl	%edx, %ecx
	jae	.Lmc_null
	addl	%ecx, %eax
	ret
.Lmc_past16:
	END_OF_AREA
	movdqu	16(%eax), %xmm1
	movdqu	32(%eax), %xmm2
	movdqu	48(%eax), %xmm3
	pcmpeqb	%xmm7, %xmm1
	pcmpeqb	%xmm7, %xmm2
	pcmpeqb	%xmm7, %xmm3
	movl	%edx, 12(%esp)
	INDEX48	%ecx, %edx, .Lmc_past64, 12(%esp)
	addl	%ecx, %eax
	cmpl	%edx, %eax
	jae	.Lmc_null
	ret
.Lmc_past64:
	addl	$64, %eax
	cmpl	%edx, %eax
	jae	.Lmc_null
	andl	$-64, %eax
	// Groups of 64 bytes at EAX (below the end) up to a 128-byte boundary,
	// then two at a time: both lie in the page of the first.
.Lmc_group:
	testl	$64, %eax
	jz	.Lmc_pair
	movdqa	(%eax), %xmm1
	movdqa	16(%eax), %xmm2
	movdqa	32(%eax), %xmm3
	movdqa	48(%eax), %xmm4
	pcmpeqb	%xmm7, %xmm1
	pcmpeqb	%xmm7, %xmm2
	pcmpeqb	%xmm7, %xmm3
	pcmpeqb	%xmm7, %xmm4
	por	%xmm2, %xmm1
	por	%xmm4, %xmm3
	por	%xmm3, %xmm1
	pmovmskb %xmm1, %ecx
	testl	%ecx, %ecx
	jnz	.Lmc_found
	addl	$64, %eax
	cmpl	%edx, %eax
	jae	.Lmc_null
	.p2align 6
.Lmc_pair:
	movdqa	(%eax), %xmm1
	movdqa	16(%eax), %xmm2
	movdqa	32(%eax), %xmm3
	movdqa	48(%eax), %xmm4
	pcmpeqb	%xmm7, %xmm1
	pcmpeqb	%xmm7, %xmm2
	pcmpeqb	%xmm7, %xmm3
	pcmpeqb	%xmm7, %xmm4
	por	%xmm2, %xmm1
	por	%xmm4, %xmm3
	movdqa	64(%eax), %xmm2
	movdqa	80(%eax), %xmm4
	movdqa	96(%eax), %xmm5
	movdqa	112(%eax), %xmm6
	pcmpeqb	%xmm7, %xmm2
	pcmpeqb	%xmm7, %xmm4
	pcmpeqb	%xmm7, %xmm5
	pcmpeqb	%xmm7, %xmm6
	por	%xmm2, %xmm1
	por	%xmm4, %xmm3
	por	%xmm5, %xmm1
	por	%xmm6, %xmm3
	por	%xmm3, %xmm1
	pmovmskb %xmm1, %ecx
	testl	%ecx, %ecx
	jnz	.Lmc_pair_found
	subl	$-128, %eax
	cmpl	%edx, %eax
	jb	.Lmc_pair
.Lmc_null:
	xorl	%eax, %eax
	ret
.Lmc_pair_found:
	// In the first group or else in the second.
	movdqa	(%eax), %xmm1
	movdqa	16(%eax), %xmm2
	movdqa	32(%eax), %xmm3
	movdqa	48(%eax), %xmm4
	pcmpeqb	%xmm7, %xmm1
	pcmpeqb	%xmm7, %xmm2
	pcmpeqb	%xmm7, %xmm3
	pcmpeqb	%xmm7, %xmm4
	por	%xmm2, %xmm1
	por	%xmm4, %xmm3
	por	%xmm3, %xmm1
	pmovmskb %xmm1, %ecx
	testl	%ecx, %ecx
	jnz	.Lmc_found
	addl	$64, %eax
.Lmc_found:
	// In the 64 bytes at EAX; the end is needed again after the search,
	// and EDX is its register.
	pxor	%xmm0, %xmm0
	movl	%edx, 12(%esp)
	LOCATE	%eax, %ecx, %edx, %xmm1, %xmm2, %xmm0, MEM_HITS
	movl	12(%esp), %edx
.Lmc_at:
	addl	%ecx, %eax
	cmpl	%edx, %eax
	jae	.Lmc_null
	ret
.Lmc_page_end:
	END_OF_AREA
	movl	%edx, 12(%esp)
	movl	%eax, %ecx
	andl	$-16, %eax
	movdqa	(%eax), %xmm1
	pcmpeqb	%xmm7, %xmm1
	pmovmskb %xmm1, %edx
	andl	$15, %ecx
	shrl	%cl, %edx
	movl	%edx, %ecx
	movl	12(%esp), %edx
	bsfl	%ecx, %ecx
	jz	.Lmc_next
	movl	4(%esp), %eax
	jmp	.Lmc_at
.Lmc_next:
	addl	$16, %eax
	cmpl	%edx, %eax
	jae	.Lmc_null
	testl	$63, %eax
	jz	.Lmc_group
	movdqa	(%eax), %xmm1
	pcmpeqb	%xmm7, %xmm1
	pmovmskb %xmm1, %ecx
	bsfl	%ecx, %ecx
	jz	.Lmc_next
	jmp	.Lmc_at
	.size	__libc_str_memchrSse2, . - __libc_str_memchrSse2

	.section .note.GNU-stack, "", @progbits
