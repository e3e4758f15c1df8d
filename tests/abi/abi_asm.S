/* Callees written by hand, each returning the way the library's binary
   interface says a compiled function must. */
        .text
        .globl  abi_pair            /* 8-byte record in EAX:EDX */
abi_pair:
        movl    $0x11111111, %eax
        movl    $0x22222222, %edx
        ret

        .globl  abi_cfloat          /* float _Complex in EAX:EDX */
abi_cfloat:
        movl    $0x3fc00000, %eax   /* 1.5f */
        movl    $0xc0200000, %edx   /* -2.5f */
        ret

        .globl  abi_double          /* double in st(0) */
abi_double:
        fldl    .Lthreehalves
        ret

        .globl  abi_ldouble         /* long double in st(0) */
abi_ldouble:
        fldt    .Lten
        ret

        .globl  abi_big             /* 12-byte record: hidden pointer, callee pops it */
abi_big:
        movl    4(%esp), %eax
        movl    $1, (%eax)
        movl    $2, 4(%eax)
        movl    $3, 8(%eax)
        ret     $4

        .section .rodata
.Lthreehalves:
        .double 1.5
.Lten:
        .long   0, 0xa0000000, 0x4002   /* 10.0 in the 80-bit format */
        .section .note.GNU-stack, "", @progbits
