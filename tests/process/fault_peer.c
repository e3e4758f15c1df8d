/* Processor faults as signals: a table of small fault kernels (divide by
   zero, into, bound, ud2, a lock prefix, hlt, int3, a single step, reads
   and writes of an unmapped address, a misaligned access with alignment
   checking on).  Built against this library and against the host's C
   library; both print the signal's address relative to the kernel where
   the host reports one, and this library's build checks every kernel's
   signal, code and address against its own table as well. */
#ifndef __ZARVO__
#define _GNU_SOURCE                 /* the host's register names */
#endif
#include <signal.h>
#include <setjmp.h>
#include <string.h>
#include "compare.h"
#ifdef __ZARVO__
#include "harness.h"
#else
#include <ucontext.h>
#endif

/* Each kernel: the faulting instruction at k_X_at, the way on at k_X_end
   (where the host build's handler continues; ESP is the same there). */
__asm__(".text\n"
        "kernel_div: xorl %ecx, %ecx\n movl $1, %eax\n cltd\n"
        "k_div_at: idivl %ecx\n k_div_end: ret\n"
        "kernel_into: movl $0x7fffffff, %eax\n addl $1, %eax\n"
        "k_into_at: into\n k_into_end: ret\n"
        "kernel_bound: movl 4(%esp), %edx\n movl $5, %eax\n"
        "k_bound_at: boundl %eax, (%edx)\n k_bound_end: ret\n"
        "kernel_ud2: k_ud2_at: ud2\n k_ud2_end: ret\n"
        "kernel_lock: k_lock_at: .byte 0xf0, 0x90\n k_lock_end: ret\n"
        "kernel_hlt: k_hlt_at: hlt\n k_hlt_end: ret\n"
        "kernel_int3: k_int3_at: int3\n k_int3_end: ret\n"
        "kernel_step: pushfl\n orl $0x100, (%esp)\n popfl\n"
        "k_step_at: nop\n nop\n k_step_end: pushfl\n andl $~0x100, (%esp)\n popfl\n ret\n"
        "kernel_read: k_read_at: movl 0x10, %eax\n k_read_end: ret\n"
        "kernel_write: k_write_at: movl %eax, 0x14\n k_write_end: ret\n"
        "kernel_ac: movl 4(%esp), %edx\n pushfl\n orl $0x40000, (%esp)\n popfl\n"
        "k_ac_at: movl (%edx), %eax\n k_ac_end: pushfl\n andl $~0x40000, (%esp)\n popfl\n ret\n");

#define KERNEL(x) void kernel_##x(void *pv) __asm__("kernel_" #x); extern char k_##x##_at[] __asm__("k_" #x "_at"), k_##x##_end[] __asm__("k_" #x "_end");
KERNEL(div) KERNEL(into) KERNEL(bound) KERNEL(ud2) KERNEL(lock) KERNEL(hlt) KERNEL(int3) KERNEL(step)
KERNEL(read) KERNEL(write) KERNEL(ac)

static char g_abAligned[16] __attribute__((aligned(16)));
static int g_aiBounds[2] = {0, 1};

/* The address a kernel's signal carries, as the table says: the
   instruction; where a trap goes on (behind the one-byte instruction that
   trapped); the data address. */
enum Where { AT, AFTER_TRAP, DATA };

static const struct Kernel {
    const char *pszName;
    void (*pfn)(void *pv);
    char *pAt, *pEnd;
    int iSig;
    unsigned long ulCode;       /* this library's code */
    int iWhere;
    int fHostAddr;              /* the host reports an address too */
} g_aKernels[] = {
    {"divide by zero", kernel_div, k_div_at, k_div_end, SIGFPE, 2, AT, 1},
    {"into", kernel_into, k_into_at, k_into_end, SIGFPE, 1, AFTER_TRAP, 0},
    {"bound", kernel_bound, k_bound_at, k_bound_end, SIGFPE, 8, AT, 0},
    {"ud2", kernel_ud2, k_ud2_at, k_ud2_end, SIGILL, 0x80001001, AT, 1},
    {"lock prefix", kernel_lock, k_lock_at, k_lock_end, SIGILL, 0x80001003, AT, 1},
    {"hlt", kernel_hlt, k_hlt_at, k_hlt_end, SIGILL, 0x80001005, AT, 0},
    {"int3", kernel_int3, k_int3_at, k_int3_end, SIGTRAP, 0x80005001, AFTER_TRAP, 0},
    {"single step", kernel_step, k_step_at, k_step_end, SIGTRAP, 0x80005002, AFTER_TRAP, 1},
    {"read of an unmapped address", kernel_read, k_read_at, k_read_end, SIGSEGV, 0x80003002, DATA, 1},
    {"write of an unmapped address", kernel_write, k_write_at, k_write_end, SIGSEGV, 0x80003002, DATA, 1},
    {"misaligned with AC", kernel_ac, k_ac_at, k_ac_end, SIGBUS, 0x80004001, DATA, 0},
};

static volatile int g_iSig;
static volatile long g_lCode;
static void *volatile g_pvAddr;
static char *volatile g_pEnd;

#ifdef __ZARVO__
static sigjmp_buf g_jb;
static void onFault(int iSig, siginfo_t *pInfo, void *pv)
{
    (void)pv;
    g_iSig = iSig;
    g_lCode = pInfo->si_code;
    g_pvAddr = pInfo->si_addr;
    siglongjmp(g_jb, 1);
}
#else
/* The host's handler goes on at the kernel's end, with tracing and
   alignment checking off. */
static void onFault(int iSig, siginfo_t *pInfo, void *pv)
{
    ucontext_t *pUc = (ucontext_t *)pv;
    g_iSig = iSig;
    g_lCode = pInfo->si_code;
    g_pvAddr = pInfo->si_addr;
    pUc->uc_mcontext.gregs[REG_EFL] &= ~0x40100;
    pUc->uc_mcontext.gregs[REG_EIP] = (greg_t)g_pEnd;
}
#endif

static void *argOf(const struct Kernel *pK)
{
    if (pK->pfn == kernel_ac)
        return g_abAligned + 1;
    if (pK->pfn == kernel_bound)
        return g_aiBounds;
    return 0;
}

int main(void)
{
    static const int s_aiSigs[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
    struct sigaction sa;
    unsigned i;
    memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = onFault;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (i = 0; i < sizeof(s_aiSigs) / sizeof(s_aiSigs[0]); i++)
        sigaction(s_aiSigs[i], &sa, NULL);
    for (i = 0; i < sizeof(g_aKernels) / sizeof(g_aKernels[0]); i++) {
        const struct Kernel *pK = &g_aKernels[i];
        void *pvArg = argOf(pK);
        g_iSig = 0;
        g_pvAddr = 0;
        g_pEnd = pK->pEnd;
#ifdef __ZARVO__
        if (!sigsetjmp(g_jb, 1))
#endif
            pK->pfn(pvArg);
        if (pK->fHostAddr) {
            out_str(pK->pszName);
            out_str(": si_addr ");
            if (pK->iWhere == DATA)
                out_hex((unsigned long)g_pvAddr);
            else {
                out_str("kernel+");
                out_int((long)((char *)g_pvAddr - pK->pAt));
            }
            out_nl();
        }
#ifdef __ZARVO__
        {
            void *pvWant = pK->iWhere == AT ? (void *)pK->pAt : pK->iWhere == AFTER_TRAP ? (void *)(pK->pAt + 1)
                         : pK->pfn == kernel_ac ? pvArg : (void *)(pK->pfn == kernel_read ? 0x10 : 0x14);
            if (!CHECK_EQ(g_iSig, pK->iSig) + !CHECK_EQ((unsigned long)g_lCode, pK->ulCode)
                + !CHECK_EQ((unsigned long)g_pvAddr, (unsigned long)pvWant)) {
                test_write("    in the kernel: ");
                test_write(pK->pszName);
                test_write("\n");
            }
        }
#endif
    }
#ifdef __ZARVO__
    return test_done();
#else
    return 0;
#endif
}
