// clock(), the nanosecond timer and the millisecond sleep.
#include "timeprim.h"

using timeprim::gis;
using timeprim::SpinGuard;

namespace {

constinit _smutex g_smtxFreq = 0;
constinit volatile ULONG g_ulTmrFreq = 0;

}  // namespace

extern "C" {

// Hundredths of a second since the runtime started (wall time: OS/2 keeps
// no processor time per process).
long _std_clock(void)
{
    return long((gis()->msecs - _sys_clock0_ms) / 10);
}

unsigned long long __libc_Back_timeHighResNano(void)
{
    constexpr unsigned long long kFailed = 0x7fffffffffffffffull;
    ULONG ulFreq = g_ulTmrFreq;
    if (!ulFreq) {
        SpinGuard guard(g_smtxFreq);
        if (!g_ulTmrFreq && (DosTmrQueryFreq((PULONG)&g_ulTmrFreq) || !g_ulTmrFreq)) {
            g_ulTmrFreq = 0;
            return kFailed;
        }
        ulFreq = g_ulTmrFreq;
    }
    QWORD qw;
    if (DosTmrQueryTime(&qw))
        return kFailed;
    unsigned long long ullTicks = ((unsigned long long)qw.ulHi << 32) | qw.ulLo;
    return ullTicks / ulFreq * 1000000000ull + ullTicks % ulFreq * 1000000000ull / ulFreq;
}

int _sleep2(unsigned long ulMs)
{
    DosSleep(ulMs);
    return 0;
}

}  // extern "C"
