/* getcwd's buffer rules against the host's: a buffer exactly the size of the result and its NUL,
   one byte short, size 0, and a new block of a given size or of the result's. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "compare.h"

static void outcome(const char *pszCase, const char *pszResult, const char *pszWant)
{
    out_str(pszCase);
    out_str(" ");
    if (!pszResult)
        out_str(errno == ERANGE ? "ERANGE" : errno == EINVAL ? "EINVAL" : "other error");
    else
        out_str(strcmp(pszResult, pszWant) ? "wrong text" : "ok");
    out_nl();
}

int main(void)
{
    char *pszCwd = getcwd(NULL, 0);
    if (!pszCwd)
        return 1;
    size_t cch = strlen(pszCwd);
    char sz[512];
    outcome("exact buffer", getcwd(sz, cch + 1), pszCwd);
    errno = 0;
    outcome("buffer one byte short", getcwd(sz, cch), pszCwd);
    errno = 0;
    outcome("buffer of size 0", getcwd(sz, 0), pszCwd);
    errno = 0;
    char *psz = getcwd(NULL, cch);
    outcome("new block one byte short", psz, pszCwd);
    psz = getcwd(NULL, cch + 1);
    outcome("new block of the exact size", psz, pszCwd);
    free(psz);
    psz = getcwd(NULL, 500);
    outcome("new block larger than needed", psz, pszCwd);
    free(psz);
    free(pszCwd);
    return 0;
}
