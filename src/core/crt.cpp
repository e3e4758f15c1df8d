// The use-counted start-up and exit steps and the library's module
// initialisation and termination.
#include "startup.h"
#include "sets.h"
#include <errno.h>

namespace {

// _CRT_init calls not yet matched by _CRT_term.
constinit volatile int g_cCrtUsers = 0;

}  // namespace

extern "C" {

int _CRT_init(void)
{
    if (__atomic_add_fetch(&g_cCrtUsers, 1, __ATOMIC_SEQ_CST) == 1) {
        __ctordtorInit1(__crtinit1__);
        errno = 0;
    }
    return 0;
}

void _CRT_term(void)
{
    if (__atomic_sub_fetch(&g_cCrtUsers, 1, __ATOMIC_SEQ_CST) == 0)
        __ctordtorTerm1(__crtexit1__);
}

// The library has no constructors or frame registrations of the compiler
// runtime of its own (it has no global objects with initialisers, and the
// unwinder finds every module's frame tables through the layer, see
// unwind.cpp), so the module steps are the start-up and exit sets alone.
int _DLL_InitTerm(unsigned long hmod, unsigned long fFlag)
{
    switch (fFlag) {
    case 0:
        return _CRT_init() == 0 ? 1 : 0;
    case 1:
        _CRT_term();
        return 1;
    default:
        return 0;
    }
}

}  // extern "C"
