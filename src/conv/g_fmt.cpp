// The %g-like writers of the six formats, and their shared layout.
//
// A buffer too small gives a null pointer and nothing written; that holds
// for the texts of zero, infinity and NaN too, which need only their own
// length (and the NUL).
#include "d2a.h"

using namespace d2a;

namespace {

// What a writer knows of its value before the digits.
struct Value {
    enum Kind { Finite, Zero, Inf, NaN } kind;
    ULong sign;
    FPI fpi;
    // The value is bits * 2^be with the lowest word first, so be belongs to the lowest bit of the
    // significand: for the double 1.0 it is 1023 - 1075 = -52, with bits equal to 2^52.
    int be;
    ULong bits[5];
};

// "NaN", "-Infinity", "-0" and the rest, when they fit.
char *writeSpecial(char *buf, const Value &v, unsigned bufsize)
{
    const char *psz = v.kind == Value::NaN ? "NaN" : v.kind == Value::Inf ? "Infinity" : "0";
    bool fSign = v.sign && v.kind != Value::NaN;
    unsigned cch = (unsigned)__builtin_strlen(psz) + (fSign ? 1 : 0);
    if (bufsize < cch + 1)
        return nullptr;
    char *b = buf;
    if (fSign)
        *b++ = '-';
    return __strcp_D2A(b, psz);
}

// Digits to nearest (shortest for ndig 0) laid out by __g__fmt_D2A.
char *writeFinite(char *buf, Value &v, int ndig)
{
    int kind = kNormal | (v.sign ? kNeg : 0), decpt;
    char *se;
    v.fpi.rounding = 1;
    char *s = __gdtoa(&v.fpi, v.be, v.bits, &kind, ndig ? 2 : 0, ndig, &decpt, &se);
    if (!s)
        return nullptr;
    return __g__fmt_D2A(buf, s, se, decpt, v.sign);
}

char *write(char *buf, Value &v, int ndig, unsigned bufsize, unsigned cbShortest)
{
    if (ndig < 0)
        ndig = 0;
    if (v.kind != Value::Finite)
        return writeSpecial(buf, v, bufsize);
    // Beyond its ndig digits the longest text has a sign, radix character, "e", exponent sign,
    // four exponent digits and the NUL, nine in all, so ndig + 10 is enough. cbShortest is a
    // length without the NUL: a float's worst case, such as "-1.23456789e-38", has 15 characters
    // and needs 16.
    if (ndig ? bufsize < (unsigned)ndig + 10 : bufsize <= cbShortest)
        return nullptr;
    return writeFinite(buf, v, ndig);
}

// An IEEE-style layout: exponent field e of width eBits, fraction words.
void fromIeee(Value &v, const FPI &fpi, ULong sign, int eField, int eMax, bool fFracZero, int bias)
{
    v.sign = sign;
    v.fpi = fpi;
    if (eField == eMax)
        v.kind = fFracZero ? Value::Inf : Value::NaN;
    else if (!eField && fFracZero)
        v.kind = Value::Zero;
    else {
        v.kind = Value::Finite;
        // A zero exponent field with a non-zero fraction is a subnormal, which has the scale of
        // field 1. The bias passed in includes the fraction width, which moves the exponent down
        // to the lowest bit.
        v.be = (eField ? eField : 1) - bias;
    }
}

// This format stores its integer bit explicitly, as the top bit of bits[1], so unlike the other
// layouts no implicit bit is added.
void x87Value(Value &v, const unsigned short *a)
{
    v.bits[0] = a[0] | (ULong)a[1] << 16;
    v.bits[1] = a[2] | (ULong)a[3] << 16;
    int eField = a[4] & 0x7fff;
    // The infinity test ignores the integer bit.
    bool fFracZero = eField == 0x7fff ? !(v.bits[0] | (v.bits[1] & 0x7fffffff)) : !(v.bits[0] | v.bits[1]);
    fromIeee(v, kFpiX87, a[4] >> 15, eField, 0x7fff, fFracZero, 16383 + 63);
}

}  // namespace

extern "C" {

// Takes ownership of s, the NUL-terminated digits ending at se, and frees it. Returns the address
// of the NUL that ends the text, not its start. The digits stand for 0.d1d2... * 10^decpt.
char *__g__fmt_D2A(char *b, char *s, char *se, int decpt, ULong sign)
{
    char *s0 = s;
    const char chRadix = radixChar();
    if (sign)
        *b++ = '-';
    int ndigits = (int)(se - s);
    // With the digits 123, decpt 8 gives 12300000 and 9 gives 1.23e+08; decpt -3 gives .000123 and
    // -4 gives 1.23e-05.
    if (decpt <= -4 || decpt > ndigits + 5) {
        *b++ = *s++;
        if (*s) {
            *b++ = chRadix;
            while ((*b = *s++) != '\0')
                b++;
        }
        *b++ = 'e';
        int e = decpt - 1;
        if (e < 0) {
            *b++ = '-';
            e = -e;
        } else
            *b++ = '+';
        char ach[12];
        int n = 0;
        do {
            ach[n++] = (char)('0' + e % 10);
            e /= 10;
        } while (e);
        // The exponent's digits are collected lowest first and written in reverse, so the zero
        // that pads them to two ends up in front.
        if (n < 2)
            ach[n++] = '0';
        while (n)
            *b++ = ach[--n];
    } else if (decpt <= 0) {
        *b++ = chRadix;
        for (; decpt < 0; decpt++)
            *b++ = '0';
        while ((*b = *s++) != '\0')
            b++;
    } else {
        // The radix character is written only when a digit follows it, so the digit 5 with decpt 1
        // comes out as plain 5.
        for (int i = 0; *s; i++) {
            if (i == decpt)
                *b++ = chRadix;
            *b++ = *s++;
        }
        for (int i = ndigits; i < decpt; i++)
            *b++ = '0';
    }
    *b = '\0';
    __freedtoa(s0);
    return b;
}

char *__g_ffmt(char *buf, float *f, int ndig, unsigned bufsize)
{
    ULong L;
    __builtin_memcpy(&L, f, sizeof(L));
    Value v;
    v.bits[0] = L & 0x7fffff;
    int eField = (int)((L >> 23) & 0xff);
    fromIeee(v, kFpiFloat, L >> 31, eField, 0xff, !v.bits[0], 127 + 23);
    // Normal numbers get their implicit leading bit; zero, subnormals, infinity and NaN have none.
    if (eField && eField != 0xff)
        v.bits[0] |= 0x800000;
    return write(buf, v, ndig, bufsize, 15);
}

char *__g_dfmt(char *buf, double *d, int ndig, unsigned bufsize)
{
    ULLong u = bitsOf(*d);
    Value v;
    ULLong frac = u & ((1ull << 52) - 1);
    int eField = (int)((u >> 52) & 0x7ff);
    if (eField && eField != 0x7ff)
        frac |= 1ull << 52;
    v.bits[0] = (ULong)frac;
    v.bits[1] = (ULong)(frac >> 32);
    fromIeee(v, kFpiDouble, (ULong)(u >> 63), eField, 0x7ff, !(u & ((1ull << 52) - 1)), 1023 + 52);
    return write(buf, v, ndig, bufsize, 24);
}

char *__g_xfmt(char *buf, void *V, int ndig, unsigned bufsize)
{
    Value v;
    x87Value(v, static_cast<const unsigned short *>(V));
    return write(buf, v, ndig, bufsize, 31);
}

char *__g_xLfmt(char *buf, void *V, int ndig, unsigned bufsize)
{
    const ULong *L = static_cast<const ULong *>(V);
    unsigned short a[5] = {(unsigned short)L[0], (unsigned short)(L[0] >> 16), (unsigned short)L[1],
                           (unsigned short)(L[1] >> 16), (unsigned short)(L[2] >> 16)};
    Value v;
    x87Value(v, a);
    return write(buf, v, ndig, bufsize, 31);
}

char *__g_Qfmt(char *buf, void *V, int ndig, unsigned bufsize)
{
    const ULong *L = static_cast<const ULong *>(V);
    Value v;
    v.bits[0] = L[0];
    v.bits[1] = L[1];
    v.bits[2] = L[2];
    v.bits[3] = L[3] & 0xffff;
    int eField = (int)((L[3] >> 16) & 0x7fff);
    fromIeee(v, kFpiQuad, L[3] >> 31, eField, 0x7fff, !(v.bits[0] | v.bits[1] | v.bits[2] | v.bits[3]),
             16383 + 112);
    if (eField && eField != 0x7fff)
        v.bits[3] |= 0x10000;
    return write(buf, v, ndig, bufsize, 47);
}

char *__g_ddfmt(char *buf, double *dd0, int ndig, unsigned bufsize)
{
    if (ndig < 0)
        ndig = 0;
    ULLong u0 = bitsOf(dd0[0]), u1 = bitsOf(dd0[1]);
    Value v;
    v.sign = (ULong)(u0 >> 63);
    int e0 = (int)((u0 >> 52) & 0x7ff), e1 = (int)((u1 >> 52) & 0x7ff);
    // The shift by 12 drops sign and exponent and leaves the fraction; the shifts by 1 below drop
    // the sign alone, so that -0 counts as zero.
    bool fNaN0 = e0 == 0x7ff && (u0 << 12), fNaN1 = e1 == 0x7ff && (u1 << 12);
    if (fNaN0 || fNaN1)
        v.kind = Value::NaN;
    else if (e0 == 0x7ff)
        v.kind = Value::Inf;
    else if (!(u0 << 1) && !(u1 << 1))
        v.kind = Value::Zero;
    else
        v.kind = Value::Finite;
    if (v.kind != Value::Finite)
        return writeSpecial(buf, v, bufsize);
    // A double's decimal exponent has at most three digits, so eight characters beyond ndig
    // suffice here. The shortest form is checked again below, once its precision is known.
    if (bufsize < 10 || (ndig && bufsize < (unsigned)ndig + 8))
        return nullptr;

    // The exact sum of the two parts as one significand; the parts may
    // have opposite signs.
    int ea = 0, eb = 0, nb;
    Bigint *a = (u0 << 1) ? __d2b_D2A(dd0[0], &ea, &nb) : nullptr;
    Bigint *b = (u1 << 1) ? __d2b_D2A(dd0[1], &eb, &nb) : nullptr;
    if (((u0 << 1) && !a) || ((u1 << 1) && !b)) {
        __Bfree_D2A(a);
        __Bfree_D2A(b);
        return nullptr;
    }
    Bigint *m;
    int e;
    if (!a || !b) {
        m = a ? a : b;
        e = a ? ea : eb;
        if (!a)
            v.sign = (ULong)(u1 >> 63);
    } else {
        // Shifting both parts to the lower exponent loses no bits: for 1 + 2^-60, a moves left by
        // 60 and the sum is 2^60 + 1 with e = -60.
        e = ea < eb ? ea : eb;
        a = __lshift_D2A(a, ea - e);
        b = __lshift_D2A(b, eb - e);
        if (!a || !b) {
            __Bfree_D2A(a);
            __Bfree_D2A(b);
            return nullptr;
        }
        if ((u0 >> 63) == (u1 >> 63))
            m = __sum_D2A(a, b);
        else {
            m = __diff_D2A(a, b);
            // The difference comes back as a magnitude whose sign field is set when b is the
            // larger; the result then has the second part's sign.
            if (m && m->sign)
                v.sign = (ULong)(u1 >> 63);
        }
        __Bfree_D2A(a);
        __Bfree_D2A(b);
        if (!m)
            return nullptr;
        if (m->wds == 1 && !m->x[0]) {
            __Bfree_D2A(m);
            v.kind = Value::Zero;
            return writeSpecial(buf, v, bufsize);
        }
        m->sign = 0;
    }
    // The value as a float of its own bit length (at least a double's),
    // so that the shortest digits are those of that precision.
    int tz = __trailz_D2A(m);
    __rshift_D2A(m, tz);
    e += tz;
    // With trailing zeros gone, L spans the highest to the lowest set bit. 1 + 2^-60 gives 61
    // bits, and its shortest form needs 61 * 30103 / 100000 + 10 = 28 bytes.
    int L = bitLength(m), nbits = L > 53 ? L : 53;
    if (!ndig && bufsize < (unsigned)(nbits * 30103 / 100000 + 10)) {
        __Bfree_D2A(m);
        return nullptr;
    }
    int decpt, fInex;
    char *se;
    // The call consumes m, even when it fails, so m must not be freed or used afterwards.
    char *s = digits(m, e, nbits, kFpiDD.emin, Round::Nearest, ndig ? 2 : 0, ndig, &decpt, &se, &fInex);
    if (!s)
        return nullptr;
    return __g__fmt_D2A(buf, s, se, decpt, v.sign);
}

}  // extern "C"
