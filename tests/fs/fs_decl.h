/* What the file-system tests share: the back ends they call and small helpers. */
#ifndef FS_DECL_H
#define FS_DECL_H
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "../core/startup/child.h"

int __libc_Back_fsDirCurrentGet(char *pszPath, unsigned cbPath, char chDrive, int fFlags);
int __libc_Back_fsDriveDefaultGet(char *pchDrive);
int __libc_Back_fsPathResolve(const char *pszPath, char *pszBuf, unsigned cbBuf, unsigned fFlags);
int __libc_Back_fsSymlinkRead(const char *pszPath, char *pachBuf, unsigned cbBuf);

/* Makes a file with the contents given (NULL: empty) through the layer; 0 on success. */
static APIRET make_file(const char *pszName, const char *pszText)
{
    HFILE hf;
    ULONG ulAction, cb;
    APIRET rc = DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                        OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0);
    if (rc)
        return rc;
    if (pszText)
        DosWrite(hf, (PVOID)pszText, (ULONG)strlen(pszText), &cb);
    DosClose(hf);
    return NO_ERROR;
}

/* Writes one extended attribute with its raw value bytes (cbValue 0 removes it), as a program
   unaware of the Unix attributes would. */
static APIRET plant_ea(const char *pszPath, const char *pszName, unsigned char fEA, const void *pvValue,
                       unsigned cbValue)
{
    static unsigned char s_ab[512];
    unsigned cchName = (unsigned)strlen(pszName);
    unsigned cbList = 4 + 8 + cchName + 1 + cbValue;
    ULONG ul = cbList;
    memcpy(s_ab, &ul, 4);
    memset(s_ab + 4, 0, 4);
    s_ab[8] = fEA;
    s_ab[9] = (unsigned char)cchName;
    s_ab[10] = (unsigned char)cbValue;
    s_ab[11] = (unsigned char)(cbValue >> 8);
    memcpy(s_ab + 12, pszName, cchName + 1);
    memcpy(s_ab + 12 + cchName + 1, pvValue, cbValue);
    EAOP2 eaop = {0, (PFEA2LIST)s_ab, 0};
    return DosSetPathInfo(pszPath, FIL_QUERYEASIZE, &eaop, sizeof(eaop), 0);
}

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
