// The general text-to-binary parser for any format: the kind, the exponent
// of the lowest significand bit and the significand words.
#include "d2a.h"

using namespace d2a;

namespace d2a {

// Turns text into a code, an exponent and significand words for whatever format the FPI describes.
// __strtodg scans the text once and picks a conversion by its kind. A decimal number passes
// through up to three stages, each tried only if the one before returned a negative code. The
// conversions deliver a magnitude, and __strtodg then adds the sign, errno and end pointer.
int decimalToFormat(const Decimal &dec, const FPI &fpi, Round rule, long *pExp, ULong *bits)
{
    Guess guess = {};
    int code = decimalOutOfRange(dec, fpi, rule, pExp, bits);
    // Runs before the last stage because it can leave a guess for that stage to start from.
    if (code < 0)
        code = roundDecimalQuick(dec, fpi, rule, pExp, bits, &guess);
    if (code < 0)
        code = roundDecimal(dec, fpi, rule, pExp, bits, guess);
    return code;
}

int hexToFormat(const char **ppsz, const FPI &fpi, int fNeg, long *pExp, ULong *bits)
{
    Bigint *b;
    int code = __gethex_D2A(ppsz, const_cast<FPI *>(&fpi), pExp, &b, fNeg);
    if (b) {
        __copybits_D2A(bits, fpi.nbits, b);
        // The words are copied out first, since the Bigint from __gethex_D2A is released here.
        __Bfree_D2A(b);
    } else
        for (int i = 0; i < wordsOf(fpi.nbits); i++)
            bits[i] = 0;
    return code;
}

}  // namespace d2a

extern "C" int __strtodg(const char *s00, char **se, FPI *fpi, long *exp, ULong *bits)
{
    Decimal dec;
    scanDecimal(s00, &dec);
    const FPI &f = *fpi;
    const char *pszEnd = dec.pszEnd;
    int code;
    *exp = 0;
    switch (dec.kind) {
    case Text::Number:
        code = decimalToFormat(dec, f, magnitudeRule(f.rounding, dec.fNeg), exp, bits);
        break;
    case Text::Hex:
        code = hexToFormat(&pszEnd, f, dec.fNeg, exp, bits);
        break;
    case Text::NaN:
        code = scanNaN(&pszEnd, f.nbits, bits);
        *exp = f.emax + 1;
        break;
    case Text::Infinity:
        code = kInfinite;
        *exp = f.emax + 1;
        for (int i = 0; i < wordsOf(f.nbits); i++)
            bits[i] = 0;
        break;
    case Text::Zero:
    case Text::None:
    default:
        code = dec.kind == Text::Zero ? kZero : kNoNumber;
        for (int i = 0; i < wordsOf(f.nbits); i++)
            bits[i] = 0;
        break;
    }
    // A code still negative means the conversion ran out of memory; it is reported as no number,
    // with zeroed words.
    if (code < 0) {
        errno = ENOMEM;
        code = kNoNumber;
        for (int i = 0; i < wordsOf(f.nbits); i++)
            bits[i] = 0;
    }
    // Tested before kNeg is added, so a text without a number returns the bare code and its start
    // as the end.
    if (code == kNoNumber)
        pszEnd = s00;
    else if (dec.fNeg)
        code |= kNeg;
    if (se)
        *se = const_cast<char *>(pszEnd);
    return code;
}
