/*
 * The host side of the console test: runs the test program on a new
 * pseudo-terminal as its controlling terminal and plays the keyboard.
 * Each key goes out only once the terminal is raw without echo (the test
 * sits in KbdCharIn); after each key record the terminal must be back in
 * line mode with echo, which the echoed "next" line shows as well.
 *
 *   ptydrive COMMAND...     exit code 0 when every step was as expected
 */
#define _GNU_SOURCE
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>

#include "keys.h"
#include "ptyhost.h"

static unsigned g_cFailed;

static void fail(const char *pszFmt, ...)
{
    va_list va;
    va_start(va, pszFmt);
    fprintf(stderr, "ptydrive: ");
    vfprintf(stderr, pszFmt, va);
    fprintf(stderr, "\n");
    va_end(va);
    g_cFailed++;
}

/* The next line of the protocol; the test harness's own lines are passed on. */
static int expectLine(const char *pszWant)
{
    char sz[256];
    for (;;) {
        if (!readLine(sz, sizeof(sz), 20000)) {
            fail("no line where \"%s\" was expected", pszWant);
            return 0;
        }
        if (!strncmp(sz, "FAIL", 4) || !strncmp(sz, "    ", 4)) {
            fprintf(stderr, "%s\n", sz);
            continue;
        }
        if (strcmp(sz, pszWant) != 0) {
            fail("got \"%s\" where \"%s\" was expected", sz, pszWant);
            return 0;
        }
        return 1;
    }
}

static tcflag_t localModes(void)
{
    struct termios t;
    return tcgetattr(g_fdMaster, &t) == 0 ? t.c_lflag : 0;
}

/* The test sits in KbdCharIn: the terminal is raw and does not echo. */
static int waitRaw(void)
{
    long long msEnd = nowMs() + 10000;
    while (localModes() & (ICANON | ECHO))
        if (nowMs() > msEnd)
            return 0;
        else
            usleep(500);
    return 1;
}

static void checkLineMode(const char *pszWhen)
{
    if ((localModes() & (ICANON | ECHO)) != (ICANON | ECHO))
        fail("the terminal is not back in line mode with echo after %s", pszWhen);
}

static void send(const char *pch, size_t cb)
{
    if (write(g_fdMaster, pch, cb) != (ssize_t)cb)
        fail("cannot write to the terminal: %s", strerror(errno));
}

/* The driver's line, and its echo. */
static void sendLine(const char *psz)
{
    char sz[64];
    snprintf(sz, sizeof(sz), "%s\n", psz);
    send(sz, strlen(sz));
    expectLine(psz);
}

static void setWindow(unsigned short cCols, unsigned short cRows)
{
    struct winsize ws;
    memset(&ws, 0, sizeof(ws));
    ws.ws_col = cCols;
    ws.ws_row = cRows;
    ioctl(g_fdMaster, TIOCSWINSZ, &ws);
}

/* Another test's part of the conversation, built into a driver of its own. */
#ifdef PTYDRIVE_PLAY
#include PTYDRIVE_PLAY
#else
static void drive(void)
{
    char sz[64];
    snprintf(sz, sizeof(sz), "mode %u %u", COLS_FIRST, ROWS_FIRST);
    if (!expectLine(sz))
        return;
    setWindow(COLS_SECOND, ROWS_SECOND);
    sendLine("resized");
    snprintf(sz, sizeof(sz), "mode %u %u", COLS_SECOND, ROWS_SECOND);
    expectLine(sz);
    for (unsigned i = 0; i < KEY_CASES; i++) {
        const struct KeyCase *pCase = &g_aKeyCases[i];
        for (unsigned k = 0; k < pCase->cKeys; k++) {
            if (!expectLine("ready"))
                return;
            if (k == 0) {
                if (!waitRaw()) {
                    fail("%s: the terminal did not become raw", pCase->pszWhat);
                    return;
                }
                send(pCase->pchSend, pCase->cbSend);
            }
            snprintf(sz, sizeof(sz), "key %02x %02x %02x", pCase->aabKey[k][0], pCase->aabKey[k][1],
                     pCase->aabKey[k][2]);
            if (!expectLine(sz))
                fprintf(stderr, "    in %s, key %u\n", pCase->pszWhat, k + 1);
            checkLineMode(pCase->pszWhat);
            sendLine("next");
        }
    }
    if (expectLine("poked"))
        checkLineMode("an interrupted wait");
    sendLine("next");
}
#endif

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: ptydrive COMMAND...\n");
        return 2;
    }
    if (ptyOpen("ptydrive"))
        return 2;
    setWindow(COLS_FIRST, ROWS_FIRST);
    pid_t pid = ptyRun(argv + 1, "ptydrive");
    if (pid < 0)
        return 2;
    drive();
    /* What is left (the harness's summary) goes to our output. */
    char sz[256];
    while (readLine(sz, sizeof(sz), 20000))
        fprintf(stderr, "%s\n", sz);
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        fail("the test program ended with status %#x", iStatus);
    return g_cFailed ? 1 : 0;
}
