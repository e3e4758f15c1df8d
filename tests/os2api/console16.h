/* Calling the console's 16-bit services through the thunk, as the runtime does. */
#ifndef OS2API_CONSOLE16_H
#define OS2API_CONSOLE16_H

#include <os2.h>

#pragma pack(push, 1)
/* The argument blocks, in Pascal order: KbdGetStatus, KbdSetStatus and
   VioGetMode take a record and a handle, KbdCharIn a record, the wait flag
   and a handle. */
struct RecordArgs {
    ULONG  cb;
    USHORT h;
    ULONG  fpRecord;
};
struct KeyArgs {
    ULONG  cb;
    USHORT hkbd;
    USHORT fWait;
    ULONG  fpKey;
};
#pragma pack(pop)

/* The 16:16 entry point of a module's ordinal, 0 when there is none. */
static ULONG entry16(const char *pszModule, ULONG ulOrdinal)
{
    HMODULE hmod = 0;
    PFN pfn = 0;
    char szFail[16];
    if (DosLoadModule(szFail, sizeof(szFail), pszModule, &hmod) || DosQueryProcAddr(hmod, ulOrdinal, 0, &pfn))
        return 0;
    return (ULONG)pfn;
}

static ULONG callRecord16(ULONG fp16, void *pvRecord, USHORT h)
{
    struct RecordArgs args = {6, h, DosFlatToSel(pvRecord)};
    return _libc_thunk1(&args, fp16);
}

static ULONG callCharIn16(ULONG fp16, KBDKEYINFO *pKey, USHORT fWait)
{
    struct KeyArgs args = {8, 0, fWait, DosFlatToSel(pKey)};
    return _libc_thunk1(&args, fp16);
}

#endif
