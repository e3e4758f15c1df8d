// The floating-point constants the library exports as read-only data.
// Defined by their bytes: each is that exact encoding, whatever the
// compiler would make of a literal.
#include "libc.h"

namespace {

// An x87 80-bit value in its memory order on i386: significand with explicit integer bit, sign and
// exponent, then two bytes of padding.
struct LongBytes {
    unsigned long long ullSignificand;
    unsigned short usSignExp;
    unsigned short usPad;
};
// 8 + 2 + 2 bytes: holds where a struct aligns unsigned long long to 4; with 8-byte alignment the
// size would be 16.
static_assert(sizeof(LongBytes) == 12);

constexpr unsigned long long bitsOf(double d)
{
    return __builtin_bit_cast(unsigned long long, d);
}

}  // namespace

extern "C" {

// A namespace-scope const has internal linkage in C++, even inside these braces, so the extern
// declarations are what export the definitions below, under their asm names.
extern const unsigned long long kHugeVal __asm__("_HUGE_VAL");
extern const LongBytes kLHugeVal __asm__("_LHUGE_VAL");
extern const unsigned long long kConstNan __asm__("_const_NAN");
extern const unsigned long long kConstOne __asm__("_const_ONE");
extern const unsigned long long kConstZero __asm__("_const_ZERO");
extern const unsigned long long kConstTwo __asm__("_const_TWO");
extern const unsigned long long kConstHalf __asm__("_const_HALF");
extern const unsigned long long kConstMinusOne __asm__("_const_M_ONE");
extern const unsigned char __infinity[8];
extern const unsigned char __nan[4];

// constinit makes a run-time initialiser a compile error, so the values are in place before any
// constructor runs.
constinit const unsigned long long kHugeVal = 0x7ff0000000000000ull;
// The top significand bit is the explicit integer bit, which an x87 infinity needs set.
constinit const LongBytes kLHugeVal = {0x8000000000000000ull, 0x7fff, 0};
constinit const unsigned long long kConstNan = 0x7fffffffffffffffull;
// bitsOf(1.0) folds to 0x3ff0000000000000 at compile time.
constinit const unsigned long long kConstOne = bitsOf(1.0);
constinit const unsigned long long kConstZero = bitsOf(0.0);
constinit const unsigned long long kConstTwo = bitsOf(2.0);
constinit const unsigned long long kConstHalf = bitsOf(0.5);
constinit const unsigned long long kConstMinusOne = bitsOf(-1.0);
constinit const unsigned char __infinity[8] = {0, 0, 0, 0, 0, 0, 0xf0, 0x7f};
constinit const unsigned char __nan[4] = {0, 0, 0xc0, 0xff};

}  // extern "C"
