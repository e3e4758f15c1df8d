// Exact digits of an x87 value for the output engines: the value as the
// ratio R/S of two big integers scaled by the decimal exponent, digits from
// small-quotient divisions, rounded once, half to even, at the requested
// place.  Everything lives in this frame.
#include "bigint_impl.h"
#include "fpbits.h"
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

    long long llCount = iMode == 0 ? cDigits + 1LL : iMode == 1 ? cDigits + (long long)k + 1 : cDigits;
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
