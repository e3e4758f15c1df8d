// Private header of the wide-string primitives: 16-bit UCS-2 units.
//
// The vector loops use two kinds of loads.  Strings at even addresses are
// read in aligned 16-byte blocks that hold at least one unit of the string,
// so they never reach a page behind it.  A string at an odd address has
// units that straddle blocks; it is read 16 bytes at a time only while the
// 16 bytes lie in the page of the first unit still to be examined, and a
// unit at a time across page ends.
#pragma once

#include "str.h"
#include "simd.h"

typedef __UINT16_TYPE__ uint16_t;

namespace wcs {

using namespace str::simd;

typedef short V8 __attribute__((vector_size(16)));
typedef uint16_t __attribute__((may_alias, aligned(1))) UnalignedUnit;

constexpr uintptr_t kcbPage = 4096;

// The unit at pw wherever pw points (odd addresses included).
static inline uint16_t unit(const wchar_t *pw) { return *(const UnalignedUnit *)pw; }
static inline void setUnit(wchar_t *pw, uint16_t u) { *(UnalignedUnit *)pw = u; }

// True when 16 bytes from pv lie in one page.
static inline bool blockInPage(const void *pv) { return ((uintptr_t)pv & (kcbPage - 1)) <= kcbPage - 16; }

STR_SSE2 static inline V8 splat16(uint16_t u) { return V8{} + (short)u; }
// Two mask bits per unit of a 16-bit compare: bits 2i and 2i+1 for unit i.
STR_SSE2 static inline unsigned maskEq16(V16 a, V8 b) { return mask((V16)((V8)a == b)); }

// Word helpers of the generic loops: two units per 32-bit word.
constexpr uint32_t kUnitOnes  = 0x00010001u;
constexpr uint32_t kUnitHighs = 0x80008000u;
static inline bool hasZeroUnit(uint32_t u) { return ((u - kUnitOnes) & ~u & kUnitHighs) != 0; }

}  // namespace wcs

// Exported wide entry points that other files of the area call.
extern "C" {
size_t   _std_wcslen(const wchar_t *pwsz);
wchar_t *_std_wcschr(const wchar_t *pwsz, wchar_t wc);
wchar_t *_std_wmemchr(const wchar_t *pw, wchar_t wc, size_t cw);
wchar_t *_std_wmemcpy(wchar_t *pwDst, const wchar_t *pwSrc, size_t cw);
wchar_t *_std_wmemset(wchar_t *pwDst, wchar_t wc, size_t cw);
int      _std_wcscmp(const wchar_t *pwsz1, const wchar_t *pwsz2);
size_t   _std_wcsspn(const wchar_t *pwsz, const wchar_t *pwszSet);
size_t   _std_wcscspn(const wchar_t *pwsz, const wchar_t *pwszSet);
size_t   _std_wcslcpy(wchar_t *pwszDst, const wchar_t *pwszSrc, size_t cw);
int      _std_strcoll(const char *psz1, const char *psz2);
size_t   _std_strxfrm(char *pszDst, const char *pszSrc, size_t cb);
}

namespace wcs {

// Units before the terminator, at most cwMax.
inline size_t lengthMax(const wchar_t *pwsz, size_t cwMax)
{
    const wchar_t *pw = _std_wmemchr(pwsz, 0, cwMax);
    return pw ? (size_t)(pw - pwsz) : cwMax;
}

}  // namespace wcs
