// Entry points kept for programs of the predecessor runtime: a handle's
// import, the executable's name, and the traps of calls that were never
// bound.
#include "libc.h"
#include "fh.h"

extern "C" {

int __write(int fd, const void *pv, unsigned cb);

// h itself when the descriptor table knows the OS/2 handle h, else -1.
int __imphandle(int h)
{
    __LIBC_PFILEHANDLE pFH;
    return __libc_FHEx(h, &pFH) == 0 && pFH ? h : -1;
}

// Core dumps are not made.
int _core(...)
{
    return -1;
}

// The executable's full path into buf: 0, or -1 with buf emptied.
int _execname(char *pszBuf, __SIZE_TYPE__ cbBuf)
{
    if (!cbBuf)
        return -1;
    PPIB pPib = __libc_GpFIBPIB;
    if (!pPib) {
        PTIB pTib;
        DosGetInfoBlocks(&pTib, &pPib);
    }
    if (!pPib || DosQueryModuleName(pPib->pib_hmte, cbBuf, pszBuf) != NO_ERROR) {
        pszBuf[0] = '\0';
        return -1;
    }
    return 0;
}

[[noreturn]] void _os2_bad(void)
{
    static const char s_szMsg[] = "\r\nOS/2 API call not fixed up\r\n";
    __write(2, s_szMsg, sizeof(s_szMsg) - 1);
    _exit(2);
}

[[noreturn]] void __nullstub_function(void)
{
    static const char s_szMsg[] = "\r\n__stub_function\r\n";
    __write(2, s_szMsg, sizeof(s_szMsg) - 1);
    _std_abort();
}

}  // extern "C"

// An entry of the heap of an earlier release that programs may still bind.
extern "C" [[noreturn]] void __um_find_bucket_obsolete(void) __attribute__((alias("__nullstub_function")));
