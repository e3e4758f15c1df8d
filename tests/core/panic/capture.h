/* Runs this test program again as a child and collects what it wrote to handle 2. */
#ifndef CORE_PANIC_CAPTURE_H
#define CORE_PANIC_CAPTURE_H

#include <os2.h>
#include "../spawn_self.h"

/*
 * Starts the child with pszArg and the environment block pszEnv (NULL:
 * inherit), its handle 2 on the file pszFile, and waits for it.  Fills
 * pchOut with what it wrote (NUL-terminated, cut at cbOut - 1), *pres with
 * its termination and *ppid with its pid.  Returns an OS/2 error or 0.
 */
static APIRET capture_child(const char *pszArg, const char *pszEnv, const char *pszFile, char *pchOut, ULONG cbOut,
                            RESULTCODES *pres, PID *ppid)
{
    HFILE hf, hSaved = 0xFFFFFFFF, h2 = 2;
    ULONG ulAction, cbRead = 0;
    PID pidEnded;
    APIRET rc;
    pchOut[0] = '\0';
    rc = DosOpen(pszFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                 OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0);
    if (rc)
        return rc;
    rc = DosDupHandle(2, &hSaved);
    if (!rc) {
        rc = DosDupHandle(hf, &h2);
        if (!rc)
            rc = spawn_self(pszArg, pszEnv, 1, pres, ppid);
        h2 = 2;
        DosDupHandle(hSaved, &h2);
        DosClose(hSaved);
    }
    if (!rc)
        rc = DosWaitChild(DCWA_PROCESS, DCWW_WAIT, pres, &pidEnded, *ppid);
    if (!rc) {
        ULONG ulPos;
        DosSetFilePtr(hf, 0, FILE_BEGIN, &ulPos);
        rc = DosRead(hf, pchOut, cbOut - 1, &cbRead);
        pchOut[cbRead] = '\0';
    }
    DosClose(hf);
    DosDelete(pszFile);
    return rc;
}

static int str_has(const char *psz, const char *pszPart)
{
    for (; *psz; psz++) {
        unsigned i = 0;
        while (pszPart[i] && psz[i] == pszPart[i])
            i++;
        if (!pszPart[i])
            return 1;
    }
    return !*pszPart;
}

#endif
