/*
 * The predecessor runtime's compatibility entry points: the executable's
 * name, the import of handles, and the traps of unbound calls, whose
 * message a child writes into a pipe on its standard error.
 */
#include <os2.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"
#include "../startup/child.h"

int _execname(char *pszBuf, unsigned cbBuf);
int __imphandle(int h);
int _core(int h);
void _os2_bad(void);
void __nullstub_function(void);
void __um_find_bucket_obsolete(void);

/* Runs this program with the argument, its standard error a pipe: what it
   wrote there, and how it ended. */
static unsigned runTrap(const char *pszMode, char *pach, unsigned cb, RESULTCODES *pres)
{
    HFILE hRead, hWrite, hSaved = (HFILE)-1, hTwo = 2;
    if (DosCreatePipe(&hRead, &hWrite, 4096) || DosDupHandle(2, &hSaved) || DosDupHandle(hWrite, &hTwo))
        return 0;
    APIRET rc = child_run(pszMode, child_strlen(pszMode), NULL, pres);
    DosDupHandle(hSaved, &hTwo);
    DosClose(hSaved);
    DosClose(hWrite);
    ULONG cbRead = 0, cbTotal = 0;
    while (!rc && cbTotal < cb && !DosRead(hRead, pach + cbTotal, cb - cbTotal, &cbRead) && cbRead)
        cbTotal += cbRead;
    DosClose(hRead);
    return rc ? 0 : cbTotal;
}

int main(int argc, char **argv)
{
    if (argc > 1) {
        if (!strcmp(argv[1], "os2bad"))
            _os2_bad();
        if (!strcmp(argv[1], "nullstub"))
            __nullstub_function();
        return 99;
    }

    char szWant[260], sz[260];
    CHECK_EQ(child_self_name(szWant, sizeof(szWant)), NO_ERROR);
    CHECK_EQ(_execname(sz, sizeof(sz)), 0);
    CHECK_STR(sz, szWant);
    /* A buffer too small for the path: -1 and an empty string; none: -1. */
    strcpy(sz, "untouched");
    CHECK_EQ(_execname(sz, 5), -1);
    CHECK_STR(sz, "");
    CHECK_EQ(_execname(sz, 0), -1);

    /* Handles the table knows (it makes records for OS/2 handles on first
       use), and those it does not. */
    HFILE hf;
    ULONG ulAction;
    CHECK_EQ(__imphandle(1), 1);
    CHECK_EQ(DosOpen("core_compat.tmp", &hf, &ulAction, 0, 0, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                     OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0), NO_ERROR);
    CHECK_EQ(__imphandle((int)hf), (int)hf);
    CHECK_EQ(close((int)hf), 0);
    DosDelete("core_compat.tmp");
    CHECK_EQ(__imphandle((int)hf), -1);
    CHECK_EQ(__imphandle(5000), -1);
    CHECK_EQ(__imphandle(-1), -1);
    CHECK_EQ(_core(1), -1);

    static const struct {
        const char *pszMode;
        const char *pszMessage;
        ULONG       ulTerm, ulResult;
    } s_aTraps[] = {
        {"os2bad", "\r\nOS/2 API call not fixed up\r\n", TC_EXIT, 2},
        {"nullstub", "\r\n__stub_function\r\n", TC_KILLPROCESS, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aTraps) / sizeof(s_aTraps[0]); i++) {
        char ach[512];
        RESULTCODES res = {99, 99};
        unsigned cb = runTrap(s_aTraps[i].pszMode, ach, sizeof(ach), &res);
        unsigned cchWant = (unsigned)strlen(s_aTraps[i].pszMessage);
        CHECK(cb >= cchWant);
        CHECK_MEM(ach, s_aTraps[i].pszMessage, cchWant);
        CHECK_EQ(res.codeTerminate, s_aTraps[i].ulTerm);
        CHECK_EQ(res.codeResult, s_aTraps[i].ulResult);
    }
    CHECK(__um_find_bucket_obsolete == __nullstub_function);
    return test_done();
}
