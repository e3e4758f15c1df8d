// The entry points of strlen, strchr and memchr on processors with SSE2.
//
// Most strings and areas searched are short: their first 64 bytes are
// looked at here with unaligned loads, when those lie in the page of the
// first byte (so they cannot fault), without setting up a frame.  The rest,
// and every start near a page end, go to the aligned loops of strlen.cpp
// and strchr.cpp, which read only aligned blocks holding a byte of the
// string or area.

	.text

// size_t __libc_str_strlenSse2(const char *psz)
	.p2align 4
	.globl	__libc_str_strlenSse2
	.hidden	__libc_str_strlenSse2
	.type	__libc_str_strlenSse2, @function
__libc_str_strlenSse2:
	movl	4(%esp), %eax
	movl	%eax, %edx
	andl	$4095, %edx
	cmpl	$4096 - 64, %edx
	ja	.Lsl_aligned
	pxor	%xmm4, %xmm4
	movdqu	(%eax), %xmm0
	pcmpeqb	%xmm4, %xmm0
	pmovmskb %xmm0, %edx
	bsfl	%edx, %eax
	jnz	.Lsl_ret
	movl	4(%esp), %eax
	movdqu	16(%eax), %xmm1
	movdqu	32(%eax), %xmm2
	movdqu	48(%eax), %xmm3
	movdqa	%xmm1, %xmm0
	pminub	%xmm2, %xmm0
	pminub	%xmm3, %xmm0
	pcmpeqb	%xmm4, %xmm0
	pmovmskb %xmm0, %edx
	testl	%edx, %edx
	jz	.Lsl_more
	pcmpeqb	%xmm4, %xmm1
	pmovmskb %xmm1, %edx
	bsfl	%edx, %eax
	jnz	.Lsl_16
	pcmpeqb	%xmm4, %xmm2
	pmovmskb %xmm2, %edx
	bsfl	%edx, %eax
	jnz	.Lsl_32
	pcmpeqb	%xmm4, %xmm3
	pmovmskb %xmm3, %edx
	bsfl	%edx, %eax
	addl	$48, %eax
	ret
.Lsl_32:
	addl	$32, %eax
	ret
.Lsl_16:
	addl	$16, %eax
.Lsl_ret:
	ret
.Lsl_more:
	// No terminator in the first 64 bytes.
	addl	$64, %eax
	pushl	%eax
	call	__libc_str_strlenAligned
	addl	$4, %esp
	addl	$64, %eax
	ret
.Lsl_aligned:
	jmp	__libc_str_strlenAligned
	.size	__libc_str_strlenSse2, . - __libc_str_strlenSse2

// char *__libc_str_strchrSse2(const char *psz, int ch) and
// char *__libc_str_strchrnulSse2(const char *psz, int ch): the first byte
// that is ch or the terminator (for strchr NULL unless it is ch).  A byte x
// is one when min(x, x ^ ch) is 0.  ECX tells the two apart.
	.p2align 4
	.globl	__libc_str_strchrSse2
	.hidden	__libc_str_strchrSse2
	.type	__libc_str_strchrSse2, @function
__libc_str_strchrSse2:
	movl	$1, %ecx
	jmp	.Lsc_start
	.size	__libc_str_strchrSse2, . - __libc_str_strchrSse2

	.p2align 4
	.globl	__libc_str_strchrnulSse2
	.hidden	__libc_str_strchrnulSse2
	.type	__libc_str_strchrnulSse2, @function
__libc_str_strchrnulSse2:
	xorl	%ecx, %ecx
.Lsc_start:
	movl	4(%esp), %eax
	movl	%eax, %edx
	andl	$4095, %edx
	cmpl	$4096 - 64, %edx
	ja	.Lsc_aligned
	movzbl	8(%esp), %edx
	imull	$0x01010101, %edx, %edx
	movd	%edx, %xmm5
	pshufd	$0, %xmm5, %xmm5
	pxor	%xmm4, %xmm4
	movdqu	(%eax), %xmm0
	movdqa	%xmm0, %xmm6
	pxor	%xmm5, %xmm6
	pminub	%xmm6, %xmm0
	pcmpeqb	%xmm4, %xmm0
	pmovmskb %xmm0, %edx
	bsfl	%edx, %edx
	jnz	.Lsc_at
	movdqu	16(%eax), %xmm1
	movdqu	32(%eax), %xmm2
	movdqu	48(%eax), %xmm3
	movdqa	%xmm1, %xmm6
	pxor	%xmm5, %xmm6
	pminub	%xmm6, %xmm1
	movdqa	%xmm2, %xmm6
	pxor	%xmm5, %xmm6
	pminub	%xmm6, %xmm2
	movdqa	%xmm3, %xmm6
	pxor	%xmm5, %xmm6
	pminub	%xmm6, %xmm3
	movdqa	%xmm1, %xmm0
	pminub	%xmm2, %xmm0
	pminub	%xmm3, %xmm0
	pcmpeqb	%xmm4, %xmm0
	pmovmskb %xmm0, %edx
	testl	%edx, %edx
	jz	.Lsc_more
	pcmpeqb	%xmm4, %xmm1
	pmovmskb %xmm1, %edx
	bsfl	%edx, %edx
	jnz	.Lsc_16
	pcmpeqb	%xmm4, %xmm2
	pmovmskb %xmm2, %edx
	bsfl	%edx, %edx
	jnz	.Lsc_32
	pcmpeqb	%xmm4, %xmm3
	pmovmskb %xmm3, %edx
	bsfl	%edx, %edx
	addl	$16, %eax
.Lsc_32:
	addl	$16, %eax
.Lsc_16:
	addl	$16, %eax
.Lsc_at:
	addl	%edx, %eax
	testl	%ecx, %ecx
	jz	.Lsc_ret
	movzbl	(%eax), %edx
	cmpb	8(%esp), %dl
	je	.Lsc_ret
	xorl	%eax, %eax
.Lsc_ret:
	ret
.Lsc_more:
	// Neither in the first 64 bytes: on from there (the argument slot is
	// this function's to change).
	addl	$64, 4(%esp)
.Lsc_aligned:
	testl	%ecx, %ecx
	jnz	__libc_str_strchrAligned
	jmp	__libc_str_strchrnulAligned
	.size	__libc_str_strchrnulSse2, . - __libc_str_strchrnulSse2

// void *__libc_str_memchrSse2(const void *pv, int ch, size_t cb)
	.p2align 4
	.globl	__libc_str_memchrSse2
	.hidden	__libc_str_memchrSse2
	.type	__libc_str_memchrSse2, @function
__libc_str_memchrSse2:
	movl	4(%esp), %eax
	movl	12(%esp), %ecx
	testl	%ecx, %ecx
	jz	.Lmc_null
	movl	%eax, %edx
	andl	$4095, %edx
	cmpl	$4096 - 64, %edx
	ja	.Lmc_aligned
	movzbl	8(%esp), %edx
	imull	$0x01010101, %edx, %edx
	movd	%edx, %xmm5
	pshufd	$0, %xmm5, %xmm5
	movdqu	(%eax), %xmm0
	pcmpeqb	%xmm5, %xmm0
	pmovmskb %xmm0, %edx
	bsfl	%edx, %edx
	jnz	.Lmc_check
	cmpl	$16, %ecx
	jbe	.Lmc_null
	movdqu	16(%eax), %xmm1
	movdqu	32(%eax), %xmm2
	movdqu	48(%eax), %xmm3
	pcmpeqb	%xmm5, %xmm1
	pcmpeqb	%xmm5, %xmm2
	pcmpeqb	%xmm5, %xmm3
	movdqa	%xmm1, %xmm0
	por	%xmm2, %xmm0
	por	%xmm3, %xmm0
	pmovmskb %xmm0, %edx
	testl	%edx, %edx
	jz	.Lmc_more
	pmovmskb %xmm1, %edx
	bsfl	%edx, %edx
	jnz	.Lmc_16
	pmovmskb %xmm2, %edx
	bsfl	%edx, %edx
	jnz	.Lmc_32
	pmovmskb %xmm3, %edx
	bsfl	%edx, %edx
	addl	$16, %edx
.Lmc_32:
	addl	$16, %edx
.Lmc_16:
	addl	$16, %edx
.Lmc_check:
	// A match beyond the area is none.
	cmpl	%ecx, %edx
	jae	.Lmc_null
	addl	%edx, %eax
	ret
.Lmc_null:
	xorl	%eax, %eax
	ret
.Lmc_more:
	cmpl	$64, %ecx
	jbe	.Lmc_null
	addl	$64, 4(%esp)
	subl	$64, 12(%esp)
.Lmc_aligned:
	jmp	__libc_str_memchrAligned
	.size	__libc_str_memchrSse2, . - __libc_str_memchrSse2

	.section .note.GNU-stack, "", @progbits
