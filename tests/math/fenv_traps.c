/*
 * A floating-point exception whose trap is enabled reaches the thread's
 * OS/2 exception handlers as its XCPT_FLOAT_* exception: each one raised
 * with feraiseexcept after __feenableexcept, the stack check from a real
 * overflow of the x87 stack, a pending flag re-raised by feupdateenv, and
 * an unmasking _control87.  The handler masks everything again in the
 * context and continues.  Each runs with and without the SSE path, under
 * 53-bit and 64-bit precision.
 */
#include <fenv.h>
#include <float.h>
#include "harness.h"

static volatile ULONG g_cCalls, g_ulNum, g_ulStatus;

static ULONG handler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRec, PCONTEXTRECORD pCtx, PVOID pv)
{
    if (pRep->ExceptionNum < XCPT_FLOAT_DENORMAL_OPERAND || pRep->ExceptionNum > XCPT_FLOAT_UNDERFLOW)
        return XCPT_CONTINUE_SEARCH;
    g_cCalls++;
    g_ulNum = pRep->ExceptionNum;
    g_ulStatus = pCtx->ctx_env[1];
    pCtx->ctx_env[0] |= 0x3f;               /* masked again ... */
    pCtx->ctx_env[1] &= ~0xb8ffUL;          /* ... the flags and the stack top cleared */
    pCtx->ctx_env[2] = 0xffff;              /* ... and every register empty */
    return XCPT_CONTINUE_EXECUTION;
}

static const struct {
    const char *pszName;
    int fExcept;
    ULONG ulNum;
} s_a[] = {
    {"invalid", FE_INVALID, XCPT_FLOAT_INVALID_OPERATION},
    {"denormal operand", 0x02, XCPT_FLOAT_DENORMAL_OPERAND},
    {"divide by zero", FE_DIVBYZERO, XCPT_FLOAT_DIVIDE_BY_ZERO},
    {"overflow", FE_OVERFLOW, XCPT_FLOAT_OVERFLOW},
    {"underflow", FE_UNDERFLOW, XCPT_FLOAT_UNDERFLOW},
    {"inexact", FE_INEXACT, XCPT_FLOAT_INEXACT_RESULT},
};

static void reset(unsigned short usPc)
{
    unsigned short cw = (unsigned short)(0x007f | usPc);
    unsigned mx = 0x1f80;
    __asm__ __volatile__("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(cw), "m"(mx));
}

static void expect(const char *pszWhat, ULONG ulNum, ULONG ulFlag, int fSse, unsigned short usPc)
{
    if (!CHECK_EQ(g_cCalls, 1) | !CHECK_EQ(g_ulNum, ulNum) | !CHECK_EQ(g_ulStatus & ulFlag, ulFlag)) {
        test_write("    in: ");
        test_write(pszWhat);
        test_write(fSse ? ", SSE" : ", no SSE");
        test_write(usPc == 0x0300 ? ", 64-bit precision\n" : ", 53-bit precision\n");
    }
    g_cCalls = 0;
    g_ulNum = 0;
}

int main(void)
{
    EXCEPTIONREGISTRATIONRECORD rec = {0, handler};
    unsigned i, iPass;
    CHECK_EQ(DosSetExceptionHandler(&rec), NO_ERROR);
    for (iPass = 0; iPass < 4; iPass++) {
        int fSse = iPass < 2;
        unsigned short usPc = iPass & 1 ? 0x0200 : 0x0300, sw;
        __has_sse = fSse ? 0 : 1;

        for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
            reset(usPc);
            /* Masked, the exception only sets its flag. */
            feraiseexcept(s_a[i].fExcept);
            CHECK_EQ(g_cCalls, 0);
            CHECK_EQ(fetestexcept(FE_ALL_EXCEPT), s_a[i].fExcept);
            reset(usPc);
            CHECK_EQ(__feenableexcept(s_a[i].fExcept), -64);
            feraiseexcept(s_a[i].fExcept);
            expect(s_a[i].pszName, s_a[i].ulNum, (ULONG)s_a[i].fExcept, fSse, usPc);
        }

        /* Nine loads overflow the eight registers: invalid with the stack fault bit. */
        reset(usPc);
        __feenableexcept(FE_INVALID);
        __asm__ __volatile__("fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfwait\n\t"
                             "ffree %%st(0)\n\tffree %%st(1)\n\tffree %%st(2)\n\tffree %%st(3)\n\t"
                             "ffree %%st(4)\n\tffree %%st(5)\n\tffree %%st(6)\n\tffree %%st(7)" : : : "memory");
        expect("stack overflow", XCPT_FLOAT_STACK_CHECK, 0x41, fSse, usPc);

        /* A flag raised while held comes back through feupdateenv. */
        {
            fenv_t env;
            reset(usPc);
            __feenableexcept(FE_OVERFLOW);
            feholdexcept(&env);
            feraiseexcept(FE_OVERFLOW);
            CHECK_EQ(g_cCalls, 0);
            feupdateenv(&env);
            expect("feupdateenv", XCPT_FLOAT_OVERFLOW, FE_OVERFLOW, fSse, usPc);
        }

        /* A flag already set traps once _control87 unmasks it. */
        reset(usPc);
        feraiseexcept(FE_DIVBYZERO);
        _control87(0, FE_DIVBYZERO);
        __asm__ __volatile__("fwait" : : : "memory");
        expect("_control87 unmasking a set flag", XCPT_FLOAT_DIVIDE_BY_ZERO, FE_DIVBYZERO, fSse, usPc);

        /* The handler's edit came back: masked, no flag, empty registers. */
        __asm__ __volatile__("fnstsw %0" : "=m"(sw));
        CHECK_EQ(_control87(0, 0) & 0x3f, 0x3f);
        CHECK_EQ(sw & 0x3fff, 0);
    }
    reset(0x0300);
    __has_sse = 0;
    CHECK_EQ(DosUnsetExceptionHandler(&rec), NO_ERROR);
    return test_done();
}
