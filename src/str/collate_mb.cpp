// strcoll and strxfrm in a multibyte code set: the collation of the
// locale's Unicode services.
#include "mbcs.h"
#include <errno.h>

namespace str::mb {

namespace {

// Units of UCS-2 text (both strings of strcoll together) and of a
// collation key kept on the stack; longer ones are allocated.
constexpr size_t kcucStack = 1024;

// Converts the cb bytes at pb to UCS-2 at pucs (room for cb + 1 units: a
// character takes at least one byte) and ends it with a 0 unit; false when
// the bytes do not convert whole.  Nothing needs converting in an empty
// rest.
bool toUcs(const uint8_t *pb, size_t cb, UniChar *pucs)
{
    const void *pvIn = pb;
    size_t cbIn = cb, cucOut = cb, cSubst = 0;
    UniChar *pucsOut = pucs;
    if (cb) {
        int rc = UniUconvToUcs((UconvObject)__libc_gLocaleCollate.uobj, &pvIn, &cbIn, &pucsOut, &cucOut, &cSubst);
        if (rc != UNI_SUCCESS || cbIn)
            return false;
    }
    *pucsOut = 0;
    return true;
}

// The byte key of a string of collation units: three bytes a unit, its
// bits 15-14, 13-7 and 6-0 each plus one, so that no key byte is 0 and
// strcmp of two keys orders them as their units are ordered.
constexpr size_t kcbPerUnit = 3;

template <typename UnitAt>
void storeKey(char *pszDst, size_t cbStore, UnitAt unitAt)
{
    for (size_t i = 0; i < cbStore; i++) {
        unsigned u = unitAt(i / kcbPerUnit);
        unsigned uPart;
        switch (i % kcbPerUnit) {
        case 0: uPart = u >> 14; break;
        case 1: uPart = (u >> 7) & 0x7f; break;
        default: uPart = u & 0x7f; break;
        }
        pszDst[i] = (char)(uPart + 1);
    }
    pszDst[cbStore] = '\0';
}

inline size_t keyBytes(size_t cuc, size_t cb)
{
    size_t cbKey = cuc * kcbPerUnit;
    return cbKey < cb ? cbKey : cb - 1;
}

struct Transform {
    char  *pszDst;
    size_t cb;      // room at pszDst
    size_t cbKey;   // the full key's length, the result
    bool   fDone;   // the text converted
};

int transformUcs(UniChar *pucs, void *pv)
{
    Transform *pT = (Transform *)pv;
    LocaleObject lobj = (LocaleObject)__libc_gLocaleCollate.lobj;
    pT->fDone = true;
    UniChar aucKey[kcucStack];
    size_t cuc = UniStrxfrm(lobj, aucKey, pucs, kcucStack);
    pT->cbKey = cuc * kcbPerUnit;
    if (!pT->cb)
        return 0;
    size_t cbStore = keyBytes(cuc, pT->cb);
    size_t cucStore = (cbStore + kcbPerUnit - 1) / kcbPerUnit;
    UniChar *pucKey = aucKey;
    if (cucStore > kcucStack) {
        pucKey = (UniChar *)_std_malloc(cucStore * sizeof(UniChar));
        if (!pucKey) {
            errno = ENOMEM;
            pT->pszDst[0] = '\0';
            return 0;
        }
        UniStrxfrm(lobj, pucKey, pucs, cucStore);
    }
    storeKey(pT->pszDst, cbStore, [pucKey](size_t i) { return (unsigned)pucKey[i]; });
    if (pucKey != aucKey)
        _std_free(pucKey);
    return 0;
}

}  // namespace

// Equal one-byte characters are passed over; from the first byte that
// differs or is not a character by itself, the rest of both strings in the
// locale's Unicode collation (a multibyte code set has no byte weights,
// and the services order whole strings, as transform keys them).  A side
// whose rest does not convert sorts before the other; when neither
// converts, the bytes of the rests decide, the order that transform keys
// such text by.
int collate(const uint8_t *pb1, const uint8_t *pb2)
{
    const __libc_LocaleCollate &co = __libc_gLocaleCollate;
    for (;; pb1++, pb2++) {
        uint8_t b1 = *pb1, b2 = *pb2;
        if (b1 != b2 || !isSingle(co.au2MBCSPrefixs, b1))
            break;
        if (!b1)
            return 0;
    }

    size_t cb1 = _std_strlen((const char *)pb1), cb2 = _std_strlen((const char *)pb2);
    size_t cuc = cb1 + 1 + cb2 + 1;
    UniChar aucStack[kcucStack];
    UniChar *pucs1 = aucStack;
    if (cuc > kcucStack) {
        pucs1 = (UniChar *)_std_malloc(cuc * sizeof(UniChar));
        if (!pucs1) {
            // Without room for the text the bytes give the order.
            errno = ENOMEM;
            return _std_strcmp((const char *)pb1, (const char *)pb2);
        }
    }
    UniChar *pucs2 = pucs1 + cb1 + 1;
    bool fOk1 = toUcs(pb1, cb1, pucs1), fOk2 = toUcs(pb2, cb2, pucs2);
    int iRet;
    if (fOk1 && fOk2)
        iRet = UniStrcoll((LocaleObject)co.lobj, pucs1, pucs2);
    else if (fOk1 || fOk2)
        iRet = fOk1 ? 1 : -1;
    else
        iRet = _std_strcmp((const char *)pb1, (const char *)pb2);
    if (pucs1 != aucStack)
        _std_free(pucs1);
    return iRet;
}

// The key is the locale's collation key of the text in UCS-2, each unit
// stored as three non-zero bytes.  The result is the full key's length in
// bytes whatever cb is; with cb not 0 at most cb - 1 key bytes and a NUL
// are stored.  Text that does not convert is keyed by its byte values.
size_t transform(char *pszDst, const char *pszSrc, size_t cb)
{
    Transform t = {pszDst, cb, 0, false};
    __libc_ucs2Do((UconvObject)__libc_gLocaleCollate.uobj, (char *)pszSrc, &t, transformUcs);
    if (t.fDone)
        return t.cbKey;
    size_t cch = _std_strlen(pszSrc);
    if (cb)
        storeKey(pszDst, keyBytes(cch, cb), [pszSrc](size_t i) { return (unsigned)(uint8_t)pszSrc[i]; });
    return cch * kcbPerUnit;
}

}  // namespace str::mb
