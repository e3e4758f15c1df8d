// The floating-point environment over the x87 and, when the processor has
// SSE, MXCSR, which follows the x87's rounding mode, masks and flags.
#include "libc.h"
#include "x87.h"
#include "cpuid.h"
#include <fenv.h>

namespace {

constexpr unsigned kMxcsrMaskShift = 7;

bool haveSse()
{
    return __FENV_HAS_SSE();
}

}  // namespace

extern "C" {

constinit int __has_sse = 2;

constinit const fenv_t __fe_dfl_env = {
    0x127f, 0, 0, 0x1f80, 0xffffffffu,
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\xff', '\xff'},
};

// Leaf 1 of CPUID reports SSE in bit 25 of EDX.
int __test_sse(void)
{
    int fSse = (__libc_cpuidFeatures() >> 25) & 1;
    __has_sse = fSse ? 0 : 1;
    return fSse;
}

int fegetenv(fenv_t *pEnv)
{
    // FNSTENV masks every x87 exception: the control word goes back after it.
    unsigned short cw = x87::controlWord();
    __asm__ __volatile__("fnstenv %0" : "=m"(*pEnv));
    if (haveSse()) {
        unsigned u = x87::mxcsr();
        pEnv->__mxcsr_hi = (unsigned short)(u >> 16);
        pEnv->__mxcsr_lo = (unsigned short)u;
    }
    x87::setControlWord(cw);
    return 0;
}

// Saves the environment and goes on with every exception masked and no
// flag set, in both units.
int feholdexcept(fenv_t *pEnv)
{
    __asm__ __volatile__("fnstenv %0\n\tfnclex" : "=m"(*pEnv));
    if (haveSse()) {
        unsigned u = x87::mxcsr();
        pEnv->__mxcsr_hi = (unsigned short)(u >> 16);
        pEnv->__mxcsr_lo = (unsigned short)u;
        x87::setMxcsr((u & ~unsigned(FE_ALL_EXCEPT)) | FE_ALL_EXCEPT << kMxcsrMaskShift);
    }
    return 0;
}

// Installs the environment, then raises again what was pending before.
int feupdateenv(const fenv_t *pEnv)
{
    unsigned uPending = x87::statusWord();
    if (haveSse())
        uPending |= x87::mxcsr();
    fesetenv(pEnv);
    feraiseexcept(int(uPending & FE_ALL_EXCEPT));
    return 0;
}

// Only the six exception bits are taken from excepts: other bits would
// change the stack top and condition codes, or MXCSR's rounding, masks and
// DAZ (which faults where the processor lacks it).
int fesetexceptflag(const fexcept_t *pFlags, int fExcepts)
{
    const unsigned fMask = unsigned(fExcepts) & FE_ALL_EXCEPT;
    const unsigned fSet = *pFlags & fMask;
    fenv_t env;
    __asm__ __volatile__("fnstenv %0" : "=m"(env));
    env.__status = (unsigned short)((env.__status & ~fMask) | fSet);
    __asm__ __volatile__("fldenv %0" : : "m"(env) : "memory");
    if (haveSse())
        x87::setMxcsr((x87::mxcsr() & ~fMask) | fSet);
    return 0;
}

// An exception whose trap is enabled in the x87 is taken at the FWAIT.
int feraiseexcept(int fExcepts)
{
    fexcept_t fFlags = (fexcept_t)fExcepts;
    fesetexceptflag(&fFlags, fExcepts);
    __asm__ __volatile__("fwait" : : : "memory");
    return 0;
}

}  // extern "C"

namespace {

// The exceptions masked in either unit before the change, complemented.
template <bool fEnable>
int changeTraps(int fMaskArg)
{
    const unsigned fMask = unsigned(fMaskArg) & FE_ALL_EXCEPT;
    unsigned short cw = x87::controlWord();
    const bool fSse = haveSse();
    unsigned uMxcsr = fSse ? x87::mxcsr() : 0;
    const unsigned fOld = (cw | uMxcsr >> kMxcsrMaskShift) & FE_ALL_EXCEPT;
    if (fEnable) {
        cw = (unsigned short)(cw & ~fMask);
        uMxcsr &= ~(fMask << kMxcsrMaskShift);
    } else {
        cw = (unsigned short)(cw | fMask);
        uMxcsr |= fMask << kMxcsrMaskShift;
    }
    x87::setControlWord(cw);
    if (fSse)
        x87::setMxcsr(uMxcsr);
    return int(~fOld);
}

}  // namespace

extern "C" {

int __feenableexcept(int fMask) { return changeTraps<true>(fMask); }
int __fedisableexcept(int fMask) { return changeTraps<false>(fMask); }

}  // extern "C"
