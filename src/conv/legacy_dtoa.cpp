// Exact digits of an x87 value for the output engines: the value as the
// ratio R/S of two big integers scaled by the decimal exponent, digits from
// small-quotient divisions, rounded once, half to even, at the requested
// place.  Everything lives in this frame.
#include "bigint_impl.h"
#include "fpbits.h"
#include "pow10_table.h"
#include "x87.h"
#include <stdlib.h>

namespace {

constexpr int kWords = 512;     // the smallest subnormal needs below 370
constexpr int kMaxDigits = 21;

using Big = bi::Big<kWords>;
using bi::checkFit;

// The decimal exponent of the leading digit of a value whose leading bit is
// 2^p, or one more: p·log10(2) truncated, rounded toward zero in extended
// precision whatever the caller's control word says.
int estimateExponent(int p)
{
    // The double nearest log10(2), and two units below it for p >= 0, so
    // that the estimate never falls below the true exponent.
    constexpr unsigned long long kLog2Near = 0x3fd34413509f79ffull, kLog2Below = 0x3fd34413509f79fdull;
    const double dL = __builtin_bit_cast(double, p < 0 ? kLog2Near : kLog2Below);
    x87::ControlGuard guard(x87::kRoundChop | x87::kPrecision64, x87::kRoundMask | x87::kPrecisionMask);
    int k;
    __asm__ __volatile__("fildl %1\n\tfmull %2\n\tfistpl %0" : "=m"(k) : "m"(p), "m"(dL) : "memory");
    return p < 0 ? k : k + 1;
}

// The count of digits a mode asks for with the leading digit at 10^k.
long long digitCount(int iMode, int cDigits, int k)
{
    return iMode == 0 ? cDigits + 1LL : iMode == 1 ? cDigits + (long long)k + 1 : cDigits;
}

// Up to 17 digits from 64-bit integers: f times the table's 10^q is exact
// but for the power's rounding (2^-64 of the value), so the integer part
// y of x·10^q is known with its fraction to within y + 2 units of 2^-64.
// The digits are kept unless that leaves the rounding (a fraction near one
// half) or the leading digit's place in doubt; false leaves the value to
// the big integers, whose string, exponent and offset it gives.
bool quickDigits(char *pszBuf, int *piExp10, char **ppszResult, uint64_t f, int e, int k, int iMode, int cDigits)
{
    using namespace d2a;
    for (int iTry = 0; iTry < 2; iTry++) {
        const long long llCount = digitCount(iMode, cDigits, k);
        if (llCount < 1 || llCount > 17)
            return false;
        const int n = int(llCount), q = n - 1 - k;
        if (q < kPow10Min || q > kPow10Max)
            return false;
        const Pow10 &p = kPow10.a[q - kPow10Min];
        uint64_t hi, lo;
        mul64(f, p.m, &hi, &lo);
        // y = (hi, lo) / 2^s: the integer part and 64 bits of fraction.
        const int s = -(e + p.e2);
        uint64_t y, frac;
        if (s <= 0 || s >= 128)
            return false;
        if (s >= 64) {
            const int t = s - 64;
            y = t ? hi >> t : hi;
            frac = t ? (hi << (64 - t)) | (lo >> t) : lo;
        } else {
            if (hi >> s)
                return false;
            y = (hi << (64 - s)) | (lo >> s);
            frac = lo << (64 - s);
        }
        const uint64_t uLow = kPow10u64[n - 1], uMargin = y + 2;
        if (y >= kPow10u64[n])
            return false;
        if (y < uLow) {
            // The estimate was one too large, unless the value lies too
            // near 10^(n-1) to tell.
            if (iTry || (y == uLow - 1 && frac >= ~0ull - uMargin))
                return false;
            k--;
            continue;
        }
        if (y == uLow && frac < uMargin)
            return false;
        const uint64_t uHalf = 1ull << 63;
        if ((frac > uHalf ? frac - uHalf : uHalf - frac) <= uMargin)
            return false;
        if (frac > uHalf)
            y++;
        if (y == kPow10u64[n]) {
            // Carried into a new leading digit.
            pszBuf[0] = '1';
            for (int i = 1; i <= kMaxDigits; i++)
                pszBuf[i] = '0';
            pszBuf[kMaxDigits + 1] = '\0';
            *piExp10 = k + 1;
            *ppszResult = pszBuf;
            return true;
        }
        // The digits from two 32-bit halves: one 64-bit division, not one a digit.
        uint32_t auPart[2] = {uint32_t(y % 1000000000u), uint32_t(y / 1000000000u)};
        pszBuf[0] = '0';
        for (int i = n; i >= 1; i--) {
            uint32_t &u = auPart[n - i < 9 ? 0 : 1];
            pszBuf[i] = char('0' + u % 10);
            u /= 10;
        }
        for (int i = n + 1; i <= kMaxDigits; i++)
            pszBuf[i] = '0';
        pszBuf[kMaxDigits + 1] = '\0';
        *piExp10 = k;
        *ppszResult = pszBuf + 1;
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

char *__legacy_dtoa(char *pszBuf, int *piExp10, long double x, int cDigits, int iMode)
{
    if (iMode < 0 || iMode > 3)
        _std_abort();
    IEEEl2bits u;
    u.e = x;
    const bi::Word wHi = u.bits.manh, wLo = u.bits.manl;
    // x = f·2^e.  The leading bit is found from the significand itself, so
    // that subnormals and unnormals (an exponent without the integer bit)
    // give their true magnitude.
    const int e = u.bits.exp ? int(u.bits.exp) - 16446 : -16445;
    const int cBits = wHi ? 32 + bi::bitLength(wHi) : bi::bitLength(wLo);
    int k = estimateExponent(e + cBits - 1);
    char *pszResult;
    if (quickDigits(pszBuf, piExp10, &pszResult, (uint64_t)wHi << 32 | wLo, e, k, iMode, cDigits))
        return pszResult;

    // R/S = x / 10^k, each with the smallest power of two that makes both
    // integers.
    Big f, r, s;
    checkFit(_bi_set_d(&f, kWords, wLo, wHi));
    const int t = e - k;
    checkFit(_bi_pow5(&r, kWords, k < 0 ? -k : 0, t > 0 ? t : 0, &f));
    checkFit(_bi_pow5(&s, kWords, k > 0 ? k : 0, t < 0 ? -t : 0, nullptr));
    const int cShiftS = k <= 0 && t < 0 ? -t : 0;  // S = 2^cShiftS

    if (_bi_cmp_bb(&r, &s) < 0) {
        k--;
        checkFit(bi::mulWord(&r, kWords, &r, 10));
    }

    long long llCount = digitCount(iMode, cDigits, k);
    int a = llCount > kMaxDigits ? kMaxDigits : llCount < 0 ? -1 : int(llCount);

    // The quotient of R/S, below 10 for one digit or below 100 for two:
    // one small-quotient division serves both, halving the passes over R.
    auto quotient = [&](bi::Word wLimit) -> bi::Word {
        bi::Word q = cShiftS ? _bi_wdiv_rem_pow2(&r, cShiftS) : _bi_hdiv_rem_b(&r, &s);
        BI_CHECK_AS(q < wLimit, wLimit == 10 ? "digit < 10" : "digits < 100");
        return q;
    };
    pszBuf[0] = '0';
    int i = 1;
    if (a > 0) {
        pszBuf[i++] = char('0' + quotient(10));
        for (a--; a >= 2; a -= 2) {
            checkFit(bi::mulWord(&r, kWords, &r, 100));
            bi::Word q = quotient(100);
            pszBuf[i++] = char('0' + q / 10);
            pszBuf[i++] = char('0' + q % 10);
        }
        if (a) {
            checkFit(bi::mulWord(&r, kWords, &r, 10));
            pszBuf[i++] = char('0' + quotient(10));
        }
        Big twice;
        checkFit(_bi_shl_b(&twice, kWords, &r, 1));
        int iCmp = _bi_cmp_bb(&twice, &s);
        if (iCmp > 0 || (iCmp == 0 && (pszBuf[i - 1] - '0') % 2)) {
            pszBuf[i - 1]++;
            while (pszBuf[i - 1] > '9') {
                i--;
                pszBuf[i - 1]++;
            }
        }
    } else if (a == 0) {
        bi::Word digit = quotient(10);
        if (digit > 5 || (digit == 5 && r.n))
            pszBuf[0] = '1';
    }
    while (i <= kMaxDigits)
        pszBuf[i++] = '0';
    pszBuf[kMaxDigits + 1] = '\0';
    if (pszBuf[0] != '0') {
        *piExp10 = k + 1;
        return pszBuf;
    }
    *piExp10 = k;
    return pszBuf + 1;
}

void __remove_zeros(char *psz, int iKeep)
{
    int i = 0;
    while (psz[i])
        i++;
    while (i > iKeep && i > 0 && psz[i - 1] == '0')
        i--;
    psz[i] = '\0';
}

}  // extern "C"
