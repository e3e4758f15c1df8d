// memcpy and memmove on processors with SSE2.
//
// Short copies are the common ones, so the entry points set up no frame
// and save no register: up to 128 bytes every byte is loaded before the
// first store (from both ends of the area, the pieces overlapping in the
// middle), which is right for overlapping areas too.  Longer copies go
// through a loop of aligned stores, 64 bytes a turn, with the first and
// the last bytes loaded before the loop and stored after it; the loop runs
// upwards when the destination lies below the source or apart from it, and
// downwards when it lies above an overlapping source.  Every load of a turn
// comes before the stores that could reach what is still to be loaded.
//
// The versions for processors with fast string moves leave copies of
// STR_CB_REP_THRESHOLD bytes and more between areas that lie apart to
// rep movsb.

	.text

#include "sse2_asm.h"

// From this many bytes on a move downwards goes through the palignr turns.
#define CB_ALIGNR 512

// Downwards, EAX the destination, EDX the distance of the source: EAX set
// to where the turns stop so as to leave the first 64 bytes of the
// source, and those of the destination, alone.
.macro	STOP_ABOVE_HEAD
	addl	$64, %eax
	cmpl	$-63, %edx
	jle	1f
	leal	63(%eax,%edx), %eax
1:
.endm

// The first 64 bytes of the source at the argument \arg into xmm2, xmm3,
// xmm5 and xmm6, and from there to the destination at EAX.
.macro	LOAD_HEAD arg
	movl	\arg, %eax
	movdqu	(%eax), %xmm2
	movdqu	16(%eax), %xmm3
	movdqu	32(%eax), %xmm5
	movdqu	48(%eax), %xmm6
.endm
// A turn of 64 bytes downwards below ECX, the source EDX away, with
// unaligned loads.
.macro	TURN_DOWN
	movdqu	-16(%ecx,%edx), %xmm0
	movdqu	-32(%ecx,%edx), %xmm1
	movdqa	%xmm0, -16(%ecx)
	movdqa	%xmm1, -32(%ecx)
	movdqu	-48(%ecx,%edx), %xmm0
	movdqu	-64(%ecx,%edx), %xmm1
	movdqa	%xmm0, -48(%ecx)
	movdqa	%xmm1, -64(%ecx)
.endm

.macro	STORE_HEAD
	movdqu	%xmm2, (%eax)
	movdqu	%xmm3, 16(%eax)
	movdqu	%xmm5, 32(%eax)
	movdqu	%xmm6, 48(%eax)
.endm

// Registers on entry to the shared paths: EAX the destination (also the
// result), EDX the source, ECX the count.  4(%esp) still holds the
// destination, 12(%esp) the count.

	.p2align 4
	.globl	__libc_str_memcpyErms
	.hidden	__libc_str_memcpyErms
	.type	__libc_str_memcpyErms, @function
__libc_str_memcpyErms:
	movl	4(%esp), %eax
	movl	8(%esp), %edx
	movl	12(%esp), %ecx
	cmpl	$STR_CB_REP_THRESHOLD, %ecx
	jae	.Lrep
	jmp	.Lforward
	.size	__libc_str_memcpyErms, . - __libc_str_memcpyErms

// The memmove versions differ in the paths of long moves: downwards with
// palignr or not, upwards with the string move or not.
.macro	MEMMOVE name, backward, fRep
	.p2align 4
	.globl	\name
	.hidden	\name
	.type	\name, @function
\name:
	movl	4(%esp), %eax
	movl	8(%esp), %edx
	movl	12(%esp), %ecx
	cmpl	$128, %ecx
	jbe	.Lsmall
	// The destination above an overlapping source: downwards.
	subl	%edx, %eax
	cmpl	%ecx, %eax
	movl	4(%esp), %eax
	jb	\backward
.if \fRep
	cmpl	$STR_CB_REP_THRESHOLD, %ecx
	jae	.Lrep
.endif
	jmp	.Lforward_loop
	.size	\name, . - \name
.endm

	MEMMOVE	__libc_str_memmoveSse2, .Lbackward, 0
	MEMMOVE	__libc_str_memmoveErms, .Lbackward, 1
	MEMMOVE	__libc_str_memmoveSsse3, .Lbackward_ssse3, 0
	MEMMOVE	__libc_str_memmoveSsse3Erms, .Lbackward_ssse3, 1

	.p2align 4
	.globl	__libc_str_memcpySse2
	.hidden	__libc_str_memcpySse2
	.type	__libc_str_memcpySse2, @function
__libc_str_memcpySse2:
	movl	4(%esp), %eax
	movl	8(%esp), %edx
	movl	12(%esp), %ecx
.Lforward:
	cmpl	$128, %ecx
	ja	.Lforward_loop
.Lsmall:
	cmpl	$16, %ecx
	jbe	.Lupto16
	cmpl	$32, %ecx
	ja	.Lover32
	movdqu	(%edx), %xmm0
	movdqu	-16(%edx,%ecx), %xmm1
	movdqu	%xmm0, (%eax)
	movdqu	%xmm1, -16(%eax,%ecx)
	ret
.Lover32:
	cmpl	$64, %ecx
	ja	.Lover64
	movdqu	(%edx), %xmm0
	movdqu	16(%edx), %xmm1
	movdqu	-32(%edx,%ecx), %xmm2
	movdqu	-16(%edx,%ecx), %xmm3
	movdqu	%xmm0, (%eax)
	movdqu	%xmm1, 16(%eax)
	movdqu	%xmm2, -32(%eax,%ecx)
	movdqu	%xmm3, -16(%eax,%ecx)
	ret
.Lover64:
	movdqu	(%edx), %xmm0
	movdqu	16(%edx), %xmm1
	movdqu	32(%edx), %xmm2
	movdqu	48(%edx), %xmm3
	movdqu	-64(%edx,%ecx), %xmm4
	movdqu	-48(%edx,%ecx), %xmm5
	movdqu	-32(%edx,%ecx), %xmm6
	movdqu	-16(%edx,%ecx), %xmm7
	movdqu	%xmm0, (%eax)
	movdqu	%xmm1, 16(%eax)
	movdqu	%xmm2, 32(%eax)
	movdqu	%xmm3, 48(%eax)
	movdqu	%xmm4, -64(%eax,%ecx)
	movdqu	%xmm5, -48(%eax,%ecx)
	movdqu	%xmm6, -32(%eax,%ecx)
	movdqu	%xmm7, -16(%eax,%ecx)
	ret
.Lupto16:
	cmpl	$8, %ecx
	jb	.Lbelow8
	movq	(%edx), %xmm0
	movq	-8(%edx,%ecx), %xmm1
	movq	%xmm0, (%eax)
	movq	%xmm1, -8(%eax,%ecx)
	ret
.Lbelow8:
	cmpl	$4, %ecx
	jb	.Lbelow4
	movd	(%edx), %xmm0
	movd	-4(%edx,%ecx), %xmm1
	movd	%xmm0, (%eax)
	movd	%xmm1, -4(%eax,%ecx)
	ret
.Lbelow4:
	cmpl	$1, %ecx
	jb	.Lret
	ja	.Ltwo
	movzbl	(%edx), %edx
	movb	%dl, (%eax)
.Lret:
	ret
.Ltwo:
	// Two or three bytes: the first two and the last two.
	pushl	%ebx
	movzwl	(%edx), %ebx
	movzwl	-2(%edx,%ecx), %edx
	movw	%bx, (%eax)
	movw	%dx, -2(%eax,%ecx)
	popl	%ebx
	ret

.Lforward_loop:
	// More than 128 bytes upwards: aligned stores from the first 16-byte
	// boundary at or above the destination while a whole turn lies below
	// the last 64 bytes, which are stored last, as are the first 16.
	movdqu	(%edx), %xmm4
	movdqu	-64(%edx,%ecx), %xmm2
	movdqu	-48(%edx,%ecx), %xmm3
	movdqu	-32(%edx,%ecx), %xmm5
	movdqu	-16(%edx,%ecx), %xmm6
	leal	-64(%eax,%ecx), %ecx
	subl	%eax, %edx
	addl	$15, %eax
	andl	$-16, %eax
	.p2align 6
.Lforward_turn:
	movdqu	(%eax,%edx), %xmm0
	movdqu	16(%eax,%edx), %xmm1
	movdqa	%xmm0, (%eax)
	movdqa	%xmm1, 16(%eax)
	movdqu	32(%eax,%edx), %xmm0
	movdqu	48(%eax,%edx), %xmm1
	movdqa	%xmm0, 32(%eax)
	movdqa	%xmm1, 48(%eax)
	addl	$64, %eax
	cmpl	%ecx, %eax
	jb	.Lforward_turn
	movdqu	%xmm2, (%ecx)
	movdqu	%xmm3, 16(%ecx)
	movdqu	%xmm5, 32(%ecx)
	movdqu	%xmm6, 48(%ecx)
	movl	4(%esp), %eax
	movdqu	%xmm4, (%eax)
	ret

.Lbackward:
	cmpl	$256, %ecx
	jae	.Lbackward_long
	// 129 to 255 bytes downwards: aligned stores from the last 16-byte
	// boundary at or below the end while a whole turn lies above the first
	// 64 bytes, which are stored last, as are the last 16.
	movdqu	-16(%edx,%ecx), %xmm4
	movdqu	(%edx), %xmm2
	movdqu	16(%edx), %xmm3
	movdqu	32(%edx), %xmm5
	movdqu	48(%edx), %xmm6
	subl	%eax, %edx
	addl	%eax, %ecx
	andl	$-16, %ecx
	addl	$64, %eax
.Lbackward_short_turn:
	TURN_DOWN
	subl	$64, %ecx
	cmpl	%eax, %ecx
	ja	.Lbackward_short_turn
	movl	4(%esp), %eax
	movl	12(%esp), %ecx
	movdqu	%xmm2, (%eax)
	movdqu	%xmm3, 16(%eax)
	movdqu	%xmm5, 32(%eax)
	movdqu	%xmm6, 48(%eax)
	movdqu	%xmm4, -16(%eax,%ecx)
	ret

.Lbackward_long:
	// 256 bytes and more downwards.  A move repeated over one area meets
	// the last stores of the move before still on their way to the cache,
	// and a load that overlaps such a store in part waits for it: so here
	// the last 16 bytes are stored first, right after the loads of the
	// first turn, and the first 64 are loaded only for the last turn, the
	// turns before it stopping above them.
	movdqu	-16(%edx,%ecx), %xmm4
	addl	%eax, %ecx
	andl	$-16, %ecx
	subl	%eax, %edx
	movdqu	-16(%ecx,%edx), %xmm0
	movdqu	-32(%ecx,%edx), %xmm1
	movdqu	-48(%ecx,%edx), %xmm2
	movdqu	-64(%ecx,%edx), %xmm3
	addl	12(%esp), %eax
	movdqu	%xmm4, -16(%eax)
	movdqa	%xmm0, -16(%ecx)
	movdqa	%xmm1, -32(%ecx)
	movdqa	%xmm2, -48(%ecx)
	movdqa	%xmm3, -64(%ecx)
	subl	$64, %ecx
	movl	4(%esp), %eax
	STOP_ABOVE_HEAD
	.p2align 6
.Lbackward_turn:
	TURN_DOWN
	subl	$64, %ecx
	cmpl	%eax, %ecx
	ja	.Lbackward_turn
	LOAD_HEAD 8(%esp)
	movl	4(%esp), %eax
	addl	$64, %eax
	cmpl	%eax, %ecx
	jbe	.Lbackward_end
	TURN_DOWN
.Lbackward_end:
	movl	4(%esp), %eax
	STORE_HEAD
	ret

.Lbackward_ssse3:
	// Downwards with aligned loads on both sides, each block stored put
	// together from two loaded ones by palignr, when the source lies at
	// another place within 16 bytes than the destination and the move is
	// long enough for the set-up to pay: an unaligned load that spans two
	// cache lines costs as much as two loads.  The last 16 bytes are
	// stored first and the first 64 loaded last, as above.
	cmpl	$CB_ALIGNR, %ecx
	jb	.Lbackward
	pushl	%ebx
	movl	%edx, %ebx
	subl	%eax, %ebx
	andl	$15, %ebx
	jz	.Lbackward_pop
	pushl	%esi
	movdqu	-16(%edx,%ecx), %xmm4
	// ECX the store pointer (the last 16-byte boundary at or below the
	// end), ECX + EDX the aligned block of the source whose first bytes end
	// the window of the block below ECX, EAX where the turns stop.
	addl	%eax, %ecx
	andl	$-16, %ecx
	subl	%eax, %edx
	STOP_ABOVE_HEAD
	addl	%ecx, %edx
	andl	$-16, %edx
	subl	%ecx, %edx
	movdqa	(%ecx,%edx), %xmm1
	movl	12(%esp), %esi
	addl	20(%esp), %esi
	movdqu	%xmm4, -16(%esi)
	call	.Lpc_esi
.Lpc:
	addl	.Lalignr_turns - .Lpc - 4(%esi,%ebx,4), %esi
	jmp	*%esi
.Lalignr_done:
	// At most one turn is left, below the first 64 bytes of the source:
	// those are loaded now, and the turn done with unaligned loads.
	LOAD_HEAD 16(%esp)
	subl	12(%esp), %eax
	movl	%eax, %edx
	movl	12(%esp), %eax
	addl	$64, %eax
	cmpl	%eax, %ecx
	jbe	.Lalignr_end
	TURN_DOWN
.Lalignr_end:
	popl	%esi
	popl	%ebx
	movl	4(%esp), %eax
	STORE_HEAD
	ret
.Lbackward_pop:
	popl	%ebx
	jmp	.Lbackward
.Lpc_esi:
	movl	(%esp), %esi
	ret

// A turn of 64 bytes downwards with the source \shift bytes above the
// 16-byte boundary: xmm1 holds the block above, each aligned block loaded
// is the low half of the block stored and the high half of the next.
.macro	ALIGNR_TURNS shift
	.p2align 6
.Lalignr\shift:
	movdqa	-16(%ecx,%edx), %xmm0
	palignr	$\shift, %xmm0, %xmm1
	movdqa	%xmm1, -16(%ecx)
	movdqa	-32(%ecx,%edx), %xmm1
	palignr	$\shift, %xmm1, %xmm0
	movdqa	%xmm0, -32(%ecx)
	movdqa	-48(%ecx,%edx), %xmm0
	palignr	$\shift, %xmm0, %xmm1
	movdqa	%xmm1, -48(%ecx)
	movdqa	-64(%ecx,%edx), %xmm1
	palignr	$\shift, %xmm1, %xmm0
	movdqa	%xmm0, -64(%ecx)
	subl	$64, %ecx
	cmpl	%eax, %ecx
	ja	.Lalignr\shift
	jmp	.Lalignr_done
.endm
	ALIGNR_TURNS 1
	ALIGNR_TURNS 2
	ALIGNR_TURNS 3
	ALIGNR_TURNS 4
	ALIGNR_TURNS 5
	ALIGNR_TURNS 6
	ALIGNR_TURNS 7
	ALIGNR_TURNS 8
	ALIGNR_TURNS 9
	ALIGNR_TURNS 10
	ALIGNR_TURNS 11
	ALIGNR_TURNS 12
	ALIGNR_TURNS 13
	ALIGNR_TURNS 14
	ALIGNR_TURNS 15
	// Their places from .Lpc, by the shift (1 to 15).
	.p2align 2
.Lalignr_turns:
	.long	.Lalignr1 - .Lpc, .Lalignr2 - .Lpc, .Lalignr3 - .Lpc, .Lalignr4 - .Lpc, .Lalignr5 - .Lpc
	.long	.Lalignr6 - .Lpc, .Lalignr7 - .Lpc, .Lalignr8 - .Lpc, .Lalignr9 - .Lpc, .Lalignr10 - .Lpc
	.long	.Lalignr11 - .Lpc, .Lalignr12 - .Lpc, .Lalignr13 - .Lpc, .Lalignr14 - .Lpc, .Lalignr15 - .Lpc

.Lrep:
	// The string move slows down on a close overlap: only areas that lie
	// apart go to it.
	subl	%eax, %edx
	cmpl	%ecx, %edx
	leal	(%edx,%eax), %edx
	jb	.Lforward_loop
	subl	%edx, %eax
	cmpl	%ecx, %eax
	leal	(%eax,%edx), %eax
	jb	.Lforward_loop
	pushl	%esi
	pushl	%edi
	movl	%eax, %edi
	movl	%edx, %esi
	rep movsb
	popl	%edi
	popl	%esi
	ret
	.size	__libc_str_memcpySse2, . - __libc_str_memcpySse2

	.section .note.GNU-stack, "", @progbits
