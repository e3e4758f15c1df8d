// EA descriptors and files: enumerating, reading and writing all EAs.
#include "ea.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

using namespace ea;

namespace {

constexpr unsigned kcbEnumStep = 128 * 1024;
constexpr unsigned kcbListStep = 512;

// A GEA2 or FEA2 list under construction in malloc memory.
struct ListBuilder {
    unsigned char *pb = nullptr;
    unsigned cb = 0;        // used, cbList included
    unsigned cbMax = 0;
    unsigned offLast = 0;   // the last entry, 0 before the first

    ~ListBuilder() { free(pb); }

    // Room for an entry of cbEntry bytes at the end: its address, or NULL
    // (ENOMEM).  The entry is zeroed and linked behind the last one.
    unsigned char *append(unsigned cbEntry)
    {
        if (!pb)
            cb = 4;
        if (cb + cbEntry > cbMax) {
            unsigned cbNew = cbMax + kcbListStep;
            while (cbNew - cb < cbEntry)
                cbNew += kcbListStep;
            unsigned char *pbNew = (unsigned char *)realloc(pb, cbNew);
            if (!pbNew) {
                errno = ENOMEM;
                return nullptr;
            }
            pb = pbNew;
            cbMax = cbNew;
        }
        unsigned char *pbEntry = pb + cb;
        memset(pbEntry, 0, cbEntry);
        if (offLast)
            *(ULONG *)(pb + offLast) = cb - offLast;
        offLast = cb;
        cb += cbEntry;
        return pbEntry;
    }

    // Ends the list: the last entry's next offset is 0, cbList the size.
    void close() { *(ULONG *)pb = cb; }
    bool empty() const { return !offLast; }
};

// What _ead_read gathers while enumerating.
struct ReadState {
    ListBuilder gea;
    int cEAs = 0;
    unsigned cchNames = 0;
    unsigned cbValues = 0;
    unsigned cbFea2 = 4;
};

int addGea(_ead, const DENA2 *pDena, void *pv)
{
    ReadState *pState = (ReadState *)pv;
    unsigned char *pb = pState->gea.append(gea2Size(pDena->cbName));
    if (!pb)
        return -1;
    GEA2 *pGea = (GEA2 *)pb;
    pGea->cbName = pDena->cbName;
    memcpy(pGea->szName, pDena->szName, pDena->cbName + 1);
    pState->cEAs++;
    pState->cchNames += pDena->cbName;
    pState->cbValues += pDena->cbValue;
    pState->cbFea2 += fea2Size(pDena->cbName, pDena->cbValue);
    return 0;
}

// What _ead_write gathers: deleting entries for the file's EAs that the
// descriptor does not hold.
struct WriteState {
    ListBuilder fea;
};

int addDeletion(_ead ead, const DENA2 *pDena, void *pv)
{
    for (int i = 0; i < ead->count; i++)
        if (!strcmp(ead->index[i]->szName, pDena->szName))
            return 0;
    unsigned char *pb = ((WriteState *)pv)->fea.append(fea2Size(pDena->cbName, 0));
    if (!pb)
        return -1;
    FEA2 *pFea = (FEA2 *)pb;
    pFea->cbName = pDena->cbName;
    memcpy(pFea->szName, pDena->szName, pDena->cbName + 1);
    return 0;
}

}  // namespace

extern "C" {

int _ead_enum(_ead ead, const char *pszPath, int hFile, int (*pfn)(_ead, const struct _DENA2 *, void *), void *pvArg)
{
    HFILE h = HFILE(hFile);
    ULONG ulRefType = pszPath ? ENUMEA_REFTYPE_PATH : ENUMEA_REFTYPE_FHANDLE;
    PVOID pvFile = pszPath ? (PVOID)pszPath : (PVOID)&h;
    unsigned cbBuf = kcbEnumStep;
    unsigned char *pbBuf = (unsigned char *)_lrealloc(nullptr, cbBuf);
    if (!pbBuf) {
        errno = ENOMEM;
        return -1;
    }
    int rc = 0;
    for (ULONG iEntry = 1;;) {
        ULONG cEntries = ULONG(-1);
        APIRET rcOs2 = SafeDosEnumAttribute(ulRefType, pvFile, iEntry, pbBuf, cbBuf, &cEntries, ENUMEA_LEVEL_NO_VALUE);
        if (rcOs2 == ERROR_BUFFER_OVERFLOW) {
            unsigned char *pbNew = (unsigned char *)_lrealloc(pbBuf, cbBuf + kcbEnumStep);
            if (!pbNew) {
                errno = ENOMEM;
                rc = -1;
                break;
            }
            pbBuf = pbNew;
            cbBuf += kcbEnumStep;
            continue;
        }
        if (rcOs2) {
            rc = fail(rcOs2);
            break;
        }
        if (!cEntries)
            break;
        const DENA2 *pDena = (const DENA2 *)pbBuf;
        for (ULONG i = 0; i < cEntries && rc == 0; i++) {
            if (pfn(ead, pDena, pvArg) < 0)
                rc = -1;
            pDena = (const DENA2 *)((const unsigned char *)pDena + pDena->oNextEntryOffset);
        }
        if (rc)
            break;
        iEntry += cEntries;
    }
    free(pbBuf);
    return rc;
}

// A failure leaves the descriptor empty.
int _ead_read(_ead ead, const char *pszPath, int hFile)
{
    _ead_clear(ead);
    ReadState state;
    if (_ead_enum(ead, pszPath, hFile, addGea, &state))
        return -1;
    if (state.gea.empty())
        return 0;
    state.gea.close();
    if (_ead_size_buffer(ead, int(state.cbFea2)))
        return -1;
    ead->buffer->cbList = state.cbFea2;
    EAOP2 eaop = {(PGEA2LIST)state.gea.pb, ead->buffer, 0};
    APIRET rc = queryEAs(pszPath, hFile, &eaop);
    if (rc) {
        ead->buffer->cbList = 4;
        return fail(rc);
    }
    int c = fea2Count(bytes(ead->buffer), ead->buffer->cbList);
    if (c < 0) {
        ead->buffer->cbList = 4;
        errno = EINVAL;
        return -1;
    }
    if (_ead_make_index(ead, c))
        return -1;
    ead->count = c;
    ead->total_value_size = int(state.cbValues);
    ead->total_name_len = int(state.cchNames);
    return 0;
}

// Without merging, the file's EAs that the descriptor does not hold are
// deleted first; a failure later leaves them deleted.
int _ead_write(_ead ead, const char *pszPath, int hFile, int fFlags)
{
    if (!(fFlags & _EAD_MERGE)) {
        WriteState state;
        if (_ead_enum(ead, pszPath, hFile, addDeletion, &state))
            return -1;
        if (!state.fea.empty()) {
            state.fea.close();
            if (_ea_write(pszPath, hFile, (PFEA2LIST)state.fea.pb))
                return -1;
        }
    }
    if (ead->count && _ea_write(pszPath, hFile, ead->buffer))
        return -1;
    return 0;
}

}  // extern "C"
