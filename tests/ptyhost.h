/*
 * Host-side helpers of the tests that play a terminal: a new pseudo-terminal,
 * the test program started on it as its controlling terminal, and its output
 * read a line at a time.  For host programs only (compiled with the host's cc).
 */
#ifndef PTYHOST_H
#define PTYHOST_H

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

static int g_fdMaster;
static char g_achIn[8192];
static size_t g_cbIn;

static long long nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

/* The next line from the terminal without its line end; 0 at its end or
   after msWait without one. */
static int readLine(char *psz, size_t cb, long long msWait)
{
    long long msEnd = nowMs() + msWait;
    for (;;) {
        char *pchNl = memchr(g_achIn, '\n', g_cbIn);
        if (pchNl) {
            size_t cch = (size_t)(pchNl - g_achIn);
            size_t cchOut = cch && g_achIn[cch - 1] == '\r' ? cch - 1 : cch;
            if (cchOut >= cb)
                cchOut = cb - 1;
            memcpy(psz, g_achIn, cchOut);
            psz[cchOut] = '\0';
            memmove(g_achIn, pchNl + 1, g_cbIn - cch - 1);
            g_cbIn -= cch + 1;
            return 1;
        }
        long long msLeft = msEnd - nowMs();
        struct pollfd pfd = {g_fdMaster, POLLIN, 0};
        if (msLeft <= 0 || poll(&pfd, 1, (int)msLeft) <= 0 || g_cbIn == sizeof(g_achIn))
            return 0;
        ssize_t c = read(g_fdMaster, g_achIn + g_cbIn, sizeof(g_achIn) - g_cbIn);
        if (c <= 0)
            return 0;
        g_cbIn += (size_t)c;
    }
}

/* Opens the master side into g_fdMaster: 0, or -1 after a message. */
static int ptyOpen(const char *pszProg)
{
    g_fdMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (g_fdMaster < 0 || grantpt(g_fdMaster) || unlockpt(g_fdMaster)) {
        fprintf(stderr, "%s: no pseudo-terminal\n", pszProg);
        return -1;
    }
    return 0;
}

/* Runs papszArgv in a new session with the terminal as its controlling
   terminal and standard handles: its pid, or -1 after a message. */
static pid_t ptyRun(char **papszArgv, const char *pszProg)
{
    const char *pszSlave = ptsname(g_fdMaster);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int fd = open(pszSlave, O_RDWR);
        if (fd < 0)
            _exit(126);
        ioctl(fd, TIOCSCTTY, 0);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2)
            close(fd);
        close(g_fdMaster);
        execvp(papszArgv[0], papszArgv);
        _exit(127);
    }
    if (pid < 0)
        fprintf(stderr, "%s: cannot start the program\n", pszProg);
    return pid;
}

#endif /* PTYHOST_H */
