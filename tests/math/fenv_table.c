/*
 * The floating-point environment as a table: each operation runs from a
 * start state of the x87 and MXCSR, and the registers it leaves are checked
 * against the expected ones.  The table runs with SSE as probed and with
 * __has_sse set to 1 (the path of a processor without SSE, where MXCSR is
 * never touched), each under 53-bit and under 64-bit precision.
 */
#include <fenv.h>
#include <float.h>
#include "harness.h"

/* Marks a row whose MXCSR must come back as it was loaded; run_table replaces it with the row's
   mx. No real value can collide with it, because the upper MXCSR bits are reserved. */
#define KEEP 0xffffffffu        /* MXCSR as the start state had it */
/* The two precision-control bits, both set for 64-bit precision. It also serves as the mask that
   clears the field, so a pass with 0x0200 turns 0x037f into 0x027f. */
#define PC64 0x0300

/* The test reads and sets the registers with its own instructions. */
typedef struct {
    /* The 28-byte image that fnstenv stores and fldenv loads: each 16-bit register sits in the low
       half of its own dword, and aOther holds the instruction and operand pointers. */
    unsigned short cw, r0, sw, r1;
    unsigned tag, aOther[4];
} X87Env;

/* Loads flags directly, without running an operation that raises them. The tag word 0xffff marks
   all eight registers empty. A flag in sw whose exception cw leaves unmasked would trap at the
   next waiting x87 instruction, so the rows start only with flags of masked exceptions. */
static void set_state(unsigned short cw, unsigned short sw, unsigned mx)
{
    X87Env env;
    /* Fills the pointer fields with current values, so that fldenv changes only the three words
       set below. */
    __asm__ __volatile__("fnstenv %0" : "=m"(env));
    env.cw = cw;
    env.sw = sw;
    env.tag = 0xffff;
    __asm__ __volatile__("fldenv %0\n\tldmxcsr %1" : : "m"(env), "m"(mx) : "memory");
}

static void get_state(unsigned short *pcw, unsigned short *psw, unsigned *ptag, unsigned *pmx)
{
    X87Env env;
    /* fnstenv masks all x87 exceptions once it has stored the image; the fldenv puts the control
       word back, so that reading the state does not alter it. */
    __asm__ __volatile__("fnstenv %0\n\tfldenv %0\n\tstmxcsr %1" : "=m"(env), "=m"(*pmx) : : "memory");
    *pcw = env.cw;
    *psw = env.sw;
    *ptag = env.tag & 0xffff;
}

/* Filled by the operations that save an environment and compared by run_table straight after the
   call, before another row overwrites it. */
static fenv_t g_env;

static int op_fegetenv(void) { return fegetenv(&g_env); }
/* The reset between save and restore proves that fesetenv really loads the registers. Without SSE
   the library leaves MXCSR alone, so the 0x1f80 loaded here remains and the row expects that
   instead of KEEP. */
static int op_getenv_setenv(void)
{
    unsigned mx = 0x1f80;
    fegetenv(&g_env);
    __asm__ __volatile__("fninit\n\tldmxcsr %0" : : "m"(mx));
    return fesetenv(&g_env);
}
static int op_feholdexcept(void) { return feholdexcept(&g_env); }
/* The flag raised while held must join the saved ones: 0x18 at the start and FE_INEXACT (0x20)
   give 0x38 at the end, with the original masks and rounding back. */
static int op_hold_raise_update(void)
{
    fenv_t env;
    feholdexcept(&env);
    feraiseexcept(FE_INEXACT);
    return feupdateenv(&env);
}
/* Only the six exception flags may be taken from the all-ones value and mask: MXCSR goes from
   0x1f80 to 0x1fbf, its masks and rounding bits unchanged. */
static int op_setflag_stray(void)
{
    fexcept_t f = 0xffff;
    return fesetexceptflag(&f, -1);
}
/* The mask names two flags but the value holds one, so overflow is set and underflow cleared: 0x3f
   becomes 0x2f. */
static int op_setflag_some(void)
{
    fexcept_t f = FE_OVERFLOW;
    return fesetexceptflag(&f, FE_OVERFLOW | FE_UNDERFLOW);
}
static int op_raise_overflow(void) { return feraiseexcept(FE_OVERFLOW); }
static int op_raise_stray(void) { return feraiseexcept(0x7fc0 | FE_INEXACT); }
static int op_test_all(void) { return fetestexcept(FE_ALL_EXCEPT); }
static int op_test_inexact(void) { return fetestexcept(FE_INEXACT); }
static int op_clear_overflow(void) { return feclearexcept(FE_OVERFLOW); }
static int op_clear_all(void) { return feclearexcept(FE_ALL_EXCEPT); }
/* The 0x5555 already in f would show up in the result if the call kept old bits, and the request
   for 0x40 must add nothing. With SSE the flags of both units combine, 0x08 and 0x20 giving 0x28. */
static int op_getflag(void)
{
    fexcept_t f = 0x5555;
    fegetexceptflag(&f, FE_ALL_EXCEPT | 0x40);
    return f;
}
static int op_getround(void) { return fegetround(); }
static int op_setround_down(void) { return fesetround(FE_DOWNWARD); }
static int op_setround_bad(void) { return fesetround(1); }
static int op_setround_nearest(void) { return fesetround(FE_TONEAREST); }
static int op_flt_rounds(void) { return FLT_ROUNDS; }
/* Enabling nothing reads the current traps. The result is the complement of the mask bits: -64
   when all six are masked, -56 (-64 + 8) when overflow is enabled. With SSE, a trap masked in
   MXCSR alone still counts as masked. */
static int op_enable_none(void) { return __feenableexcept(0); }
static int op_enable_overflow(void) { return __feenableexcept(FE_OVERFLOW); }
static int op_enable_stray(void) { return __feenableexcept(0xff00 | FE_DIVBYZERO); }
static int op_disable_overflow(void) { return __fedisableexcept(FE_OVERFLOW); }
static int op_control_read(void) { return (int)_control87(0, 0); }
static int op_control_chop(void) { return (int)_control87(0x0c00, 0x0c00); }
/* The second argument selects the bits and the first supplies them, so this clears the precision
   field. The result is the word from before the change. */
static int op_control_precision(void) { return (int)_control87(0, 0x0300); }
static int op_clear87(void) { return (int)_clear87(); }
/* The second result must be 0, which shows that the first call cleared the flags it returned. */
static int op_clear87_twice(void) { _clear87(); return (int)_clear87(); }
static int op_status87(void) { return (int)_status87(); }
static int op_fpreset(void) { _fpreset(); return 0; }
static int op_default_env(void) { return fesetenv(FE_DFL_ENV); }
/* The default environment is loaded and the flags pending before it are raised again: 0x28 from
   the x87 and 0x10 from MXCSR give 0x38, or 0x28 alone without SSE. */
static int op_update_default(void) { return feupdateenv(FE_DFL_ENV); }

/*
 * Control words are written for 64-bit precision; the run puts the
 * precision of its pass in their place, except where fAbsCw says that the
 * operation loads a word of its own.
 */
static const struct {
    const char *pszName;
    int (*pfn)(void);
    unsigned short cw, sw;
    unsigned mx;
    unsigned short cwEnd, swEnd;
    unsigned mxEndSse, mxEndNoSse;
    int iRetSse, iRetNoSse;
    /* fEnvIsStart is for operations that leave the start state in g_env, which run_table then
       compares field by field. */
    int fAbsCw, fEnvIsStart;
    int fRetIsCw;               /* the result is a control word of the pass */
    unsigned short swEndNoSse;  /* 0 when the same as swEnd */
} s_a[] = {
    {"fegetenv", op_fegetenv, 0x037f, 0x08, 0x1fa0, 0x037f, 0x08, KEEP, KEEP, 0, 0, 0, 1},
    {"fegetenv, reset, fesetenv", op_getenv_setenv, 0x0c7b, 0x18, 0x7d98, 0x0c7b, 0x18, KEEP, 0x1f80, 0, 0, 0, 0},
    {"feholdexcept", op_feholdexcept, 0x0c7b, 0x18, 0x7d98, 0x0c7f, 0, 0x7f80, KEEP, 0, 0, 0, 1},
    {"feholdexcept, raise, feupdateenv", op_hold_raise_update, 0x0c7b, 0x18, 0x7d98, 0x0c7b, 0x38, 0x7db8, KEEP, 0, 0, 0, 0},
    {"fesetexceptflag with stray bits", op_setflag_stray, 0x037f, 0, 0x1f80, 0x037f, 0x3f, 0x1fbf, KEEP, 0, 0, 0, 0},
    {"fesetexceptflag of two", op_setflag_some, 0x037f, 0x3f, 0x1fbf, 0x037f, 0x2f, 0x1faf, KEEP, 0, 0, 0, 0},
    {"feraiseexcept masked", op_raise_overflow, 0x037f, 0, 0x1f80, 0x037f, 0x08, 0x1f88, KEEP, 0, 0, 0, 0},
    {"feraiseexcept with stray bits", op_raise_stray, 0x037f, 0, 0x7f80, 0x037f, 0x20, 0x7fa0, KEEP, 0, 0, 0, 0},
    {"fetestexcept all", op_test_all, 0x037f, 0x08, 0x1fa0, 0x037f, 0x08, KEEP, KEEP, 0x28, 0x08, 0, 0},
    {"fetestexcept one", op_test_inexact, 0x037f, 0x08, 0x1fa0, 0x037f, 0x08, KEEP, KEEP, 0x20, 0, 0, 0},
    {"feclearexcept one", op_clear_overflow, 0x037f, 0x28, 0x1fa8, 0x037f, 0x20, 0x1fa0, KEEP, 0, 0, 0, 0},
    {"feclearexcept all", op_clear_all, 0x037f, 0x28, 0x1fa8, 0x037f, 0, 0x1f80, KEEP, 0, 0, 0, 0},
    {"fegetexceptflag", op_getflag, 0x037f, 0x08, 0x1fa0, 0x037f, 0x08, KEEP, KEEP, 0x28, 0x08, 0, 0},
    {"fegetround", op_getround, 0x0b7f, 0, 0x1f80, 0x0b7f, 0, KEEP, KEEP, 0x0800, 0x0800, 0, 0},
    {"fesetround downward", op_setround_down, 0x037f, 0, 0x1f80, 0x077f, 0, 0x3f80, KEEP, 0, 0, 0, 0},
    {"fesetround of a bad value", op_setround_bad, 0x0f7f, 0, 0x7f80, 0x0f7f, 0, KEEP, KEEP, -1, -1, 0, 0},
    {"fesetround to nearest", op_setround_nearest, 0x0f7f, 0, 0x7f80, 0x037f, 0, 0x1f80, KEEP, 0, 0, 0, 0},
    {"FLT_ROUNDS to nearest", op_flt_rounds, 0x037f, 0, 0x7f80, 0x037f, 0, KEEP, KEEP, 1, 1, 0, 0},
    {"FLT_ROUNDS downward", op_flt_rounds, 0x077f, 0, 0x1f80, 0x077f, 0, KEEP, KEEP, 3, 3, 0, 0},
    {"FLT_ROUNDS upward", op_flt_rounds, 0x0b7f, 0, 0x1f80, 0x0b7f, 0, KEEP, KEEP, 2, 2, 0, 0},
    {"FLT_ROUNDS toward zero", op_flt_rounds, 0x0f7f, 0, 0x1f80, 0x0f7f, 0, KEEP, KEEP, 0, 0, 0, 0},
    {"__feenableexcept of nothing", op_enable_none, 0x037f, 0, 0x1f80, 0x037f, 0, KEEP, KEEP, -64, -64, 0, 0},
    {"__feenableexcept overflow", op_enable_overflow, 0x037f, 0, 0x1f80, 0x0377, 0, 0x1b80, KEEP, -64, -64, 0, 0},
    {"__feenableexcept with stray bits", op_enable_stray, 0x037f, 0, 0x1f80, 0x037b, 0, 0x1d80, KEEP, -64, -64, 0, 0},
    {"__fedisableexcept overflow", op_disable_overflow, 0x0377, 0, 0x1b80, 0x037f, 0, 0x1f80, KEEP, -56, -56, 0, 0},
    {"__feenableexcept, masked in MXCSR only", op_enable_none, 0x0377, 0, 0x1f80, 0x0377, 0, KEEP, KEEP, -64, -56, 0, 0},
    {"_control87 read", op_control_read, 0x0c7f, 0, 0x1f80, 0x0c7f, 0, KEEP, KEEP, 0x0c7f, 0x0c7f, 0, 0, 1},
    {"_control87 toward zero", op_control_chop, 0x037f, 0, 0x1f80, 0x0f7f, 0, KEEP, KEEP, 0x037f, 0x037f, 0, 0, 1},
    {"_control87 precision", op_control_precision, 0x037f, 0, 0x1f80, 0x007f, 0, KEEP, KEEP, 0x037f, 0x037f, 1, 0, 1},
    {"_clear87", op_clear87, 0x037f, 0x21, 0x1f90, 0x037f, 0, KEEP, KEEP, 0x21, 0x21, 0, 0},
    {"_clear87 twice", op_clear87_twice, 0x037f, 0x21, 0x1f90, 0x037f, 0, KEEP, KEEP, 0, 0, 0, 0},
    {"_status87", op_status87, 0x037f, 0x21, 0x1f90, 0x037f, 0x21, KEEP, KEEP, 0x21, 0x21, 0, 0},
    {"_fpreset", op_fpreset, 0x0c7b, 0x18, 0x7d98, 0x037f, 0, KEEP, KEEP, 0, 0, 1, 0},
    {"fesetenv FE_DFL_ENV", op_default_env, 0x0c7b, 0x18, 0x7d98, 0x127f, 0, 0x1f80, KEEP, 0, 0, 1, 0},
    {"feupdateenv FE_DFL_ENV", op_update_default, 0x037f, 0x28, 0x1f90, 0x127f, 0x38, 0x1fb8, KEEP, 0, 0, 1, 0, 0, 0x28},
};

static void run_table(int fSse, unsigned short usPc)
{
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        unsigned short cw = (unsigned short)((s_a[i].cw & ~PC64) | usPc), cwEnd = s_a[i].cwEnd, swEnd, cwGot;
        unsigned mxEnd = fSse ? s_a[i].mxEndSse : s_a[i].mxEndNoSse, mxGot, tag;
        int iRet, iRetWant = fSse ? s_a[i].iRetSse : s_a[i].iRetNoSse;
        /* A zero swEndNoSse falls back to swEnd, so a row cannot ask for a clear status word only
           in the pass without SSE. */
        unsigned short swWant = !fSse && s_a[i].swEndNoSse ? s_a[i].swEndNoSse : s_a[i].swEnd;
        if (s_a[i].fRetIsCw)
            iRetWant = (iRetWant & ~PC64) | usPc;
        if (!s_a[i].fAbsCw)
            cwEnd = (unsigned short)((cwEnd & ~PC64) | usPc);
        /* Resolved after the SSE or no-SSE column is picked, since either one may hold KEEP. */
        if (mxEnd == KEEP)
            mxEnd = s_a[i].mx;
        /* The sense is inverted: 0 means SSE is present and 1 that it is absent. */
        __has_sse = fSse ? 0 : 1;
        /* Nothing may come between loading the state, the call and reading the state back, or its
           own floating-point effects would be blamed on the operation. */
        set_state(cw, s_a[i].sw, s_a[i].mx);
        iRet = s_a[i].pfn();
        get_state(&cwGot, &swEnd, &tag, &mxGot);
        /* The operation may have left traps enabled or another rounding mode, so the default state
           returns before the checks and the output run. */
        set_state(0x037f, 0, 0x1f80);

        /* The single | evaluates all five checks, where || would stop at the first failure. The
           mask 0x7f7f drops the error summary and busy bits of the status word. */
        if (!CHECK_EQ(iRet, iRetWant)
            | !CHECK_EQ(cwGot, cwEnd)
            | !CHECK_EQ(swEnd & 0x7f7f, swWant)   /* flags, stack top and condition codes */
            | !CHECK_EQ(tag, 0xffff)
            | !CHECK_EQ(mxGot, mxEnd)) {
            test_write("    in: ");
            test_write(s_a[i].pszName);
            test_write(fSse ? ", SSE" : ", no SSE");
            test_write(usPc == PC64 ? ", 64-bit precision\n" : ", 53-bit precision\n");
        }
        if (s_a[i].fEnvIsStart) {
            CHECK_EQ(g_env.__control, cw);
            CHECK_EQ(g_env.__status & 0x3f, s_a[i].sw);
            CHECK_EQ(g_env.__tag & 0xffff, 0xffff);
            /* The saved MXCSR is split into two 16-bit halves. It is compared only with SSE, as
               the other path does not read the register. */
            if (fSse)
                CHECK_EQ((unsigned)g_env.__mxcsr_hi << 16 | g_env.__mxcsr_lo, s_a[i].mx);
        }
    }
}

int main(void)
{
    static const unsigned char s_abDefault[28] = {
        0x7f, 0x12, 0, 0, 0, 0, 0x80, 0x1f, 0xff, 0xff, 0xff, 0xff,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff,
    };
    /* Nothing asked the processor yet; the first use probes it once. */
    CHECK_EQ(sizeof(fenv_t), 28);
    CHECK_EQ(sizeof(fexcept_t), 2);
    /* Must come before the first library call that needs the answer; 2 means not probed yet. */
    CHECK_EQ(__has_sse, 2);
    /* The & 0 discards the flags, whatever they are; the call is made for the probe it sets off. */
    CHECK_EQ(fetestexcept(FE_ALL_EXCEPT) & 0, 0);
    CHECK_EQ(__has_sse, 0);                 /* every x86-64 host has SSE */
    CHECK_EQ(__test_sse(), 1);
    CHECK_MEM(&__fe_dfl_env, s_abDefault, sizeof(s_abDefault));

    run_table(1, PC64);
    run_table(1, 0x0200);
    run_table(0, PC64);
    run_table(0, 0x0200);
    /* Puts back the probed value after the passes that pretended SSE was absent. */
    __has_sse = 0;
    return test_done();
}
