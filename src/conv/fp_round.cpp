// Correct rounding of decimal and binary values to a binary format.
//
// The exact path works on integers only: digits * 5^e exactly for a
// non-negative exponent, else the quotient of the digits by 5^p with
// enough bits for the format and a guard bit, by long division, plus
// whether a remainder is left.  No floating-point arithmetic is involved,
// so the result does not depend on the x87 precision or rounding setting.
//
// Digits beyond what any boundary between two results of the format can
// have are replaced by a single 1: the value then lies strictly between
// the same two multiples of the last kept digit's unit as the text's
// value, and no halfway point or representable value of the format lies
// in between, so it rounds the same way in every direction.
#include "d2a.h"
#include "pow10_table.h"

namespace d2a {

namespace {

// floor(x * log10(2)) for |x| below 2^17, and its ceiling.
constexpr long long floorLog10Pow2(long long x)
{
    return x >= 0 ? (x * 78913) >> 18 : -((-x * 78913 + (1 << 18) - 1) >> 18);
}

// Significant digits that a halfway point or a value of the format can
// have, and one more.
int maxDigits(const FPI &fpi)
{
    return (int)(((long long)(fpi.nbits + 1) * 30103 + (long long)(1 - fpi.emin) * 69897) / 100000) + 3;
}

}  // namespace

// A value below half the smallest subnormal: zero, or the smallest
// subnormal when rounding away from zero.
int underflowResult(const FPI &fpi, Round rule, long *pExp, ULong *bits)
{
    int n = wordsOf(fpi.nbits);
    for (int i = 0; i < n; i++)
        bits[i] = 0;
    *pExp = fpi.emin;
    if (rule == Round::Away && !fpi.sudden_underflow) {
        bits[0] = 1;
        return kDenormal | kUnderflow | kInexhi;
    }
    return kZero | kUnderflow | kInexlo;
}

int overflowResult(const FPI &fpi, Round rule, long *pExp, ULong *bits)
{
    int n = wordsOf(fpi.nbits);
    errno = ERANGE;
    if (rule == Round::Zero) {
        for (int i = 0; i < n; i++)
            bits[i] = 0xffffffffu;
        if (fpi.nbits & 31)
            bits[n - 1] >>= 32 - (fpi.nbits & 31);
        *pExp = fpi.emax;
        return kNormal | kOverflow | kInexlo;
    }
    for (int i = 0; i < n; i++)
        bits[i] = 0;
    *pExp = fpi.emax + 1;
    return kInfinite | kOverflow | kInexhi;
}

int roundBinary(Bigint *m, long e, bool fRest, const FPI &fpi, Round rule, long *pExp, ULong *bits)
{
    if (!m)
        return -1;
    const int nbits = fpi.nbits;
    int L = bitLength(m);
    if (L == 0 && !fRest) {
        __Bfree_D2A(m);
        for (int i = 0; i < wordsOf(nbits); i++)
            bits[i] = 0;
        *pExp = fpi.emin;
        return kZero;
    }
    long t = e + L - 1;  // exponent of the top bit (e - 1 when only a rest)
    long eRes = t - nbits + 1;
    if (eRes < fpi.emin)
        eRes = fpi.emin;
    long drop = eRes - e;
    bool fInexact = false, fUp = false;
    if (drop <= 0) {
        if (!(m = __lshift_D2A(m, (int)-drop)))
            return -1;
    } else {
        bool fHalf = drop - 1 < L && ((m->x[(drop - 1) >> 5] >> ((drop - 1) & 31)) & 1);
        bool fLower = fRest || (drop > 1 && __any_on_D2A(m, (int)(drop - 1 < L ? drop - 1 : L)));
        fInexact = fHalf || fLower;
        __rshift_D2A(m, (int)(drop < L ? drop : L));
        switch (rule) {
        case Round::Nearest: fUp = fHalf && (fLower || (m->x[0] & 1)); break;
        case Round::Away: fUp = fInexact; break;
        case Round::Zero: break;
        }
        if (fUp) {
            if (!(m = __increment_D2A(m)))
                return -1;
            if (bitLength(m) > nbits) {
                __rshift_D2A(m, 1);
                eRes++;
            }
        }
    }
    if (eRes > fpi.emax) {
        __Bfree_D2A(m);
        return overflowResult(fpi, rule, pExp, bits);
    }
    int code;
    int Lr = bitLength(m);
    if (Lr == 0)
        code = kZero;
    else if (Lr < nbits) {
        if (fpi.sudden_underflow) {
            __Bfree_D2A(m);
            return underflowResult(fpi, Round::Zero, pExp, bits);
        }
        code = kDenormal;
    } else
        code = kNormal;
    if (fInexact) {
        code |= fUp ? kInexhi : kInexlo;
        if (code != (kNormal | kInexhi) && code != (kNormal | kInexlo))
            code |= kUnderflow;
    }
    __copybits_D2A(bits, nbits, m);
    __Bfree_D2A(m);
    *pExp = eRes;
    return code;
}

int decimalOutOfRange(const Decimal &dec, const FPI &fpi, Round rule, long *pExp, ULong *bits)
{
    // The value lies in [10^(dexp-1), 10^dexp).
    long long dexp = dec.llExp10 + dec.cDigits;
    if (dexp - 1 > floorLog10Pow2(fpi.emax + fpi.nbits) + 1)
        return overflowResult(fpi, rule, pExp, bits);
    if (dexp < floorLog10Pow2(fpi.emin - 1) - 1)
        return underflowResult(fpi, rule, pExp, bits);
    return -1;
}

int roundDecimalQuick(const Decimal &dec, const FPI &fpi, Round rule, long *pExp, ULong *bits, Guess *pGuess)
{
    pGuess->fValid = false;
    const int nbits = fpi.nbits;
    if (nbits > 53)
        return -1;
    bool fTrunc = dec.cDigits > 19;
    long long q = dec.llExp10 + (fTrunc ? dec.cDigits - 19 : 0);
    if (q < kPow10Min || q > kPow10Max)
        return -1;
    ULLong w = dec.ullHead;
    int lz = __builtin_clzll(w);
    w <<= lz;
    const Pow10 &t = kPow10.a[q - kPow10Min];
    ULLong hi, lo;
    mul64(w, t.m, &hi, &lo);
    long e2 = t.e2 - lz + 64;
    if (!(hi >> 63)) {
        hi = (hi << 1) | (lo >> 63);
        e2--;
    }
    // hi * 2^e2 is within a few units of hi of the value: two for the
    // rounded power and the dropped low half, 19 more for digits beyond the
    // 19th.  Decide only when no boundary lies within that distance: a
    // representable value (it decides the flags, and the result when
    // rounding toward or away from zero) or, to nearest, a midpoint.
    const ULLong kMargin = fTrunc ? 24 : 3;
    const int shift = 64 - nbits;
    const ULLong r = hi & ((1ull << shift) - 1), half = 1ull << (shift - 1);
    ULLong sig = hi >> shift;
    long e = e2 + shift;
    if (e < fpi.emin || e >= fpi.emax)
        return -1;
    Guess::Near near = Guess::None;
    if (r <= kMargin)
        near = Guess::Below;
    else if (r >= (1ull << shift) - kMargin)
        near = Guess::Above;
    else if (rule == Round::Nearest && (r > half ? r - half : half - r) <= kMargin)
        near = Guess::Half;
    if (near != Guess::None) {
        *pGuess = {true, near, sig, e};
        return -1;
    }
    bool fUp = rule == Round::Away || (rule == Round::Nearest && r > half);
    if (fUp && ++sig >> nbits) {
        sig >>= 1;
        e++;
    }
    bits[0] = (ULong)sig;
    if (nbits > 32)
        bits[1] = (ULong)(sig >> 32);
    *pExp = e;
    return kNormal | (fUp ? kInexhi : kInexlo);
}

namespace {

// The digits of the text as a Bigint and its decimal exponent, the digits
// beyond what the format can tell apart replaced by a 1.
Bigint *digitsOf(const Decimal &dec, const FPI &fpi, long long *pe10)
{
    unsigned nd = dec.cDigits, nKeep = nd, nMax = (unsigned)maxDigits(fpi);
    bool fTrunc = nKeep > nMax;
    if (fTrunc)
        nKeep = nMax;
    unsigned nHead = nd < 19 ? nd : 19, n9 = nKeep < 9 ? nKeep : 9;
    ULong y9 = (ULong)(dec.ullHead / kPow10u64[nHead - n9]);
    Bigint *D = __s2b_D2A(dec.pchDigits, (int)(dec.cDigits0 < nKeep ? dec.cDigits0 : nKeep), (int)nKeep, y9);
    *pe10 = dec.llExp10 + (nd - nKeep);
    if (fTrunc) {
        D = __multadd_D2A(D, 10, 1);
        --*pe10;
    }
    return D;
}

// The sign of D * 10^e10 - b * 2^f; -2 when the heap is exhausted.  D is
// freed.
int compareExact(Bigint *D, long long e10, ULLong b, long f)
{
    Bigint *B = fromU64(b);
    long d2 = (long)e10;
    if (e10 >= 0)
        D = __pow5mult_D2A(D, (int)e10);
    else
        B = __pow5mult_D2A(B, (int)-e10);
    if (d2 >= f)
        D = __lshift_D2A(D, (int)(d2 - f));
    else
        B = __lshift_D2A(B, (int)(f - d2));
    int c = D && B ? __cmp_D2A(D, B) : -2;
    __Bfree_D2A(D);
    __Bfree_D2A(B);
    return c;
}

}  // namespace

int roundDecimal(const Decimal &dec, const FPI &fpi, Round rule, long *pExp, ULong *bits, const Guess &guess)
{
    long long e10 = dec.llExp10;
    unsigned nd = dec.cDigits;
    // Integers of up to 64 bits are exact at once.
    if (nd <= 19 && e10 >= 0 && e10 <= 19 && dec.ullHead <= ~0ull / kPow10u64[e10])
        return roundBinary(fromU64(dec.ullHead * kPow10u64[e10]), 0, false, fpi, rule, pExp, bits);

    Bigint *D = digitsOf(dec, fpi, &e10);
    const int nbits = fpi.nbits;
    if (guess.fValid && guess.sig > (1ull << (nbits - 1)) && guess.sig + 2 < (1ull << nbits)) {
        // The estimate lies beside one boundary: one exact comparison with
        // it decides.
        ULLong s = guess.sig + (guess.near == Guess::Above ? 1 : 0);
        int c = guess.near == Guess::Half ? compareExact(D, e10, 2 * guess.sig + 1, guess.e - 1)
                                          : compareExact(D, e10, s, guess.e);
        if (c == -2)
            return -1;
        int flags;
        if (guess.near == Guess::Half) {
            bool fUp = c > 0 || (c == 0 && (guess.sig & 1));
            s = guess.sig + fUp;
            flags = fUp ? kInexhi : kInexlo;
        } else if (c == 0)
            flags = 0;
        else if (rule == Round::Nearest)
            flags = c > 0 ? kInexlo : kInexhi;
        else if (c > 0) {
            flags = rule == Round::Away ? kInexhi : kInexlo;
            s += rule == Round::Away;
        } else {
            flags = rule == Round::Away ? kInexhi : kInexlo;
            s -= rule == Round::Zero;
        }
        bits[0] = (ULong)s;
        if (nbits > 32)
            bits[1] = (ULong)(s >> 32);
        *pExp = guess.e;
        return kNormal | flags;
    }
    if (e10 >= 0)
        return roundBinary(__pow5mult_D2A(D, (int)e10), (long)e10, false, fpi, rule, pExp, bits);

    // digits / 5^p * 2^-p: a quotient with bits down to 2^eLow, at least
    // one of them below the format's last bit.
    long p = (long)-e10;
    Bigint *S = __pow5mult_D2A(__i2b_D2A(1), (int)p);
    if (!D || !S) {
        __Bfree_D2A(D);
        __Bfree_D2A(S);
        return -1;
    }
    long tLo = bitLength(D) - bitLength(S) - 1 - p;
    long eLow = tLo - fpi.nbits;
    if (eLow < fpi.emin - 1)
        eLow = fpi.emin - 1;
    long s = -p - eLow;
    if (s >= 0)
        D = __lshift_D2A(D, (int)s);
    else
        S = __lshift_D2A(S, (int)-s);
    bool fRest;
    Bigint *Q = divide(D, S, &fRest);
    return roundBinary(Q, eLow, fRest, fpi, rule, pExp, bits);
}

}  // namespace d2a
