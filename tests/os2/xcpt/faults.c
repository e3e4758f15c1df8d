/* Processor faults as OS/2 exceptions: reports, contexts, and resuming with an edited context. */
#include <os2.h>
#include "harness.h"

/* These labels are defined by the assembler text in fault(), each on the instruction that faults,
   so the handler's report can be compared with an exact address. */
extern char xcpt_at_0[], xcpt_at_1[], xcpt_at_2[], xcpt_at_3[], xcpt_at_4[], xcpt_at_5[], xcpt_at_6[], xcpt_at_7[];

/* The row number ties everything together: it selects the case in fault(), the label and the skip
   used by the handler. cbSkip is the length of the faulting instruction where resuming must pass
   over it, such as 2 for the read and 1 for hlt. */
static const struct {
    const char *pszName;
    char *pbAt;             /* the faulting instruction */
    ULONG cbSkip;           /* the handler moves EIP on by this much */
    ULONG ulNum;
    ULONG cParams, ulInfo0, ulInfo1;
} s_a[] = {
    {"read through NULL", xcpt_at_0, 2, XCPT_ACCESS_VIOLATION, 2, XCPT_READ_ACCESS, 0},
    {"write to 0x10", xcpt_at_1, 2, XCPT_ACCESS_VIOLATION, 2, XCPT_WRITE_ACCESS, 0x10},
    {"divide by zero", xcpt_at_2, 2, XCPT_INTEGER_DIVIDE_BY_ZERO, 0, 0, 0},
    {"int3", xcpt_at_3, 0, XCPT_BREAKPOINT, 0, 0, 0},   /* EIP is past it already */
    {"ud2", xcpt_at_4, 2, XCPT_ILLEGAL_INSTRUCTION, 0, 0, 0},
    {"hlt", xcpt_at_5, 1, XCPT_PRIVILEGED_INSTRUCTION, 0, 0, 0},
    {"lock nop", xcpt_at_6, 2, XCPT_INVALID_LOCK_SEQUENCE, 0, 0, 0},
    {"x87 divide by zero", xcpt_at_7, 0, XCPT_FLOAT_DIVIDE_BY_ZERO, 0, 0, 0},
};

/* Index of the current row, set by main and read by the handler, which gets no other hint of the
   case being run. */
static int g_i;
static volatile ULONG g_cCalls, g_ulNum, g_cParams, g_aulInfo[2], g_fFlags, g_ulEsp, g_ulCw, g_ulCtxFlags;
static volatile PVOID g_pvAddr;

/* Only records the report and edits the context; main does the checking after execution has
   resumed. */
static ULONG handler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRec, PCONTEXTRECORD pCtx, PVOID pv)
{
    g_cCalls++;
    g_ulNum = pRep->ExceptionNum;
    g_cParams = pRep->cParameters;
    g_aulInfo[0] = pRep->ExceptionInfo[0];
    g_aulInfo[1] = pRep->ExceptionInfo[1];
    g_pvAddr = pRep->ExceptionAddress;
    g_fFlags = pRep->fHandlerFlags;
    g_ulEsp = pCtx->ctx_RegEsp;
    g_ulCw = pCtx->ctx_env[0];
    g_ulCtxFlags = pCtx->ContextFlags;
    if (pRep->ExceptionNum == XCPT_FLOAT_DIVIDE_BY_ZERO) {
        /* This row skips nothing, so the same fwait runs again on return. With divide by zero
           still unmasked and pending it would fault again. The mask 0x80ff takes out status bits 0
           to 7 and bit 15. */
        pCtx->ctx_env[0] = 0x37f;           /* masked again ... */
        pCtx->ctx_env[1] &= ~0x80ffUL;      /* ... and the flags cleared */
    }
    pCtx->ctx_RegEip += s_a[g_i].cbSkip;
    /* Marker values that depend on the row: row 2 gives EAX 0x600d0002 and EDX 0xfffffffd. Finding
       them after the fault proves that the edited context was loaded. */
    pCtx->ctx_RegEax = 0x600d0000 + g_i;
    pCtx->ctx_RegEdx = ~(ULONG)g_i;
    return XCPT_CONTINUE_EXECUTION;
}

/* Must not be inlined: a second copy of the assembler text would define the global labels twice. */
static __attribute__((noinline)) void fault(int i, ULONG *pulEax, ULONG *pulEdx, ULONG *pulEsp)
{
    ULONG ulEax = 0, ulEdx = 0, ulEsp = 0;
    switch (i) {
    case 0:
        /* ESP is saved first and nothing is pushed before the fault, so it must equal the ESP in
           the context. EAX and EDX are outputs, so the compiler takes whatever the handler left in
           them. The other cases follow the same pattern. */
        __asm__ __volatile__("movl %%esp, %2\n\txorl %%eax, %%eax\n\t.globl xcpt_at_0\nxcpt_at_0: movl (%%eax), %%ecx"
                             : "=a"(ulEax), "=d"(ulEdx), "=m"(ulEsp) : : "ecx", "memory");
        break;
    case 1:
        __asm__ __volatile__("movl %%esp, %2\n\tmovl $0x10, %%eax\n\t.globl xcpt_at_1\nxcpt_at_1: movl %%ecx, (%%eax)"
                             : "=a"(ulEax), "=d"(ulEdx), "=m"(ulEsp) : : "ecx", "memory");
        break;
    case 2:
        /* divl divides the 64-bit EDX:EAX, here 7, by ECX, which is 0. */
        __asm__ __volatile__("movl %%esp, %2\n\txorl %%ecx, %%ecx\n\txorl %%edx, %%edx\n\tmovl $7, %%eax\n\t"
                             ".globl xcpt_at_2\nxcpt_at_2: divl %%ecx"
                             : "=a"(ulEax), "=d"(ulEdx), "=m"(ulEsp) : : "ecx", "memory");
        break;
    case 3:
        /* The processor reports int3 with EIP already behind it, yet main expects the exception
           address to be that of the int3 itself. */
        __asm__ __volatile__("movl %%esp, %2\n\t.globl xcpt_at_3\nxcpt_at_3: int3"
                             : "=a"(ulEax), "=d"(ulEdx), "=m"(ulEsp) : : "ecx", "memory");
        break;
    case 4:
        __asm__ __volatile__("movl %%esp, %2\n\t.globl xcpt_at_4\nxcpt_at_4: ud2"
                             : "=a"(ulEax), "=d"(ulEdx), "=m"(ulEsp) : : "ecx", "memory");
        break;
    case 5:
        __asm__ __volatile__("movl %%esp, %2\n\t.globl xcpt_at_5\nxcpt_at_5: hlt"
                             : "=a"(ulEax), "=d"(ulEdx), "=m"(ulEsp) : : "ecx", "memory");
        break;
    case 6:
        /* The bytes are a lock prefix and a nop. The prefix is allowed only on certain
           instructions that modify memory, so the processor rejects the pair. */
        __asm__ __volatile__("movl %%esp, %2\n\t.globl xcpt_at_6\nxcpt_at_6: .byte 0xf0, 0x90"
                             : "=a"(ulEax), "=d"(ulEdx), "=m"(ulEsp) : : "ecx", "memory");
        break;
    case 7: {
        /* 0x37f masks all six x87 exceptions; clearing bit 2 gives 0x37b and unmasks only divide
           by zero. */
        unsigned short usCw = 0x37b;        /* divide by zero unmasked */
        /* An unmasked x87 error is left pending by the division and raised by the next waiting
           instruction. The label therefore stands on fwait and not on fdivrp. */
        __asm__ __volatile__("movl %%esp, %2\n\tfldcw %3\n\tfld1\n\tfldz\n\tfdivrp\n\t"
                             ".globl xcpt_at_7\nxcpt_at_7: fwait\n\tfstp %%st(0)"
                             : "=a"(ulEax), "=d"(ulEdx), "=m"(ulEsp) : "m"(usCw) : "ecx", "memory");
        break;
    }
    }
    *pulEax = ulEax;
    *pulEdx = ulEdx;
    *pulEsp = ulEsp;
}

int main(void)
{
    /* The record lies in main's frame, which outlives every fault raised while it is registered. */
    EXCEPTIONREGISTRATIONRECORD rec = {0, handler};
    CHECK_EQ(DosSetExceptionHandler(&rec), NO_ERROR);
    for (g_i = 0; g_i < (int)(sizeof(s_a) / sizeof(s_a[0])); g_i++) {
        ULONG ulEax, ulEdx, ulEsp;
        /* Reset for each row, so a second fault after resuming shows as a count above 1. */
        g_cCalls = 0;
        test_write(s_a[g_i].pszName);
        test_write("\n");
        fault(g_i, &ulEax, &ulEdx, &ulEsp);
        CHECK_EQ(g_cCalls, 1);
        CHECK_EQ(g_ulNum, s_a[g_i].ulNum);
        CHECK_EQ((ULONG)g_pvAddr, (ULONG)s_a[g_i].pbAt);
        CHECK_EQ(g_cParams, s_a[g_i].cParams);
        /* The handler copies both information words in any case, but they are compared only for
           rows that expect parameters. */
        if (s_a[g_i].cParams) {
            CHECK_EQ(g_aulInfo[0], s_a[g_i].ulInfo0);
            CHECK_EQ(g_aulInfo[1], s_a[g_i].ulInfo1);
        }
        CHECK_EQ(g_fFlags, 0);
        CHECK_EQ(g_ulEsp, ulEsp);                   /* the context is the faulting one */
        CHECK_EQ(g_ulCtxFlags & CONTEXT_FULL, CONTEXT_FULL);
        CHECK_EQ(ulEax, 0x600d0000 + g_i);          /* resumed with the edited registers */
        CHECK_EQ(ulEdx, ~(ULONG)g_i);
    }
    /* The x87 state reached the handler and its edit came back. */
    unsigned short usCw;
    /* The last row loaded 0x37b, so reading 0x37f here means that the control word written by the
       handler was restored into the processor. */
    __asm__ __volatile__("fnstcw %0" : "=m"(usCw));
    CHECK_EQ(usCw, 0x37f);
    CHECK_EQ(DosUnsetExceptionHandler(&rec), NO_ERROR);

    /* Registration errors. */
    EXCEPTIONREGISTRATIONRECORD rec2 = {0, handler};
    CHECK_EQ(DosSetExceptionHandler(0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosUnsetExceptionHandler(0), ERROR_INVALID_PARAMETER);
    /* Handlers form a chain that is undone newest first. The refused removal of rec must leave the
       chain as it was, since removing rec2 and then rec has to succeed afterwards. */
    CHECK_EQ(DosSetExceptionHandler(&rec), NO_ERROR);
    CHECK_EQ(DosSetExceptionHandler(&rec2), NO_ERROR);
    CHECK_EQ(DosUnsetExceptionHandler(&rec), ERROR_INVALID_EXCEPTION_HANDLER);  /* not the newest */
    CHECK_EQ(DosUnsetExceptionHandler(&rec2), NO_ERROR);
    CHECK_EQ(DosUnsetExceptionHandler(&rec), NO_ERROR);

    /* DosError keeps the two mode bits and refuses others. */
    static const struct { ULONG fl; APIRET rc; } s_aErr[] = {
        {FERR_DISABLEHARDERR | FERR_ENABLEEXCEPTION, NO_ERROR},
        {FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION, NO_ERROR},
        {4, ERROR_INVALID_PARAMETER},
        {0x80000001, ERROR_INVALID_PARAMETER},
        {FERR_ENABLEHARDERR | FERR_ENABLEEXCEPTION, NO_ERROR},
    };
    /* The row 0x80000001 sets an unknown bit beside a known one and must be refused as a whole.
       The last row ends the test with hard errors and exceptions both enabled. */
    for (unsigned i = 0; i < sizeof(s_aErr) / sizeof(s_aErr[0]); i++)
        CHECK_EQ(DosError(s_aErr[i].fl), s_aErr[i].rc);
    return test_done();
}
