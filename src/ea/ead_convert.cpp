// Conversions between FEA2 lists (padded, with next offsets) and the
// packed FEA lists of the 16-bit interface.
#include "ea.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

using namespace ea;

namespace {

// The fixed part of a packed FEA entry: fEA, cbName, cbValue.
constexpr unsigned kcbFeaHeader = 4;

}  // namespace

extern "C" {

// The result is one malloc block that the caller must free. A first pass sums the packed sizes and
// a second copies the entries, so the block is allocated once at its final size. NULL comes with
// EINVAL for a malformed list or ENOMEM.
void *_ead_fea2list_to_fealist(const void *pvList)
{
    const unsigned char *pbIn = (const unsigned char *)pvList;
    unsigned cbIn = ((const FEA2LIST *)pvList)->cbList;
    // This checks the links and name terminators against cbIn, so both loops below can follow the
    // offsets without testing them. An empty list gives 0 and a result of just the 4-byte length.
    int c = fea2Count(pbIn, cbIn);
    if (c < 0) {
        errno = EINVAL;
        return nullptr;
    }
    unsigned cbOut = 4;
    const FEA2 *pFea = ((const FEA2LIST *)pvList)->list;
    for (int i = 0; i < c; i++) {
        cbOut += feaSize(pFea->cbName, pFea->cbValue);
        pFea = (const FEA2 *)((const unsigned char *)pFea + pFea->oNextEntryOffset);
    }
    unsigned char *pbOut = (unsigned char *)malloc(cbOut);
    if (!pbOut) {
        errno = ENOMEM;
        return nullptr;
    }
    *(ULONG *)pbOut = cbOut;
    unsigned off = 4;
    pFea = ((const FEA2LIST *)pvList)->list;
    for (int i = 0; i < c; i++) {
        unsigned char *pb = pbOut + off;
        pb[0] = pFea->fEA;
        pb[1] = pFea->cbName;
        memcpy(pb + 2, &pFea->cbValue, 2);
        // Name, NUL and value lie back to back in both formats, so one copy moves them: a
        // 3-character name with a 2-byte value takes 3 + 1 + 2 = 6 bytes.
        memcpy(pb + kcbFeaHeader, pFea->szName, pFea->cbName + 1u + pFea->cbValue);
        off += feaSize(pFea->cbName, pFea->cbValue);
        pFea = (const FEA2 *)((const unsigned char *)pFea + pFea->oNextEntryOffset);
    }
    return pbOut;
}

// The packed entries must lie inside the list's length.
void *_ead_fealist_to_fea2list(const void *pvList)
{
    const unsigned char *pbIn = (const unsigned char *)pvList;
    unsigned cbIn = *(const ULONG *)pvList;
    unsigned cbOut = 4;
    for (unsigned off = 4; off < cbIn;) {
        // The smallest entry is the header and the NUL of an empty name, 5 bytes. The test also
        // keeps the header reads below inside the list.
        if (cbIn - off < kcbFeaHeader + 1) {
            errno = EINVAL;
            return nullptr;
        }
        unsigned cbName = pbIn[off + 1];
        unsigned cbValue = pbIn[off + 2] | (pbIn[off + 3] << 8);
        if (feaSize(cbName, cbValue) > cbIn - off) {
            errno = EINVAL;
            return nullptr;
        }
        cbOut += fea2Size(cbName, cbValue);
        off += feaSize(cbName, cbValue);
    }
    // The zeroed memory supplies the padding and the last entry's next offset of 0.
    unsigned char *pbOut = (unsigned char *)calloc(1, cbOut);
    if (!pbOut) {
        errno = ENOMEM;
        return nullptr;
    }
    *(ULONG *)pbOut = cbOut;
    FEA2 *pPrev = nullptr;
    unsigned offOut = 4;
    for (unsigned off = 4; off < cbIn;) {
        unsigned cbName = pbIn[off + 1];
        unsigned cbValue = pbIn[off + 2] | (pbIn[off + 3] << 8);
        FEA2 *pFea = (FEA2 *)(pbOut + offOut);
        pFea->fEA = pbIn[off];
        pFea->cbName = BYTE(cbName);
        pFea->cbValue = USHORT(cbValue);
        memcpy(pFea->szName, pbIn + off + kcbFeaHeader, cbName + 1 + cbValue);
        // An entry is linked only once its successor's place is known.
        if (pPrev)
            pPrev->oNextEntryOffset = ULONG((unsigned char *)pFea - (unsigned char *)pPrev);
        pPrev = pFea;
        offOut += fea2Size(cbName, cbValue);
        off += feaSize(cbName, cbValue);
    }
    return pbOut;
}

}  // extern "C"
