/*
 * Secrets read from standard input (a file here): the editing keys, the
 * limit of 128 characters, and the end of the input ending the secret and
 * every later call at once.  The prompts and line ends go to stderr.
 */
#include <stdlib.h>
#include <string.h>
#include "harness.h"

/* Puts files in place of standard input and standard error, then reads secrets through _getpass1
   and _getpass2 in turn. The answers are copied first and compared once handle 2 is restored;
   after that the captured prompts are read back and checked. */
static const char g_achInput[] =
    "ab\x08" "c\n"
    "wrong\x15xyz\r"
    "abc\x1b" "def\n"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
    "\x7f\x7fok\n"
    "tail";

/* The last two entries are calls made after the input has run out: "tail" ends without a line end,
   and the calls after it give empty secrets. */
static const char *const g_apszSecrets[] = {
    "ac", "xyz", "def",
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
    "ok", "tail", "", "",
};
#define SECRETS (sizeof(g_apszSecrets) / sizeof(g_apszSecrets[0]))

static HFILE makeFile(const char *pszName, const void *pv, ULONG cb)
{
    HFILE hf;
    ULONG ulAction, cbDone;
    if (DosOpen(pszName, &hf, &ulAction, 0, 0, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0))
        return (HFILE)-1;
    DosWrite(hf, (PVOID)pv, cb, &cbDone);
    /* Goes back to the start, since the write left the position at the end and reading would find
       nothing. */
    DosSetFilePtr(hf, 0, FILE_BEGIN, &cbDone);
    return hf;
}

int main(void)
{
    HFILE hIn = makeFile("console_getpass_stdin.in", g_achInput, sizeof(g_achInput) - 1);
    HFILE hErr = makeFile("console_getpass_stdin.err", "", 0);
    HFILE hZero = 0, hTwo = 2, hSaved = (HFILE)-1;
    /* A target of 0 replaces that handle, while (HFILE)-1 asks for a new one. */
    if (!CHECK(hIn != (HFILE)-1 && hErr != (HFILE)-1) || !CHECK_EQ(DosDupHandle(hIn, &hZero), NO_ERROR)
        || !CHECK_EQ(DosDupHandle(2, &hSaved), NO_ERROR))
        return test_done();

    static char s_aszGot[SECRETS][200];
    DosDupHandle(hErr, &hTwo);
    for (unsigned i = 0; i < SECRETS; i++) {
        char *psz = i % 2 ? _getpass1("P:") : _getpass2("Q:", 0);
        strcpy(s_aszGot[i], psz ? psz : "(null)");
    }
    DosDupHandle(hSaved, &hTwo);

    for (unsigned i = 0; i < SECRETS; i++)
        CHECK_STR(s_aszGot[i], g_apszSecrets[i]);
    char achErr[256], achWant[256] = "";
    ULONG cb = 0;
    /* Handle 2 shared this file position, which now stands behind the prompts. */
    DosSetFilePtr(hErr, 0, FILE_BEGIN, &cb);
    CHECK_EQ(DosRead(hErr, achErr, sizeof(achErr) - 1, &cb), NO_ERROR);
    achErr[cb] = '\0';
    for (unsigned i = 0; i < SECRETS; i++)
        strcat(achWant, i % 2 ? "P:\r\r\n" : "Q:\r\r\n");   /* CR LF through the text mode */
    CHECK_STR(achErr, achWant);
    DosClose(hErr);
    DosClose(hIn);
    DosDelete("console_getpass_stdin.in");
    DosDelete("console_getpass_stdin.err");
    return test_done();
}
