// The signal-mask half of sigsetjmp and siglongjmp: words 13 and 14 of the
// buffer keep the mask when word 12 (the save-mask flag) is non-zero.
#include "libc.h"
#include "../core/startup.h"
#include <setjmp.h>

namespace {

constexpr unsigned kFlagWord = 12, kMaskWord = 13;

__libc_sigset_t *maskOf(int *pEnv)
{
    return reinterpret_cast<__libc_sigset_t *>(pEnv + kMaskWord);
}

}  // namespace

extern "C" {

// Called by sigsetjmp once the registers are saved.
__attribute__((visibility("hidden"))) void __libc_jmpSaveMask(int *pEnv)
{
    _std_sigprocmask(__LIBC_SIG_BLOCK, nullptr, maskOf(pEnv));
}

void siglongjmp(sigjmp_buf env, int iValue)
{
    if (env[kFlagWord])
        _std_sigprocmask(__LIBC_SIG_SETMASK, maskOf(env), nullptr);
    longjmp(env, iValue);
}

}  // extern "C"
