/*
 * Start-up code of every module that zcc links (-Zdll): the module's fork
 * record (its data and bss) is registered when the module loads and
 * deregistered when it unloads.  In a fork child the registration is that
 * module's part of the fork, and the parent's copy of its data replaces
 * whatever its initialisation does.
 */
#include "elfdata.h"

struct ForkModule {
    unsigned uVersion;
    int (*pfnAtFork)(struct ForkModule *pModule, void *pForkHandle, int enmOperation);
    void **papParent1, **papChild1;
    void *pvDataSegBase, *pvDataSegEnd;
    unsigned fFlags;
    struct ForkModule *pNext;
    unsigned auReserved[8];
};

int __libc_ForkRegisterModule(struct ForkModule *pModule, int fExecutable);
int __libc_ForkDeregisterModule(struct ForkModule *pModule);
int _atfork_callback(struct ForkModule *pModule, void *pForkHandle, int enmOperation);

extern const char __ehdr_start[] __attribute__((visibility("hidden")));

static struct ForkModule s_ForkModule = {0x00010000, _atfork_callback, 0, 0, 0, 0, 0, 0, {0}};
static int s_fRegistered;

static void moduleStart(void)
{
    __libc_elfDataSegment(__ehdr_start, &s_ForkModule.pvDataSegBase, &s_ForkModule.pvDataSegEnd);
    /* A failed registration has failed the module's load. */
    s_fRegistered = __libc_ForkRegisterModule(&s_ForkModule, 0) >= 0;
}

static void moduleEnd(void)
{
    if (s_fRegistered)
        __libc_ForkDeregisterModule(&s_ForkModule);
}

__attribute__((used, section(".init_array"))) static void (*const s_pfnStart)(void) = moduleStart;
__attribute__((used, section(".fini_array"))) static void (*const s_pfnEnd)(void) = moduleEnd;
