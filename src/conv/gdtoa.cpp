// Binary to decimal digits on big integers: the digit generator shared by
// __dtoa and __gdtoa, and __gdtoa and __ldtoa themselves.
//
// The value m * 2^e and its rounding interval are scaled to integers R,
// S and the margins, with R / S = value / 10^k in [1, 10); each digit is
// floor(R / S).  The shortest modes stop as soon as the digits read back
// to the value: to nearest inside the interval of half-units around it
// (its ends included when the significand is even, in modes 0, 4 and 5),
// toward zero in [value, next above), away from zero in (next below,
// value].  The fixed modes stop at their count and round the last digit.
#include "d2a.h"

namespace d2a {

namespace {

// The digits being built in a result buffer.
struct Out {
    char *buf;
    int len = 0;
    int k;      // decimal exponent: value = 0.d1d2... * 10^(k + 1)

    void put(int d) { buf[len++] = (char)('0' + d); }
    // Adds one unit in the last place.
    void roundUp()
    {
        while (len > 0 && buf[len - 1] == '9')
            len--;
        if (!len) {
            buf[len++] = '1';
            k++;
        } else
            buf[len - 1]++;
    }
    void putUp(int d)
    {
        if (d < 9)
            put(d + 1);
        else {
            put(9);
            roundUp();
        }
    }
    char *finish(int *decpt, char **rve)
    {
        while (len > 1 && buf[len - 1] == '0')
            len--;
        buf[len] = '\0';
        *decpt = k + 1;
        if (rve)
            *rve = buf + len;
        return buf;
    }
};

inline bool isZero(const Bigint *b)
{
    return b->wds == 0 || (b->wds == 1 && b->x[0] == 0);
}

void freeAll(Bigint *a, Bigint *b, Bigint *c)
{
    __Bfree_D2A(a);
    __Bfree_D2A(b);
    __Bfree_D2A(c);
}

}  // namespace

char *digits(Bigint *m, int e, int nbits, int emin, Round rule, int mode, int ndigits, int *decpt, char **rve,
             int *pfInex)
{
    *pfInex = 0;
    if (!m)
        return nullptr;
    Precision53 pc;
    int tz = __trailz_D2A(m);
    __rshift_D2A(m, tz);
    e += tz;
    const int L = bitLength(m);
    int eUlp = e + L - nbits;
    if (eUlp < emin)
        eUlp = emin;
    if (eUlp > e)
        eUlp = e;
    const bool fHalfLow = L == 1 && eUlp > emin;
    const bool fEven = e > eUlp;

    if (mode < 0 || mode > 9)
        mode = 0;
    if (mode > 5)
        mode -= 4;
    if (mode >= 4 && rule != Round::Nearest)
        mode -= 2;
    const bool fShortest = mode < 2 || mode >= 4;
    const bool fInclusive = fEven && mode != 1;
    if ((mode == 2 || mode == 4) && ndigits <= 0)
        ndigits = 1;

    // Estimate k = floor(log10(value)) from the top bits: it is exact or
    // one too large, and checked on the integers below.
    int eTop;
    double x = __b2d_D2A(m, &eTop);
    const int t = e + L - 1;
    volatile double ds = (x - 1.5) * 0.289529654602168 + 0.1760912590558 + t * 0.301029995663981;
    int k = (int)ds;
    if (ds < 0 && ds != k)
        k--;

    // Margins in units of 2^(eUlp - 2): half a unit to nearest, a whole
    // one in the directed modes, below the value MLO, above it nHi times
    // the lower one (twice it below a power of two, whose lower gap is
    // halved).
    const int mloBase = rule == Round::Nearest ? (fHalfLow ? 1 : 2) : (fHalfLow ? 2 : 4);
    const ULong nHi = fHalfLow ? 2 : 1;

    int p2 = eUlp - 2;
    int b2 = e - eUlp + 2 + (p2 > 0 ? p2 : 0), s2 = p2 < 0 ? -p2 : 0, m2 = p2 > 0 ? p2 : 0;
    int b5 = 0, s5 = 0;
    if (k >= 0) {
        s5 = k;
        s2 += k;
    } else {
        b5 = -k;
        b2 -= k;
        m2 -= k;
    }
    int i = b2 < s2 ? b2 : s2;
    if (fShortest && m2 < i)
        i = m2;
    b2 -= i;
    s2 -= i;
    m2 -= i;
    Bigint *S = __pow5mult_D2A(__i2b_D2A(1), s5), *R = nullptr, *MLO = nullptr;
    if (S) {
        // The divisor's top word between 2^27 and 2^28, for the quotient
        // estimates of __quorem_D2A.
        int sh = (28 - (bitLength(S) + s2)) & 31;
        b2 += sh;
        s2 += sh;
        m2 += sh;
        S = __lshift_D2A(S, s2);
    }
    R = __lshift_D2A(__pow5mult_D2A(m, b5), b2);
    m = nullptr;
    if (fShortest)
        MLO = __lshift_D2A(__pow5mult_D2A(__i2b_D2A(mloBase), b5), m2);
    if (R && S && (MLO || !fShortest)) {
        if (__cmp_D2A(R, S) < 0) {
            k--;
            R = __multadd_D2A(R, 10, 0);
            if (fShortest)
                MLO = __multadd_D2A(MLO, 10, 0);
        } else if (bitLength(R) >= bitLength(S) + 3 && cmpScaled(R, S, 10) >= 0) {
            // The estimate was low: one more power of ten in S, which is
            // then shifted back into the quotient estimates' range.
            k++;
            S = __multadd_D2A(S, 10, 0);
            int sh = S ? (28 - bitLength(S)) & 31 : 0;
            S = __lshift_D2A(S, sh);
            R = __lshift_D2A(R, sh);
            if (fShortest)
                MLO = __lshift_D2A(MLO, sh);
        }
    }
    if (!R || !S || (fShortest && !MLO)) {
        freeAll(R, S, MLO);
        return nullptr;
    }

    // Digit counts and the buffer.
    int ilim = -1;
    if (mode == 2 || mode == 4)
        ilim = ndigits;
    else if (mode == 3 || mode == 5)
        ilim = ndigits + k + 1;
    // Digits of the exact expansion of m * 2^e, and a few more.
    int cExact = (int)(((long long)(L + (e > 0 ? e : 0)) * 30103 + (long long)(e < 0 ? -e : 0) * 69897) / 100000) + 3;
    int cBuf = mode < 2 ? nbits * 30103 / 100000 + 3 : (ilim > 0 && ilim < cExact ? ilim : cExact);
    if (ilim > 0 && cBuf > ilim + 1)
        cBuf = ilim + 1;
    if (cBuf < 2)
        cBuf = 2;
    Out out;
    out.buf = __rv_alloc_D2A(cBuf + 1);
    out.k = k;
    if (!out.buf) {
        freeAll(R, S, MLO);
        return nullptr;
    }

    if ((mode == 3 || mode == 5) && ilim <= 0) {
        // Nothing at or above the last requested place but the rounding:
        // the empty string for zero, or a 1 in that place.
        bool fOne = false;
        if (rule == Round::Away)
            fOne = true;
        else if (rule == Round::Nearest && ilim == 0) {
            S = __multadd_D2A(S, 5, 0);
            fOne = S && __cmp_D2A(R, S) > 0;
        }
        freeAll(R, S, MLO);
        out.k = -1 - ndigits;
        if (fOne) {
            out.put(1);
            out.k++;
            *pfInex = kInexhi;
        } else
            *pfInex = kInexlo;
        out.buf[out.len] = '\0';
        *decpt = out.k + 1;
        if (rve)
            *rve = out.buf + out.len;
        return out.buf;
    }

    bool fFailed = false;
    bool fRoundLast = false;    // reached the count: round the last digit from R
    if (fShortest && ilim != 0) {
        for (int i = 1;; i++) {
            int dig = __quorem_D2A(R, S);
            if (rule == Round::Nearest) {
                int jlo = __cmp_D2A(R, MLO), jhi = cmpSum(R, MLO, nHi, S);
                bool fLow = fInclusive ? jlo <= 0 : jlo < 0;
                bool fHigh = fInclusive ? jhi >= 0 : jhi > 0;
                if (fLow && fHigh) {
                    // Both the digit and the next one read back: the nearer,
                    // an even digit at a tie.
                    int j = -cmpScaled(S, R, 2);
                    if (j > 0 || (j == 0 && (dig & 1))) {
                        out.putUp(dig);
                        *pfInex = kInexhi;
                    } else {
                        out.put(dig);
                        *pfInex = isZero(R) ? 0 : kInexlo;
                    }
                    break;
                }
                if (fLow) {
                    out.put(dig);
                    *pfInex = isZero(R) ? 0 : kInexlo;
                    break;
                }
                if (fHigh) {
                    out.putUp(dig);
                    *pfInex = kInexhi;
                    break;
                }
            } else if (rule == Round::Zero) {
                if (isZero(R)) {
                    out.put(dig);
                    break;
                }
                if (cmpSum(R, MLO, nHi, S) > 0) {
                    out.putUp(dig);
                    *pfInex = kInexhi;
                    break;
                }
            } else if (__cmp_D2A(R, MLO) < 0) {
                out.put(dig);
                *pfInex = isZero(R) ? 0 : kInexlo;
                break;
            }
            out.put(dig);
            if (i == ilim) {
                fRoundLast = true;
                break;
            }
            R = __multadd_D2A(R, 10, 0);
            MLO = __multadd_D2A(MLO, 10, 0);
            if (!R || !MLO) {
                fFailed = true;
                break;
            }
        }
    } else {
        for (int i = 1;; i++) {
            int dig = __quorem_D2A(R, S);
            out.put(dig);
            if (isZero(R))
                break;
            if (i == ilim || out.len >= cBuf) {
                fRoundLast = true;
                break;
            }
            if (!(R = __multadd_D2A(R, 10, 0))) {
                fFailed = true;
                break;
            }
        }
    }
    if (fRoundLast && !isZero(R)) {
        bool fUp = false;
        if (rule == Round::Away)
            fUp = true;
        else if (rule == Round::Nearest) {
            int j = -cmpScaled(S, R, 2);
            fUp = j > 0 || (j == 0 && ((out.buf[out.len - 1] - '0') & 1));
        }
        if (fUp)
            out.roundUp();
        *pfInex = fUp ? kInexhi : kInexlo;
    }
    freeAll(R, S, MLO);
    if (fFailed) {
        __freedtoa(out.buf);
        return nullptr;
    }
    return out.finish(decpt, rve);
}

}  // namespace d2a

using namespace d2a;

extern "C" {

char *__gdtoa(FPI *fpi, int be, ULong *bits, int *kindp, int mode, int ndigits, int *decpt, char **rve)
{
    int kind = *kindp & kRetmask;
    *kindp &= ~kInexact;
    switch (kind) {
    case kZero:
        *decpt = 1;
        return __nrv_alloc_D2A("0", rve, 1);
    case kNormal:
    case kDenormal:
        break;
    case kInfinite:
        *decpt = -32768;
        return __nrv_alloc_D2A("Infinity", rve, 8);
    case kNaN:
    case kNaNbits:
        *decpt = -32768;
        return __nrv_alloc_D2A("NaN", rve, 3);
    default:
        return nullptr;
    }
    const int nw = wordsOf(fpi->nbits);
    int k = 0;
    while ((1 << k) < nw)
        k++;
    Bigint *b = __Balloc_D2A(k);
    if (!b)
        return nullptr;
    __builtin_memcpy(b->x, bits, sizeof(ULong) * nw);
    if (fpi->nbits & 31)
        b->x[nw - 1] &= 0xffffffffu >> (32 - (fpi->nbits & 31));
    b->wds = nw;
    while (b->wds > 1 && !b->x[b->wds - 1])
        b->wds--;
    if (isZero(b)) {
        __Bfree_D2A(b);
        *decpt = 1;
        return __nrv_alloc_D2A("0", rve, 1);
    }
    int fInex;
    char *s = digits(b, be, fpi->nbits, fpi->emin, magnitudeRule(fpi->rounding, *kindp & kNeg), mode, ndigits,
                     decpt, rve, &fInex);
    *kindp |= fInex;
    return s;
}

char *__ldtoa(long double *ld, int mode, int ndigits, int *decpt, int *sign, char **rve)
{
    unsigned short a[5];
    __builtin_memcpy(a, ld, sizeof(a));
    ULong bits[2] = {a[0] | (ULong)a[1] << 16, a[2] | (ULong)a[3] << 16};
    int be = a[4] & 0x7fff;
    *sign = a[4] >> 15;
    int kind;
    switch (__fpclassifyl(*ld)) {
    case FP_ZERO: kind = kZero; break;
    case FP_SUBNORMAL: kind = kDenormal; break;
    case FP_NORMAL: kind = kNormal; break;
    case FP_INFINITE: kind = kInfinite; break;
    case FP_NAN: kind = kNaN; break;
    default: _std_abort();
    }
    be = (be ? be : 1) - 16383 - 63;
    FPI fpi = kFpiX87;
    char *s = __gdtoa(&fpi, be, bits, &kind, mode, ndigits, decpt, rve);
    if (*decpt == -32768)
        *decpt = 0x7fffffff;
    return s;
}

}  // extern "C"
