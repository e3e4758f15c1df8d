// modf: the integral part through the pointer, the fraction as the result,
// both with the sign of x.  An infinity has the fraction ±0 and a NaN gives
// NaN for both, as C99 asks.
#include "math_private.h"

namespace {

// FRNDINT toward zero for the integral part (exact in T); the fraction
// x - ip is exact too, and takes x's sign so that -3.0 gives -0.0.
template <typename T>
T modfT(T x, T *pip)
{
    if (!math::isFinite(x)) {
        *pip = x;
        return math::isNan(x) ? x : math::copySign(T(0), x);
    }
    long double ip = x;
    {
        x87::ControlGuard guard(x87::kRoundChop, x87::kRoundMask);
        __asm__ __volatile__("frndint" : "+t"(ip));
    }
    *pip = T(ip);
    T f = x - T(ip);
    return math::copySign(f, x);
}

}  // namespace

extern "C" {

double _std_modf(double x, double *pip) { return modfT(x, pip); }
long double _std_modfl(long double x, long double *pip) { return modfT(x, pip); }

// On the bits: the fraction bits below the binary point are cleared for
// the integral part.
float _std_modff(float x, float *pip)
{
    unsigned u = math::floatBits(x);
    int iExp = int(u >> 23 & 0xff) - 0x7f;
    unsigned uSign = u & 0x80000000u;
    if (iExp >= 23) {
        *pip = x;
        if (math::isNan(x))
            return x;
        return math::fromFloatBits(uSign);
    }
    if (iExp < 0) {
        *pip = math::fromFloatBits(uSign);
        return x;
    }
    unsigned uFraction = 0x7fffffu >> iExp;
    if ((u & uFraction) == 0) {
        *pip = x;
        return math::fromFloatBits(uSign);
    }
    float ip = math::fromFloatBits(u & ~uFraction);
    *pip = ip;
    return x - ip;
}

}  // extern "C"
