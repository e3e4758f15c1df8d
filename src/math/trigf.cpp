// sinf, cosf and tanf in software: the exact reduction modulo pi/2 of
// every finite argument and the float kernels.
#include "math_private.h"

namespace {

enum class Op { kSin, kCos };

// The quadrant n mod 4 picks the kernel and the sign.
template <Op op>
float sinCosF(float x)
{
    const unsigned ix = math::floatBits(x) & 0x7fffffffu;
    if (ix <= 0x3f490fd8)
        return op == Op::kSin ? __kernel_sinf(x, 0, 0) : __kernel_cosf(x, 0);
    if (ix >= 0x7f800000)
        return math::roundTo<float>(x - x);
    float y[2];
    int n = __ieee754_rem_pio2f(x, y);
    if (op == Op::kCos)
        n++;
    switch (n & 3) {
    case 0: return __kernel_sinf(y[0], y[1], 1);
    case 1: return __kernel_cosf(y[0], y[1]);
    case 2: return -__kernel_sinf(y[0], y[1], 1);
    default: return -__kernel_cosf(y[0], y[1]);
    }
}

}  // namespace

extern "C" {

float _std_sinf(float x) { return sinCosF<Op::kSin>(x); }
float _std_cosf(float x) { return sinCosF<Op::kCos>(x); }

float _std_tanf(float x)
{
    const unsigned ix = math::floatBits(x) & 0x7fffffffu;
    if (ix <= 0x3f490fda)
        return __kernel_tanf(x, 0, 1);
    if (ix >= 0x7f800000)
        return math::roundTo<float>(x - x);
    float y[2];
    int n = __ieee754_rem_pio2f(x, y);
    return __kernel_tanf(y[0], y[1], 1 - ((n & 1) << 1));
}

}  // extern "C"
