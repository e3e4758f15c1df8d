/*
 * The high-memory-safe OS/2 calls: the OS/2 services of the same names for
 * arguments that may lie above 512 MB.  They take the same arguments and
 * return the same code, or ERROR_NOT_ENOUGH_MEMORY (service not called)
 * when the low heap has no room for a copy.
 */
#ifndef _SYS_SAFE_H_
#define _SYS_SAFE_H_

#include <os2.h>

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif
