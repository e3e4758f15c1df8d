// strstr and strnstr.
#include "search.h"
#include "simd.h"

using namespace str;
using namespace str::simd;

namespace {

// The first ch0 followed by ch1 before the terminator (ch1 is not NUL).
// Aligned blocks only, so the scan never reads into a page behind the
// string; a pair that spans two blocks is found through the carried bit.
STR_SSE2 const char *pairSse2(const char *psz, char ch0, char ch1)
{
    const V16 v0 = splat(ch0), v1 = splat(ch1), vZero{};
    const char *p = (const char *)((uintptr_t)psz & ~(uintptr_t)15);
    V16 v = load(p);
    unsigned uSkip = ~0u << (psz - p);
    unsigned m0 = maskEq(v, v0) & uSkip, m1 = maskEq(v, v1), mz = maskEq(v, vZero) & uSkip;
    for (;;) {
        unsigned mPairs = m0 & (m1 >> 1);
        if (mz) {
            // Only pairs before the terminator count; none can follow it.
            mPairs &= (mz & -mz) - 1;
            return mPairs ? p + __builtin_ctz(mPairs) : nullptr;
        }
        if (mPairs)
            return p + __builtin_ctz(mPairs);
        unsigned fCarry = m0 >> 15;
        p += 16;
        v = load(p);
        m0 = maskEq(v, v0);
        m1 = maskEq(v, v1);
        mz = maskEq(v, vZero);
        if (fCarry && (m1 & 1))
            return p - 1;
    }
}

const char *pairBytes(const char *psz, char ch0, char ch1)
{
    for (const char *p = psz;; p++) {
        p = _std_strchr(p, (unsigned char)ch0);
        if (!p || !p[1])
            return nullptr;
        if (p[1] == ch1)
            return p;
    }
}

struct Narrow {
    using Char = char;
    static unsigned at(const char *p) { return (unsigned char)*p; }
    static size_t span(const char *p, size_t cchMax) { return __strnlen(p, cchMax); }
    static const char *chr(const char *p, unsigned u) { return _std_strchr(p, (int)u); }
    static const char *mchr(const char *p, unsigned u, size_t cch)
    {
        return (const char *)_std_memchr(p, (int)u, cch);
    }
    static const char *pair(const char *p, unsigned u0, unsigned u1)
    {
        return (cpu() & kCpuSse2) ? pairSse2(p, (char)u0, (char)u1) : pairBytes(p, (char)u0, (char)u1);
    }
};

}  // namespace

extern "C" {

char *_std_strstr(const char *psz, const char *pszFind)
{
    // The common cases in short, before the general search: a needle of
    // two bytes or fewer, and a text shorter than the needle.  No
    // occurrence starts before the first pair of the needle's first two
    // bytes.
    if (!pszFind[0])
        return (char *)psz;
    if (!pszFind[1])
        return _std_strchr(psz, (unsigned char)pszFind[0]);
    if (!pszFind[2])
        return (char *)Narrow::pair(psz, (unsigned char)pszFind[0], (unsigned char)pszFind[1]);
    size_t m = _std_strlen(pszFind);
    if (__strnlen(psz, m) < m)
        return nullptr;
    const char *p = Narrow::pair(psz, (unsigned char)pszFind[0], (unsigned char)pszFind[1]);
    if (!p)
        return nullptr;
    return (char *)str::search::find<Narrow>(p, str::search::kcchUnbounded, pszFind, m);
}

// Only the first cch bytes of psz, up to its NUL, are searched.
char *strnstr(const char *psz, const char *pszFind, size_t cch)
{
    return (char *)str::search::find<Narrow>(psz, cch, pszFind, _std_strlen(pszFind));
}

}  // extern "C"
