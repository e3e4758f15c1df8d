// Enumerating a file's extended attributes: their names, flag bytes and
// value sizes, from entry ulEntry on, as many as are asked for and fit.
// By path the file must not be open with write denied elsewhere.  A drive
// without EAs has none.
#include "fs.h"
#include "strict.h"

#include <string.h>

using namespace layer;
using namespace layer::fs;

// Each entry comes from its own eaEnum call, which takes and releases the metadata lock, so the
// EAs can change between two entries of one enumeration. *pcEntries is the wanted count on the way
// in and the delivered count on a successful return.
extern "C" APIRET APIENTRY DosEnumAttribute(ULONG ulRefType, PVOID pvFile, ULONG ulEntry, PVOID pvBuf, ULONG cbBuf,
                                            PULONG pcEntries, ULONG ulInfoLevel)
{
    if (strictHigh(pvFile, pvBuf, pcEntries))
        return ERROR_INVALID_ADDRESS;
    if (ulInfoLevel != ENUMEA_LEVEL_NO_VALUE)
        return ERROR_INVALID_LEVEL;
    if (!pvFile || !pcEntries || (ulRefType != ENUMEA_REFTYPE_FHANDLE && ulRefType != ENUMEA_REFTYPE_PATH)
        || ulEntry == 0 || (!pvBuf && cbBuf))
        return ERROR_INVALID_PARAMETER;

    Name n;
    Target t = {-1, nullptr};
    struct statx stx;
    Drive drv = {};
    if (ulRefType == ENUMEA_REFTYPE_FHANDLE) {
        HFILE hFile = *static_cast<PHFILE>(pvFile);
        if (!handleValid(hFile) || hostStatFd(int(hFile), stx) != 0)
            return ERROR_INVALID_HANDLE;
        t.fd = int(hFile);
        if (!handleDrive(hFile, drv))
            drv.fEAs = true;                // outside every drive: what the host keeps
    } else {
        if (APIRET rc = resolve(static_cast<PCSZ>(pvFile), n))
            return rc;
        if (!n.fExists)
            return notFound(n);
        if (shareDeniesWrite(n.stx))
            return ERROR_SHARING_VIOLATION;
        t.pszHost = n.szHost;
        stx = n.stx;
        drv = n.drv;
    }

    ULONG cWanted = *pcEntries, cDone = 0;
    PBYTE pbOut = static_cast<PBYTE>(pvBuf);
    PDENA2 pPrev = nullptr;
    ULONG off = 0;
    // Entries count from 1, which is why 0 is refused above. Without EAs on the drive the loop
    // never starts, and the caller gets NO_ERROR with a count of 0.
    for (ULONG iEntry = ulEntry; drv.fEAs && cDone < cWanted; iEntry++) {
        EaEntry e;
        bool fEnd;
        if (APIRET rc = eaEnum(t, stx, iEntry, &e, &fEnd))
            return rc;
        if (fEnd)
            break;
        size_t cchName = strlen(e.szName);
        ULONG cbEntry = ULONG(offsetof(DENA2, szName) + cchName + 1);
        // Only a first entry that does not fit is an error; later the call succeeds with the
        // entries that did fit.
        if (off + cbEntry > cbBuf) {
            if (!cDone)
                return ERROR_BUFFER_OVERFLOW;
            break;
        }
        PDENA2 pEntry = reinterpret_cast<PDENA2>(pbOut + off);
        pEntry->oNextEntryOffset = 0;
        pEntry->fEA = e.fEA;
        pEntry->cbName = BYTE(cchName);
        pEntry->cbValue = e.cbValue;
        memcpy(pEntry->szName, e.szName, cchName + 1);
        // The link is set once the next entry is in the buffer, so the last one keeps 0.
        if (pPrev)
            pPrev->oNextEntryOffset = ULONG(reinterpret_cast<PBYTE>(pEntry) - reinterpret_cast<PBYTE>(pPrev));
        pPrev = pEntry;
        cDone++;
        // Entries start on 4-byte boundaries: a 5-character name takes 8 + 5 + 1 = 14 bytes, and
        // the next entry starts at 16.
        off = (off + cbEntry + 3) & ~3UL;
    }
    *pcEntries = cDone;
    return NO_ERROR;
}
