// _fxam and _fxaml: the x87's own view of a value, its FXAM condition codes.
#include "libc.h"
#include <math.h>

namespace {

// C0, C1, C2 are status-word bits 8-10 and C3 bit 14: packed into bits 0-3.
int conditionCodes(unsigned short sw)
{
    return (sw >> 8 & 7) | (sw >> 11 & 8);
}

}  // namespace

extern "C" {

int _fxam(double x)
{
    unsigned short sw;
    __asm__("fldl %1\n\tfxam\n\tfstsw %0\n\tfstp %%st(0)" : "=a"(sw) : "m"(x) : "st");
    return conditionCodes(sw);
}

// The value is loaded as it is stored (an 80-bit load never converts), so
// the encodings the x87 does not support reach FXAM unchanged.
int _fxaml(long double x)
{
    unsigned short sw;
    __asm__("fldt %1\n\tfxam\n\tfstsw %0\n\tfstp %%st(0)" : "=a"(sw) : "m"(x) : "st");
    return conditionCodes(sw);
}

}  // extern "C"
