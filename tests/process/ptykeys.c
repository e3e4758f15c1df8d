/*
 * The host side of the console-signal test: runs the test program on a new
 * pseudo-terminal as its controlling terminal and presses the terminal's
 * interrupt key (Ctrl-C) and quit key (the system's Ctrl-Break) when the
 * program asks for them.  The program prints "press INT", "press BREAK"
 * and lines holding "ok" or "FAIL"; it is to end by its last key, as a
 * killed process (the launcher's status 128 + 9).
 *
 *   ptykeys COMMAND...     exit code 0 when every step was as expected
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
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
   after 30 s without one. */
static int readLine(char *psz, size_t cb)
{
    long long msEnd = nowMs() + 30000;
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

int main(int argc, char **argv)
{
    unsigned cPassed = 0, cFailed = 0;
    char sz[256];
    if (argc < 2) {
        fprintf(stderr, "usage: ptykeys COMMAND...\n");
        return 2;
    }
    g_fdMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (g_fdMaster < 0 || grantpt(g_fdMaster) || unlockpt(g_fdMaster)) {
        perror("ptykeys: no pseudo-terminal");
        return 2;
    }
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
        execvp(argv[1], argv + 1);
        _exit(126);
    }
    if (pid < 0) {
        perror("ptykeys: fork");
        return 2;
    }
    while (readLine(sz, sizeof(sz))) {
        fprintf(stderr, "%s\n", sz);
        if (!strcmp(sz, "press INT") || !strcmp(sz, "press BREAK")) {
            /* The terminal's interrupt and quit characters. */
            char ch = sz[6] == 'I' ? 0x03 : 0x1c;
            if (write(g_fdMaster, &ch, 1) != 1)
                cFailed++;
        } else if (strstr(sz, "ok"))       /* behind the terminal's echo of the key */
            cPassed++;
        else if (strstr(sz, "FAIL"))
            cFailed++;
    }
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    if (WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 128 + 9)
        cPassed++;
    else {
        fprintf(stderr, "FAIL: the program ended with status %#x, not by its last key\n", iStatus);
        cFailed++;
    }
    fprintf(stderr, "%u passed, %u failed\n", cPassed, cFailed);
    return cFailed || !cPassed ? 1 : 0;
}
