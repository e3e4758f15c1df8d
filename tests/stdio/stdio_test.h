/*
 * What the stream tests share: a drive of their own (J:, made fresh by
 * with_drives.sh), raw file contents, threads, a child's standard error,
 * and the layer's trace of writes.
 */
#ifndef STDIO_TEST_H
#define STDIO_TEST_H

#include <sys/fmutex.h>
#include <os2.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"
#include "core/spawn_self.h"

/* One chunk of the stream vector (the library's layout). */
struct streamvec {
    int cFree;
    struct streamvec *pPrev;
    FILE *aFiles;
    struct streamvec *pNext;
    int cFiles;
};
extern struct streamvec *_streamvec_head;
extern struct streamvec *_streamvec_tail;

/* The test's own drive as the current directory. */
static int enter_drive(void)
{
    return chdir("J:/") == 0;
}

/* A file's bytes as they are on disk (at most cb), their count or -1. */
static long read_file(const char *pszName, char *pch, long cb)
{
    int fd = open(pszName, O_RDONLY | O_BINARY);
    long cbDone = 0, cbRead;
    if (fd < 0)
        return -1;
    while (cbDone < cb && (cbRead = read(fd, pch + cbDone, (size_t)(cb - cbDone))) > 0)
        cbDone += cbRead;
    close(fd);
    return cbDone;
}

static int write_file(const char *pszName, const void *pv, long cb)
{
    int fd = open(pszName, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
    int fOk = fd >= 0 && write(fd, pv, (size_t)cb) == cb;
    if (fd >= 0)
        close(fd);
    return fOk;
}

/* Threads: start one, wait for it. */
static TID start_thread(void (*pfn)(void *), void *pv)
{
    int tid = _beginthread(pfn, NULL, 256 * 1024, pv);
    return tid > 0 ? (TID)tid : 0;
}

static void wait_thread(TID tid)
{
    DosWaitThread(&tid, DCWW_WAIT);
}

/* Runs this program again with pszArg, its standard error in a file whose
   text lands in psz: the child's exit code (its termination code when it
   ended abnormally, plus 1000). */
static int run_child(const char *pszArg, char *psz, unsigned long cb)
{
    char szErr[64] = "child_";
    RESULTCODES res;
    PID pid;
    int fdSaved, fd, iResult;
    long cbRead;
    strcat(szErr, pszArg);
    strcat(szErr, ".err");
    fd = open(szErr, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
    fdSaved = dup(2);
    dup2(fd, 2);
    close(fd);
    iResult = spawn_self(pszArg, NULL, 0, &res, &pid) != NO_ERROR ? -1
              : res.codeTerminate ? 1000 + (int)res.codeTerminate : (int)res.codeResult;
    dup2(fdSaved, 2);
    close(fdSaved);
    cbRead = read_file(szErr, psz, (long)cb - 1);
    psz[cbRead > 0 ? cbRead : 0] = '\0';
    unlink(szErr);
    return iResult;
}

/* The layer's trace of writes (knob trace.write, its host path given as
   the program's first argument): the byte counts of the writes to one
   handle since the last reset, -1 terminated. */
static const char *g_pszTrace;

static void trace_reset(void)
{
    if (g_pszTrace)
        unlink(g_pszTrace);
}

static int trace_writes(int fd, long *pacb, int cMax)
{
    static char s_ach[65536];
    long cb = g_pszTrace ? read_file(g_pszTrace, s_ach, sizeof(s_ach) - 1) : -1;
    int c = 0;
    char *pch = s_ach;
    if (cb < 0)
        cb = 0;
    s_ach[cb] = '\0';
    while (*pch && c < cMax - 1) {
        long h = strtol(pch, &pch, 10), n = strtol(pch, &pch, 10);
        if (h == fd)
            pacb[c++] = n;
        while (*pch == '\n')
            pch++;
    }
    pacb[c] = -1;
    return c;
}

#endif
