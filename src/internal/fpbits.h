// Bit-field views of the three floating types, least significant field
// first, as the number conversions and the mathematics take values apart.
// long double is the x87 80-bit format in a 12-byte slot: a 64-bit
// significand whose top bit is the explicit integer bit, a 15-bit exponent
// with bias 16383, the sign, and two bytes that are not part of the value.
#pragma once

union IEEEf2bits {
    float f;
    struct {
        unsigned man : 23;
        unsigned exp : 8;
        unsigned sign : 1;
    } bits;
};

union IEEEd2bits {
    double d;
    struct {
        unsigned manl : 32;
        unsigned manh : 20;
        unsigned exp : 11;
        unsigned sign : 1;
    } bits;
};

union IEEEl2bits {
    long double e;
    struct {
        unsigned manl : 32;
        unsigned manh : 32;
        unsigned exp : 15;
        unsigned sign : 1;
        unsigned junk : 16;
    } bits;
};

static_assert(sizeof(IEEEf2bits) == 4 && sizeof(IEEEd2bits) == 8 && sizeof(IEEEl2bits) == 12);

// The largest biased exponent of each format.
constexpr unsigned kFloatExpMax = 0xff, kDoubleExpMax = 0x7ff, kLongExpMax = 0x7fff;
