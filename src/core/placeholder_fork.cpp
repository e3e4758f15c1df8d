// Stands in until the fork engine lands: modules register, and no process
// is a fork child yet.
#include "startup.h"

extern "C" {

int __libc_ForkRegisterModule(__LIBC_PFORKMODULE pModule, int fExecutable)
{
    pModule->fFlags &= ~0x10000u;
    pModule->pNext = nullptr;
    return 0;
}

int __libc_ForkDeregisterModule(__LIBC_PFORKMODULE pModule)
{
    pModule->fFlags |= 0x10000u;
    return 0;
}

int _atfork_callback(__LIBC_PFORKMODULE pModule, __LIBC_PFORKHANDLE pForkHandle, int enmOperation)
{
    return 0;
}

}  // extern "C"
