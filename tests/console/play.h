/*
 * The terminal's side of the console input test (built into ptydrive):
 * the window and its change, the keys of each _read_kbd case, the secrets
 * of each getpass case.  getpass must leave its prompt line as it is: no
 * character of the secret is echoed.
 */
#include "cases.h"

/* A later part of a secret goes out once the program has taken what came
   before: the terminal has been raw for a while (between two keys it is
   raw only for a moment). */
static void sendWhenRaw(const char *psz, const char *pszWhat, int fLater)
{
    for (unsigned cTries = 0;; cTries++) {
        if (!waitRaw() || cTries == 100) {
            fail("%s: the terminal did not become raw", pszWhat);
            break;
        }
        if (!fLater)
            break;
        usleep(100000);
        if (!(localModes() & (ICANON | ECHO)))
            break;
    }
    send(psz, strlen(psz));
}

static void drive(void)
{
    char sz[256];
    snprintf(sz, sizeof(sz), "size %u %u", CONSOLE_COLS_FIRST, CONSOLE_ROWS_FIRST);
    if (!expectLine(sz))
        return;
    setWindow(CONSOLE_COLS_SECOND, CONSOLE_ROWS_SECOND);
    sendLine("resized");
    snprintf(sz, sizeof(sz), "size %u %u", CONSOLE_COLS_SECOND, CONSOLE_ROWS_SECOND);
    expectLine(sz);

    for (unsigned i = 0; i < KBD_CASES; i++) {
        const struct KbdCase *pCase = &g_aKbdCases[i];
        if (!expectLine("ready"))
            return;
        if (!waitRaw()) {
            fail("%s: the terminal did not become raw", pCase->pszWhat);
            return;
        }
        send(pCase->pchSend, pCase->cbSend);
        char *pch = sz;
        if (pCase->fEcho)
            *pch++ = (char)pCase->aiResults[0];
        pch += sprintf(pch, "got");
        for (unsigned k = 0; k < pCase->cCalls; k++)
            pch += sprintf(pch, " %d", pCase->aiResults[k]);
        if (!expectLine(sz))
            fprintf(stderr, "    in %s\n", pCase->pszWhat);
        checkLineMode(pCase->pszWhat);
        sendLine("next");
    }
    expectLine("nowait -1");

    for (unsigned i = 0; i < PASS_CASES; i++) {
        const struct PassCase *pCase = &g_aPassCases[i];
        for (unsigned k = 0; k < 3 && pCase->apszSend[k]; k++)
            sendWhenRaw(pCase->apszSend[k], pCase->pszWhat, k > 0);
        /* getpass ends with CR LF, which standard error's text mode writes
           as CR CR LF and the terminal turns into CR CR CR LF. */
        if (!expectLine("Secret:\r\r"))
            fprintf(stderr, "    in %s\n", pCase->pszWhat);
        snprintf(sz, sizeof(sz), "secret [%s]", pCase->pszSecret);
        if (!expectLine(sz))
            fprintf(stderr, "    in %s\n", pCase->pszWhat);
        checkLineMode(pCase->pszWhat);
        sendLine("next");
    }
}
