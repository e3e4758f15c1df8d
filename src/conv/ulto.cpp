// The memory layouts of the formats, from a result code, the exponent of
// the lowest significand bit and the significand words.
//
// A NaN with a payload keeps the payload and has its quiet bit set (in the
// x87 formats also the integer bit), and an x87 infinity has its integer
// bit: without them the value would be a signalling NaN, or an encoding
// the x87 refuses as an operand.
#include "d2a.h"

namespace d2a {

// m * 2^e as a double, exactly (m below 2^53, e within the double range).
ULLong exactDouble(ULLong m, long e)
{
    if (!m)
        return 0;
    int L = 64 - __builtin_clzll(m);
    long top = e + L - 1;
    if (top < -1022) {
        // Subnormal: the significand at exponent -1074.
        return m << (e + 1074);
    }
    m <<= 53 - L;
    return (ULLong)(top + 1023) << 52 | (m & ((1ull << 52) - 1));
}

}  // namespace d2a

using namespace d2a;

extern "C" {

void __ULtof_D2A(ULong *L, ULong *bits, long exp, int k)
{
    switch (k & kRetmask) {
    case kNormal: L[0] = (ULong)(exp + 150) << 23 | (bits[0] & 0x7fffff); break;
    case kNaNbits: L[0] = 0x7fc00000 | (bits[0] & 0x7fffff); break;
    case kDenormal: L[0] = bits[0]; break;
    case kInfinite: L[0] = 0x7f800000; break;
    case kNaN: L[0] = 0x7fffffff; break;
    default: L[0] = 0; break;
    }
    if (k & kNeg)
        L[0] |= 0x80000000;
}

void __ULtod_D2A(ULong *L, ULong *bits, long exp, int k)
{
    switch (k & kRetmask) {
    case kNormal:
        L[0] = bits[0];
        L[1] = (ULong)(exp + 1075) << 20 | (bits[1] & 0xfffff);
        break;
    case kNaNbits:
        L[0] = bits[0];
        L[1] = 0x7ff80000 | (bits[1] & 0xfffff);
        break;
    case kDenormal:
        L[0] = bits[0];
        L[1] = bits[1];
        break;
    case kInfinite:
        L[0] = 0;
        L[1] = 0x7ff00000;
        break;
    case kNaN:
        L[0] = L[1] = 0xffffffff;
        L[1] = 0x7fffffff;
        break;
    default: L[0] = L[1] = 0; break;
    }
    if (k & kNeg)
        L[1] |= 0x80000000;
}

void __ULtox_D2A(unsigned short *L, ULong *bits, long exp, int k)
{
    ULong lo = 0, hi = 0;
    unsigned short se = 0;
    switch (k & kRetmask) {
    case kNormal:
        lo = bits[0];
        hi = bits[1];
        se = (unsigned short)(exp + 16446);
        break;
    case kNaNbits:
        lo = bits[0];
        hi = bits[1] | 0xc0000000;
        se = 0x7fff;
        break;
    case kDenormal:
        lo = bits[0];
        hi = bits[1];
        break;
    case kInfinite:
        hi = 0x80000000;
        se = 0x7fff;
        break;
    case kNaN:
        lo = hi = 0xffffffff;
        se = 0x7fff;
        break;
    default: break;
    }
    if (k & kNeg)
        se |= 0x8000;
    L[0] = (unsigned short)lo;
    L[1] = (unsigned short)(lo >> 16);
    L[2] = (unsigned short)hi;
    L[3] = (unsigned short)(hi >> 16);
    L[4] = se;
}

void __ULtoxL_D2A(ULong *L, ULong *bits, long exp, int k)
{
    unsigned short a[5];
    __ULtox_D2A(a, bits, exp, k);
    L[0] = a[0] | (ULong)a[1] << 16;
    L[1] = a[2] | (ULong)a[3] << 16;
    L[2] = (ULong)a[4] << 16;
}

void __ULtoQ_D2A(ULong *L, ULong *bits, long exp, int k)
{
    switch (k & kRetmask) {
    case kNormal:
        L[0] = bits[0];
        L[1] = bits[1];
        L[2] = bits[2];
        L[3] = (ULong)(exp + 16495) << 16 | (bits[3] & 0xffff);
        break;
    case kNaNbits:
        L[0] = bits[0];
        L[1] = bits[1];
        L[2] = bits[2];
        L[3] = 0x7fff8000 | (bits[3] & 0xffff);
        break;
    case kDenormal:
        L[0] = bits[0];
        L[1] = bits[1];
        L[2] = bits[2];
        L[3] = bits[3];
        break;
    case kInfinite:
        L[0] = L[1] = L[2] = 0;
        L[3] = 0x7fff0000;
        break;
    case kNaN:
        L[0] = L[1] = L[2] = 0xffffffff;
        L[3] = 0x7fffffff;
        break;
    default: L[0] = L[1] = L[2] = L[3] = 0; break;
    }
    if (k & kNeg)
        L[3] |= 0x80000000;
}

void __ULtodd_D2A(ULong *L, ULong *bits, long exp, int k)
{
    ULLong uHi = 0, uLo = 0;
    switch (k & kRetmask) {
    case kNormal:
    case kDenormal: {
        // The top 53 significand bits, then the 53 below them, each an
        // exact double of its own exponent.
        ULLong top = (ULLong)(bits[3] & 0x3ff) << 43 | (ULLong)bits[2] << 11 | bits[1] >> 21;
        ULLong low = ((ULLong)(bits[1] & 0x1fffff) << 32) | bits[0];
        uHi = exactDouble(top, exp + 53);
        uLo = exactDouble(low, exp);
        break;
    }
    case kNaNbits: {
        ULLong low = ((ULLong)(bits[1] & 0xfffff) << 32) | bits[0];
        ULLong up = ((ULLong)(bits[3] & 0xff) << 44 | (ULLong)bits[2] << 12 | bits[1] >> 20) & ((1ull << 52) - 1);
        uHi = 0x7ff8000000000000ull | up;
        uLo = 0x7ff8000000000000ull | low;
        break;
    }
    case kInfinite: uHi = uLo = 0x7ff0000000000000ull; break;
    case kNaN: uHi = uLo = 0x7fffffffffffffffull; break;
    default: break;
    }
    if (k & kNeg) {
        uHi |= 1ull << 63;
        uLo |= 1ull << 63;
    }
    L[0] = (ULong)uHi;
    L[1] = (ULong)(uHi >> 32);
    L[2] = (ULong)uLo;
    L[3] = (ULong)(uLo >> 32);
}

}  // extern "C"
