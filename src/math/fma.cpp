// fma, fmaf and fmal: x·y + z with one rounding, in the caller's rounding
// mode, whatever its precision control.
//
// The operands are taken apart into integer significands and exponents
// (frexp-style scaling), the product is formed exactly (64 x 64 -> 128
// bits), z is aligned to it in a 192-bit window, and the exact sum is
// rounded once to the type.  Where one term is negligible it still takes
// part as a sticky bit, so a product that is exactly a midpoint is pushed
// the right way by a tiny z of either sign, and a power-of-two z below a
// product of the other sign comes out one step down.  Results that are
// subnormal are rounded once, at their own precision.  The exceptions are
// those of the exact operation: inexact, underflow (tininess before
// rounding, as the x87 detects it), overflow.
//
// Infinite or NaN operands and zero factors need no exact arithmetic: x·y
// is then exact (or infinite, or NaN) and x·y + z is computed directly.
#include "math_private.h"

namespace {

using math::Fields;
using math::Format;

typedef unsigned long long U64;

// value = m·2^e with the top bit of m at bit 63.
struct Operand {
    bool fNeg;
    U64 m;
    int e;
};

template <typename T>
Operand operand(T x)
{
    using F = Format<T>;
    Fields f = math::fields(x);
    U64 m = f.ullMan;
    int iExp = f.iExp;
    if constexpr (F::kManBits != 63) {
        if (iExp != 0)
            m |= 1ull << F::kManBits;
    }
    if (iExp == 0)
        iExp = 1;
    int e = iExp - F::kBias - F::kManBits;
    int lz = __builtin_clzll(m);
    return {f.fSign, m << lz, e - lz};
}

// A 192-bit magnitude, w[2] the most significant word.
struct Wide {
    U64 w[3];
};

// The 128-bit product a·b in hi:lo.
inline void mul64(U64 a, U64 b, U64 *pHi, U64 *pLo)
{
    U64 a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    U64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    U64 mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    *pLo = (mid << 32) | (p00 & 0xffffffffu);
    *pHi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

// w >> n, the bits shifted out or-ed into bit 0 (jamming: with the guard
// bits of the window this keeps every rounding decision exact).
Wide shiftRightJam(Wide a, int n)
{
    if (n <= 0)
        return a;
    if (n >= 192) {
        bool f = a.w[0] | a.w[1] | a.w[2];
        return {{U64(f), 0, 0}};
    }
    bool fSticky = false;
    while (n >= 64) {
        fSticky |= a.w[0] != 0;
        a.w[0] = a.w[1];
        a.w[1] = a.w[2];
        a.w[2] = 0;
        n -= 64;
    }
    if (n) {
        fSticky |= (a.w[0] << (64 - n)) != 0;
        a.w[0] = a.w[0] >> n | a.w[1] << (64 - n);
        a.w[1] = a.w[1] >> n | a.w[2] << (64 - n);
        a.w[2] >>= n;
    }
    a.w[0] |= U64(fSticky);
    return a;
}

Wide shiftLeft(Wide a, int n)
{
    while (n >= 64) {
        a.w[2] = a.w[1];
        a.w[1] = a.w[0];
        a.w[0] = 0;
        n -= 64;
    }
    if (n) {
        a.w[2] = a.w[2] << n | a.w[1] >> (64 - n);
        a.w[1] = a.w[1] << n | a.w[0] >> (64 - n);
        a.w[0] <<= n;
    }
    return a;
}

// a + b; the carry out of the top word is returned.
bool add(Wide *pa, const Wide &b)
{
    bool c = false;
    for (int i = 0; i < 3; i++) {
        U64 s = pa->w[i] + b.w[i];
        bool c1 = s < b.w[i];
        U64 t = s + U64(c);
        bool c2 = t < s;
        pa->w[i] = t;
        c = c1 || c2;
    }
    return c;
}

// a - b for a >= b.
void sub(Wide *pa, const Wide &b)
{
    bool br = false;
    for (int i = 0; i < 3; i++) {
        U64 d = pa->w[i] - b.w[i];
        bool b1 = pa->w[i] < b.w[i];
        U64 t = d - U64(br);
        bool b2 = d < U64(br);
        pa->w[i] = t;
        br = b1 || b2;
    }
}

bool less(const Wide &a, const Wide &b)
{
    for (int i = 2; i >= 0; i--)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i];
    return false;
}

int leadingZeros(const Wide &a)
{
    if (a.w[2])
        return __builtin_clzll(a.w[2]);
    if (a.w[1])
        return 64 + __builtin_clzll(a.w[1]);
    if (a.w[0])
        return 128 + __builtin_clzll(a.w[0]);
    return 192;
}

// The exceptions of the rounding, raised by arithmetic that raises them
// (so that an unmasked one traps as the operation would).
void raiseInexact() { math::forceEval(1.0L + math::roundTo<long double>(0x1p-70L)); }
void raiseUnderflow() { math::forceEval(math::roundTo<long double>(0x1p-16445L) * 0x1p-16445L); }
void raiseOverflow() { math::forceEval(math::roundTo<long double>(0x1p16383L) * 0x1p16383L); }

// The sum m·2^e (m 192 bits, top bit at 191) with sign fNeg rounded to T
// in the rounding mode rc.
template <typename T>
T roundWide(bool fNeg, Wide r, int e, unsigned rc)
{
    using F = Format<T>;
    constexpr int P = F::kDigits, kEmin = F::kMinExp, kEmax = F::kBias;
    const int eTop = e + 191;           // the exponent of the leading bit
    int k = eTop >= kEmin ? P : P - (kEmin - eTop);
    U64 q;
    bool fRound, fSticky;
    if (k > 0) {
        q = r.w[2] >> (64 - k);
        Wide rest = shiftLeft(r, k);
        fRound = rest.w[2] >> 63;
        fSticky = (rest.w[2] << 1) | rest.w[1] | rest.w[0];
    } else {
        q = 0;
        fRound = k == 0 && (r.w[2] >> 63);
        Wide rest = k == 0 ? shiftLeft(r, 1) : r;
        fSticky = rest.w[2] | rest.w[1] | rest.w[0];
        k = 0;
    }
    const bool fInexact = fRound || fSticky;
    // The value is q·2^s (the grid of T at the result's exponent).
    int s = eTop >= kEmin ? eTop + 1 - P : kEmin - F::kManBits;
    bool fUp;
    switch (rc) {
    case x87::kRoundNearest: fUp = fRound && (fSticky || (q & 1)); break;
    case 0x0400: fUp = fInexact && fNeg; break;          // downward
    case 0x0800: fUp = fInexact && !fNeg; break;         // upward
    default: fUp = false; break;                         // toward zero
    }
    if (fUp) {
        if (q == ~0ull) {               // 64 ones: 2^64 = 2^63·2
            q = 1ull << 63;
            s++;
        } else
            q++;                        // may gain a bit: 2^k
    }
    if (fInexact) {
        if (eTop < kEmin)
            raiseUnderflow();
        else
            raiseInexact();
    }
    if (q == 0)
        return math::fromFields<T>(fNeg, 0, 0);
    int t = 63 - __builtin_clzll(q);
    int ue = s + t;
    if (ue > kEmax) {
        raiseOverflow();
        bool fInf = rc == x87::kRoundNearest || (rc == 0x0800 && !fNeg) || (rc == 0x0400 && fNeg);
        if (fInf)
            return math::fromFields<T>(fNeg, F::kExpMax, F::kManBits == 63 ? 1ull << 63 : 0);
        U64 max = F::kManBits == 63 ? ~0ull : (1ull << F::kManBits) - 1;
        return math::fromFields<T>(fNeg, F::kExpMax - 1, max);
    }
    if (ue >= kEmin) {
        U64 m = t <= F::kManBits ? q << (F::kManBits - t) : q >> (t - F::kManBits);
        if constexpr (F::kManBits != 63)
            m &= (1ull << F::kManBits) - 1;
        return math::fromFields<T>(fNeg, ue + F::kBias, m);
    }
    // Subnormal: the fraction counts units of 2^(kEmin - kManBits).
    return math::fromFields<T>(fNeg, 0, q << (s - (kEmin - F::kManBits)));
}

template <typename T>
T fmaT(T x, T y, T z)
{
    if (!math::isFinite(x) || !math::isFinite(y))
        return math::roundTo<T>((long double)x * y + z);
    if (!math::isFinite(z))
        return math::roundTo<T>(z + T(0));      // finite x·y: z itself (a NaN quieted)
    if (x == 0 || y == 0)
        return math::roundTo<T>((long double)x * y + z);

    const unsigned rc = x87::controlWord() & x87::kRoundMask;
    Operand a = operand(x), b = operand(y);
    const bool fNegP = a.fNeg != b.fNeg;
    Wide p;
    U64 hi, lo;
    mul64(a.m, b.m, &hi, &lo);
    int eP = a.e + b.e - 64;            // p = hi:lo:0 · 2^eP
    p = {{0, lo, hi}};
    if (!(hi >> 63)) {
        p = shiftLeft(p, 1);
        eP--;
    }
    if (z == 0) {
        // x·y alone, rounded once (z's sign cannot matter: x·y is not 0).
        return roundWide<T>(fNegP, p, eP, rc);
    }
    Operand c = operand(z);
    Wide q = {{0, 0, c.m}};
    int eQ = c.e - 128;
    // Align the smaller exponent to the larger.
    bool fNegR;
    Wide r;
    int eR;
    if (eP >= eQ) {
        q = shiftRightJam(q, eP - eQ);
        eR = eP;
    } else {
        p = shiftRightJam(p, eQ - eP);
        eR = eQ;
    }
    if (fNegP == c.fNeg) {
        r = p;
        fNegR = fNegP;
        if (add(&r, q)) {
            r = shiftRightJam(r, 1);
            r.w[2] |= 1ull << 63;
            eR++;
        }
    } else {
        if (less(p, q)) {
            r = q;
            sub(&r, p);
            fNegR = c.fNeg;
        } else {
            r = p;
            sub(&r, q);
            fNegR = fNegP;
        }
        int lz = leadingZeros(r);
        if (lz == 192) {
            // An exact zero: +0, or -0 when rounding downward.
            return math::fromFields<T>(rc == 0x0400, 0, 0);
        }
        r = shiftLeft(r, lz);
        eR -= lz;
    }
    return roundWide<T>(fNegR, r, eR, rc);
}

}  // namespace

extern "C" {

double _std_fma(double x, double y, double z) { return fmaT(x, y, z); }
float _std_fmaf(float x, float y, float z) { return fmaT(x, y, z); }
long double _std_fmal(long double x, long double y, long double z) { return fmaT(x, y, z); }

}  // extern "C"
