// The library's module entry: attach and detach, called from the library's
// ELF initialisation and finalisation (the one ELF start-up hook it has).
#include "startup.h"
#include "sets.h"
#include "elfdata.h"

// The library's own ELF header, where the linker put it.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace {

constinit __LIBC_FORKMODULE g_ForkModule = {
    0x00010000, _atfork_callback, __fork_parent1__, __fork_child1__, nullptr, nullptr, 0, nullptr, {},
};

unsigned long attach(unsigned long hmod)
{
    __libc_elfDataSegment(&__ehdr_start, &g_ForkModule.pvDataSegBase, &g_ForkModule.pvDataSegEnd);
    int rc = __libc_ForkRegisterModule(&g_ForkModule, 0);
    if (rc > 0)
        return 1;   // a fork child: the parent's copy of the data is in place
    if (rc < 0)
        return 0;
    if (__init_dll(1, hmod) != 0)
        return 0;
    if (_DLL_InitTerm(hmod, 0) == 1)
        return 1;
    __libc_ForkDeregisterModule(&g_ForkModule);
    return 0;
}

unsigned long detach(unsigned long hmod)
{
    if (_DLL_InitTerm(hmod, 1) == 0)
        return 0;
    __libc_Back_termDll(1, hmod);
    __libc_ForkDeregisterModule(&g_ForkModule);
    return 1;
}

constinit unsigned long g_hmodSelf = 0;

void libraryInit();
void libraryTerm();

unsigned long selfHandle()
{
    HMODULE hmod = 0;
    ULONG iObj = 0, off = 0;
    char szName[260];
    if (DosQueryModFromEIP(&hmod, &iObj, sizeof(szName), szName, &off, (ULONG)&libraryInit) != NO_ERROR)
        return 0;
    return hmod;
}

void libraryInit()
{
    g_hmodSelf = selfHandle();
    bool fOk = g_hmodSelf && __libc_DllEntry(g_hmodSelf, 0) == 1;
    if (!fOk)
        g_hmodSelf = 0;     // nothing to detach
    __os2_module_result((PVOID)&libraryInit, fOk);
}

void libraryTerm()
{
    if (g_hmodSelf)
        __libc_DllEntry(g_hmodSelf, 1);
}

__attribute__((used, section(".init_array"))) void (*const g_pfnInit)() = libraryInit;
__attribute__((used, section(".fini_array"))) void (*const g_pfnTerm)() = libraryTerm;

}  // namespace

extern "C" unsigned long __libc_DllEntry(unsigned long hmod, unsigned long fFlag)
{
    switch (fFlag) {
    case 0:
        return attach(hmod);
    case 1:
        return detach(hmod);
    default:
        return (unsigned long)_DLL_InitTerm(hmod, fFlag);
    }
}
