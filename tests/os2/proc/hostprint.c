/*
 * A host program (a program of another runtime) for the tests of starting
 * programs: reports what it was started with on the descriptor named by
 * HOSTPRINT_FD (default 7; -1: none), then ends as HOSTPRINT_SIGNAL, HOSTPRINT_SLEEP
 * and HOSTPRINT_EXIT say.  Its arguments are only reported, never read.
 *
 * Report, each field a tag byte and a 32-bit length (little endian) with
 * the bytes: 'A' the argument count (length 0) then one 'a' per argument;
 * 'C' the working directory; 'P' the value of HOSTPRINT_PROBE (length
 * 0xffffffff when unset); 'S' the value of ZARVO_SYSTEM (likewise); 'F' a
 * 32-bit mask of the descriptors 0 to 31 that are open; 'Z' the end.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int g_fd = 7;

static void put(const void *pv, size_t cb)
{
    const char *pch = pv;
    if (g_fd < 0)
        return;                         /* nobody asked for a report */
    while (cb) {
        ssize_t cbDone = write(g_fd, pch, cb);
        if (cbDone <= 0)
            _exit(120);
        pch += cbDone;
        cb -= (size_t)cbDone;
    }
}

static void field(char chTag, const char *pch, uint32_t cb)
{
    put(&chTag, 1);
    put(&cb, 4);
    if (pch && cb != 0xffffffffu)
        put(pch, cb);
}

static void fieldStr(char chTag, const char *psz)
{
    field(chTag, psz, psz ? (uint32_t)strlen(psz) : 0xffffffffu);
}

int main(int argc, char **argv)
{
    const char *psz = getenv("HOSTPRINT_FD");
    if (psz)
        g_fd = atoi(psz);
    field('A', NULL, (uint32_t)argc);
    for (int i = 0; i < argc; i++)
        fieldStr('a', argv[i]);
    char szCwd[4096];
    fieldStr('C', getcwd(szCwd, sizeof(szCwd)) ? szCwd : "?");
    fieldStr('P', getenv("HOSTPRINT_PROBE"));
    fieldStr('S', getenv("ZARVO_SYSTEM"));
    uint32_t fOpen = 0;
    for (int fd = 0; fd < 32; fd++)
        if (fcntl(fd, F_GETFD) != -1)
            fOpen |= 1u << fd;
    field('F', (const char *)&fOpen, 4);
    field('Z', NULL, 0);
    if ((psz = getenv("HOSTPRINT_SLEEP")) != NULL) {
        long ms = atol(psz);
        struct timespec ts = {ms / 1000, (ms % 1000) * 1000000};
        nanosleep(&ts, NULL);
    }
    if ((psz = getenv("HOSTPRINT_SIGNAL")) != NULL) {
        signal(atoi(psz), SIG_DFL);
        raise(atoi(psz));
    }
    psz = getenv("HOSTPRINT_EXIT");
    return psz ? atoi(psz) : 0;
}
