/*
 * Console input on a terminal driven by ptydrive: _scrsize before and after
 * the window changes, _read_kbd over a table of keys (the keyboard's mode
 * left as it was), getpass and _getpass1 over a table of secrets typed with
 * the editing keys.  Each step is a line on the terminal (see play.h).
 */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"
#include "os2api/console16.h"
#include "console/cases.h"

static ULONG g_fpGetStatus;

static void say(const char *psz)
{
    ULONG cb;
    DosWrite(1, (PVOID)psz, (ULONG)strlen(psz), &cb);
}

/* A line of the driver, read in the terminal's line mode. */
static int readLine(const char *pszWant)
{
    char ab[64];
    ULONG cb = 0;
    size_t cch = strlen(pszWant);
    if (DosRead(0, ab, sizeof(ab), &cb) != NO_ERROR)
        return 0;
    return cb == cch + 1 && !memcmp(ab, pszWant, cch) && ab[cch] == '\n';
}

static USHORT keyboardMask(void)
{
    KBDINFO info = {sizeof(KBDINFO), 0, 0, 0, 0};
    return callRecord16(g_fpGetStatus, &info, 0) == NO_ERROR ? info.fsMask : 0xffff;
}

static void saySize(void)
{
    int aiSize[2] = {-1, -1};
    char sz[48];
    _scrsize(aiSize);
    strcpy(sz, "size ");
    ltoa(aiSize[0], sz + strlen(sz), 10);
    strcat(sz, " ");
    ltoa(aiSize[1], sz + strlen(sz), 10);
    strcat(sz, "\n");
    say(sz);
}

int main(void)
{
    g_fpGetStatus = entry16("KBDCALLS", ORD_KBDGETSTATUS);
    saySize();
    CHECK(readLine("resized"));
    saySize();

    USHORT fsMask = keyboardMask();
    CHECK(fsMask != 0xffff);
    for (unsigned i = 0; i < KBD_CASES; i++) {
        const struct KbdCase *pCase = &g_aKbdCases[i];
        char sz[64] = "got";
        say("ready\n");
        for (unsigned k = 0; k < pCase->cCalls; k++) {
            strcat(sz, " ");
            ltoa(_read_kbd(pCase->fEcho, 1, 0), sz + strlen(sz), 10);
        }
        strcat(sz, "\n");
        say(sz);
        CHECK_EQ(keyboardMask(), fsMask);
        if (!CHECK(readLine("next")))
            return test_done();
    }
    /* Nothing typed: without waiting, no key. */
    say(_read_kbd(0, 0, 0) == -1 ? "nowait -1\n" : "nowait key\n");

    for (unsigned i = 0; i < PASS_CASES; i++) {
        char sz[200];
        /* _getpass1 finds that standard input is the console. */
        char *psz = i % 2 ? _getpass1("Secret:") : getpass("Secret:");
        CHECK(psz && strlen(psz) <= 128);
        strcpy(sz, "secret [");
        strcat(sz, psz ? psz : "(null)");
        strcat(sz, "]\n");
        say(sz);
        CHECK_EQ(keyboardMask(), fsMask);
        if (!CHECK(readLine("next")))
            return test_done();
    }
    return test_done();
}
