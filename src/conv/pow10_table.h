// Powers of ten as 64-bit significands, 10^q = m * 2^e2 with m in
// [2^63, 2^64), rounded to nearest; computed at compile time with exact
// integers (5^q upward, 2^N / 5^p downward, whose floors compose exactly).
#pragma once

#include <stdint.h>

namespace d2a {

struct Pow10 {
    uint64_t m;
    int      e2;
};

// The powers of ten that fit 64 bits.
inline constexpr uint64_t kPow10u64[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                           10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                           100000000000ull, 1000000000000ull, 10000000000000ull,
                                           100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                                           100000000000000000ull, 1000000000000000000ull,
                                           10000000000000000000ull};

inline constexpr int kPow10Min = -342;
inline constexpr int kPow10Max = 308;

namespace pow10_detail {

// A fixed-size unsigned integer for the compile-time tables.
struct Wide {
    static constexpr int kWords = 30;
    uint32_t w[kWords] = {};

    constexpr int bitLength() const
    {
        for (int i = kWords - 1; i >= 0; i--)
            if (w[i]) {
                int n = 32;
                while (!(w[i] >> (n - 1)))
                    n--;
                return 32 * i + n;
            }
        return 0;
    }
    constexpr bool bit(int i) const { return i >= 0 && ((w[i >> 5] >> (i & 31)) & 1); }
    constexpr bool anyBelow(int i) const
    {
        for (int j = 0; j < i; j++)
            if (bit(j))
                return true;
        return false;
    }
    constexpr void mulSmall(uint32_t f)
    {
        uint64_t carry = 0;
        for (int i = 0; i < kWords; i++) {
            uint64_t t = (uint64_t)w[i] * f + carry;
            w[i] = (uint32_t)t;
            carry = t >> 32;
        }
    }
    constexpr void divSmall(uint32_t d)
    {
        uint64_t rem = 0;
        for (int i = kWords - 1; i >= 0; i--) {
            uint64_t t = (rem << 32) | w[i];
            w[i] = (uint32_t)(t / d);
            rem = t % d;
        }
    }
};

// The top 64 bits of v (times 2^shift), rounded to nearest even; fInexact
// says that v itself is already below the true value.
constexpr Pow10 top64(const Wide &v, int shift, bool fInexact)
{
    int L = v.bitLength();
    uint64_t m = 0;
    for (int i = 0; i < 64; i++)
        m = (m << 1) | (v.bit(L - 1 - i) ? 1u : 0u);
    int e2 = L - 64 + shift;
    bool fHalf = v.bit(L - 65);
    bool fRest = v.anyBelow(L - 65) || fInexact;
    if (fHalf && (fRest || (m & 1))) {
        if (++m == 0) {
            m = 1ull << 63;
            e2++;
        }
    }
    return {m, e2};
}

struct Table {
    Pow10 a[kPow10Max - kPow10Min + 1];
};

constexpr Table make()
{
    Table t{};
    Wide v;
    v.w[0] = 1;
    for (int q = 0; q <= kPow10Max; q++) {
        t.a[q - kPow10Min] = top64(v, q, false);
        v.mulSmall(5);
    }
    // floor(2^N / 5^p) composes exactly from repeated floors by 5.
    constexpr int kN = 928;
    Wide u;
    u.w[kN / 32] = 1u << (kN % 32);
    for (int p = 1; p <= -kPow10Min; p++) {
        u.divSmall(5);
        t.a[-p - kPow10Min] = top64(u, -kN - p, true);
    }
    return t;
}

}  // namespace pow10_detail

inline constexpr pow10_detail::Table kPow10 = pow10_detail::make();

// The 128-bit product of two 64-bit words, for scaling by the table.
inline void mul64(uint64_t a, uint64_t b, uint64_t *pHi, uint64_t *pLo)
{
    uint64_t aLo = (uint32_t)a, aHi = a >> 32, bLo = (uint32_t)b, bHi = b >> 32;
    uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    uint64_t mid = (ll >> 32) + (uint32_t)lh + (uint32_t)hl;
    *pLo = (mid << 32) | (uint32_t)ll;
    *pHi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
}

}  // namespace d2a
