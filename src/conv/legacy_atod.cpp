// Decimal text to float, double or x87 extended on big integers in this
// frame: the first max-digits significant digits D and the exponent k of
// the last one give D·5^k·2^k, brought to mant_dig bits by a shift and (for
// k < 0) a long division by 5^-k, then rounded once, half to even.
#include "bigint_impl.h"
#include "fpbits.h"
#include <HalvornLIBC/locale.h>
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>

namespace {

constexpr int kWords = 364;

using Big = bi::Big<kWords>;
using bi::checkFit;

// Upper bounds of the bits of 10^n and 5^n (n >= 0): n·log2(10) and
// n·log2(5) rounded up through 14-bit fixed-point factors above them.
long long bitsOfPow10(long long n) { return (n * 54427 >> 14) + 1; }
long long bitsOfPow5(long long n) { return (n * 38044 >> 14) + 1; }

// Whether i leading digits, the last one at decimal exponent k, fit the
// arrays through every step (the division needs a spare word, the products
// one word more than their operands).
bool fits(long long i, long long k, int cMantDig)
{
    const long long cBitsD = bitsOfPow10(i);
    long long cBits;
    if (k < 0) {
        const long long cBitsT = bitsOfPow5(-k) + 1;        // doubled once
        cBits = (cBitsD > cBitsT + cMantDig ? cBitsD : cBitsT + cMantDig) + 1;
    } else
        cBits = cBitsD + bitsOfPow5(k) + 32;
    return (cBits + 31) / 32 + 2 <= kWords;
}

bool matchWord(const char *&pch, const char *pszLower)
{
    const char *p = pch;
    for (; *pszLower; p++, pszLower++)
        if ((*p | 0x20) != *pszLower)
            return false;
    pch = p;
    return true;
}

// The assembly of a result: the sign, the biased exponent and the
// significand with its top bit, in the format of cMantDig bits.
long double assemble(int cMantDig, bool fNeg, int iExp, unsigned long long ullMant)
{
    if (cMantDig == 24) {
        IEEEf2bits u;
        u.bits.man = unsigned(ullMant) & 0x7fffff;
        u.bits.exp = unsigned(iExp);
        u.bits.sign = fNeg;
        return u.f;
    }
    if (cMantDig == 53) {
        IEEEd2bits u;
        u.bits.manl = unsigned(ullMant);
        u.bits.manh = unsigned(ullMant >> 32) & 0xfffff;
        u.bits.exp = unsigned(iExp);
        u.bits.sign = fNeg;
        return u.d;
    }
    IEEEl2bits u;
    u.bits.manl = unsigned(ullMant);
    u.bits.manh = unsigned(ullMant >> 32);
    u.bits.exp = unsigned(iExp);
    u.bits.sign = fNeg;
    u.bits.junk = 0;
    return u.e;
}

long double infinity(bool fNeg)
{
    IEEEd2bits u;
    u.d = __builtin_huge_val();
    u.bits.sign = fNeg;
    return u.d;
}

}  // namespace

extern "C" const char *__legacy_atod(long double *pResult, const char *psz, int iMinExp, int iMaxExp, int iBias,
                                     int cMantDig, int cMaxDigits, int iMax10Exp, int iMin10Exp)
{
    // A format this routine cannot assemble, or whose exponents lie beyond
    // the x87 format's, is refused with nothing stored.
    const int cExpBits = cMantDig == 24 ? 8 : cMantDig == 53 ? 11 : cMantDig == 64 ? 15 : 0;
    const long long llExpTop = (long long)iMaxExp - iMinExp + 1;   // the largest finite biased exponent
    if (!cExpBits || iBias != 2LL - iMinExp || llExpTop < 1 || llExpTop > (1 << cExpBits) - 2 || iMinExp < -16381
        || iMaxExp > 16384) {
        errno = EINVAL;
        return psz;
    }
    const int iExpTop = int(llExpTop);

    const char *pch = psz;
    while (isspace((unsigned char)*pch))
        pch++;
    bool fNeg = false;
    if (*pch == '-' || *pch == '+')
        fNeg = *pch++ == '-';
    if (matchWord(pch, "inf")) {
        matchWord(pch, "inity");
        *pResult = infinity(fNeg);
        return pch;
    }
    if (matchWord(pch, "nan")) {
        IEEEd2bits u;
        u.bits.manl = 0;
        u.bits.manh = 0x80000;
        u.bits.exp = kDoubleExpMax;
        u.bits.sign = 0;
        *pResult = u.d;
        if (*pch == '(') {
            const char *p = pch + 1;
            while (*p == '_' || (*p >= '0' && *p <= '9') || ((*p | 0x20) >= 'a' && (*p | 0x20) <= 'z'))
                p++;
            if (*p == ')')
                pch = p + 1;
        }
        return pch;
    }

    // The digits and at most one radix character.
    const char chPoint = __libc_gLocaleLconv.s.decimal_point[0];
    const char *pchRun = pch;
    long long llExp = 0;
    bool fPoint = false, fDigits = false;
    for (;; pch++) {
        if (*pch >= '0' && *pch <= '9') {
            fDigits = true;
            if (fPoint)
                llExp--;
        } else if (*pch == chPoint && chPoint && !fPoint)
            fPoint = true;
        else
            break;
    }
    if (!fDigits) {
        *pResult = 0;
        return psz;
    }
    const char *pchRunEnd = pch;

    bool fOverflow = false, fUnderflow = false;
    if ((*pch == 'e' || *pch == 'E')
        && (isdigit((unsigned char)pch[1])
            || ((pch[1] == '+' || pch[1] == '-') && isdigit((unsigned char)pch[2])))) {
        int iErrno = errno;
        errno = 0;
        char *pchEnd;
        long lExp = strtol(pch + 1, &pchEnd, 10);
        if (errno == ERANGE) {
            (lExp > 0 ? fOverflow : fUnderflow) = true;
        } else if (pchEnd != pch + 1)
            llExp += lExp;
        errno = iErrno;
        pch = pchEnd;
    }
    const char *pchEnd = pch;

    // Leading zeros and radix characters go; each trailing zero dropped
    // raises the exponent.
    while (pchRun < pchRunEnd && (*pchRun == '0' || *pchRun == chPoint))
        pchRun++;
    while (pchRunEnd > pchRun && (pchRunEnd[-1] == '0' || pchRunEnd[-1] == chPoint)) {
        if (*--pchRunEnd == '0')
            llExp++;
    }
    if (pchRun == pchRunEnd) {
        *pResult = assemble(cMantDig, fNeg, 0, 0);     // zero, whatever its exponent
        return pchEnd;
    }
    long long cRun = pchRunEnd - pchRun, cRunDigits = cRun;
    for (const char *p = pchRun; p < pchRunEnd; p++)
        if (*p == chPoint)
            cRunDigits--;

    if (!fOverflow && !fUnderflow) {
        if (cRun + llExp - 2 > iMax10Exp)
            fOverflow = true;
        else if (cRun + llExp < iMin10Exp)
            fUnderflow = true;
    }
    // The decimal exponent of the leading digit.  Beyond these bounds the
    // value is out of the format's range whatever the digits: the arrays
    // then never have to hold it.
    const long long llLead = cRunDigits + llExp - 1;
    // (log10(2) is taken as 0.30103, a little above it.)
    if (!fOverflow && !fUnderflow) {
        if (llLead * 100000 >= (iExpTop + 1LL - iBias) * 30103 + 100000)
            fOverflow = true;
        else if ((llLead + 1) * 100000 <= (1LL - iBias - cMantDig) * 30103 - 100000)
            fUnderflow = true;
    }

    // The first max-digits digits, fewer where the arrays could not hold
    // the work at this exponent.
    constexpr long long kDigitsTop = 3600;     // 10^3600 alone passes the arrays
    long long cTake = cMaxDigits < cRunDigits ? cMaxDigits : cRunDigits;
    if (cTake > kDigitsTop)
        cTake = kDigitsTop;
    if (cTake < 1)
        cTake = 1;
    if (!fOverflow && !fUnderflow)
        while (cTake > 1 && !fits(cTake, llLead - cTake + 1, cMantDig))
            cTake--;

    Big d;
    long long k = 0;
    if (!fOverflow && !fUnderflow) {
        bi::Word w = 0, wPow = 1;
        long long cTaken = 0;
        for (const char *p = pchRun; p < pchRunEnd && cTaken < cTake; p++) {
            if (*p == chPoint)
                continue;
            const bi::Word wDigit = bi::Word(*p - '0');
            if (wPow > 429496728 || w > (0xffffffffu - wDigit) / 10) {
                _bi_bigint big = {1, &w};
                checkFit(_bi_mul_bw(&d, kWords, &d, wPow));
                checkFit(_bi_add_bb(&d, kWords, &d, &big));
                w = 0;
                wPow = 1;
            }
            w = w * 10 + wDigit;
            wPow *= 10;
            cTaken++;
        }
        _bi_bigint big = {w != 0, &w};
        checkFit(_bi_mul_bw(&d, kWords, &d, wPow));
        checkFit(_bi_add_bb(&d, kWords, &d, &big));
        k = llLead - cTaken + 1;
        if (cTaken + k - 1 > iMax10Exp)
            fOverflow = true;
        else if (cTaken + k < iMin10Exp)
            fUnderflow = true;
    }
    if (fOverflow || fUnderflow) {
        *pResult = fOverflow ? infinity(fNeg) : assemble(cMantDig, fNeg, 0, 0);
        errno = ERANGE;
        return pchEnd;
    }

    // x·2^(E - bias - mant_dig + 1) with x of mant_dig bits, and how the
    // dropped part compares with half a unit of x's last place.
    int E = int(iBias + cMantDig - 1 + k);
    Big x, t, work;
    int iHalf;
    if (k < 0) {
        checkFit(_bi_pow5(&t, kWords, int(-k), 0, nullptr));
        int s = _bi_fls(&d) - _bi_fls(&t);
        if (E + s - cMantDig < 1)
            s = cMantDig - E + 1;
        E += s - cMantDig;
        if (s < cMantDig)
            checkFit(_bi_shl_b(&d, kWords, &d, cMantDig - s));
        else if (s > cMantDig)
            checkFit(_bi_shl_b(&t, kWords, &t, s - cMantDig));
        checkFit(_bi_div_rem_bb(&d, kWords, &x, kWords, &t));
        if (_bi_fls(&x) < cMantDig) {
            // Only where the exponent was held at 1: a subnormal.
            E--;
            BI_CHECK_AS(E == 0, "k == 0");
        } else if (_bi_fls(&x) > cMantDig) {
            // One bit long: the same division by 2t.
            E++;
            const bool fOdd = x.v[0] & 1;
            checkFit(_bi_shr_b(&x, kWords, &x, 1));
            if (fOdd)
                checkFit(_bi_add_bb(&d, kWords, &d, &t));
            checkFit(_bi_shl_b(&t, kWords, &t, 1));
            BI_CHECK_AS(_bi_fls(&x) == cMantDig, "_bi_fls (&x) == mant_dig");
        }
        checkFit(_bi_shl_b(&work, kWords, &d, 1));
        iHalf = _bi_cmp_bb(&work, &t);
    } else {
        checkFit(_bi_pow5(&work, kWords, int(k), 0, &d));
        const int l = _bi_fls(&work);
        E += l - cMantDig;
        if (l <= cMantDig) {
            checkFit(_bi_shl_b(&x, kWords, &work, cMantDig - l));
            iHalf = -1;
        } else {
            checkFit(_bi_div_rem_pow2(&work, &x, kWords, l - cMantDig));
            iHalf = _bi_cmp_pow2(&work, l - cMantDig - 1);
        }
    }
    BI_CHECK(x.n <= 2);
    unsigned long long ullMant = x.n ? x.v[0] | (x.n > 1 ? (unsigned long long)x.v[1] << 32 : 0) : 0;

    if (iHalf > 0 || (iHalf == 0 && (ullMant & 1))) {
        ullMant++;
        if (cMantDig < 64 ? ullMant >> cMantDig : ullMant == 0) {
            ullMant = 1ull << (cMantDig - 1);
            E++;
        } else if (E == 0 && ullMant >> (cMantDig - 1))
            E = 1;      // the largest subnormal rounded up to the smallest normal
    }
    if (E > iExpTop) {
        *pResult = infinity(fNeg);
        errno = ERANGE;
        return pchEnd;
    }
    if (!ullMant) {
        *pResult = assemble(cMantDig, fNeg, 0, 0);
        errno = ERANGE;
        return pchEnd;
    }
    *pResult = assemble(cMantDig, fNeg, E, ullMant);
    return pchEnd;
}
