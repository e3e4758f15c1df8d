// One character at a time in each direction, for every kind of code set.
#include "uconv_impl.h"

#include <errno.h>

namespace uconv {

namespace {

// U+2302, the house sign that PC code pages show at byte 0x7F.
constexpr UniChar kGlyph7F = 0x2302;

// True when byte 0x7F stands for the glyph: the page must have it, and the object must not ask for
// the control character through CVTTYPE_CTRL7F.
bool glyph7F(const Object &obj)
{
    return obj.pCp->fPcGlyph7F && !(obj.attr.converttype & CVTTYPE_CTRL7F);
}

// UTF-8 of 16-bit units: every unit has its one-to-three-byte form (the
// surrogate range included, as units of their own); a well-formed four-byte
// sequence is a character UCS-2 cannot hold.
Step decodeUtf8(const uint8_t *pb, size_t cb, UniChar &uc, size_t &cbChar)
{
    // The first byte is read without a check, so cb must be at least 1.
    uint8_t b = pb[0];
    if (b < 0x80) {
        uc = b;
        cbChar = 1;
        return Step::Ok;
    }
    size_t cbNeed;
    uint32_t u;
    // The narrowed ranges refuse overlong forms after E0 and F0, and values above U+10FFFF after
    // F4. C0 and C1 could only start overlong forms and fail as first bytes.
    uint8_t bLo = 0x80, bHi = 0xBF;     // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF)
        cbNeed = 2, u = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
        cbNeed = 3, u = b & 0x0F, bLo = b == 0xE0 ? 0xA0 : 0x80;
    else if (b >= 0xF0 && b <= 0xF4)
        cbNeed = 4, u = b & 0x07, bLo = b == 0xF0 ? 0x90 : 0x80, bHi = b == 0xF4 ? 0x8F : 0xBF;
    else
        return Step::Illegal;
    for (size_t i = 1; i < cbNeed; i++) {
        // Bytes present are checked before more are asked for: E2 82 alone is Incomplete, while E2
        // 41 is Illegal at once.
        if (i == cb)
            return Step::Incomplete;
        uint8_t bNext = pb[i];
        if (i == 1 ? bNext < bLo || bNext > bHi : (bNext & 0xC0) != 0x80)
            return Step::Illegal;
        u = u << 6 | (bNext & 0x3F);
    }
    // Set before the range test, so that an Unmapped character still reports its length. F0 9F 98
    // 80 gives 0x1F600, which is Unmapped with length 4.
    cbChar = cbNeed;
    if (u > 0xFFFF)
        return Step::Unmapped;
    uc = UniChar(u);
    return Step::Ok;
}

// Writes up to three bytes and returns their number: U+20AC becomes E2 82 AC.
size_t encodeUtf8(UniChar uc, uint8_t *pb)
{
    if (uc < 0x80) {
        pb[0] = uint8_t(uc);
        return 1;
    }
    if (uc < 0x800) {
        pb[0] = uint8_t(0xC0 | uc >> 6);
        pb[1] = uint8_t(0x80 | (uc & 0x3F));
        return 2;
    }
    pb[0] = uint8_t(0xE0 | uc >> 12);
    pb[1] = uint8_t(0x80 | ((uc >> 6) & 0x3F));
    pb[2] = uint8_t(0x80 | (uc & 0x3F));
    return 3;
}

Step decodeMbcs(Object &obj, const uint8_t *pb, size_t cb, UniChar &uc, size_t &cbChar)
{
    uint8_t cbLen = obj.pTables->abFirst[pb[0]];
    if (cbLen == UCONV_FIRST_INVALID)
        return Step::Illegal;
    if (cbLen == 1) {
        cbChar = 1;
        uc = obj.pTables->aucToUcs[pb[0]];
        return Step::Ok;
    }
    // The structure is checked before the host converter is called, which separates a cut or
    // malformed sequence from a well-formed one without a character.
    for (size_t i = 1; i < cbLen; i++) {
        if (i == cb)
            return Step::Incomplete;
        if (!trailOk(obj.pCp->trail, pb[i]))
            return Step::Illegal;
    }
    cbChar = cbLen;
    uint8_t abOut[8];
    char *pchIn = const_cast<char *>(reinterpret_cast<const char *>(pb));
    char *pchOut = reinterpret_cast<char *>(abOut);
    size_t cbIn = cbLen, cbOut = sizeof(abOut);
    // The descriptor carries conversion state and is shared by all users of the object, so the
    // reset and the conversion must happen under one lock.
    pthread_mutex_lock(&obj.mtx);
    iconv(obj.cdToUcs, nullptr, nullptr, nullptr, nullptr);
    size_t rc = iconv(obj.cdToUcs, &pchIn, &cbIn, &pchOut, &cbOut);
    pthread_mutex_unlock(&obj.mtx);
    // A well-formed pair the page has no character for.
    if (rc == size_t(-1) || cbIn || sizeof(abOut) - cbOut != 2)
        return Step::Unmapped;
    uc = UniChar(abOut[0] | abOut[1] << 8);
    return Step::Ok;
}

// Tells iconv that pb has room for 8 bytes, so the caller must provide that much.
Step encodeMbcs(Object &obj, UniChar uc, uint8_t *pb, size_t &cbChar)
{
    uint8_t abIn[2] = {uint8_t(uc), uint8_t(uc >> 8)};
    char *pchIn = reinterpret_cast<char *>(abIn);
    char *pchOut = reinterpret_cast<char *>(pb);
    size_t cbIn = 2, cbOut = 8;
    pthread_mutex_lock(&obj.mtx);
    iconv(obj.cdFromUcs, nullptr, nullptr, nullptr, nullptr);
    size_t rc = iconv(obj.cdFromUcs, &pchIn, &cbIn, &pchOut, &cbOut);
    pthread_mutex_unlock(&obj.mtx);
    if (rc == size_t(-1) || cbIn || cbOut == 8)
        return Step::Unmapped;
    cbChar = 8 - cbOut;
    return Step::Ok;
}

}  // namespace

Step decode(Object &obj, const uint8_t *pb, size_t cb, UniChar &uc, size_t &cbChar)
{
    switch (obj.pCp->kind) {
    case Kind::Sbcs:
        cbChar = 1;
        if (pb[0] == 0x7F && glyph7F(obj)) {
            uc = kGlyph7F;
            return Step::Ok;
        }
        uc = obj.pTables->aucToUcs[pb[0]];
        // Unmapped still leaves cbChar at 1.
        return uc == kUnmapped ? Step::Unmapped : Step::Ok;
    case Kind::Mbcs:
        return decodeMbcs(obj, pb, cb, uc, cbChar);
    case Kind::Utf8:
        return decodeUtf8(pb, cb, uc, cbChar);
    case Kind::Ucs2:
        if (cb < 2)
            return Step::Incomplete;
        cbChar = 2;
        uc = obj.fBigEndian ? UniChar(pb[0] << 8 | pb[1]) : UniChar(pb[0] | pb[1] << 8);
        return Step::Ok;
    }
    return Step::Illegal;
}

Step encode(Object &obj, UniChar uc, uint8_t *pb, size_t &cbChar)
{
    switch (obj.pCp->kind) {
    case Kind::Sbcs: {
        cbChar = 1;
        // Both U+2302 and U+007F go to byte 0x7F in this mode, although decode gives back only
        // U+2302.
        if (glyph7F(obj) && (uc == kGlyph7F || uc == 0x7F)) {
            pb[0] = 0x7F;
            return Step::Ok;
        }
        const PageTables &t = *obj.pTables;
        // The bit map is needed because a 0 in pabFromUcs may mean byte 0 or no byte at all.
        if (!(t.pfHasByte[uc >> 3] & (1 << (uc & 7))))
            return Step::Unmapped;
        pb[0] = t.pabFromUcs[uc];
        return Step::Ok;
    }
    case Kind::Mbcs:
        return encodeMbcs(obj, uc, pb, cbChar);
    case Kind::Utf8:
        cbChar = encodeUtf8(uc, pb);
        return Step::Ok;
    case Kind::Ucs2:
        cbChar = 2;
        // The low byte goes second in big-endian order: U+20AC is written 20 AC, otherwise AC 20.
        pb[obj.fBigEndian ? 1 : 0] = uint8_t(uc);
        pb[obj.fBigEndian ? 0 : 1] = uint8_t(uc >> 8);
        return Step::Ok;
    }
    return Step::Unmapped;
}

}  // namespace uconv
