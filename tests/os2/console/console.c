/*
 * The console's keyboard and video services on a terminal, driven by
 * ptydrive (a host program on the terminal's other side).  Each step is a
 * line on the terminal: "ready" before a key is read, "key CC SS FF" with
 * the key record, then the driver's "next" line read in the terminal's
 * line mode; "mode C R" for the window.
 */
#include <os2.h>
#include "harness.h"
#include "os2/poked.h"
#include "os2api/console16.h"
#include "keys.h"

static ULONG g_fpCharIn, g_fpGet, g_fpSet, g_fpMode;

static void say(const char *psz)
{
    ULONG cb, cch = 0;
    while (psz[cch])
        cch++;
    DosWrite(1, (PVOID)psz, cch, &cb);
}

static char *hex2(char *pch, unsigned u)
{
    *pch++ = "0123456789abcdef"[(u >> 4) & 15];
    *pch++ = "0123456789abcdef"[u & 15];
    return pch;
}

/* A line of the driver, read in the terminal's line mode. */
static int readLine(const char *pszWant)
{
    char ab[64];
    ULONG cb = 0, i = 0;
    if (DosRead(0, ab, sizeof(ab), &cb) != NO_ERROR)
        return 0;
    while (pszWant[i] && i < cb && ab[i] == pszWant[i])
        i++;
    return !pszWant[i] && i + 1 == cb && ab[i] == '\n';
}

static ULONG record(ULONG fp16, void *pv)
{
    return callRecord16(fp16, pv, 0);
}

static ULONG charIn(KBDKEYINFO *pKey, USHORT fWait)
{
    return callCharIn16(g_fpCharIn, pKey, fWait);
}

static APIRET waitForKey(void *pv)
{
    return charIn((KBDKEYINFO *)pv, IO_WAIT);
}

static void sayMode(void)
{
    VIOMODEINFO mode;
    char sz[32], *pch = sz;
    mode.cb = sizeof(mode);
    CHECK_EQ(record(g_fpMode, &mode), NO_ERROR);
    *pch++ = 'm', *pch++ = 'o', *pch++ = 'd', *pch++ = 'e', *pch++ = ' ';
    pch = test_num_text(pch, mode.col);
    *pch++ = ' ';
    pch = test_num_text(pch, mode.row);
    *pch++ = '\n';
    *pch = '\0';
    say(sz);
}

int main(void)
{
    g_fpCharIn = entry16("KBDCALLS", ORD_KBDCHARIN);
    g_fpGet = entry16("KBDCALLS", ORD_KBDGETSTATUS);
    g_fpSet = entry16("KBDCALLS", ORD_KBDSETSTATUS);
    g_fpMode = entry16("VIOCALLS", ORD_VIOGETMODE);
    if (!CHECK(g_fpCharIn && g_fpGet && g_fpSet && g_fpMode))
        return test_done();

    /* The window, and the same after the driver changed it. */
    sayMode();
    CHECK(readLine("resized"));
    sayMode();

    KBDINFO info = {sizeof(KBDINFO), 0, 0, 0, 0};
    CHECK_EQ(record(g_fpGet, &info), NO_ERROR);
    USHORT fsMaskStart = info.fsMask;
    for (unsigned i = 0; i < KEY_CASES; i++) {
        const struct KeyCase *pCase = &g_aKeyCases[i];
        KBDINFO set = {sizeof(KBDINFO), (USHORT)(pCase->fBinary ? KEYBOARD_BINARY_MODE : KEYBOARD_ASCII_MODE), 0, 0, 0};
        CHECK_EQ(record(g_fpSet, &set), NO_ERROR);
        for (unsigned k = 0; k < pCase->cKeys; k++) {
            KBDKEYINFO key;
            char sz[32], *pch = sz;
            say("ready\n");
            CHECK_EQ(charIn(&key, IO_WAIT), NO_ERROR);
            *pch++ = 'k', *pch++ = 'e', *pch++ = 'y', *pch++ = ' ';
            pch = hex2(pch, key.chChar);
            *pch++ = ' ';
            pch = hex2(pch, key.chScan);
            *pch++ = ' ';
            pch = hex2(pch, key.fbStatus);
            *pch++ = '\n';
            *pch = '\0';
            say(sz);
            if (!CHECK(readLine("next")))
                return test_done();
        }
    }
    info.fsMask = fsMaskStart;
    CHECK_EQ(record(g_fpSet, &info), NO_ERROR);

    /* Nothing typed: without waiting, no complete character. */
    KBDKEYINFO key;
    key.fbStatus = 0xff;
    CHECK_EQ(charIn(&key, IO_NOWAIT), NO_ERROR);
    CHECK_EQ(key.fbStatus & KBDTRF_FINAL_CHAR_IN, 0);
    /* An endless wait ends with a poke; the terminal is left as it was. */
    CHECK_EQ(poked_call(waitForKey, &key), ERROR_INTERRUPT);
    say("poked\n");
    CHECK(readLine("next"));
    return test_done();
}
