// Single characters.  The reading _unlocked forms take no lock; the
// writing ones lock like their plain twins.  Names that do the same are
// one function.
#include "stdio_impl.h"

using namespace stdio;

namespace {

int getLocked(FILE *pStream)
{
    Lock lock(pStream);
    return getcInline(pStream);
}

int putLocked(int c, FILE *pStream)
{
    Lock lock(pStream);
    return putcInline(c, pStream);
}

}  // namespace

extern "C" {

int _std_fgetc(FILE *pStream)
{
    return getLocked(pStream);
}

int _std_getc(FILE *pStream) __attribute__((alias("_std_fgetc")));

int _std_getchar(void)
{
    return getLocked(__stdinp);
}

int _std_fgetchar(void) __attribute__((alias("_std_getchar")));

int _std_fgetc_unlocked(FILE *pStream)
{
    return getcInline(pStream);
}

int _std_getc_unlocked(FILE *pStream) __attribute__((alias("_std_fgetc_unlocked")));

int _std_getchar_unlocked(void)
{
    return getcInline(__stdinp);
}

int _std_fputc(int c, FILE *pStream)
{
    return putLocked(c, pStream);
}

int _std_putc(int c, FILE *pStream) __attribute__((alias("_std_fputc")));

int _std_putchar(int c)
{
    return putLocked(c, __stdoutp);
}

int _std_fputchar(int c) __attribute__((alias("_std_putchar")));

int _std_fputc_unlocked(int c, FILE *pStream) __attribute__((alias("_std_fputc")));

int _std_putc_unlocked(int c, FILE *pStream) __attribute__((alias("_std_fputc")));

int _std_putchar_unlocked(int c) __attribute__((alias("_std_putchar")));

int _std_feof(FILE *pStream)
{
    return (pStream->_flags & _SF_EOF) != 0;
}

int _std_feof_unlocked(FILE *pStream) __attribute__((alias("_std_feof")));

int _std_ferror(FILE *pStream)
{
    return (pStream->_flags & _SF_ERR) != 0;
}

int _std_ferror_unlocked(FILE *pStream) __attribute__((alias("_std_ferror")));

// One atomic change: the owner of the lock changes its count in the same
// word meanwhile.
void _std_clearerr(FILE *pStream)
{
    __atomic_fetch_and(&pStream->_flags, ~unsigned(_SF_EOF | _SF_ERR), __ATOMIC_SEQ_CST);
}

void _std_clearerr_unlocked(FILE *pStream)
{
    pStream->_flags &= ~unsigned(_SF_EOF | _SF_ERR);
}

int _std_fwide(FILE *pStream, int iMode)
{
    return -1;
}

}  // extern "C"
