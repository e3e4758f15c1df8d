// The loader's back end (dlopen and its kin, hook modules, lazy imports).
#pragma once

extern "C" {

// The handle of the program itself.
#define __LIBC_LDR_SELF ((void *)-2)

// Results are 0 or an OS/2 return code.  A name holding ':', '/' or '\' is
// resolved as a path; another goes to the system's module search as it is.
// pszErr (cbErr bytes) receives the name of a module that failed to load.
int __libc_Back_ldrOpen(const char *pszName, unsigned fFlags, void **ppvHandle, char *pszErr, unsigned cbErr);
// pszSymbol below 10000 is an ordinal.
int __libc_Back_ldrSymbol(void *pvHandle, const char *pszSymbol, void **ppvSymbol);
int __libc_Back_ldrClose(void *pvHandle);

static inline bool __libc_ldrIsOrdinal(const char *pszSymbol)
{
    return (__UINTPTR_TYPE__)pszSymbol < 10000;
}

}  // extern "C"
