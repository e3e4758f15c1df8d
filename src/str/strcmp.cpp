// strcmp and strncmp.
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
// an unmapped page behind its string.
STR_SSE2 __attribute__((noinline)) int compareSse2(const uint8_t *pb1, const uint8_t *pb2)
{
    const V16 vZero{};
    for (; (uintptr_t)pb1 & 15; pb1++, pb2++)
        if (*pb1 != *pb2 || !*pb1)
            return (int)*pb1 - (int)*pb2;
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

// The first 16 bytes of both with one load each when they lie in their
// pages; the rest in the loop.
STR_SSE2 int strcmpSse2(const char *psz1, const char *psz2)
{
    const uint8_t *pb1 = (const uint8_t *)psz1, *pb2 = (const uint8_t *)psz2;
    if (!fitsInPage16(pb1) || !fitsInPage16(pb2))
        return compareSse2(pb1, pb2);
    unsigned m = maskEq(stop(loadu(pb1), loadu(pb2)), V16{});
    if (m) {
        unsigned i = __builtin_ctz(m);
        return (int)pb1[i] - (int)pb2[i];
    }
    return compareSse2(pb1 + 16, pb2 + 16);
}

int strcmpBytes(const char *psz1, const char *psz2)
{
    return compareBytes((const uint8_t *)psz1, (const uint8_t *)psz2);
}

}  // namespace

STR_RESOLVE(_std_strcmp, strcmpSse2, strcmpBytes)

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
