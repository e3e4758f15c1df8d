// Stands in until the shared process manager lands: the process's own
// record holds the first recorded end, and nothing is shared yet.
#include "startup.h"
#include "sets.h"

struct __libc_SPMProcess {
    int      enmDeathReason;
    int      iExitCode;
    unsigned fExeInited;
};

namespace {

constinit __libc_SPMProcess g_Self = {};

void spmCrtInit()
{
    __libc_spmSelf();
}

}  // namespace

__LIBC_CRTINIT1(spmCrtInit, 10);

extern "C" {

struct __libc_SPMProcess *__libc_spmSelf(void)
{
    return &g_Self;
}

void __libc_spmTerm(int enmDeathReason, int iExitCode)
{
    if (g_Self.enmDeathReason == __LIBC_EXIT_REASON_NONE) {
        g_Self.enmDeathReason = enmDeathReason;
        g_Self.iExitCode = iExitCode;
    }
}

void __libc_spmInheritFree(void)
{
}

void __libc_spmExeInited(void)
{
    g_Self.fExeInited = 1;
}

}  // extern "C"
