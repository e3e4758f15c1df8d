/* What the tests of the high-memory-safe OS/2 calls share. */
#ifndef SAFE_DECL_H
#define SAFE_DECL_H
#include <os2.h>
#include <sys/safe.h>

#define OPEN_NEW_RW (OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS)
#define MODE_RW (OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE)

/* A committed block above 512 MB. */
static void *highBlock(ULONG cb)
{
    PVOID pv = 0;
    if (DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_ANY) != NO_ERROR)
        return 0;
    return pv;
}

static void copyStr(char *pszDst, const char *pszSrc)
{
    while ((*pszDst++ = *pszSrc++) != '\0')
        ;
}
#endif
