// strtod and atof: decimal text rounded in the current rounding mode,
// hexadecimal text to nearest.
#include "d2a.h"

using namespace d2a;

namespace {

constexpr ULLong kSign = 1ull << 63;
constexpr ULLong kFrac = (1ull << 52) - 1;

// At most 15 digits times or over an exact power of ten: one operation,
// rounded once by the x87 in the caller's rounding mode, at 53 bits.
bool fastDecimal(const Decimal &dec, ULLong *pu)
{
    if (dec.cDigits > 15)
        return false;
    long long e = dec.llExp10;
    int nSpare = 15 - (int)dec.cDigits;
    if (e < -22 || e > 22 + nSpare)
        return false;
    Precision53 pc;
    double w = (double)(long long)dec.ullHead;
    if (dec.fNeg)
        w = -w;
    volatile double rv;
    if (e > 22) {
        volatile double wScaled = w * __tens_D2A[nSpare];  // exact
        rv = wScaled * __tens_D2A[e - nSpare];
    } else if (e >= 0)
        rv = w * __tens_D2A[e];
    else
        rv = w / __tens_D2A[-e];
    *pu = bitsOf(rv);
    return true;
}

ULLong assemble(int code, long e, const ULong *bits)
{
    ULLong sig = (ULLong)bits[1] << 32 | bits[0];
    switch (code & kRetmask) {
    case kNormal: return (ULLong)(e + 1075) << 52 | (sig & kFrac);
    case kDenormal: return sig;
    case kInfinite: return 0x7ff0000000000000ull;
    default: return 0;
    }
}

}  // namespace

extern "C" {

double _std_strtod(const char *s00, char **se)
{
    Decimal dec;
    scanDecimal(s00, &dec);
    const char *pszEnd = dec.pszEnd;
    ULLong u = 0;
    ULong bits[2];
    long e;
    int code;
    switch (dec.kind) {
    case Text::None:
        pszEnd = s00;
        break;
    case Text::Zero:
        break;
    case Text::Infinity:
        u = 0x7ff0000000000000ull;
        break;
    case Text::NaN:
        u = doubleNaN(scanNaN(&pszEnd, 52, bits), bits);
        break;
    case Text::Hex:
        code = hexToFormat(&pszEnd, kFpiDouble, dec.fNeg, &e, bits);
        if (code == kNoNumber)
            pszEnd = s00;
        else
            u = assemble(code, e, bits);
        break;
    case Text::Number:
        if (fastDecimal(dec, &u)) {
            // The sign is in the value already.
            if (se)
                *se = const_cast<char *>(pszEnd);
            return doubleOf(u);
        }
        code = decimalToFormat(dec, kFpiDouble, magnitudeRule(__flt_rounds(), dec.fNeg), &e, bits);
        if (code < 0) {
            errno = ENOMEM;
            pszEnd = s00;
            dec.fNeg = 0;
        } else {
            u = assemble(code, e, bits);
            if ((code & kRetmask) == kZero)
                errno = ERANGE;
        }
        break;
    }
    if (dec.fNeg && pszEnd != s00)
        u |= kSign;
    if (se)
        *se = const_cast<char *>(pszEnd);
    return doubleOf(u);
}

double _std_atof(const char *s)
{
    return _std_strtod(s, nullptr);
}

}  // extern "C"
