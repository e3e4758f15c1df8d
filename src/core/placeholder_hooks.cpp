// Stands in until hook modules land: no hook module is loaded.
#include "startup.h"

extern "C" int __libc_back_hooksInit(const char *pszValue, unsigned long hmod)
{
    return 0;
}
