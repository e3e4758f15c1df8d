// wcscmp, wcsncmp and wmemcmp: units compare as unsigned 16-bit values.
#include "wcs.h"

using namespace str;
using namespace wcs;

namespace {

enum class Kind { String, StringN, Memory };

// Difference of the first differing units (0 when none) of two strings or
// areas.  A string's 16-byte block is read only while it lies in the page of
// the unit being compared: that unit is part of both strings, since every
// unit before it was equal and not the terminator.
template <Kind kind>
STR_SSE2 int differSse2(const wchar_t *pw1, const wchar_t *pw2, size_t cw)
{
    for (;;) {
        if constexpr (kind != Kind::String)
            if (!cw)
                return 0;
        bool fBlock = kind == Kind::String ? true : cw >= 8;
        if constexpr (kind != Kind::Memory)
            fBlock = fBlock && blockInPage(pw1) && blockInPage(pw2);
        if (fBlock) {
            V8 a = (V8)loadu(pw1), b = (V8)loadu(pw2);
            V8 stop = a != b;
            if constexpr (kind != Kind::Memory)
                stop |= a == V8{};
            unsigned m = mask((V16)stop);
            if (m) {
                size_t i = __builtin_ctz(m) / 2;
                return (int)unit(pw1 + i) - (int)unit(pw2 + i);
            }
            pw1 += 8;
            pw2 += 8;
            cw -= 8;
        } else {
            int iDiff = (int)unit(pw1) - (int)unit(pw2);
            if (iDiff || (kind != Kind::Memory && !unit(pw1)))
                return iDiff;
            pw1++;
            pw2++;
            cw--;
        }
    }
}

// The generic loop: two units per word while both pointers are word aligned.
template <Kind kind>
int differWords(const wchar_t *pw1, const wchar_t *pw2, size_t cw)
{
    for (;;) {
        if constexpr (kind != Kind::String)
            if (!cw)
                return 0;
        if (!(((uintptr_t)pw1 | (uintptr_t)pw2) & 3) && (kind == Kind::String || cw >= 2)) {
            uint32_t u1 = *(const AliasU32 *)pw1, u2 = *(const AliasU32 *)pw2;
            if (u1 == u2 && (kind == Kind::Memory || !hasZeroUnit(u1))) {
                pw1 += 2;
                pw2 += 2;
                cw -= 2;
                continue;
            }
        }
        int iDiff = (int)unit(pw1) - (int)unit(pw2);
        if (iDiff || (kind != Kind::Memory && !unit(pw1)))
            return iDiff;
        pw1++;
        pw2++;
        cw--;
    }
}

template <Kind kind>
inline int differ(const wchar_t *pw1, const wchar_t *pw2, size_t cw)
{
    return (cpu() & kCpuSse2) ? differSse2<kind>(pw1, pw2, cw) : differWords<kind>(pw1, pw2, cw);
}

inline int sign(int i) { return (i > 0) - (i < 0); }

}  // namespace

extern "C" {

int _std_wcscmp(const wchar_t *pwsz1, const wchar_t *pwsz2)
{
    return sign(differ<Kind::String>(pwsz1, pwsz2, 0));
}

int _std_wcsncmp(const wchar_t *pwsz1, const wchar_t *pwsz2, size_t cw)
{
    return sign(differ<Kind::StringN>(pwsz1, pwsz2, cw));
}

int _std_wmemcmp(const wchar_t *pw1, const wchar_t *pw2, size_t cw)
{
    return differ<Kind::Memory>(pw1, pw2, cw);
}

}  // extern "C"
