// Private header of the correctly rounded conversions between text and
// binary floating point: what the conversion files share beyond the public
// interface of <sys/fpconv.h>.
//
// Every routine that makes a fresh Bigint takes it from the pool.  When the
// heap runs dry a routine returns NULL, and every routine given a NULL
// operand returns NULL, so a conversion only has to look once, before it
// reads a result's words.
#pragma once

#include "libc.h"
#include "x87.h"
#include <errno.h>
#include <float.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <sys/fpconv.h>

struct _fmutex;

typedef uint32_t ULong;
typedef uint64_t ULLong;

extern "C" {
extern void *__stderrp;
int _std_fprintf(void *pStream, const char *pszFormat, ...);
}

namespace d2a {

// The result codes of <sys/fpconv.h>.
enum : int {
    kZero = _FPC_ZERO,
    kNormal = _FPC_NORMAL,
    kDenormal = _FPC_DENORMAL,
    kInfinite = _FPC_INFINITE,
    kNaN = _FPC_NAN,
    kNaNbits = _FPC_NANBITS,
    kNoNumber = _FPC_NONUMBER,
    kRetmask = _FPC_KINDMASK,
    kNeg = _FPC_NEG,
    kInexlo = _FPC_INEXLO,      // the result lies below the exact value (in magnitude)
    kInexhi = _FPC_INEXHI,      // the result lies above it
    kInexact = _FPC_INEXLO | _FPC_INEXHI,
    kUnderflow = _FPC_UNDERFLOW,
    kOverflow = _FPC_OVERFLOW,
};

// Rounding of a magnitude, derived from a direction and the sign.
enum class Round { Zero, Nearest, Away };

// A direction (0 toward zero, 1 nearest, 2 upward, 3 downward) applied to
// a value of the given sign.
constexpr Round magnitudeRule(int iRounding, int fNeg)
{
    switch (iRounding) {
    case 0: return Round::Zero;
    case 2: return fNeg ? Round::Zero : Round::Away;
    case 3: return fNeg ? Round::Away : Round::Zero;
    default: return Round::Nearest;
    }
}

// The formats' records (always to nearest, gradual underflow).
inline constexpr FPI kFpiFloat = {24, -149, 104, 1, 0};
inline constexpr FPI kFpiDouble = {53, -1074, 971, 1, 0};
inline constexpr FPI kFpiX87 = {64, -16445, 16320, 1, 0};
inline constexpr FPI kFpiDD = {106, -1074, 918, 1, 0};
inline constexpr FPI kFpiQuad = {113, -16494, 16271, 1, 0};

constexpr int wordsOf(int nbits) { return ((nbits - 1) >> 5) + 1; }

// Bit length of a Bigint (0 for zero).
int bitLength(const Bigint *b);
// floor(N / S), with *pfRest set when a remainder is left; N and S are
// freed.  S is not zero.
Bigint *divide(Bigint *N, Bigint *S, bool *pfRest);
// A Bigint holding the 64-bit value ull.
Bigint *fromU64(ULLong ull);
// The sign of a + m * b - c, and of a - m * b, with nothing allocated.
int cmpSum(const Bigint *a, const Bigint *b, ULong m, const Bigint *c);
int cmpScaled(const Bigint *a, const Bigint *b, ULong m);

// ---- The syntax (fp_scan.cpp, fp_hex.cpp) ------------------------------------
// What the text holds, as far as the syntax goes.
enum class Text { None, Zero, Number, Hex, Infinity, NaN };

struct Decimal {
    Text        kind;
    int         fNeg;
    const char *pszEnd;     // just after the accepted text
    const char *pchDigits;  // first significant digit
    unsigned    cDigits;    // significant digits, trailing zeros dropped
    unsigned    cDigits0;   // of those, how many come before the radix character
    long long   llExp10;    // value = digits * 10^llExp10
    ULLong      ullHead;    // the first min(cDigits, 19) digits
};

// Parses text by the syntax of strtod; Hex and NaN leave pszEnd at the
// "0x" or just after "nan" for the caller to continue.
void scanDecimal(const char *psz, Decimal *pDec);
// The first byte of the locale's decimal point.
char radixChar();
// The exponent after an 'e' or 'p' at pszLetter: an optional sign and
// decimal digits, saturating far beyond any format's range.  Returns the
// end, or pszLetter (and *pllExp unchanged) when no digit follows.
const char *scanExponent(const char *pszLetter, long long *pllExp);
// After "nan": a payload in parentheses (kNaNbits, x filled, *ppsz past the
// ')'), else kNaN; a parenthesised run of letters, digits and underscores
// is taken as part of the NaN without a payload.
int scanNaN(const char **ppsz, int nbits, ULong *x);
// The payload between '(' and ')' without moving anything: pch just after
// the '('; *ppchClose receives the end after the ')', or NULL.
int nanPayload(const char *pch, int nbits, ULong *x, const char **ppchClose);

// ---- Rounding to a format (fp_round.cpp) --------------------------------------
// Each of these fills *pExp with the exponent of the lowest significand
// bit and bits with the significand (wordsOf(nbits) words), and returns
// the kind and flags (without kNeg) of the value rounded by the magnitude
// rule.
//
// What the quick path learnt when it could not decide: the truncated
// significand sig at exponent e of an estimate lying next to the
// representable value sig (Below), sig + 1 (Above) or their midpoint.
struct Guess {
    bool fValid;
    enum Near { None, Below, Above, Half } near;
    ULLong sig;
    long e;
};
// The exact path for the text's value (digits > 0): one comparison with
// the boundary a guess lies beside, else digits * 5^e or the quotient of
// the digits by 5^p.  The decimal exponent must be sensible for the
// format: decimalOutOfRange catches what overflows or underflows by far.
int roundDecimal(const Decimal &dec, const FPI &fpi, Round rule, long *pExp, ULong *bits, const Guess &guess);
// The quick path for formats of up to 53 bits: the first 19 digits times
// a 64-bit power of ten, kept only when the rounding is certain and the
// result is normal.  Returns -1 when undecided, with a guess when the
// estimate lay beside a boundary, else the code.
int roundDecimalQuick(const Decimal &dec, const FPI &fpi, Round rule, long *pExp, ULong *bits, Guess *pGuess);
// Overflow and underflow of decimal text by far: -1 when neither applies,
// else the code with bits and exponent filled.
int decimalOutOfRange(const Decimal &dec, const FPI &fpi, Round rule, long *pExp, ULong *bits);
// The result of a value beyond the largest finite one (ERANGE), and of a
// non-zero value below half the smallest subnormal.
int overflowResult(const FPI &fpi, Round rule, long *pExp, ULong *bits);
int underflowResult(const FPI &fpi, Round rule, long *pExp, ULong *bits);
// Rounds the integer m * 2^e (with fRest: and a little more) to the
// format; m is freed.  When fRest is set, m must reach at least one bit
// below the format's last one.  All of these return -1 when the heap is
// exhausted.
int roundBinary(Bigint *m, long e, bool fRest, const FPI &fpi, Round rule, long *pExp, ULong *bits);

// Decimal text to the format: the range checks, the quick path, then the
// exact one (-1: the heap is exhausted).
int decimalToFormat(const Decimal &dec, const FPI &fpi, Round rule, long *pExp, ULong *bits);
// Hexadecimal text from its "0x" to the format, *ppsz moved past it.
int hexToFormat(const char **ppsz, const FPI &fpi, int fNeg, long *pExp, ULong *bits);

// ---- Digit generation (gdtoa.cpp) -----------------------------------------
// The digits of m * 2^e in a format of nbits bits whose smallest exponent
// is emin; rule is the rounding of the digits, fNeg only the sign.  Sets
// *pfInex to kInexlo or kInexhi when the digits differ from the value.
char *digits(Bigint *m, int e, int nbits, int emin, Round rule, int mode, int ndigits, int *decpt, char **rve,
             int *pfInex);

// ---- x87 precision -----------------------------------------------------------
// 53-bit precision for the double arithmetic of a scope, keeping the
// caller's rounding, and the caller's control word back on every exit.
struct Precision53 : x87::ControlGuard {
    Precision53() : ControlGuard(x87::kPrecision53, x87::kPrecisionMask) {}
};

// Bits of a double and back, without arithmetic.
inline ULLong bitsOf(double d)
{
    ULLong u;
    __builtin_memcpy(&u, &d, sizeof(u));
    return u;
}
inline double doubleOf(ULLong u)
{
    double d;
    __builtin_memcpy(&d, &u, sizeof(d));
    return d;
}

// The double of strtod's NaN: the default one, or a payload with the
// quiet bit kept set (a signalling NaN would trap when loaded).
inline ULLong doubleNaN(int code, const ULong *x)
{
    ULLong u = 0x7ff8000000000000ull;
    if (code == kNaNbits)
        u |= ((ULLong)x[1] << 32 | x[0]) & ((1ull << 52) - 1);
    return u;
}

// The consistency checks: the message on standard error, then exit(1).
[[noreturn]] void bug(const char *pszMsg);

// Holds lock 0 (the free lists) or lock 1 (the powers of five) for a scope.
class PoolLock {
public:
    explicit PoolLock(int iLock);
    ~PoolLock();
    PoolLock(const PoolLock &) = delete;
    PoolLock &operator=(const PoolLock &) = delete;

private:
    ::_fmutex *m_pmtx;
};

}  // namespace d2a
