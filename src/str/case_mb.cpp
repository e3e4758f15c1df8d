// Case-insensitive comparison and case mapping in a multibyte code set.
//
// Where both sides hold a one-byte character the bytes are compared through
// the case map, as in a single-byte code set.  Anywhere else each side's
// next character is converted to one UCS-2 code and lower-cased by the
// locale; a side whose bytes do not convert counts as its byte value and
// moves on by one byte.  No side is read past its terminator (strings) or
// its count, even when its characters are longer than the other side's.
#include "mbcs.h"

namespace str::mb {

namespace {

// One character of a side as a compared code; *pcbUsed gets the bytes it
// took.  An empty window is the end of the side, which reads as 0.
unsigned nextCode(const uint8_t *pb, size_t cbWindow, size_t *pcbUsed)
{
    if (!cbWindow) {
        *pcbUsed = 0;
        return 0;
    }
    UniChar uc;
    size_t cbUsed = __libc_ucs2To((UconvObject)__libc_GLocaleCtype.uobj, (const char *)pb, cbWindow, &uc);
    if (!cbUsed) {
        *pcbUsed = 1;
        return *pb;
    }
    *pcbUsed = cbUsed;
    return UniTransLower((LocaleObject)__libc_GLocaleCtype.lobj, uc);
}

// The bytes a side's next character may be converted from.
size_t window(const uint8_t *pb, size_t cbLeft, Bound bound)
{
    switch (bound) {
    case Bound::String:
        return __strnlen((const char *)pb, 3);
    case Bound::CountedString:
        return __strnlen((const char *)pb, cbLeft);
    case Bound::Memory:
        break;
    }
    return cbLeft;
}

template <UniChar (*pfnMap)(LocaleObject, UniChar)>
int mapUnits(UniChar *pucs, void *pvLobj)
{
    for (; *pucs; pucs++)
        *pucs = pfnMap((LocaleObject)pvLobj, *pucs);
    return 1;
}

}  // namespace

// The count belongs to the first side: it shrinks by the bytes the first
// side's characters take.  The second side keeps a count of its own so
// that longer characters there cannot carry it past its end.
int compare(const uint8_t *pb1, const uint8_t *pb2, size_t cb, Bound bound)
{
    const unsigned char *pauchLower = __libc_GLocaleCtype.auchLower;
    const unsigned char *pau2Prefixes = __libc_GLocaleCtype.au2MBCSPrefixs;
    const bool fString = bound != Bound::Memory;
    size_t cb1 = cb, cb2 = cb;
    while (cb1) {
        uint8_t b1 = *pb1, b2 = cb2 ? *pb2 : 0;
        int iDiff;
        if (cb2 && isSingle(pau2Prefixes, b1) && isSingle(pau2Prefixes, b2)) {
            iDiff = (int)pauchLower[b1] - (int)pauchLower[b2];
            if (iDiff || (fString && (!b1 || !b2)))
                return iDiff;
            pb1++, pb2++, cb1--, cb2--;
            continue;
        }
        size_t cbUsed1, cbUsed2;
        unsigned uc1 = nextCode(pb1, window(pb1, cb1, bound), &cbUsed1);
        unsigned uc2 = nextCode(pb2, window(pb2, cb2, bound), &cbUsed2);
        iDiff = (int)uc1 - (int)uc2;
        if (iDiff || (fString && (!b1 || !b2)))
            return iDiff;
        pb1 += cbUsed1, cb1 -= cbUsed1;
        pb2 += cbUsed2, cb2 -= cbUsed2;
    }
    return 0;
}

void mapCase(char *psz, bool fUpper)
{
    const __libc_LocaleCtype &ct = __libc_GLocaleCtype;
    const unsigned char *pauchMap = fUpper ? ct.auchUpper : ct.auchLower;
    uint8_t *pb = (uint8_t *)psz;
    for (; *pb && isSingle(ct.au2MBCSPrefixs, *pb); pb++)
        *pb = pauchMap[*pb];
    if (*pb)
        __libc_ucs2Do((UconvObject)ct.uobj, (char *)pb, ct.lobj,
                      fUpper ? mapUnits<UniTransUpper> : mapUnits<UniTransLower>);
}

}  // namespace str::mb
