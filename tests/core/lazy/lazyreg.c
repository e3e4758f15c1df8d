/* A module whose entry (ordinal 3) records the registers and the stack as
   it was entered: lazyreg_probe(record, a, b) returns a + b. */
struct os2_export {
    unsigned short usOrdinal;
    unsigned char fData;
    const char *pszExport;
    const char *pszSymbol;
};

/* record: eax, ecx, edx, ebx, esi, edi, ebp, the return address, a, b, and
   the stack pointer on entry. */
__asm__(".text\n"
        ".globl lazyreg_probe\n"
        ".type lazyreg_probe, @function\n"
        "lazyreg_probe:\n"
        "    pushl %ebx\n"
        "    movl  8(%esp), %ebx\n"
        "    movl  %eax, 0(%ebx)\n"
        "    movl  %ecx, 4(%ebx)\n"
        "    movl  %edx, 8(%ebx)\n"
        "    movl  (%esp), %eax\n"
        "    movl  %eax, 12(%ebx)\n"
        "    movl  %esi, 16(%ebx)\n"
        "    movl  %edi, 20(%ebx)\n"
        "    movl  %ebp, 24(%ebx)\n"
        "    movl  4(%esp), %eax\n"
        "    movl  %eax, 28(%ebx)\n"
        "    movl  12(%esp), %eax\n"
        "    movl  %eax, 32(%ebx)\n"
        "    movl  16(%esp), %eax\n"
        "    movl  %eax, 36(%ebx)\n"
        "    leal  4(%esp), %eax\n"
        "    movl  %eax, 40(%ebx)\n"
        "    movl  12(%esp), %eax\n"
        "    addl  16(%esp), %eax\n"
        "    popl  %ebx\n"
        "    ret\n"
        ".size lazyreg_probe, . - lazyreg_probe\n");

const struct os2_export __os2_exports[] = {
    {3, 0, "LazyRegProbe", "lazyreg_probe"},
    {0, 0, 0, 0},
};
