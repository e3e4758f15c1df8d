// The two conversions: whole characters only, pointers and counts moved
// past exactly what was converted.
#include "uconv_impl.h"

#include <string.h>

using namespace uconv;

extern "C" {

// Converts text between a code page and UCS-2, one character a turn, on working copies of the
// caller's pointers and counts. Both directions find the object by its handle, take short cuts for
// the frequent cases and leave the rest to decode or encode, whose Step chooses between storing,
// substituting and stopping. Once the loop has been entered, the copies are written back on errors
// too, so a caller can empty its buffer or supply more input and call again. A null input pointer
// only resets the object's state.
int APIENTRY UniUconvToUcs(UconvObject uobj, const void **ppvIn, size_t *pcbIn,
                           UniChar **ppucsOut, size_t *pcucOut, size_t *pcSubst)
{
    Object *pObj = lookup(uobj);
    if (!pObj)
        return UNI_BAD_OBJECT;
    if (!ppvIn || !pcbIn || !ppucsOut || !pcucOut)
        return UNI_INVALID_ARGUMENT;
    if (pcSubst)
        *pcSubst = 0;
    // No input: back to the initial state.
    if (!*ppvIn) {
        pObj->attr.state = 0;
        return UNI_SUCCESS;
    }
    // A null output pointer is accepted with a count of zero; any input then ends at once in
    // UNI_BUFFER_FULL.
    if (!*ppucsOut && *pcucOut)
        return UNI_INVALID_ARGUMENT;

    const uint8_t *pb = static_cast<const uint8_t *>(*ppvIn);
    size_t cb = *pcbIn, cuc = *pcucOut, cSubst = 0;
    UniChar *puc = *ppucsOut;
    const uconv_attribute_t &a = pObj->attr;
    const bool fUtf8 = pObj->pCp->kind == Kind::Utf8;
    int rc = UNI_SUCCESS;
    while (cb) {
        // Full before the next character is looked at.
        if (!cuc) {
            rc = UNI_BUFFER_FULL;
            break;
        }
        // The common forms of UTF-8 (ASCII but NUL, two bytes, three bytes
        // led by E1-EF) without the general step.
        if (fUtf8) {
            unsigned b = pb[0];
            // Unsigned wrap makes one comparison do for 0x01 to 0x7F: NUL becomes a huge number
            // and fails. It must reach the general step, where CVTTYPE_NUL_ENDS is tested.
            if (b - 1u < 0x7Fu) {
                *puc++ = UniChar(b);
                pb++, cb--, cuc--;
                continue;
            }
            // C3 A9 gives 3 << 6 | 0x29 = 0xE9. The count is tested before pb[1] is read, so a
            // cut-off pair falls through to decode.
            if (b - 0xC2u <= 0xDFu - 0xC2u && cb >= 2 && (pb[1] & 0xC0) == 0x80) {
                *puc++ = UniChar((b & 0x1F) << 6 | (pb[1] & 0x3F));
                pb += 2, cb -= 2, cuc--;
                continue;
            }
            // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC. E0 is left to decode, since some of
            // its second bytes would spell values below 0x800.
            if (b - 0xE1u <= 0xEFu - 0xE1u && cb >= 3 && (pb[1] & 0xC0) == 0x80 && (pb[2] & 0xC0) == 0x80) {
                *puc++ = UniChar((b & 0x0F) << 12 | (pb[1] & 0x3F) << 6 | (pb[2] & 0x3F));
                pb += 3, cb -= 3, cuc--;
                continue;
            }
        }
        UniChar uc = 0;
        size_t cbChar = 0;
        Step step = decode(*pObj, pb, cb, uc, cbChar);
        if (step == Step::Incomplete) {
            rc = UNI_INCOMPLETE;
            break;
        }
        if (step == Step::Illegal || (step == Step::Unmapped && !(a.options & UCONV_OPT_SUBST_TO_UCS))) {
            rc = UNI_ILLEGAL_SEQUENCE;
            break;
        }
        const UniChar *pucFrom = &uc;
        size_t cucChar = 1;
        if (step == Step::Unmapped) {
            pucFrom = a.subuni;
            cucChar = a.subuni_len;
        }
        // A substitute may be several units long, so the earlier test for a full buffer is not
        // enough. Stopping here leaves the character unread for the next call.
        if (cuc < cucChar) {
            rc = UNI_BUFFER_FULL;
            break;
        }
        for (size_t i = 0; i < cucChar; i++)
            puc[i] = pucFrom[i];
        puc += cucChar;
        cuc -= cucChar;
        pb += cbChar;
        cb -= cbChar;
        // Counts replaced characters, not the units written for them.
        cSubst += step == Step::Unmapped;
        // The NUL has already been stored and counted as read when the loop ends. An unmapped
        // character does not end it, whatever uc holds.
        if (!uc && step == Step::Ok && (a.converttype & CVTTYPE_NUL_ENDS))
            break;
    }
    *ppvIn = pb;
    *pcbIn = cb;
    *ppucsOut = puc;
    *pcucOut = cuc;
    if (pcSubst)
        *pcSubst = cSubst;
    return rc;
}

// Works as the other direction does, but needs no incomplete case, because each unit is encoded by
// itself.
int APIENTRY UniUconvFromUcs(UconvObject uobj, const UniChar **ppucsIn, size_t *pcucIn,
                             void **ppvOut, size_t *pcbOut, size_t *pcSubst)
{
    Object *pObj = lookup(uobj);
    if (!pObj)
        return UNI_BAD_OBJECT;
    if (!ppucsIn || !pcucIn || !ppvOut || !pcbOut)
        return UNI_INVALID_ARGUMENT;
    if (pcSubst)
        *pcSubst = 0;
    if (!*ppucsIn) {
        pObj->attr.state = 0;
        return UNI_SUCCESS;
    }
    if (!*ppvOut && *pcbOut)
        return UNI_INVALID_ARGUMENT;

    const UniChar *puc = *ppucsIn;
    size_t cuc = *pcucIn, cb = *pcbOut, cSubst = 0;
    uint8_t *pb = static_cast<uint8_t *>(*ppvOut);
    const uconv_attribute_t &a = pObj->attr;
    const bool fUcs2 = pObj->pCp->kind == Kind::Ucs2, fBig = pObj->fBigEndian;
    int rc = UNI_SUCCESS;
    while (cuc) {
        if (!cb) {
            rc = UNI_BUFFER_FULL;
            break;
        }
        // Units into UCS-2 are stored as they are.
        if (fUcs2 && *puc) {
            if (cb < 2) {
                rc = UNI_BUFFER_FULL;
                break;
            }
            // The flag serves as the index of the low byte: 0x20AC is stored as AC 20 in
            // little-endian order and as 20 AC in big-endian order.
            pb[fBig] = uint8_t(*puc);
            pb[!fBig] = uint8_t(*puc >> 8);
            pb += 2;
            cb -= 2;
            puc++;
            cuc--;
            continue;
        }
        uint8_t abChar[8];
        size_t cbChar = 0;
        Step step = encode(*pObj, *puc, abChar, cbChar);
        if (step == Step::Unmapped && !(a.options & UCONV_OPT_SUBST_FROM_UCS)) {
            rc = UNI_ILLEGAL_SEQUENCE;
            break;
        }
        const uint8_t *pbFrom = abChar;
        if (step == Step::Unmapped) {
            pbFrom = a.subchar;
            cbChar = a.subchar_len;
        }
        // The bytes wait in abChar or subchar until they are known to fit, so a character is never
        // split between two buffers.
        if (cb < cbChar) {
            rc = UNI_BUFFER_FULL;
            break;
        }
        for (size_t i = 0; i < cbChar; i++)
            pb[i] = pbFrom[i];
        pb += cbChar;
        cb -= cbChar;
        cSubst += step == Step::Unmapped;
        UniChar uc = *puc++;
        cuc--;
        if (!uc && (a.converttype & CVTTYPE_NUL_ENDS))
            break;
    }
    *ppucsIn = puc;
    *pcucIn = cuc;
    *ppvOut = pb;
    *pcbOut = cb;
    if (pcSubst)
        *pcSubst = cSubst;
    return rc;
}

}  // extern "C"
