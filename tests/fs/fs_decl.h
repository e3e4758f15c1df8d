/* What the file-system tests share: the back ends they call and small helpers. */
#ifndef FS_DECL_H
#define FS_DECL_H
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "../core/startup/child.h"

int __libc_Back_fsDirCurrentGet(char *pszPath, unsigned cbPath, char chDrive, int fFlags);
int __libc_Back_fsDriveDefaultGet(char *pchDrive);

static void report(const char *pszWhat, const char *psz)
{
    test_write("    ");
    test_write(pszWhat);
    test_write(" \"");
    test_write(psz ? psz : "(null)");
    test_write("\"\n");
}

/* Runs this program again with one argument and an environment of the given "NAME=value"
   strings (LOGFILES comes along); the child's exit code, or -1 when it could not start. */
static int run_child_env(const char *pszArg, const char *const *papszEnv)
{
    static char achEnv[4096];
    unsigned off = 0, i;
    extern char *getenv(const char *) __asm__("_std_getenv");
    const char *pszLog = getenv("LOGFILES");
    if (pszLog) {
        memcpy(achEnv, "LOGFILES=", 9);
        strcpy(achEnv + 9, pszLog);
        off = 9 + (unsigned)strlen(pszLog) + 1;
    }
    for (i = 0; papszEnv && papszEnv[i]; i++) {
        unsigned cb = (unsigned)strlen(papszEnv[i]) + 1;
        if (off + cb + 1 > sizeof(achEnv))
            return -1;
        memcpy(achEnv + off, papszEnv[i], cb);
        off += cb;
    }
    achEnv[off] = '\0';
    RESULTCODES res = {0, 0};
    if (child_run(pszArg, (unsigned)strlen(pszArg), achEnv, &res) != NO_ERROR)
        return -1;
    return (int)res.codeResult;
}

#endif
