/*
 * For test programs driven by a host script: the whole of standard input
 * read at once, taken a line and a field at a time, and answers written to
 * standard output (compare.h).  A field is a run of characters other than
 * blanks; numbers are hexadecimal without a prefix unless said otherwise.
 */
#ifndef TESTS_CONV_LINES_H
#define TESTS_CONV_LINES_H

#include <os2.h>
#include "compare.h"

static char *g_pchIn, *g_pchInEnd;

/* Reads standard input into memory; 0 on failure. */
static int lines_read_stdin(void)
{
    ULONG cbAlloc = 64 * 1024 * 1024, cbRead = 0, cb;
    PVOID pv;
    if (DosAllocMem(&pv, cbAlloc, PAG_COMMIT | PAG_READ | PAG_WRITE))
        return 0;
    g_pchIn = (char *)pv;
    while (cbRead < cbAlloc - 1 && DosRead(0, g_pchIn + cbRead, cbAlloc - 1 - cbRead, &cb) == 0 && cb)
        cbRead += cb;
    g_pchInEnd = g_pchIn + cbRead;
    *g_pchInEnd = '\0';
    return 1;
}

/* The next line, its end written as NUL; NULL at the end of the input. */
static char *lines_next(void)
{
    char *psz = g_pchIn, *pch = psz;
    if (psz >= g_pchInEnd)
        return 0;
    while (pch < g_pchInEnd && *pch != '\n')
        pch++;
    *pch = '\0';
    g_pchIn = pch + 1;
    return psz;
}

/* The next field of *ppsz, NUL-terminated in place ("" when none left). */
static char *lines_field(char **ppsz)
{
    char *psz = *ppsz, *pszStart;
    while (*psz == ' ' || *psz == '\t')
        psz++;
    pszStart = psz;
    while (*psz && *psz != ' ' && *psz != '\t')
        psz++;
    if (*psz)
        *psz++ = '\0';
    *ppsz = psz;
    return pszStart;
}

static unsigned long long lines_hex(char **ppsz)
{
    const char *psz = lines_field(ppsz);
    unsigned long long u = 0;
    for (; *psz; psz++)
        u = u << 4 | (unsigned)(*psz <= '9' ? *psz - '0' : (*psz | 0x20) - 'a' + 10);
    return u;
}

static long long lines_dec(char **ppsz)
{
    const char *psz = lines_field(ppsz);
    long long ll = 0;
    int fNeg = *psz == '-';
    if (fNeg)
        psz++;
    for (; *psz >= '0' && *psz <= '9'; psz++)
        ll = ll * 10 + (*psz - '0');
    return fNeg ? -ll : ll;
}

static int lines_streq(const char *a, const char *b)
{
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

/* A hexadecimal number given as a program argument. */
static unsigned long lines_hex_arg(const char *psz)
{
    unsigned long ul = 0;
    for (; *psz; psz++)
        ul = ul << 4 | (unsigned)(*psz <= '9' ? *psz - '0' : (*psz | 0x20) - 'a' + 10);
    return ul;
}

static void out_hex_plain(unsigned long long u)
{
    char sz[17], *p = sz + 16;
    *p = '\0';
    do {
        *--p = "0123456789abcdef"[u & 15];
        u >>= 4;
    } while (u);
    out_str(p);
}

#endif
