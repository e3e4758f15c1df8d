// memcmp and the entry of strcmp on processors with SSE2.
//
// Short comparisons are the common ones, so the entry points set up no
// frame.  memcmp compares up to 64 bytes in blocks from both ends of the
// areas (overlapping in the middle), checked together and only on a
// difference one by one, in the order of the bytes.  Longer areas go
// through a loop of 64 bytes a turn, aligned on the first area, and end
// with the last 64 bytes.  Every load lies inside both areas.
//
// strcmp compares the first 64 bytes of both strings with unaligned loads
// when they lie in the pages of the first bytes, and goes on in the loops
// of strcmp.cpp, which read the first string in aligned blocks and the
// second only within its pages.

#include "sse2_asm.h"

	.text

// int __libc_str_memcmpSse2(const void *pv1, const void *pv2, size_t cb)
	.p2align 4
	.globl	__libc_str_memcmpSse2
	.hidden	__libc_str_memcmpSse2
	.type	__libc_str_memcmpSse2, @function
__libc_str_memcmpSse2:
	movl	4(%esp), %eax
	movl	8(%esp), %edx
	movl	12(%esp), %ecx
	cmpl	$16, %ecx
	jb	.Lbelow16
	movdqu	(%eax), %xmm0
	movdqu	(%edx), %xmm4
	pcmpeqb	%xmm4, %xmm0
	cmpl	$32, %ecx
	ja	.Lover32
	movdqu	-16(%eax,%ecx), %xmm1
	movdqu	-16(%edx,%ecx), %xmm4
	pcmpeqb	%xmm4, %xmm1
	movdqa	%xmm0, %xmm4
	pand	%xmm1, %xmm4
	pmovmskb %xmm4, %ecx
	cmpl	$0xffff, %ecx
	jne	.Ltwo_differ
	xorl	%eax, %eax
	ret
.Ltwo_differ:
	pmovmskb %xmm0, %ecx
	cmpl	$0xffff, %ecx
	jne	.Ldiffer
	movl	12(%esp), %ecx
	leal	-16(%eax,%ecx), %eax
	leal	-16(%edx,%ecx), %edx
	pmovmskb %xmm1, %ecx
	jmp	.Ldiffer

.Lover32:
	cmpl	$64, %ecx
	ja	.Lover64
	movdqu	16(%eax), %xmm1
	movdqu	16(%edx), %xmm4
	pcmpeqb	%xmm4, %xmm1
	movdqu	-32(%eax,%ecx), %xmm2
	movdqu	-32(%edx,%ecx), %xmm4
	pcmpeqb	%xmm4, %xmm2
	movdqu	-16(%eax,%ecx), %xmm3
	movdqu	-16(%edx,%ecx), %xmm4
	pcmpeqb	%xmm4, %xmm3
	movdqa	%xmm0, %xmm4
	pand	%xmm1, %xmm4
	pand	%xmm2, %xmm4
	pand	%xmm3, %xmm4
	pmovmskb %xmm4, %ecx
	cmpl	$0xffff, %ecx
	jne	.Lfour_differ
	xorl	%eax, %eax
	ret

	// The blocks of xmm0 to xmm3 at EAX/EDX + 0, 16, cb - 32 and cb - 16:
	// the first of them that differs.
.Lfour_differ:
	pmovmskb %xmm0, %ecx
	cmpl	$0xffff, %ecx
	jne	.Ldiffer
	pmovmskb %xmm1, %ecx
	cmpl	$0xffff, %ecx
	jne	.Ldiffer16
	movl	12(%esp), %ecx
	leal	-32(%eax,%ecx), %eax
	leal	-32(%edx,%ecx), %edx
	pmovmskb %xmm2, %ecx
	cmpl	$0xffff, %ecx
	jne	.Ldiffer
	pmovmskb %xmm3, %ecx
.Ldiffer16:
	addl	$16, %eax
	addl	$16, %edx
	// ECX has a clear bit for each differing byte of the blocks at EAX and
	// EDX: the difference of the first of them.
.Ldiffer:
	notl	%ecx
	bsfl	%ecx, %ecx
	movzbl	(%eax,%ecx), %eax
	movzbl	(%edx,%ecx), %edx
	subl	%edx, %eax
	ret

.Lover64:
	// The first 16 bytes (in xmm0), then turns of 64 bytes from the first
	// 16-byte boundary of the first area above its start while a whole
	// turn lies below the last 64 bytes, which end the comparison.
	pmovmskb %xmm0, %ecx
	cmpl	$0xffff, %ecx
	jne	.Ldiffer
	pushl	%ebx
	movl	16(%esp), %ecx
	subl	%eax, %edx
	leal	-64(%eax,%ecx), %ecx
	addl	$16, %eax
	andl	$-16, %eax
	cmpl	%ecx, %eax
	jae	.Llast
	.p2align 6
.Lturn:
	movdqu	(%eax,%edx), %xmm0
	movdqu	16(%eax,%edx), %xmm1
	movdqu	32(%eax,%edx), %xmm2
	movdqu	48(%eax,%edx), %xmm3
	pcmpeqb	(%eax), %xmm0
	pcmpeqb	16(%eax), %xmm1
	pcmpeqb	32(%eax), %xmm2
	pcmpeqb	48(%eax), %xmm3
	movdqa	%xmm0, %xmm4
	movdqa	%xmm2, %xmm5
	pand	%xmm1, %xmm4
	pand	%xmm3, %xmm5
	pand	%xmm5, %xmm4
	pmovmskb %xmm4, %ebx
	cmpl	$0xffff, %ebx
	jne	.Lturn_differs
	addl	$64, %eax
	cmpl	%ecx, %eax
	jb	.Lturn
.Llast:
	movl	%ecx, %eax
	movdqu	(%eax), %xmm0
	movdqu	16(%eax), %xmm1
	movdqu	32(%eax), %xmm2
	movdqu	48(%eax), %xmm3
	movdqu	(%eax,%edx), %xmm4
	pcmpeqb	%xmm4, %xmm0
	movdqu	16(%eax,%edx), %xmm4
	pcmpeqb	%xmm4, %xmm1
	movdqu	32(%eax,%edx), %xmm4
	pcmpeqb	%xmm4, %xmm2
	movdqu	48(%eax,%edx), %xmm4
	pcmpeqb	%xmm4, %xmm3
	movdqa	%xmm0, %xmm4
	movdqa	%xmm2, %xmm5
	pand	%xmm1, %xmm4
	pand	%xmm3, %xmm5
	pand	%xmm5, %xmm4
	pmovmskb %xmm4, %ebx
	cmpl	$0xffff, %ebx
	jne	.Lturn_differs
	popl	%ebx
	xorl	%eax, %eax
	ret
.Lturn_differs:
	// The blocks of xmm0 to xmm3 at EAX + 0, 16, 32 and 48 (EDX the
	// distance to the second area): the first of them that differs.
	popl	%ebx
	addl	%eax, %edx
	pmovmskb %xmm0, %ecx
	cmpl	$0xffff, %ecx
	jne	.Ldiffer
	addl	$16, %eax
	addl	$16, %edx
	pmovmskb %xmm1, %ecx
	cmpl	$0xffff, %ecx
	jne	.Ldiffer
	pmovmskb %xmm2, %ecx
	cmpl	$0xffff, %ecx
	jne	.Ldiffer16
	addl	$16, %eax
	addl	$16, %edx
	pmovmskb %xmm3, %ecx
	jmp	.Ldiffer16

.Lbelow16:
	cmpl	$8, %ecx
	jb	.Lbelow8
	// 8 to 15 bytes: the first and the last 8 in one register each; a
	// difference in the high half lies at cb - 16 + its place.
	movq	(%eax), %xmm0
	movhps	-8(%eax,%ecx), %xmm0
	movq	(%edx), %xmm1
	movhps	-8(%edx,%ecx), %xmm1
	pcmpeqb	%xmm1, %xmm0
	pmovmskb %xmm0, %ecx
	cmpl	$0xffff, %ecx
	jne	.Lhalves_differ
	xorl	%eax, %eax
	ret
.Lhalves_differ:
	notl	%ecx
	bsfl	%ecx, %ecx
	cmpl	$8, %ecx
	jb	.Lat
	addl	12(%esp), %ecx
	subl	$16, %ecx
.Lat:
	movzbl	(%eax,%ecx), %eax
	movzbl	(%edx,%ecx), %edx
	subl	%edx, %eax
	ret
.Lbelow8:
	cmpl	$4, %ecx
	jb	.Lbelow4
	// 4 to 7 bytes: the first and the last 4 side by side; a difference in
	// the second word lies at cb - 8 + its place.
	movd	(%eax), %xmm0
	movd	-4(%eax,%ecx), %xmm2
	punpckldq %xmm2, %xmm0
	movd	(%edx), %xmm1
	movd	-4(%edx,%ecx), %xmm2
	punpckldq %xmm2, %xmm1
	pcmpeqb	%xmm1, %xmm0
	pmovmskb %xmm0, %ecx
	cmpl	$0xffff, %ecx
	jne	.Lwords_differ
	xorl	%eax, %eax
	ret
.Lwords_differ:
	notl	%ecx
	bsfl	%ecx, %ecx
	cmpl	$4, %ecx
	jb	.Lat
	addl	12(%esp), %ecx
	subl	$8, %ecx
	jmp	.Lat
.Lbelow4:
	// Up to 3 bytes, one at a time.
	testl	%ecx, %ecx
	jz	.Lequal
	pushl	%ebx
.Lbyte:
	movzbl	(%eax), %ebx
	cmpb	(%edx), %bl
	jne	.Lbyte_differs
	incl	%eax
	incl	%edx
	decl	%ecx
	jnz	.Lbyte
	popl	%ebx
.Lequal:
	xorl	%eax, %eax
	ret
.Lbyte_differs:
	movzbl	(%edx), %edx
	movl	%ebx, %eax
	popl	%ebx
	subl	%edx, %eax
	ret
	.size	__libc_str_memcmpSse2, . - __libc_str_memcmpSse2

// int __libc_str_strcmpSse2(const char *psz1, const char *psz2)
// A byte is a hit where the first string ends or differs from the second:
// min(x, x == y) is 0 there.
.macro	STOP x, y
	pcmpeqb	\x, \y
	pminub	\y, \x
.endm

	.p2align 4
	.globl	__libc_str_strcmpSse2
	.hidden	__libc_str_strcmpSse2
	.type	__libc_str_strcmpSse2, @function
__libc_str_strcmpSse2:
	movl	4(%esp), %eax
	movl	8(%esp), %edx
	movl	%eax, %ecx
	andl	$4095, %ecx
	cmpl	$4096 - 64, %ecx
	ja	__libc_str_strcmpFrom
	movl	%edx, %ecx
	andl	$4095, %ecx
	cmpl	$4096 - 64, %ecx
	ja	__libc_str_strcmpFrom
	pxor	%xmm0, %xmm0
	movdqu	(%eax), %xmm1
	movdqu	(%edx), %xmm4
	STOP	%xmm1, %xmm4
	pcmpeqb	%xmm0, %xmm1
	pmovmskb %xmm1, %ecx
	bsfl	%ecx, %ecx
	jnz	.Lsc_differ
	movdqu	16(%eax), %xmm1
	movdqu	16(%edx), %xmm4
	movdqu	32(%eax), %xmm2
	movdqu	32(%edx), %xmm5
	movdqu	48(%eax), %xmm3
	movdqu	48(%edx), %xmm6
	STOP	%xmm1, %xmm4
	STOP	%xmm2, %xmm5
	STOP	%xmm3, %xmm6
	pcmpeqb	%xmm0, %xmm1
	pcmpeqb	%xmm0, %xmm2
	pcmpeqb	%xmm0, %xmm3
	INDEX48	%ecx, %edx, .Lsc_equal64, 8(%esp)
.Lsc_differ:
	movzbl	(%eax,%ecx), %eax
	movzbl	(%edx,%ecx), %edx
	subl	%edx, %eax
	ret
.Lsc_equal64:
	// The first 64 bytes are equal: on from there (the argument slots are
	// this function's to change).
	addl	$64, 4(%esp)
	addl	$64, 8(%esp)
	jmp	__libc_str_strcmpAfter64
	.size	__libc_str_strcmpSse2, . - __libc_str_strcmpSse2

	.section .note.GNU-stack, "", @progbits
