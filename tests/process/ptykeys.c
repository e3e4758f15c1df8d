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
#include <string.h>
#include <sys/wait.h>

#include "ptyhost.h"

int main(int argc, char **argv)
{
    unsigned cPassed = 0, cFailed = 0;
    char sz[256];
    if (argc < 2) {
        fprintf(stderr, "usage: ptykeys COMMAND...\n");
        return 2;
    }
    if (ptyOpen("ptykeys"))
        return 2;
    pid_t pid = ptyRun(argv + 1, "ptykeys");
    if (pid < 0)
        return 2;
    while (readLine(sz, sizeof(sz), 30000)) {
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
