/*
 * Helpers of the process tests: the running program's own path, reports of
 * children through an inherited pipe (length-prefixed messages), and the
 * host printer's report (tests/os2/proc/hostprint.c).
 */
#ifndef PROCESS_PROC_TEST_H
#define PROCESS_PROC_TEST_H

#include <os2.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char g_szSelf[260];

static const char *self_path(void)
{
    if (!g_szSelf[0])
        _execname(g_szSelf, sizeof(g_szSelf));
    return g_szSelf;
}

static int write_all(int fd, const void *pv, unsigned cb)
{
    const char *pch = (const char *)pv;
    while (cb) {
        int cbDone = (int)write(fd, pch, cb);
        if (cbDone <= 0)
            return -1;
        pch += cbDone;
        cb -= (unsigned)cbDone;
    }
    return 0;
}

static int read_all(int fd, void *pv, unsigned cb)
{
    char *pch = (char *)pv;
    while (cb) {
        int cbDone = (int)read(fd, pch, cb);
        if (cbDone <= 0)
            return -1;
        pch += cbDone;
        cb -= (unsigned)cbDone;
    }
    return 0;
}

/* A message: its length, then its bytes. */
static void report_msg(int fd, const void *pv, unsigned cb)
{
    write_all(fd, &cb, 4);
    write_all(fd, pv, cb);
}

/* Reads one message into buf (NUL added); its length, or -1. */
static int read_msg(int fd, char *pch, unsigned cbMax)
{
    unsigned cb;
    if (read_all(fd, &cb, 4) || cb >= cbMax || read_all(fd, pch, cb))
        return -1;
    pch[cb] = '\0';
    return (int)cb;
}

/* What the host printer reported: its arguments and working directory. */
typedef struct {
    unsigned cArgs;
    char     aszArgs[16][128];
    char     szCwd[260];
    char     szProbe[128];
    unsigned fOpen;
} host_report;

static int host_field(int fd, char chTag, char *pch, unsigned cbMax, unsigned *pcb)
{
    char ch;
    unsigned cb;
    if (read_all(fd, &ch, 1) || ch != chTag || read_all(fd, &cb, 4))
        return 0;
    *pcb = cb;
    if (cb == 0xffffffffu || !pch)
        return 1;
    if (cb >= cbMax || read_all(fd, pch, cb))
        return 0;
    pch[cb] = '\0';
    return 1;
}

static int host_read(int fd, host_report *pr)
{
    unsigned cb, i;
    char szSystem[600];
    memset(pr, 0, sizeof(*pr));
    if (!host_field(fd, 'A', 0, 1, &pr->cArgs) || pr->cArgs > 16)
        return 0;
    for (i = 0; i < pr->cArgs; i++)
        if (!host_field(fd, 'a', pr->aszArgs[i], sizeof(pr->aszArgs[i]), &cb))
            return 0;
    if (!host_field(fd, 'C', pr->szCwd, sizeof(pr->szCwd), &cb)
        || !host_field(fd, 'P', pr->szProbe, sizeof(pr->szProbe), &cb)
        || !host_field(fd, 'S', szSystem, sizeof(szSystem), &cb)
        || !host_field(fd, 'F', szSystem, 5, &cb) || cb != 4)
        return 0;
    memcpy(&pr->fOpen, szSystem, 4);
    return host_field(fd, 'Z', 0, 1, &cb);
}

#endif
