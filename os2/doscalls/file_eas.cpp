// Extended attributes: checking the lists callers pass, writing them, and
// answering queries and enumerations.
//
// EA names compare without regard to case: they are kept in upper case.
// An EA is kept with its flag byte in front of its value, so FEA_NEEDEA
// comes back as it was set.  Lists are read byte by byte: their values
// need not be aligned.
#include "fs_meta.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace layer::fs {

namespace {

inline ULONG rd32(const uint8_t *pb)
{
    ULONG u;
    memcpy(&u, pb, 4);
    return u;
}

inline void wr32(uint8_t *pb, ULONG u)
{
    memcpy(pb, &u, 4);
}

inline USHORT rd16(const uint8_t *pb)
{
    return USHORT(pb[0] | pb[1] << 8);
}

// The host's name of an EA: the prefix and the name in upper case.
void xattrName(const char *pch, size_t cch, char *psz)
{
    // The caller's buffer must hold the prefix, the name and a NUL; nothing is checked here. Only
    // a to z are folded, other bytes pass unchanged.
    memcpy(psz, kszEaPrefix, kcchEaPrefix);
    for (size_t i = 0; i < cch; i++)
        psz[kcchEaPrefix + i] = pch[i] >= 'a' && pch[i] <= 'z' ? char(pch[i] - 32) : pch[i];
    psz[kcchEaPrefix + cch] = '\0';
}

// The bytes are unsigned, so those from 0x80 up are accepted; only control characters below 0x20
// are refused.
APIRET checkName(const uint8_t *pbName, size_t cchName)
{
    if (!cchName || cchName > kcchMaxEaName)
        return ERROR_INVALID_EA_NAME;
    for (size_t i = 0; i < cchName; i++)
        if (pbName[i] < 0x20)
            return ERROR_INVALID_EA_NAME;
    return NO_ERROR;
}

// Walks the entries of a GEA2 or FEA2 list: offHeader is where the name
// length sits, offName where the name starts.  fn(off) checks an entry and
// gives its minimum size (0 when it is bad, with *prc set).
template <typename F>
APIRET walkList(const uint8_t *pb, ULONG *poError, F fn)
{
    ULONG cbList = rd32(pb);
    *poError = 0;
    // The list's size counts its own 4 bytes, so exactly 4 is a valid empty list.
    if (cbList < 4)
        return ERROR_EA_LIST_INCONSISTENT;
    for (ULONG off = 4; off < cbList;) {
        APIRET rc = NO_ERROR;
        // fn must prove that the entry lies inside the list before anything more of it is read;
        // the link below relies on that.
        ULONG cbEntry = fn(off, cbList, &rc);
        if (!cbEntry) {
            *poError = off;
            return rc;
        }
        ULONG oNext = rd32(pb + off);
        if (!oNext)
            break;
        // A link may neither point back into its own entry nor reach the list's end. With cbList
        // 40, off 4 and a 14-byte entry, links from 14 to 35 pass. Comparing with cbList - off
        // avoids an overflow of off + oNext.
        if (oNext < cbEntry || oNext >= cbList - off) {
            *poError = off;
            return ERROR_EA_LIST_INCONSISTENT;
        }
        off += oNext;
    }
    return NO_ERROR;
}

}  // namespace

APIRET eaCheckList(const FEA2LIST *pList, ULONG *poError)
{
    const uint8_t *pb = reinterpret_cast<const uint8_t *>(pList);
    return walkList(pb, poError, [pb](ULONG off, ULONG cbList, APIRET *prc) -> ULONG {
        // 8 bytes of header and the name's NUL are the least an entry can have; with fewer, the
        // lengths could not be read.
        if (cbList - off < 9) {
            *prc = ERROR_EA_LIST_INCONSISTENT;
            return 0;
        }
        size_t cchName = pb[off + 5], cbValue = rd16(pb + off + 6);
        ULONG cbEntry = ULONG(8 + cchName + 1 + cbValue);
        // The size is tested first, so the NUL behind the name is read only when it lies inside
        // the list. A 4-character name with a 10-byte value needs 8 + 4 + 1 + 10 = 23 bytes.
        if (cbEntry > cbList - off || pb[off + 8 + cchName]) {
            *prc = ERROR_EA_LIST_INCONSISTENT;
            return 0;
        }
        if ((*prc = checkName(pb + off + 8, cchName)) != NO_ERROR)
            return 0;
        return cbEntry;
    });
}

APIRET eaCheckRequest(const GEA2LIST *pReq, ULONG *poError)
{
    const uint8_t *pb = reinterpret_cast<const uint8_t *>(pReq);
    return walkList(pb, poError, [pb](ULONG off, ULONG cbList, APIRET *prc) -> ULONG {
        // A request entry has no flag byte or value length: the name length is at 4 and the name
        // at 5, so 6 bytes are the minimum.
        if (cbList - off < 6) {
            *prc = ERROR_EA_LIST_INCONSISTENT;
            return 0;
        }
        size_t cchName = pb[off + 4];
        ULONG cbEntry = ULONG(5 + cchName + 1);
        if (cbEntry > cbList - off || pb[off + 5 + cchName]) {
            *prc = ERROR_EA_LIST_INCONSISTENT;
            return 0;
        }
        if ((*prc = checkName(pb + off + 5, cchName)) != NO_ERROR)
            return 0;
        return cbEntry;
    });
}

APIRET eaSetList(const Target &t, const struct statx &stx, const FEA2LIST *pList, ULONG *poError)
{
    // The whole list is checked before the first change, so a malformed one changes nothing. A
    // host failure later leaves the entries before it written.
    if (APIRET rc = eaCheckList(pList, poError))
        return rc;
    const uint8_t *pb = reinterpret_cast<const uint8_t *>(pList);
    ULONG cbList = rd32(pb);
    uint8_t *pbValue = static_cast<uint8_t *>(malloc(kcbMaxValue + 1));
    if (!pbValue)
        return ERROR_NOT_ENOUGH_MEMORY;
    APIRET rc = NO_ERROR;
    for (ULONG off = 4; off < cbList && !rc;) {
        size_t cchName = pb[off + 5], cbValue = rd16(pb + off + 6);
        char szXattr[kcchEaPrefix + 256];
        xattrName(reinterpret_cast<const char *>(pb + off + 8), cchName, szXattr);
        int r;
        // Setting an empty value deletes the EA.
        if (!cbValue)
            r = hostRemoveEA(t, szXattr);
        else {
            pbValue[0] = pb[off + 4];
            memcpy(pbValue + 1, pb + off + 9 + cchName, cbValue);
            r = hostSetEA(t, szXattr, pbValue, cbValue + 1);
        }
        if (r != 0) {
            rc = hostEaError(errno);
            *poError = off;
        }
        ULONG oNext = rd32(pb + off);
        if (!oNext)
            break;
        off += oNext;
    }
    free(pbValue);
    // Also after a failure, since earlier entries may have changed the file's EAs already.
    metaForget(stx);
    return rc;
}

// The caller holds the metadata lock and has checked pReq. Every requested name gets an entry,
// with an empty value when the EA is not found or pMeta is null. pOut->cbList is the room on entry
// and the size used on success.
APIRET eaAnswerLocked(const Target &t, const Meta *pMeta, const GEA2LIST *pReq, FEA2LIST *pOut)
{
    const uint8_t *pbReq = reinterpret_cast<const uint8_t *>(pReq);
    uint8_t *pbOut = reinterpret_cast<uint8_t *>(pOut);
    ULONG cbReq = rd32(pbReq), cbRoom = pOut->cbList;
    // This also keeps cbRoom - offOut below from wrapping.
    if (cbRoom < 4)
        return ERROR_BUFFER_OVERFLOW;
    uint8_t *pbLarge = nullptr;             // for values the record does not hold
    APIRET rc = NO_ERROR;
    ULONG offOut = 4, offPrev = 0;
    // Requests mostly name the EAs in the order they were written: each
    // name is looked for from behind the last one found.
    const uint8_t *pbFrom = pMeta ? pMeta->pbData : nullptr;
    const uint8_t *pbEnd = pMeta ? pMeta->pbData + pMeta->cbData : nullptr;
    for (ULONG off = 4; off < cbReq && !rc;) {
        size_t cchName = pbReq[off + 4];
        char szName[256];
        xattrName(reinterpret_cast<const char *>(pbReq + off + 5), cchName, szName);
        const char *pszName = szName + kcchEaPrefix;
        MetaEa ea = {};
        bool fFound = false;
        const uint8_t *pbRec = pbFrom;
        // A clear name bit rules the name out without a search; a set one only means that the
        // records must be compared.
        uint32_t cLeft = pMeta && (pMeta->fNameBits & metaNameBit(pszName, cchName)) ? pMeta->cEAs : 0;
        for (; cLeft; cLeft--) {
            // The search wraps round and ends after cEAs records, so each is seen once: with three
            // EAs and the second found last, the order is third, first, second.
            if (pbRec >= pbEnd)
                pbRec = pMeta->pbData;
            pbRec = metaNext(*pMeta, pbRec, ea);
            if (ea.cchName == cchName && !memcmp(ea.pszName, pszName, cchName)) {
                fFound = true;
                pbFrom = pbRec;
                break;
            }
        }
        const uint8_t *pbValue = ea.pbValue;
        uint16_t cbValue = fFound ? ea.cbValue : 0;
        uint8_t fEA = fFound ? ea.fEA : 0;
        if (fFound && !pbValue) {
            if (!pbLarge && !(pbLarge = static_cast<uint8_t *>(malloc(kcbMaxValue + 1)))) {
                rc = ERROR_NOT_ENOUGH_MEMORY;
                break;
            }
            ssize_t cb = hostGetEA(t, szName, pbLarge, kcbMaxValue + 1);
            // The host's count includes the flag byte. A failed read is answered like an EA that
            // is not there.
            cbValue = cb >= 1 ? uint16_t(cb - 1) : 0;
            fEA = cb >= 1 ? pbLarge[0] : 0;
            pbValue = pbLarge + 1;
        }
        // 9 bytes beside name and value, rounded up to 4: a 4-character name with a 10-byte value
        // takes 24, not 23.
        ULONG cbEntry = ULONG((cchName + cbValue + 12) & ~size_t(3));
        if (cbEntry > cbRoom - offOut) {
            rc = ERROR_BUFFER_OVERFLOW;
            break;
        }
        uint8_t *pbEntry = pbOut + offOut;
        // Zeroing supplies the name's NUL, the padding and the end-of-list link.
        memset(pbEntry, 0, cbEntry);
        pbEntry[4] = fEA;
        pbEntry[5] = uint8_t(cchName);
        pbEntry[6] = uint8_t(cbValue);
        pbEntry[7] = uint8_t(cbValue >> 8);
        memcpy(pbEntry + 8, pszName, cchName);
        if (cbValue)
            memcpy(pbEntry + 9 + cchName, pbValue, cbValue);
        if (offPrev)
            wr32(pbOut + offPrev, offOut - offPrev);
        offPrev = offOut;
        offOut += cbEntry;
        ULONG oNext = rd32(pbReq + off);
        if (!oNext)
            break;
        off += oNext;
    }
    free(pbLarge);
    if (rc)
        return rc;
    pOut->cbList = offOut;
    return NO_ERROR;
}

APIRET eaQueryList(const Target &t, const struct statx &stx, const Drive &drv, const GEA2LIST *pReq,
                   FEA2LIST *pOut, ULONG *poError)
{
    if (APIRET rc = eaCheckRequest(pReq, poError))
        return rc;
    // Held until the answer is complete, because the record is read throughout.
    MetaLock lock;
    const Meta *pMeta = drv.fEAs ? metaGetLocked(t, stx) : nullptr;
    if (drv.fEAs && !pMeta)
        return ERROR_NOT_ENOUGH_MEMORY;
    return eaAnswerLocked(t, pMeta, pReq, pOut);
}

APIRET eaEnum(const Target &t, const struct statx &stx, ULONG iEntry, EaEntry *pEntry, bool *pfEnd)
{
    MetaLock lock;
    const Meta *pMeta = metaGetLocked(t, stx);
    if (!pMeta)
        return ERROR_NOT_ENOUGH_MEMORY;
    MetaEa ea;
    ULONG i = 1;
    // Each call walks from the first record. Past the last one, *pfEnd is set with NO_ERROR and
    // *pEntry stays untouched.
    for (const uint8_t *pbRec = metaNext(*pMeta, nullptr, ea); pbRec; pbRec = metaNext(*pMeta, pbRec, ea), i++)
        if (i == iEntry) {
            memcpy(pEntry->szName, ea.pszName, ea.cchName + 1);
            pEntry->fEA = ea.fEA;
            pEntry->cbValue = ea.cbValue;
            *pfEnd = false;
            return NO_ERROR;
        }
    *pfEnd = true;
    return NO_ERROR;
}

APIRET eaCopyAll(const Target &from, const Target &to, bool fEAs)
{
    char achSmall[2048];
    char *pachList;
    ssize_t cbList = hostListAll(from, achSmall, sizeof(achSmall), &pachList);
    if (cbList < 0) {
        // A source that cannot hold attributes has nothing to copy, which is a success.
        APIRET rc = errno == ENOTSUP ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
        if (pachList != achSmall)
            free(pachList);
        return rc;
    }
    uint8_t *pbValue = static_cast<uint8_t *>(malloc(kcbMaxValue + 1));
    APIRET rc = pbValue ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
    for (const char *psz = pachList; !rc && psz < pachList + cbList; psz += strlen(psz) + 1) {
        // Without fEAs, the prefixed names that eaNameStored accepts are left out and the other
        // prefixed ones are still copied.
        if (strncmp(psz, kszEaPrefix, kcchEaPrefix) != 0
            || (!fEAs && eaNameStored(psz + kcchEaPrefix, strlen(psz + kcchEaPrefix))))
            continue;
        ssize_t cb = hostGetEA(from, psz, pbValue, kcbMaxValue + 1);
        // Values are copied raw, flag byte included. One that cannot be read is skipped, while a
        // failed write ends the copy and leaves the earlier ones in place.
        if (cb >= 0 && hostSetEA(to, psz, pbValue, size_t(cb)) != 0)
            rc = hostEaError(errno);
    }
    free(pbValue);
    if (pachList != achSmall)
        free(pachList);
    return rc;
}

}  // namespace layer::fs
