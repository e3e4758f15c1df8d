// fmodf by shift-and-subtract on the integer significands: exact, and
// independent of the x87's precision and rounding.
#include "math_private.h"

namespace {

const float kZero[] = {0.0f, -0.0f};

// The exponent of a non-zero finite |x| given by its bits (subnormals by
// their top set bit).
int exponentOf(int hx)
{
    if (hx < 0x00800000) {
        int iExp = -126;
        for (int i = hx << 8; i > 0; i <<= 1)
            iExp--;
        return iExp;
    }
    return (hx >> 23) - 127;
}

// The significand as an integer with the top bit at bit 23.
int significandOf(int hx, int iExp)
{
    if (iExp >= -126)
        return 0x00800000 | (hx & 0x007fffff);
    return hx << (-126 - iExp);
}

}  // namespace

extern "C" float _std_fmodf(float x, float y)
{
    int hx = int(math::floatBits(x)), hy = int(math::floatBits(y));
    unsigned uSign = unsigned(hx) & 0x80000000u;
    hx ^= int(uSign);
    hy &= 0x7fffffff;

    if (hy == 0 || hx >= 0x7f800000 || hy > 0x7f800000) {
        float p = x * y;
        return math::roundTo<float>(p / p);
    }
    if (hx < hy)
        return x;
    if (hx == hy)
        return kZero[uSign >> 31];

    int ix = exponentOf(hx), iy = exponentOf(hy);
    hx = significandOf(hx, ix);
    hy = significandOf(hy, iy);

    for (int n = ix - iy; n; n--) {
        int z = hx - hy;
        if (z < 0)
            hx += hx;
        else {
            if (z == 0)
                return kZero[uSign >> 31];
            hx = z + z;
        }
    }
    int z = hx - hy;
    if (z >= 0)
        hx = z;

    if (hx == 0)
        return kZero[uSign >> 31];
    while (hx < 0x00800000) {
        hx += hx;
        iy--;
    }
    if (iy >= -126)
        hx = ((hx - 0x00800000) | ((iy + 127) << 23));
    else
        hx >>= (-126 - iy);
    return math::fromFloatBits(unsigned(hx) | uSign);
}
