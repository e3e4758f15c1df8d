/* A lazily imported module that cannot be loaded (the system runs without
   UCONV) ends the process with the import failure's message and abort,
   once its first function is called; the other module still serves. */
#include "harness.h"
#include "core/spawn_self.h"
#include <os2uni.h>
#include <string.h>

static void child(void)
{
    UniChar aucName[] = {0};
    UconvObject uobj = 0;
    /* LIBUNI is there. */
    if (UniToupper('a') != 'A')
        DosExit(EXIT_PROCESS, 3);
    UniCreateUconvObject(aucName, &uobj);
    DosExit(EXIT_PROCESS, 4);
}

int main(void)
{
    HFILE hRead, hWrite, hSaved = (HFILE)-1, hErr = 2;
    RESULTCODES res;
    char ach[512];
    ULONG cb = 0, cbRead;
    APIRET rc;
    if (!strcmp(self_arg(), "uconv"))
        child();
    CHECK_EQ(UniTolower('B'), 'b');
    if (!CHECK_EQ(DosCreatePipe(&hRead, &hWrite, 65536), NO_ERROR) || !CHECK_EQ(DosDupHandle(2, &hSaved), NO_ERROR)
        || !CHECK_EQ(DosDupHandle(hWrite, &hErr), NO_ERROR))
        return test_done();
    rc = spawn_self("uconv", NULL, 0, &res, NULL);
    DosDupHandle(hSaved, &hErr);
    DosClose(hSaved);
    DosClose(hWrite);
    while (cb < sizeof(ach) - 1 && DosRead(hRead, ach + cb, sizeof(ach) - 1 - cb, &cbRead) == NO_ERROR && cbRead)
        cb += cbRead;
    ach[cb] = '\0';
    DosClose(hRead);
    CHECK_EQ(rc, NO_ERROR);
    /* The message (whatever the descriptor's text mode made of its line
       ends), then abort's end by SIGABRT. */
    {
        char *pszIn = ach, *pszOut = ach;
        for (; *pszIn; pszIn++)
            if (*pszIn != '\r')
                *pszOut++ = *pszIn;
        *pszOut = '\0';
    }
    static const char s_szMessage[] = "lazy import failure!\ndlopen rc=2 extra=UCONV\n";
    if (!CHECK(!strncmp(ach, s_szMessage, sizeof(s_szMessage) - 1)))
        test_write(ach);
    CHECK(strstr(ach, "SIGABRT") != NULL);
    CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
    return test_done();
}
