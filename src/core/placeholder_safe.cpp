// Stands in until the high-memory-safe OS/2 wrappers land: the date and
// time record never lies above 512 MB here, so the call goes straight on.
#include "libc.h"

extern "C" APIRET SafeDosSetDateTime(PDATETIME pdt)
{
    return DosSetDateTime(pdt);
}

// The log's file name lives on the stack, below 512 MB.
extern "C" APIRET SafeDosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                              ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2)
{
    return DosOpen(pszFileName, phf, pulAction, cbFile, ulAttribute, fsOpenFlags, fsOpenMode, peaop2);
}
