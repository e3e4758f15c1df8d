// Stands in until streams land: unbuffered standard streams, and a
// formatter of %s, %c, %d, %u, %x and %% for the assertion message.
#include "../core/startup.h"
#include "sets.h"


namespace {

struct Stream {
    HFILE hFile;
};

constinit Stream g_aStd[3] = {{0}, {1}, {2}};

struct Out {
    HFILE    hFile;
    char     ach[256];
    unsigned cch = 0;
    int      cTotal = 0;
    void flush()
    {
        ULONG cb;
        if (cch)
            DosWrite(hFile, ach, cch, &cb);
        cch = 0;
    }
    void put(char ch)
    {
        if (cch == sizeof(ach))
            flush();
        ach[cch++] = ch;
        cTotal++;
    }
    void putu(unsigned long ul, unsigned uBase)
    {
        char achNum[12];
        unsigned c = 0;
        do {
            achNum[c++] = "0123456789abcdef"[ul % uBase];
            ul /= uBase;
        } while (ul);
        while (c)
            put(achNum[--c]);
    }
};

}  // namespace

extern "C" {

constinit void *__stderrp = &g_aStd[2];

// Nothing is buffered, so there is nothing to set up or flush.
void _init_streams(void)
{
}

void _init1_tmp(void)
{
}

void _exit_streams(void)
{
}

int _std_fprintf(void *pStream, const char *pszFormat, ...)
{
    Out out;
    out.hFile = ((Stream *)pStream)->hFile;
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    for (const char *pch = pszFormat; *pch; pch++) {
        if (*pch != '%' || !pch[1]) {
            out.put(*pch);
            continue;
        }
        switch (*++pch) {
        case 's': {
            const char *psz = __builtin_va_arg(va, const char *);
            for (psz = psz ? psz : "(null)"; *psz; psz++)
                out.put(*psz);
            break;
        }
        case 'c': out.put((char)__builtin_va_arg(va, int)); break;
        case 'd': {
            int i = __builtin_va_arg(va, int);
            if (i < 0)
                out.put('-');
            out.putu(i < 0 ? 0u - (unsigned)i : (unsigned)i, 10);
            break;
        }
        case 'u': out.putu(__builtin_va_arg(va, unsigned), 10); break;
        case 'x': out.putu(__builtin_va_arg(va, unsigned), 16); break;
        default: out.put(*pch); break;
        }
    }
    __builtin_va_end(va);
    out.flush();
    return out.cTotal;
}

int _std_fflush(void *pStream)
{
    return 0;
}

}  // extern "C"

__LIBC_CRTINIT1(_init_streams, 40);
__LIBC_CRTINIT1(_init1_tmp, 50);
__LIBC_CRTEXIT1(_exit_streams, 10);
