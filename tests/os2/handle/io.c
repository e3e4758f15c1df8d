/* DosRead and DosWrite on pipes and files, and the fault knobs of the calls: short writes, an interrupted read, the nth open failing, the x87 control word changed. */
#include <os2.h>
#include "harness.h"
#include "core/spawn_self.h"

#define OPEN_RW (OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE)

static USHORT fpuControl(void)
{
    USHORT fCw;
    __asm__ __volatile__("fnstcw %0" : "=m"(fCw));
    return fCw;
}

static void setFpuControl(USHORT fCw)
{
    __asm__ __volatile__("fldcw %0" : : "m"(fCw));
}

static void pipes(void)
{
    HFILE hfRead, hfWrite;
    ULONG cb = 77;
    char ab[8];
    /* The wrong direction, an end without its other end. */
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), NO_ERROR);
    CHECK_EQ(DosRead(hfWrite, ab, sizeof(ab), &cb), ERROR_ACCESS_DENIED);
    CHECK_EQ(DosWrite(hfRead, "x", 1, &cb), ERROR_ACCESS_DENIED);
    CHECK_EQ(DosWrite(hfWrite, "abc", 3, &cb), NO_ERROR);
    CHECK_EQ(DosClose(hfWrite), NO_ERROR);
    CHECK_EQ(DosRead(hfRead, ab, sizeof(ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 3);
    CHECK_EQ(DosRead(hfRead, ab, sizeof(ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 0);
    CHECK_EQ(DosClose(hfRead), NO_ERROR);
    /* Writing without a reader: ERROR_BROKEN_PIPE, and the process goes on. */
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), NO_ERROR);
    CHECK_EQ(DosClose(hfRead), NO_ERROR);
    cb = 77;
    CHECK_EQ(DosWrite(hfWrite, "abc", 3, &cb), ERROR_BROKEN_PIPE);
    CHECK_EQ(cb, 0);
    CHECK_EQ(DosWrite(hfWrite, "abc", 3, &cb), ERROR_BROKEN_PIPE);
    CHECK_EQ(DosClose(hfWrite), NO_ERROR);
    CHECK_EQ(DosRead(899, ab, 1, &cb), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosWrite(899, ab, 1, &cb), ERROR_INVALID_HANDLE);
}

/* Each knob in a system of its own (the argument names it). */
static void knob(void)
{
    HFILE hfRead, hfWrite, hf;
    ULONG cb = 0, ulAction;
    char ab[16];
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), NO_ERROR);
    if (self_arg_is("short")) {
        CHECK_EQ(DosWrite(hfWrite, "0123456789", 10, &cb), NO_ERROR);
        CHECK_EQ(cb, 3);
        CHECK_EQ(DosWrite(hfWrite, "ab", 2, &cb), NO_ERROR);
        CHECK_EQ(cb, 2);
        CHECK_EQ(DosRead(hfRead, ab, sizeof(ab), &cb), NO_ERROR);
        CHECK_MEM(ab, "012ab", 5);
    } else if (self_arg_is("interrupt")) {
        CHECK_EQ(DosWrite(hfWrite, "abc", 3, &cb), NO_ERROR);
        CHECK_EQ(DosRead(hfRead, ab, sizeof(ab), &cb), ERROR_INTERRUPT);
        CHECK_EQ(cb, 0);
        CHECK_EQ(DosRead(hfRead, ab, sizeof(ab), &cb), NO_ERROR);   /* once only; nothing was taken */
        CHECK_EQ(cb, 3);
    } else if (self_arg_is("nthopen")) {
        /* The tenth open of the process fails (the runtime may have made some). */
        unsigned cFailed = 0;
        for (unsigned i = 0; i < 20; i++) {
            APIRET rc = DosOpen("NUL", &hf, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_RW, 0);
            if (rc == NO_ERROR)
                DosClose(hf);
            else if (CHECK_EQ(rc, ERROR_TOO_MANY_OPEN_FILES))
                cFailed++;
        }
        CHECK_EQ(cFailed, 1);
    } else if (self_arg_is("fpu")) {
        /* The knob's control word: 0x0c7f (rounding toward zero). */
        setFpuControl(0x037f);
        CHECK_EQ(DosWrite(hfWrite, "a", 1, &cb), NO_ERROR);
        CHECK_EQ(fpuControl(), 0x0c7f);
        setFpuControl(0x037f);
        CHECK_EQ(DosRead(hfRead, ab, 1, &cb), NO_ERROR);
        CHECK_EQ(fpuControl(), 0x0c7f);
        setFpuControl(0x037f);
    } else
        CHECK(!"a knob's name");
    DosClose(hfRead);
    DosClose(hfWrite);
}

int main(void)
{
    if (*self_arg())
        knob();
    else
        pipes();
    return test_done();
}
