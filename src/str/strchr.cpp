// strchr, index, strchrnul, strrchr and rindex.
#include "str.h"
#include "simd.h"

using namespace str;
using namespace str::simd;

namespace {

STR_SSE2 inline V16 hits(V16 v, V16 vCh) { return minu(v, v ^ vCh); }

}  // namespace

// First byte that is ch or the terminator; aligned blocks only, so the
// scan never reads into a page behind the string.  A byte x is a hit when
// min(x, x ^ ch) is 0.  The loops behind the entry points of scan_sse2.S.
extern "C" STR_SSE2 char *__libc_str_strchrnulAligned(const char *psz, int ich)
{
    const char ch = (char)ich;
    const V16 vCh = splat(ch), vZero{};
    const char *p = (const char *)((uintptr_t)psz & ~(uintptr_t)15);
    unsigned m = maskEq(hits(load(p), vCh), vZero) >> (psz - p);
    if (m)
        return (char *)psz + __builtin_ctz(m);
    p += 16;
    while ((uintptr_t)p & 63) {
        m = maskEq(hits(load(p), vCh), vZero);
        if (m)
            return (char *)p + __builtin_ctz(m);
        p += 16;
    }
    for (;; p += 64) {
        V16 a = hits(load(p), vCh), b = hits(load(p + 16), vCh), c = hits(load(p + 32), vCh), d = hits(load(p + 48), vCh);
        if (maskEq(minu(minu(a, b), minu(c, d)), vZero))
            break;
    }
    for (;; p += 16) {
        m = maskEq(hits(load(p), vCh), vZero);
        if (m)
            return (char *)p + __builtin_ctz(m);
    }
}

extern "C" STR_SSE2 char *__libc_str_strchrAligned(const char *psz, int ch)
{
    char *p = __libc_str_strchrnulAligned(psz, ch);
    return *p == (char)ch ? p : nullptr;
}

namespace {

const char *findOrEndWords(const char *psz, char ch)
{
    const char *p = psz;
    for (; (uintptr_t)p & 3; p++)
        if (*p == ch || !*p)
            return p;
    uint32_t uPattern = (uint8_t)ch * kOnes;
    for (;; p += 4) {
        uint32_t u = *(const AliasU32 *)p;
        if (hasZeroByte(u) || hasZeroByte(u ^ uPattern))
            break;
    }
    while (*p != ch && *p)
        p++;
    return p;
}

inline const char *findOrEnd(const char *psz, int ch)
{
    return (cpu() & kCpuSse2) ? __libc_str_strchrnulSse2(psz, ch) : findOrEndWords(psz, (char)ch);
}

char *strchrWords(const char *psz, int ch)
{
    const char *p = findOrEndWords(psz, (char)ch);
    return *p == (char)ch ? (char *)p : nullptr;
}

char *strchrnulWords(const char *psz, int ch)
{
    return (char *)findOrEndWords(psz, (char)ch);
}

}  // namespace

STR_RESOLVE(_std_strchr, __libc_str_strchrSse2, strchrWords)
STR_RESOLVE(__strchrnul, __libc_str_strchrnulSse2, strchrnulWords)

extern "C" {

char *_std_strchr(const char *psz, int ch) STR_BOUND(_std_strchr);
char *__strchrnul(const char *psz, int ch) STR_BOUND(__strchrnul);

char *_std_index(const char *psz, int ch)
{
    return _std_strchr(psz, ch);
}

char *_std_strrchr(const char *psz, int ch)
{
    const char *pLast = nullptr;
    for (;;) {
        const char *p = findOrEnd(psz, ch);
        if (*p == (char)ch)
            pLast = p;
        if (!*p)
            return (char *)pLast;
        psz = p + 1;
    }
}

char *_std_rindex(const char *psz, int ch)
{
    return _std_strrchr(psz, ch);
}

}  // extern "C"
