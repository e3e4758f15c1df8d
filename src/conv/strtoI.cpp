// The two neighbouring values of a format that bracket the exact value of
// a text (equal when it is exact).
#include "d2a.h"

using namespace d2a;

namespace {

// Finds the two values of a format around a text by parsing it once with __strtodg and then
// stepping one unit towards the side the inexact flags name. __strtoIg_D2A does this on Bigints,
// through a copy that otherBound changes in place, and bracket encodes and frees the pair.
// __strtodI needs no Bigint, as it steps the bits of a double. Both put the smaller value first
// and give the same value twice when the text is exact.
int classFor(int n)
{
    int k = 0;
    // The smallest k whose 2^k words hold n: 3 and 4 words both give 2.
    while ((1 << k) < n)
        k++;
    return k;
}

Bigint *copyOf(const Bigint *b)
{
    Bigint *c = __Balloc_D2A(b->k);
    if (c) {
        c->sign = b->sign;
        c->wds = b->wds;
        // At least one word is copied, so x[0] is defined even for a count of zero.
        __builtin_memcpy(c->x, b->x, sizeof(ULong) * (b->wds ? b->wds : 1));
    }
    return c;
}

// The neighbour on the other side of the exact value from the rounded
// result b (code rv, exponent *pe), in place.
int otherBound(Bigint **pb, long *pe, int rv, const FPI &fpi)
{
    Bigint *b = *pb;
    int kind = rv & kRetmask, flags = rv & kNeg;
    // The rounded magnitude lies below the exact one, so the neighbour is one unit up and its own
    // flag is the opposite one.
    if (rv & kInexlo) {
        flags |= kInexhi;
        if (kind == kZero) {
            // Above zero comes the smallest subnormal, a significand of 1 at emin.
            b->wds = 1;
            b->x[0] = 1;
            *pe = fpi.emin;
            return flags | kDenormal | (rv & kUnderflow);
        }
        if (!(b = *pb = __increment_D2A(b)))
            return -1;
        // A carry out of an all-ones significand needs one bit too many. With 53 bits, 2^53 - 1
        // becomes 2^53, which is halved to 2^52 while the exponent rises by one; past emax the
        // neighbour is infinity.
        if (bitLength(b) > fpi.nbits) {
            __rshift_D2A(b, 1);
            if (++*pe > fpi.emax) {
                b->wds = 1;
                b->x[0] = 0;
                *pe = fpi.emax + 1;
                return flags | kInfinite | kOverflow;
            }
        }
        return flags | (bitLength(b) < fpi.nbits ? kDenormal | (rv & kUnderflow) : kNormal);
    }
    flags |= kInexlo;
    if (kind == kInfinite) {
        // Below infinity lies the largest finite value, all ones at emax.
        if (!(b = *pb = __set_ones_D2A(b, fpi.nbits)))
            return -1;
        *pe = fpi.emax;
        return flags | kNormal;
    }
    // Spacing halves below a power of two, so 2^52 at exponent e steps down to 2^53 - 1 at e - 1.
    // At emin there is no lower exponent, and the plain decrement below gives a subnormal instead.
    if (kind == kNormal && bitLength(b) == 1 + __trailz_D2A(b) && *pe > fpi.emin) {
        // A power of two: the all-ones significand one exponent lower.
        if (!(b = *pb = __set_ones_D2A(b, fpi.nbits)))
            return -1;
        --*pe;
        return flags | kNormal;
    }
    __decrement_D2A(b);
    int L = bitLength(b);
    if (!L)
        return flags | kZero | kUnderflow;
    return flags | (L < fpi.nbits ? kDenormal | kUnderflow : kNormal);
}

// Writes both bounds in the layout of Encode and returns the code of the rounded result, whichever
// place that result took.
template <const FPI &Fpi, typename L, void (*Encode)(L *, ULong *, long, int)>
int bracket(const char *s, char **sp, void *a, void *b)
{
    FPI fpi = Fpi;
    long exp[2];
    Bigint *B[2];
    int rvp[2];
    int k = __strtoIg_D2A(s, sp, &fpi, exp, B, rvp);
    ULong bits[4];
    void *apv[2] = {a, b};
    for (int i = 0; i < 2; i++) {
        if (B[i]) {
            __copybits_D2A(bits, fpi.nbits, B[i]);
            __Bfree_D2A(B[i]);
        } else
            for (int j = 0; j < wordsOf(fpi.nbits); j++)
                bits[j] = 0;
        Encode(static_cast<L *>(apv[i]), bits, exp[i], rvp[i]);
    }
    return k;
}

}  // namespace

extern "C" {

// Both Bigints pass to the caller, which has to free them as bracket does.
int __strtoIg_D2A(const char *s00, char **se, FPI *fpi, long *exp, Bigint **B, int *rvp)
{
    const int nw = wordsOf(fpi->nbits);
    Bigint *b = __Balloc_D2A(classFor(nw));
    if (!b) {
        errno = ENOMEM;
        if (se)
            *se = const_cast<char *>(s00);
        B[0] = B[1] = nullptr;
        exp[0] = exp[1] = 0;
        rvp[0] = rvp[1] = kNoNumber;
        return kNoNumber;
    }
    long e1;
    int rv = __strtodg(s00, se, fpi, &e1, b->x);
    b->wds = nw;
    // Leading zero words are dropped so that wds ends at the highest nonzero word; zero keeps one
    // word.
    while (b->wds > 1 && !b->x[b->wds - 1])
        b->wds--;
    Bigint *b1 = copyOf(b);
    long e2 = e1;
    int rv2 = rv;
    if (b1 && (rv & kInexact)) {
        rv2 = otherBound(&b1, &e2, rv, *fpi);
        if (rv2 < 0)
            rv2 = rv;
    }
    // The smaller value first: for a negative value, the larger magnitude.
    bool fOtherFirst = ((rv & kInexhi) != 0) != ((rv & kNeg) != 0);
    // Without an inexact flag the test above would reduce to the sign alone and swap the pair for
    // a negative exact value.
    if (!(rv & kInexact))
        fOtherFirst = false;
    int i0 = fOtherFirst ? 1 : 0;
    B[i0] = b;
    exp[i0] = e1;
    rvp[i0] = rv;
    B[1 - i0] = b1;
    exp[1 - i0] = e2;
    rvp[1 - i0] = rv2;
    return rv;
}

int __strtoIf(const char *s, char **sp, float *a, float *b)
{
    return bracket<kFpiFloat, ULong, __ULtof_D2A>(s, sp, a, b);
}
int __strtoId(const char *s, char **sp, double *a, double *b)
{
    return bracket<kFpiDouble, ULong, __ULtod_D2A>(s, sp, a, b);
}
// Fills five 16-bit units for each bound, where __strtoIxL fills three 32-bit words from the same
// format.
int __strtoIx(const char *s, char **sp, void *a, void *b)
{
    return bracket<kFpiX87, unsigned short, __ULtox_D2A>(s, sp, a, b);
}
int __strtoIxL(const char *s, char **sp, void *a, void *b)
{
    return bracket<kFpiX87, ULong, __ULtoxL_D2A>(s, sp, a, b);
}
int __strtoIQ(const char *s, char **sp, void *a, void *b)
{
    return bracket<kFpiQuad, ULong, __ULtoQ_D2A>(s, sp, a, b);
}
// Each bound takes two doubles, the high part first, so a and b both need room for two.
int __strtoIdd(const char *s, char **sp, double *a, double *b)
{
    return bracket<kFpiDD, ULong, __ULtodd_D2A>(s, sp, a, b);
}

int __strtodI(const char *s, char **sp, double *dd)
{
    FPI fpi = kFpiDouble;
    long e;
    ULong bits[2], L[2];
    int k = __strtodg(s, sp, &fpi, &e, bits);
    __ULtod_D2A(L, bits, e, k);
    ULLong u = (ULLong)L[1] << 32 | L[0], sign = u & (1ull << 63), mag = u & ~(1ull << 63);
    ULLong other = u;
    if (k & kInexact) {
        // Stepping the bit pattern of the magnitude steps to the neighbour,
        // across powers of two and into and out of the subnormals.
        if (k & kInexlo)
            other = sign | (mag + 1);
        else
            other = sign | (mag - 1);
    }
    // The smaller value first: for a negative value, the larger magnitude.
    bool fOtherFirst = ((k & kInexhi) != 0) != (sign != 0);
    if (!(k & kInexact))
        fOtherFirst = false;
    // If 0.1 was rounded up, the neighbour below goes first; for -0.1 the same flag leaves the
    // rounded value first.
    ULLong lo = fOtherFirst ? other : u, hi = fOtherFirst ? u : other;
    __builtin_memcpy(&dd[0], &lo, sizeof(lo));
    __builtin_memcpy(&dd[1], &hi, sizeof(hi));
    return k;
}

}  // extern "C"
