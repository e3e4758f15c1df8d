/* Runs this program again with one argument, its standard error into a
   file; gives the exit code and what it wrote.  Include after harness.h. */
#ifndef ZARVO_TEST_DB_CHILD_H
#define ZARVO_TEST_DB_CHILD_H

#include <fcntl.h>
#include <process.h>
#include <string.h>
#include <unistd.h>

static int child_stderr(const char *pszSelf, const char *pszArg, const char *pszErrFile, char *pszOut, int cbOut)
{
    char *apsz[3] = {(char *)pszSelf, (char *)pszArg, NULL};
    int fdSaved = dup(2), fd = open(pszErrFile, O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600), rc, cb;
    dup2(fd, 2);
    rc = spawnv(P_WAIT, pszSelf, apsz);
    dup2(fdSaved, 2);
    close(fdSaved);
    cb = (int)pread(fd, pszOut, cbOut - 1, 0);
    pszOut[cb > 0 ? cb : 0] = '\0';
    close(fd);
    unlink(pszErrFile);
    return rc;
}

#endif
