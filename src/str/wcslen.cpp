// wcslen, wcschr, wcsrchr and wmemchr.
#include "wcs.h"

using namespace str;
using namespace wcs;

namespace {

// Mask bits of the units in v that end the scan: the terminator, and for
// a search also the unit looked for.
template <bool fSearch>
STR_SSE2 inline unsigned hitMask(V16 v, V8 vCh)
{
    V8 w = (V8)v;
    V8 h = w == V8{};
    if constexpr (fSearch)
        h |= w == vCh;
    // A unit that hits sets two neighbouring bits, so the lowest set bit is the byte offset of the
    // first hit within the block.
    return mask((V16)h);
}

template <bool fSearch>
STR_SSE2 const wchar_t *scanEvenSse2(const wchar_t *pwsz, uint16_t ch)
{
    const V8 vCh = splat16(ch);
    const char *pb = (const char *)pwsz;
    const char *p = (const char *)((uintptr_t)pb & ~(uintptr_t)15);
    // The aligned block may begin before the string. The shift drops those bytes and makes bit 0
    // stand for pb: with pb 6 bytes into the block, a hit at block byte 10 becomes bit 4, hence pb
    // + 4.
    unsigned m = hitMask<fSearch>(load(p), vCh) >> (pb - p);
    if (m)
        return (const wchar_t *)(pb + __builtin_ctz(m));
    p += 16;
    // Single blocks until p is on a 64-byte boundary, which the four loads per round below rely
    // on.
    while ((uintptr_t)p & 63) {
        m = hitMask<fSearch>(load(p), vCh);
        if (m)
            return (const wchar_t *)(p + __builtin_ctz(m));
        p += 16;
    }
    // Four blocks of one 64-byte line at a time: a line never spans pages.
    for (;; p += 64) {
        if (hitMask<fSearch>(load(p), vCh) | hitMask<fSearch>(load(p + 16), vCh)
            | hitMask<fSearch>(load(p + 32), vCh) | hitMask<fSearch>(load(p + 48), vCh))
            break;
    }
    // p still points at the line with the hit, so this loop ends within its four blocks and finds
    // the first one.
    for (;; p += 16) {
        m = hitMask<fSearch>(load(p), vCh);
        if (m)
            return (const wchar_t *)(p + __builtin_ctz(m));
    }
}

template <bool fSearch>
STR_SSE2 const wchar_t *scanOddSse2(const wchar_t *pwsz, uint16_t ch)
{
    const V8 vCh = splat16(ch);
    const char *pb = (const char *)pwsz;
    for (;;) {
        // In the last 15 bytes of a page a 16-byte load would touch the next page, which may not
        // be mapped if the string ends before it. From page offset 4081 eight single units lead to
        // offset 1 of the next page, where blocks resume.
        if (blockInPage(pb)) {
            unsigned m = hitMask<fSearch>(loadu(pb), vCh);
            if (m)
                return (const wchar_t *)(pb + __builtin_ctz(m));
            pb += 16;
        } else {
            uint16_t u = unit((const wchar_t *)pb);
            if (!u || (fSearch && u == ch))
                return (const wchar_t *)pb;
            pb += 2;
        }
    }
}

template <bool fSearch>
const wchar_t *scanWords(const wchar_t *pwsz, uint16_t ch)
{
    const wchar_t *pw = pwsz;
    auto fHit = [ch](uint16_t u) { return !u || (fSearch && u == ch); };
    // Steps of two bytes never bring an odd address onto a word boundary, so such a string is read
    // by units to its end.
    if ((uintptr_t)pw & 1) {
        while (!fHit(unit(pw)))
            pw++;
        return pw;
    }
    if ((uintptr_t)pw & 2) {
        if (fHit(*pw))
            return pw;
        pw++;
    }
    // The pattern holds ch in both halves, 0x0041 giving 0x00410041, so the XOR turns a matching
    // unit into zero and the same zero test finds it.
    const uint32_t uPattern = ch * kUnitOnes;
    for (;; pw += 2) {
        uint32_t u = *(const AliasU32 *)pw;
        if (hasZeroUnit(u) || (fSearch && hasZeroUnit(u ^ uPattern)))
            break;
    }
    // The word test tells only that one of the two units hits; this finds which comes first.
    while (!fHit(*pw))
        pw++;
    return pw;
}

// The first unit that is the terminator or, for a search, ch.
template <bool fSearch>
inline const wchar_t *scan(const wchar_t *pwsz, uint16_t ch)
{
    if (!(cpu() & kCpuSse2))
        return scanWords<fSearch>(pwsz, ch);
    return ((uintptr_t)pwsz & 1) ? scanOddSse2<fSearch>(pwsz, ch) : scanEvenSse2<fSearch>(pwsz, ch);
}

// First unit equal to ch among cb bytes (cb even, not 0) at an even address;
// aligned blocks only.
STR_SSE2 const wchar_t *findEvenSse2(const wchar_t *pw, uint16_t ch, size_t cb)
{
    const V8 vCh = splat16(ch);
    const char *pb = (const char *)pw;
    const char *p = (const char *)((uintptr_t)pb & ~(uintptr_t)15);
    size_t off = (size_t)(pb - p);
    unsigned m = maskEq16(load(p), vCh) >> off;
    // The area ends within the first block. Bits from cb on belong to units behind it and are
    // masked off: cb = 4 keeps bits 0 to 3, two units.
    if (cb <= 16 - off) {
        m &= (1u << cb) - 1;
        return m ? (const wchar_t *)(pb + __builtin_ctz(m)) : nullptr;
    }
    if (m)
        return (const wchar_t *)(pb + __builtin_ctz(m));
    cb -= 16 - off;
    p += 16;
    for (; cb >= 16; p += 16, cb -= 16) {
        m = maskEq16(load(p), vCh);
        if (m)
            return (const wchar_t *)(p + __builtin_ctz(m));
    }
    if (!cb)
        return nullptr;
    // From 2 to 14 bytes remain. The whole aligned block can be loaded as it holds at least one
    // unit of the area; the mask discards matches beyond the end.
    m = maskEq16(load(p), vCh) & ((1u << cb) - 1);
    return m ? (const wchar_t *)(p + __builtin_ctz(m)) : nullptr;
}

STR_SSE2 const wchar_t *findOddSse2(const wchar_t *pw, uint16_t ch, size_t cw)
{
    const V8 vCh = splat16(ch);
    while (cw) {
        // Fewer than eight remaining units are compared singly, so no load runs past the counted
        // area.
        if (cw >= 8 && blockInPage(pw)) {
            unsigned m = maskEq16(loadu(pw), vCh);
            if (m)
                return (const wchar_t *)((const char *)pw + __builtin_ctz(m));
            pw += 8;
            cw -= 8;
        } else {
            if (unit(pw) == ch)
                return pw;
            pw++;
            cw--;
        }
    }
    return nullptr;
}

const wchar_t *findUnits(const wchar_t *pw, uint16_t ch, size_t cw)
{
    for (; cw; cw--, pw++)
        if (unit(pw) == ch)
            return pw;
    return nullptr;
}

}  // namespace

extern "C" {

size_t _std_wcslen(const wchar_t *pwsz)
{
    return (size_t)(scan<false>(pwsz, 0) - pwsz);
}

wchar_t *_std_wcschr(const wchar_t *pwsz, wchar_t wc)
{
    const wchar_t *pw = scan<true>(pwsz, (uint16_t)wc);
    // The scan stops at ch or at the terminator, and this comparison tells them apart. For wc 0
    // the terminator itself is the match.
    return unit(pw) == (uint16_t)wc ? (wchar_t *)pw : nullptr;
}

wchar_t *_std_wcsrchr(const wchar_t *pwsz, wchar_t wc)
{
    const wchar_t *pwLast = nullptr;
    for (;;) {
        const wchar_t *pw = scan<true>(pwsz, (uint16_t)wc);
        // The match is recorded before the terminator test, so a search for 0 returns the
        // terminator's address.
        if (unit(pw) == (uint16_t)wc)
            pwLast = pw;
        if (!unit(pw))
            return (wchar_t *)pwLast;
        pwsz = pw + 1;
    }
}

wchar_t *_std_wmemchr(const wchar_t *pw, wchar_t wc, size_t cw)
{
    if (!cw)
        return nullptr;
    // A count beyond the end of the address space stands for "up to the
    // match": it is cut there, so the byte count cannot wrap.
    size_t cwMax = ((size_t)0 - (uintptr_t)pw) / 2;
    // For example, 16 bytes below the end of the address space the count is cut to 8 units.
    if (cw > cwMax)
        cw = cwMax;
    if (!(cpu() & kCpuSse2))
        return (wchar_t *)findUnits(pw, (uint16_t)wc, cw);
    if ((uintptr_t)pw & 1)
        return (wchar_t *)findOddSse2(pw, (uint16_t)wc, cw);
    return (wchar_t *)findEvenSse2(pw, (uint16_t)wc, cw * 2);
}

}  // extern "C"
