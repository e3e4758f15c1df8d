// memset on processors with SSE2.
//
// Short fills are the common ones, so the entry points set up no frame:
// up to 128 bytes the area is covered by stores from both of its ends (the
// pieces overlapping in the middle); longer areas by a loop of aligned
// stores, 64 bytes a turn, between an unaligned store at the start and
// four at the end.  The version for processors with fast string stores
// leaves fills of STR_CB_REP_THRESHOLD bytes and more to rep stosb.

#include "sse2_asm.h"

	.text

// void *__libc_str_memsetErms(void *pv, int ch, size_t cb)
	.p2align 4
	.globl	__libc_str_memsetErms
	.hidden	__libc_str_memsetErms
	.type	__libc_str_memsetErms, @function
__libc_str_memsetErms:
	movl	12(%esp), %edx
	cmpl	$STR_CB_REP_THRESHOLD, %edx
	jb	__libc_str_memsetSse2
	pushl	%edi
	movl	8(%esp), %edi
	movzbl	12(%esp), %eax
	movl	%edx, %ecx
	rep stosb
	popl	%edi
	movl	4(%esp), %eax
	ret
	.size	__libc_str_memsetErms, . - __libc_str_memsetErms

// void *__libc_str_memsetSse2(void *pv, int ch, size_t cb)
// EAX the area (and the result), ECX the byte four times, EDX the count.
	.p2align 4
	.globl	__libc_str_memsetSse2
	.hidden	__libc_str_memsetSse2
	.type	__libc_str_memsetSse2, @function
__libc_str_memsetSse2:
	movl	4(%esp), %eax
	movzbl	8(%esp), %ecx
	movl	12(%esp), %edx
	imull	$0x01010101, %ecx, %ecx
	cmpl	$16, %edx
	jbe	.Lupto16
	movd	%ecx, %xmm0
	pshufd	$0, %xmm0, %xmm0
	cmpl	$32, %edx
	ja	.Lover32
	movdqu	%xmm0, (%eax)
	movdqu	%xmm0, -16(%eax,%edx)
	ret
.Lover32:
	cmpl	$64, %edx
	ja	.Lover64
	movdqu	%xmm0, (%eax)
	movdqu	%xmm0, 16(%eax)
	movdqu	%xmm0, -32(%eax,%edx)
	movdqu	%xmm0, -16(%eax,%edx)
	ret
.Lover64:
	cmpl	$128, %edx
	ja	.Lturns
	movdqu	%xmm0, (%eax)
	movdqu	%xmm0, 16(%eax)
	movdqu	%xmm0, 32(%eax)
	movdqu	%xmm0, 48(%eax)
	movdqu	%xmm0, -64(%eax,%edx)
	movdqu	%xmm0, -48(%eax,%edx)
	movdqu	%xmm0, -32(%eax,%edx)
	movdqu	%xmm0, -16(%eax,%edx)
	ret
.Lturns:
	// Aligned turns from the first 16-byte boundary above the start while
	// a whole turn lies below the last 64 bytes.
	movdqu	%xmm0, (%eax)
	leal	-64(%eax,%edx), %edx
	leal	16(%eax), %ecx
	andl	$-16, %ecx
	.p2align 6
.Lturn:
	movdqa	%xmm0, (%ecx)
	movdqa	%xmm0, 16(%ecx)
	movdqa	%xmm0, 32(%ecx)
	movdqa	%xmm0, 48(%ecx)
	addl	$64, %ecx
	cmpl	%edx, %ecx
	jb	.Lturn
	movdqu	%xmm0, (%edx)
	movdqu	%xmm0, 16(%edx)
	movdqu	%xmm0, 32(%edx)
	movdqu	%xmm0, 48(%edx)
	ret
.Lupto16:
	cmpl	$4, %edx
	jb	.Lbelow4
	movl	%ecx, (%eax)
	movl	%ecx, -4(%eax,%edx)
	cmpl	$8, %edx
	jb	.Lret
	movl	%ecx, 4(%eax)
	movl	%ecx, -8(%eax,%edx)
.Lret:
	ret
.Lbelow4:
	testl	%edx, %edx
	jz	.Lret
	movb	%cl, (%eax)
	movb	%cl, -1(%eax,%edx)
	shrl	$1, %edx
	movb	%cl, (%eax,%edx)
	ret
	.size	__libc_str_memsetSse2, . - __libc_str_memsetSse2

	.section .note.GNU-stack, "", @progbits
