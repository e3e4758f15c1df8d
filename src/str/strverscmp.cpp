// strverscmp: strings compared as version numbers.
//
// Runs of digits are compared by value: the longer run of significant
// digits is the larger number.  A run that starts with a zero is a
// fraction: it is compared digit by digit, and while only zeros have been
// seen the run with more leading zeros is the smaller.
#include "str.h"
#include <ctype.h>

namespace {

// What the common prefix ended in, just before the first difference.
enum State : uint8_t {
    kText,       // not inside a run of digits
    kInteger,    // a run of digits that started with 1-9
    kFraction,   // a run that started with 0 and has a non-zero digit
    kZeros,      // a run of zeros only
};
// Kind of a byte: the column of the tables.
enum Kind : uint8_t { kOther, kNonZero, kZero };

// Digits are the bytes the current locale classifies so; '0' is the one
// that makes a run a fraction.
inline Kind kindOf(uint8_t b)
{
    return b == '0' ? kZero : __istype(b, __CT_DIGIT) ? kNonZero : kOther;
}
inline bool isDigit(uint8_t b) { return kindOf(b) != kOther; }

// The state after a common byte of the given kind.
constexpr State kaNext[4][3] = {
    /* kText     */ {kText, kInteger, kZeros},
    /* kInteger  */ {kText, kInteger, kInteger},
    /* kFraction */ {kText, kFraction, kFraction},
    /* kZeros    */ {kText, kFraction, kZeros},
};

// How the first differing bytes decide, by state and the kinds of both
// bytes: kByte is the bytes' difference, kLength compares the lengths of
// the digit runs first, -1 and 1 are results.
enum Decide : int8_t { kLess = -1, kMore = 1, kByte = 2, kLength = 3 };
constexpr Decide kaDecide[4][3][3] = {
    /* kText: only two numbers that both start non-zero compare by length */
    {{kByte, kByte, kByte}, {kByte, kLength, kByte}, {kByte, kByte, kByte}},
    /* kInteger: a run that ends first is the smaller number */
    {{kByte, kLess, kLess}, {kMore, kLength, kLength}, {kMore, kLength, kLength}},
    /* kFraction: digit by digit */
    {{kByte, kByte, kByte}, {kByte, kByte, kByte}, {kByte, kByte, kByte}},
    /* kZeros: the side whose zeros stop first is the larger */
    {{kByte, kMore, kMore}, {kLess, kByte, kByte}, {kLess, kByte, kByte}},
};

}  // namespace

extern "C" int __strverscmp(const char *psz1, const char *psz2)
{
    const uint8_t *p1 = (const uint8_t *)psz1, *p2 = (const uint8_t *)psz2;
    State state = kText;
    while (*p1 == *p2) {
        if (!*p1)
            return 0;
        state = kaNext[state][kindOf(*p1)];
        p1++;
        p2++;
    }
    int iDiff = (int)*p1 - (int)*p2;
    switch (kaDecide[state][kindOf(*p1)][kindOf(*p2)]) {
    case kLess:
        return -1;
    case kMore:
        return 1;
    case kByte:
        return iDiff;
    case kLength:
        break;
    }
    // Both runs go on from here: the longer one is the larger number.
    for (p1++, p2++; isDigit(*p1); p1++, p2++)
        if (!isDigit(*p2))
            return 1;
    return isDigit(*p2) ? -1 : iDiff;
}
