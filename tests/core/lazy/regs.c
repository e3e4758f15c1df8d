/* Lazy imports keep the program's call as it was made: through an import of
   this program's own (its stub, handler and module resolver going to the
   runtime's resolver) the function sees the scratch registers, the return
   address, the arguments and the stack pointer of the call, on the first
   call as on later ones, and the caller's registers survive; the runtime's
   own stubs of the Unicode services load their module on the first call
   and give the results of the module's functions, each by its ordinal. */
#include "harness.h"
#include <os2uni.h>
#include <string.h>

struct probe_record {
    unsigned eax, ecx, edx, ebx, esi, edi, ebp, ret, a, b, esp;
};

/* The callee-saved registers after a call. */
struct after {
    unsigned ebx, esi, edi, ebp;
};

int call_probe(struct probe_record *p, int a, int b, struct after *pAfter);
unsigned call_toupper(unsigned uc, struct after *pAfter);
extern char call_probe_ret[];
extern void *probe_slot;
extern void *probe_hmod;
extern char probe_handler[];

/* The program's own import of LAZYREG ordinal 3, as the runtime builds one. */
__asm__(".data\n"
        "probe_slot:   .long probe_handler\n"
        "probe_hmod:   .long 0\n"
        "probe_name:   .asciz \"LAZYREG\"\n"
        ".text\n"
        "probe_stub:   jmp *probe_slot\n"
        "probe_handler:\n"
        "    pushl $3\n"
        "    pushl $probe_slot\n"
        "    jmp   probe_module\n"
        "probe_module:\n"
        "    pushl $probe_name\n"
        "    pushl $probe_hmod\n"
        "    jmp   __lazyimp_resolver\n"
        /* call_probe(record, a, b, after): the call with every register set. */
        ".globl call_probe, call_probe_ret\n"
        "call_probe:\n"
        "    pushl %ebp\n"
        "    pushl %ebx\n"
        "    pushl %esi\n"
        "    pushl %edi\n"
        "    pushl 28(%esp)\n"
        "    pushl 28(%esp)\n"
        "    pushl 28(%esp)\n"
        "    movl  $0xa0a0a0a0, %eax\n"
        "    movl  $0xc1c1c1c1, %ecx\n"
        "    movl  $0xd2d2d2d2, %edx\n"
        "    movl  $0xb3b3b3b3, %ebx\n"
        "    movl  $0x54545454, %esi\n"
        "    movl  $0xd5d5d5d5, %edi\n"
        "    movl  $0xb6b6b6b6, %ebp\n"
        "    call  probe_stub\n"
        "call_probe_ret:\n"
        "    addl  $12, %esp\n"
        "    movl  32(%esp), %ecx\n"
        "    movl  %ebx, 0(%ecx)\n"
        "    movl  %esi, 4(%ecx)\n"
        "    movl  %edi, 8(%ecx)\n"
        "    movl  %ebp, 12(%ecx)\n"
        "    popl  %edi\n"
        "    popl  %esi\n"
        "    popl  %ebx\n"
        "    popl  %ebp\n"
        "    ret\n"
        /* call_toupper(uc, after): the runtime's stub with every register set. */
        ".globl call_toupper\n"
        "call_toupper:\n"
        "    pushl %ebp\n"
        "    pushl %ebx\n"
        "    pushl %esi\n"
        "    pushl %edi\n"
        "    pushl 20(%esp)\n"
        "    movl  $0xb3b3b3b3, %ebx\n"
        "    movl  $0x54545454, %esi\n"
        "    movl  $0xd5d5d5d5, %edi\n"
        "    movl  $0xb6b6b6b6, %ebp\n"
        "    call  UniToupper\n"
        "    addl  $4, %esp\n"
        "    movl  24(%esp), %ecx\n"
        "    movl  %ebx, 0(%ecx)\n"
        "    movl  %esi, 4(%ecx)\n"
        "    movl  %edi, 8(%ecx)\n"
        "    movl  %ebp, 12(%ecx)\n"
        "    movzwl %ax, %eax\n"
        "    popl  %edi\n"
        "    popl  %esi\n"
        "    popl  %ebx\n"
        "    popl  %ebp\n"
        "    ret\n");

static void checkAfter(const struct after *p)
{
    CHECK_EQ(p->ebx, 0xb3b3b3b3);
    CHECK_EQ(p->esi, 0x54545454);
    CHECK_EQ(p->edi, 0xd5d5d5d5);
    CHECK_EQ(p->ebp, 0xb6b6b6b6);
}

static void test_own_import(void)
{
    struct probe_record rec[3];
    struct after after;
    unsigned i;
    HMODULE hmod = 0;
    CHECK(probe_slot == (void *)probe_handler);
    for (i = 0; i < 3; i++) {
        memset(&rec[i], 0, sizeof(rec[i]));
        memset(&after, 0, sizeof(after));
        CHECK_EQ(call_probe(&rec[i], 40 + (int)i, 2, &after), 42 + (int)i);
        CHECK_EQ(rec[i].eax, 0xa0a0a0a0);
        CHECK_EQ(rec[i].ecx, 0xc1c1c1c1);
        CHECK_EQ(rec[i].edx, 0xd2d2d2d2);
        CHECK_EQ(rec[i].ebx, 0xb3b3b3b3);
        CHECK_EQ(rec[i].esi, 0x54545454);
        CHECK_EQ(rec[i].edi, 0xd5d5d5d5);
        CHECK_EQ(rec[i].ebp, 0xb6b6b6b6);
        CHECK_EQ(rec[i].ret, (unsigned)call_probe_ret);
        CHECK_EQ(rec[i].a, 40 + i);
        CHECK_EQ(rec[i].b, 2);
        CHECK_EQ(rec[i].esp, rec[0].esp);
        checkAfter(&after);
        if (i == 0) {
            /* The first call loaded the module and patched the slot. */
            CHECK_EQ(DosQueryModuleHandle("LAZYREG", &hmod), NO_ERROR);
            CHECK(probe_hmod != 0);
            CHECK(probe_slot != (void *)probe_handler);
        }
    }
    {
        PFN pfn = 0;
        CHECK_EQ(DosQueryProcAddr(hmod, 3, NULL, &pfn), NO_ERROR);
        CHECK(probe_slot == (void *)pfn);
    }
}

static void test_runtime_stub(void)
{
    struct after after;
    HMODULE hmod;
    unsigned i;
    for (i = 0; i < 3; i++) {
        memset(&after, 0, sizeof(after));
        CHECK_EQ(call_toupper('q', &after), 'Q');
        checkAfter(&after);
    }
    CHECK_EQ(DosQueryModuleHandle("LIBUNI", &hmod), NO_ERROR);
}

int main(void)
{
    HMODULE hmod;
    /* Nothing is loaded before its first call. */
    CHECK(DosQueryModuleHandle("LAZYREG", &hmod) != NO_ERROR);
    CHECK(DosQueryModuleHandle("LIBUNI", &hmod) != NO_ERROR);
    test_own_import();
    test_runtime_stub();
    return test_done();
}
