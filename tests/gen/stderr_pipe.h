/*
 * Standard error into a pipe while a function runs: what it wrote comes
 * back as text, its line ends (CR LF, standard error being in text mode)
 * as '\n'.  Include after harness.h.
 */
#ifndef ZARVO_TEST_STDERR_PIPE_H
#define ZARVO_TEST_STDERR_PIPE_H

#include <os2.h>

/* CR LF to '\n' in place. */
static void text_lines(char *psz)
{
    char *pchOut = psz;
    for (; *psz; psz++)
        if (psz[0] != '\r' || psz[1] != '\n')
            *pchOut++ = *psz;
    *pchOut = '\0';
}

static void capture_stderr(void (*pfn)(void), char *psz, unsigned long cb)
{
    HFILE hRead, hWrite, hSaved = (HFILE)-1, hErr = 2;
    ULONG cbRead = 0;
    psz[0] = '\0';
    if (!CHECK_EQ(DosCreatePipe(&hRead, &hWrite, 65536), NO_ERROR) || !CHECK_EQ(DosDupHandle(2, &hSaved), NO_ERROR)
        || !CHECK_EQ(DosDupHandle(hWrite, &hErr), NO_ERROR))
        return;
    pfn();
    DosDupHandle(hSaved, &hErr);
    DosClose(hSaved);
    DosClose(hWrite);
    DosRead(hRead, psz, cb - 1, &cbRead);
    psz[cbRead] = '\0';
    DosClose(hRead);
    text_lines(psz);
}

#endif
