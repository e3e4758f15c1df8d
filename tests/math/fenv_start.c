/*
 * A program starts with the floating-point state a new process gets: x87
 * control word 0x037f (every exception masked, 64-bit precision, to
 * nearest), no flags, every register empty, and MXCSR 0x1f80; the library
 * loads no control word of its own.  A child started by a parent that
 * changed both gets the same.
 */
#include <fenv.h>
#include <float.h>
#include "harness.h"
#include "../core/spawn_self.h"

static int check_start_state(void)
{
    struct { unsigned short cw, r0, sw, r1; unsigned tag, aOther[4]; } env;
    unsigned mx;
    int cFailed = (int)g_cTestFailed;
    __asm__ __volatile__("fnstenv %0\n\tfldenv %0\n\tstmxcsr %1" : "=m"(env), "=m"(mx));
    CHECK_EQ(env.cw, 0x037f);
    CHECK_EQ(env.sw, 0);
    CHECK_EQ(env.tag & 0xffff, 0xffff);
    CHECK_EQ(mx, 0x1f80);
    return (int)g_cTestFailed == cFailed;
}

int main(void)
{
    RESULTCODES res;
    unsigned short cw = 0x0e72;             /* upward, 24-bit, four traps enabled */
    unsigned mx = 0x5d80 | FE_INEXACT;
    if (self_arg_is("child")) {
        check_start_state();
        return test_done();
    }
    check_start_state();
    __asm__ __volatile__("fldcw %0\n\tldmxcsr %1" : : "m"(cw), "m"(mx));
    CHECK_EQ(spawn_self("child", 0, 0, &res, 0), NO_ERROR);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 0);
    /* The parent's own state is its own. */
    CHECK_EQ(_control87(0, 0), cw);
    _fpreset();
    __asm__ __volatile__("ldmxcsr %0" : : "m"((unsigned){0x1f80}));
    return test_done();
}
