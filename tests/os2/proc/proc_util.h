/* Helpers of the process tests: pre-split arguments, and the report pipe at handle 7 (with_pipe.sh). */
#ifndef PROC_UTIL_H
#define PROC_UTIL_H

#include <os2.h>
#include "harness.h"

#define PIPE_HANDLE 7

static const char g_achMarker[8] = {0x7f, 'Z', 'a', 'r', 'v', 'o', 0x7f, 0};

static unsigned long util_strlen(const char *psz)
{
    unsigned long cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

static int util_streq(const char *psz1, const char *psz2)
{
    while (*psz1 && *psz1 == *psz2)
        psz1++, psz2++;
    return *psz1 == *psz2;
}

static void util_memcpy(void *pvDst, const void *pvSrc, unsigned long cb)
{
    char *pchDst = (char *)pvDst;
    const char *pchSrc = (const char *)pvSrc;
    while (cb--)
        *pchDst++ = *pchSrc++;
}

/* Argument i (0 = the first after the program name) of a pre-split command
   line; for a plain one, its first word is argument 0.  NULL when absent. */
static const char *util_arg(unsigned i)
{
    static char s_szWord[64];
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    const char *pch = ppib->pib_pchcmd;
    pch += util_strlen(pch) + 1;
    unsigned j = 0;
    while (j < 8 && pch[j] == g_achMarker[j])
        j++;
    if (j < 8) {
        if (i != 0)
            return 0;
        unsigned k = 0;
        while (*pch == ' ')
            pch++;
        while (pch[k] && pch[k] != ' ' && k < sizeof(s_szWord) - 1) {
            s_szWord[k] = pch[k];
            k++;
        }
        s_szWord[k] = '\0';
        return k ? s_szWord : 0;
    }
    pch += 8;
    for (; *pch; pch += util_strlen(pch) + 1) {
        if (i-- == 0)
            return pch + 1;
    }
    return 0;
}

static unsigned long util_atoul(const char *psz)
{
    unsigned long ul = 0;
    while (psz && *psz >= '0' && *psz <= '9')
        ul = ul * 10 + (unsigned long)(*psz++ - '0');
    return ul;
}


static void util_put(const void *pv, unsigned long cb)
{
    ULONG cbDone;
    DosWrite(PIPE_HANDLE, (PVOID)pv, cb, &cbDone);
}

static void util_puts(const char *psz)
{
    util_put(psz, util_strlen(psz));
}

/* Reads exactly cb bytes from the pipe; 0 when it cannot. */
static int util_get(void *pv, unsigned long cb)
{
    char *pch = (char *)pv;
    while (cb) {
        ULONG cbDone = 0;
        if (DosRead(PIPE_HANDLE, pch, cb, &cbDone) != NO_ERROR || cbDone == 0)
            return 0;
        pch += cbDone;
        cb -= cbDone;
    }
    return 1;
}

/* Reads up to and without the next newline. */
static char *util_getline(char *psz, unsigned long cbMax)
{
    unsigned long i = 0;
    char ch;
    while (i + 1 < cbMax && util_get(&ch, 1) && ch != '\n')
        psz[i++] = ch;
    psz[i] = '\0';
    return psz;
}

/* Handles open in the program's range, as "F h h h" (a probe of zero bytes
   fails with ERROR_INVALID_HANDLE only when the handle allows neither). */
static char *util_handles(char *psz, unsigned long cbMax)
{
    char *pszEnd = psz + cbMax - 8;
    *psz++ = 'F';
    for (HFILE h = 0; h < 900 && psz < pszEnd; h++) {
        char ch;
        ULONG cb;
        if (DosRead(h, &ch, 0, &cb) != ERROR_INVALID_HANDLE || DosWrite(h, &ch, 0, &cb) != ERROR_INVALID_HANDLE) {
            *psz++ = ' ';
            psz = test_num_text(psz, h);
        }
    }
    *psz = '\0';
    return psz;
}

#endif
