// strcmp and strncmp.
//
// The SSE2 version of strcmp starts in compare_sse2.S, with the first 64
// bytes, and goes on here.
#include "str.h"
#include "simd.h"

using namespace str;
using namespace str::simd;

namespace {

// A byte is 0 in stop(x, y) where x ends or differs from y.
STR_SSE2 inline V16 stop(V16 x, V16 y) { return minu(x, (V16)(x == y)); }

// The first string is read in aligned blocks; the second in unaligned
// ones only while the 16 bytes lie in the page already being read, and a
// byte at a time across each page boundary, so neither scan can run into
// an unmapped page behind its string.  pb1 is 16-byte aligned.
STR_SSE2 inline int compareAligned(const uint8_t *pb1, const uint8_t *pb2)
{
    const V16 vZero{};
    for (;;) {
        // Blocks both scans can read without leaving their pages: the
        // aligned first string may not run into its next page either, as a
        // group of four blocks is read before any of them is checked.
        size_t cSafe = (4096 - ((uintptr_t)pb2 & 4095)) / 16;
        size_t cSafe1 = (4096 - ((uintptr_t)pb1 & 4095)) / 16;
        if (cSafe1 < cSafe)
            cSafe = cSafe1;
        if (!cSafe) {
            for (int i = 0; i < 16; i++)
                if (pb1[i] != pb2[i] || !pb1[i])
                    return (int)pb1[i] - (int)pb2[i];
            pb1 += 16;
            pb2 += 16;
            continue;
        }
        for (; cSafe >= 4; cSafe -= 4, pb1 += 64, pb2 += 64) {
            V16 a = stop(load(pb1), loadu(pb2));
            V16 b = stop(load(pb1 + 16), loadu(pb2 + 16));
            V16 c = stop(load(pb1 + 32), loadu(pb2 + 32));
            V16 d = stop(load(pb1 + 48), loadu(pb2 + 48));
            if (maskEq(minu(minu(a, b), minu(c, d)), vZero))
                break;
        }
        for (; cSafe; cSafe--, pb1 += 16, pb2 += 16) {
            unsigned m = maskEq(stop(load(pb1), loadu(pb2)), vZero);
            if (m) {
                unsigned i = __builtin_ctz(m);
                return (int)pb1[i] - (int)pb2[i];
            }
        }
    }
}

int compareBytes(const uint8_t *pb1, const uint8_t *pb2)
{
    while (*pb1 == *pb2 && *pb1) {
        pb1++;
        pb2++;
    }
    return (int)*pb1 - (int)*pb2;
}

}  // namespace

// The loops behind the entry of compare_sse2.S: from the start of two
// strings near a page end, and after a first 64 bytes found equal and not
// NUL, which lets the first string's scan start at the 64-byte boundary
// below.
extern "C" STR_SSE2 int __libc_str_strcmpFrom(const char *psz1, const char *psz2)
{
    const uint8_t *pb1 = (const uint8_t *)psz1, *pb2 = (const uint8_t *)psz2;
    for (; (uintptr_t)pb1 & 15; pb1++, pb2++)
        if (*pb1 != *pb2 || !*pb1)
            return (int)*pb1 - (int)*pb2;
    return compareAligned(pb1, pb2);
}

extern "C" STR_SSE2 int __libc_str_strcmpAfter64(const char *psz1, const char *psz2)
{
    size_t cbBack = (uintptr_t)psz1 & 63;
    return compareAligned((const uint8_t *)psz1 - cbBack, (const uint8_t *)psz2 - cbBack);
}

namespace {

int strcmpBytes(const char *psz1, const char *psz2)
{
    return compareBytes((const uint8_t *)psz1, (const uint8_t *)psz2);
}

}  // namespace

STR_RESOLVE(_std_strcmp, __libc_str_strcmpSse2, strcmpBytes)

extern "C" {

int _std_strcmp(const char *psz1, const char *psz2) STR_BOUND(_std_strcmp);

int _std_strncmp(const char *psz1, const char *psz2, size_t cch)
{
    const uint8_t *pb1 = (const uint8_t *)psz1, *pb2 = (const uint8_t *)psz2;
    for (; cch; cch--, pb1++, pb2++)
        if (*pb1 != *pb2 || !*pb1)
            return (int)*pb1 - (int)*pb2;
    return 0;
}

}  // extern "C"
