/* The library's high-memory-safe OS/2 calls, as the tests call them. */
#ifndef SAFE_DECL_H
#define SAFE_DECL_H
#include <os2.h>

APIRET SafeDosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                   ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET SafeDosOpenL(PCSZ pszFileName, PHFILE phf, PULONG pulAction, LONGLONG cbFile, ULONG ulAttribute,
                    ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET SafeDosDupHandle(HFILE hFile, PHFILE phfNew);
APIRET SafeDosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);
APIRET SafeDosQueryFHState(HFILE hFile, PULONG pMode);
APIRET SafeDosQueryNPHState(HFILE hpipe, PULONG pState);
APIRET SafeDosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET SafeDosSetFilePtrL(HFILE hFile, LONGLONG ib, ULONG method, PLONGLONG ibActual);
APIRET SafeDosCreatePipe(PHFILE phfRead, PHFILE phfWrite, ULONG cb);
APIRET SafeDosSetDateTime(PDATETIME pdt);
APIRET SafeDosWaitNPipe(PCSZ pszName, ULONG ulTimeout);
APIRET SafeDosForceDelete(PCSZ pszFile);
APIRET SafeDosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf,
                            PULONG pcEntries, ULONG ulInfoLevel);
APIRET SafeDosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP);
APIRET SafeDosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual);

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
