/* setjmp/longjmp with the OS/2 exception chain, sigsetjmp masks, _int86, and the division helpers with their register returns. */
#include <dos.h>
#include <inttypes.h>
#include <os2.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>     /* the compiler may turn loops into calls of these */
#include "harness.h"

static unsigned long chainHead(void)
{
    unsigned long ul;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(ul));
    return ul;
}

/* ---- setjmp / longjmp ---------------------------------------------------- */

static jmp_buf g_jb;
static volatile int g_iDepth;

static __attribute__((noinline)) void jumpFrom(int iDepth, int iValue)
{
    volatile char achPad[64];
    achPad[0] = (char)iDepth;
    g_iDepth = achPad[0];
    if (iDepth > 0)
        jumpFrom(iDepth - 1, iValue);
    longjmp(g_jb, iValue);
}

static void testValues(void)
{
    static const int s_ai[][2] = {{5, 5}, {0, 1}, {-1, -1}, {1, 1}, {0x7fffffff, 0x7fffffff}};
    unsigned i;
    for (i = 0; i < sizeof(s_ai) / sizeof(s_ai[0]); i++) {
        /* Values computed before setjmp live in callee-saved registers at -O2. */
        int a = (int)i * 3 + 1, b = (int)i * 7 + 2, c = (int)i * 11 + 3;
        /* The stack pointer seen after setjmp returns: the jump back must
           restore it exactly (the compiler may leave the argument pushed,
           so it is compared with itself, not with the value before). */
        static volatile unsigned long s_ulEspFirst;
        unsigned long ulEsp;
        int r;
        r = setjmp(g_jb);
        __asm__ __volatile__("movl %%esp, %0" : "=r"(ulEsp));
        if (r == 0) {
            s_ulEspFirst = ulEsp;
            jumpFrom(3, s_ai[i][0]);
            CHECK(!"longjmp returned");
        }
        CHECK_EQ(ulEsp, s_ulEspFirst);
        CHECK_EQ(r, s_ai[i][1]);
        CHECK_EQ(a, (int)i * 3 + 1);
        CHECK_EQ(b, (int)i * 7 + 2);
        CHECK_EQ(c, (int)i * 11 + 3);
    }
}

/* ---- The OS/2 exception chain -------------------------------------------- */

struct Reg {
    EXCEPTIONREGISTRATIONRECORD rec;
    char chName;
};
static char g_achLog[32];
static unsigned g_cLog;

static ULONG logHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRec, PCONTEXTRECORD pCtx, PVOID pv)
{
    if ((pRep->fHandlerFlags & EH_UNWINDING) && g_cLog < sizeof(g_achLog) - 1)
        g_achLog[g_cLog++] = ((struct Reg *)pRec)->chName;
    return XCPT_CONTINUE_SEARCH;
}

static __attribute__((noinline)) void registerAndJump(void)
{
    struct Reg b = {{0, logHandler}, 'B'}, c = {{0, logHandler}, 'C'};
    CHECK_EQ(DosSetExceptionHandler(&b.rec), 0);
    CHECK_EQ(DosSetExceptionHandler(&c.rec), 0);
    CHECK_EQ(chainHead(), (unsigned long)&c.rec);
    longjmp(g_jb, 7);
}

static void testChain(void)
{
    struct Reg a = {{0, logHandler}, 'A'};
    volatile unsigned long ulHeadAtSetjmp;
    CHECK_EQ(DosSetExceptionHandler(&a.rec), 0);
    ulHeadAtSetjmp = chainHead();
    g_cLog = 0;
    if (setjmp(g_jb) == 0)
        registerAndJump();
    g_achLog[g_cLog] = '\0';
    /* The handlers registered after setjmp were unwound, newest first; the
       one registered before stays at the head. */
    CHECK_STR(g_achLog, "CB");
    CHECK_EQ(chainHead(), ulHeadAtSetjmp);
    CHECK_EQ(chainHead(), (unsigned long)&a.rec);
    CHECK_EQ(DosUnsetExceptionHandler(&a.rec), 0);
}

/* ---- sigsetjmp masks ----------------------------------------------------- */

static sigjmp_buf g_sjb;

static void testMasks(void)
{
    sigjmp_buf sjbRead;
    volatile int iPass = 0;
    /* With the flag set, siglongjmp installs the mask kept in words 13-14;
       the next sigsetjmp reads the mask now in force. */
    if (sigsetjmp(g_sjb, 1) == 0) {
        CHECK_EQ(g_sjb[12], 1);
        CHECK_EQ(g_sjb[13], 0);
        CHECK_EQ(g_sjb[14], 0);
        g_sjb[13] = 1 << 29;    /* SIGUSR1 */
        siglongjmp(g_sjb, 1);
    }
    sigsetjmp(sjbRead, 1);
    CHECK_EQ(sjbRead[13], 1 << 29);
    CHECK_EQ(sjbRead[14], 0);

    /* Without the flag the mask is left alone. */
    if (sigsetjmp(g_sjb, 0) == 0) {
        CHECK_EQ(g_sjb[12], 0);
        g_sjb[13] = 0x7fff, g_sjb[14] = 0x7fff;
        iPass = 1;
        siglongjmp(g_sjb, 2);
    }
    CHECK_EQ(iPass, 1);
    sigsetjmp(sjbRead, 1);
    CHECK_EQ(sjbRead[13], 1 << 29);

    /* Back to an empty mask. */
    g_sjb[12] = 1, g_sjb[13] = 0, g_sjb[14] = 0;
    iPass = 0;
    if (!iPass) {
        sigjmp_buf sjb;
        if (sigsetjmp(sjb, 0) == 0) {
            sjb[12] = 1, sjb[13] = 0, sjb[14] = 0;
            siglongjmp(sjb, 1);
        }
    }
    sigsetjmp(sjbRead, 1);
    CHECK_EQ(sjbRead[13], 0);
}

/* ---- Faults caught by an OS/2 handler that jumps out ----------------------- */

struct FaultReg {
    EXCEPTIONREGISTRATIONRECORD rec;
    ULONG ulExpected;
    ULONG ulSeen;
    int fContinue;          /* change the registers and continue (INT 3) */
};

static ULONG faultHandler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRec, PCONTEXTRECORD pCtx, PVOID pv)
{
    struct FaultReg *p = (struct FaultReg *)pRec;
    if (pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND))
        return XCPT_CONTINUE_SEARCH;
    p->ulSeen = pRep->ExceptionNum;
    if (p->fContinue && pRep->ExceptionNum == XCPT_BREAKPOINT) {
        pCtx->ctx_RegEax += 0x100;
        pCtx->ctx_RegEsi = 0x5151;
        return XCPT_CONTINUE_EXECUTION;
    }
    longjmp(g_jb, 1);
}

static volatile int g_iZero;

static void testFaults(void)
{
    static const struct {
        int iVector;
        ULONG ulExpected;
    } s_a[] = {
        {0x80, XCPT_ACCESS_VIOLATION},  /* never the host's system-call gate */
        {0x21, XCPT_ACCESS_VIOLATION},
        {0xff, XCPT_ACCESS_VIOLATION},
    };
    unsigned i;
    struct FaultReg reg = {{0, faultHandler}, 0, 0, 0};
    union REGS in, out;
    CHECK_EQ(DosSetExceptionHandler(&reg.rec), 0);

    /* INT 3: the handler changes two registers and continues; _int86 stores
       what the registers hold after the interrupt. */
    in.e.eax = 0x11, in.e.ebx = 0x22, in.e.ecx = 0x33, in.e.edx = 0x44, in.e.esi = 0x55, in.e.edi = 0x66;
    reg.fContinue = 1;
    CHECK_EQ(_int86(3, &in, &out), 0x111);
    CHECK_EQ(reg.ulSeen, XCPT_BREAKPOINT);
    CHECK(out.e.eax == 0x111 && out.e.ebx == 0x22 && out.e.ecx == 0x33 && out.e.edx == 0x44);
    CHECK(out.e.esi == 0x5151 && out.e.edi == 0x66);
    CHECK(out.e.eflags & 0x200);    /* interrupts enabled, as in every program */
    reg.fContinue = 0;

    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        reg.ulSeen = 0;
        in.e.eax = 1, in.e.ebx = 3;     /* exit(3) if the host kernel saw it */
        if (setjmp(g_jb) == 0)
            _int86(s_a[i].iVector, &in, &out);
        if (!CHECK_EQ(reg.ulSeen, s_a[i].ulExpected))
            test_write_num((unsigned)s_a[i].iVector, 0, 16), test_write(" <- vector\n");
        CHECK_EQ(chainHead(), (unsigned long)&reg.rec);
    }

    /* Division by zero and INT_MIN / -1 raise the divide fault. */
    {
        static const struct {
            long long llNum, llDen;
            int f64;
        } s_aDiv[] = {{7, 0, 0}, {-2147483647LL - 1, -1, 0}, {7, 0, 1}, {-0x7fffffffffffffffLL - 1, -1, 1}};
        for (i = 0; i < sizeof(s_aDiv) / sizeof(s_aDiv[0]); i++) {
            reg.ulSeen = 0;
            if (setjmp(g_jb) == 0) {
                if (s_aDiv[i].f64)
                    lldiv(s_aDiv[i].llNum, s_aDiv[i].llDen + g_iZero);
                else
                    div((int)s_aDiv[i].llNum, (int)s_aDiv[i].llDen + g_iZero);
            }
            if (!CHECK_EQ(reg.ulSeen, XCPT_INTEGER_DIVIDE_BY_ZERO))
                test_write_num(i, 0, 10), test_write(" <- division case\n");
        }
    }
    CHECK_EQ(DosUnsetExceptionHandler(&reg.rec), 0);
}

/* ---- Division and absolute values ---------------------------------------- */

/* Calls a function of two int arguments and returns what it left in EAX
   and EDX, whatever the record return convention of this compilation. */
static void callRegs(void *pfn, unsigned long ul1, unsigned long ul2, unsigned long *pulEax, unsigned long *pulEdx)
{
    unsigned long ulEax, ulEdx;
    __asm__ __volatile__("pushl %3\n\tpushl %2\n\tcall *%4\n\taddl $8, %%esp"
                         : "=a"(ulEax), "=d"(ulEdx)
                         : "r"(ul1), "r"(ul2), "r"(pfn)
                         : "ecx", "memory", "cc");
    *pulEax = ulEax;
    *pulEdx = ulEdx;
}

static void testDivision(void)
{
    static const int s_ai[][4] = {
        {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {7, 2, 3, 1}, {0, 5, 0, 0},
        {-2147483647 - 1, 1, -2147483647 - 1, 0}, {-2147483647 - 1, 2, -1073741824, 0}, {2147483647, -1, -2147483647, 0},
    };
    static const long long s_all[][4] = {
        {-7, 2, -3, -1}, {0x7fffffffffffffffLL, 10, 922337203685477580LL, 7},
        {-0x7fffffffffffffffLL - 1, 3, -3074457345618258602LL, -2}, {123456789012LL, -1000000, -123456, 789012},
    };
    div_t (*volatile pfnDiv)(int, int) = div;
    ldiv_t (*volatile pfnLdiv)(long, long) = ldiv;
    _uldiv_t (*volatile pfnUldiv)(unsigned long, unsigned long) = _uldiv;
    lldiv_t (*volatile pfnLldiv)(long long, long long) = lldiv;
    imaxdiv_t (*volatile pfnImaxdiv)(intmax_t, intmax_t) = imaxdiv;
    unsigned i;
    for (i = 0; i < sizeof(s_ai) / sizeof(s_ai[0]); i++) {
        div_t d = pfnDiv(s_ai[i][0], s_ai[i][1]);
        ldiv_t ld = pfnLdiv(s_ai[i][0], s_ai[i][1]);
        unsigned long ulEax, ulEdx;
        callRegs((void *)div, (unsigned long)s_ai[i][0], (unsigned long)s_ai[i][1], &ulEax, &ulEdx);
        if (!CHECK_EQ(d.quot, s_ai[i][2]) | !CHECK_EQ(d.rem, s_ai[i][3]) | !CHECK_EQ(ld.quot, s_ai[i][2])
            | !CHECK_EQ(ld.rem, s_ai[i][3]) | !CHECK_EQ((int)ulEax, s_ai[i][2]) | !CHECK_EQ((int)ulEdx, s_ai[i][3]))
            test_write_num(i, 0, 10), test_write(" <- div case\n");
    }
    {
        unsigned long ulEax, ulEdx;
        _uldiv_t u = pfnUldiv(0xffffffffUL, 10);
        CHECK(u.quot == 429496729UL && u.rem == 5);
        callRegs((void *)_uldiv, 0xfffffffeUL, 0x10000UL, &ulEax, &ulEdx);
        CHECK(ulEax == 0xffffUL && ulEdx == 0xfffeUL);
        callRegs((void *)ldiv, (unsigned long)-9L, 4, &ulEax, &ulEdx);
        CHECK((long)ulEax == -2 && (long)ulEdx == -1);
    }
    for (i = 0; i < sizeof(s_all) / sizeof(s_all[0]); i++) {
        lldiv_t d = pfnLldiv(s_all[i][0], s_all[i][1]);
        imaxdiv_t m = pfnImaxdiv(s_all[i][0], s_all[i][1]);
        if (!CHECK_EQ(d.quot, s_all[i][2]) | !CHECK_EQ(d.rem, s_all[i][3]) | !CHECK_EQ(m.quot, s_all[i][2])
            | !CHECK_EQ(m.rem, s_all[i][3]))
            test_write_num(i, 0, 10), test_write(" <- lldiv case\n");
    }
    CHECK_EQ(abs(-2147483647 - 1), -2147483647 - 1);
    CHECK_EQ(abs(-5), 5);
    CHECK_EQ(abs(5), 5);
    CHECK_EQ(labs(-2147483647L), 2147483647L);
    CHECK_EQ(llabs(-0x7fffffffffffffffLL - 1), -0x7fffffffffffffffLL - 1);
    CHECK_EQ(llabs(-0x7fffffffffffffffLL), 0x7fffffffffffffffLL);
    CHECK_EQ(imaxabs(-3), 3);
}

int main(void)
{
    testValues();
    testChain();
    testMasks();
    testFaults();
    testDivision();
    return test_done();
}
