// expf, in the published form: x = k ln2 + r with |r| <= ln2/2, and
// e^r = 1 + r + r c/(2 - c), c = r - r^2 P(r^2), scaled by 2^k.
#include "math_private.h"
#include "exp_tables.h"

namespace {

using namespace math;

constexpr float kHuge = 1e30f;
constexpr float kTwoM100 = 0x1p-100f;
constexpr float kOverflow = 88.7216796875f;     // above: e^x beyond FLT_MAX
constexpr float kUnderflow = -103.972084f;      // below: e^x under half the smallest subnormal
constexpr float kLn2Hi[2] = {coeffs::kLn2HiF, -coeffs::kLn2HiF};
constexpr float kLn2Lo[2] = {coeffs::kLn2LoF, -coeffs::kLn2LoF};
constexpr float kHalf[2] = {0.5f, -0.5f};

}  // namespace

extern "C" float _std_expf(float x)
{
    const float *P = coeffs::kExpPF;
    unsigned hx = floatBits(x);
    int iSign = hx >> 31;
    hx &= 0x7fffffff;
    float hi = 0, lo = 0;
    int k = 0;
    if (hx >= 0x42b17218) {
        if (hx > 0x7f800000)
            return x + x;
        if (hx == 0x7f800000)
            return iSign ? 0.0f : x;
        if (x > kOverflow)
            return roundTo<float>(kHuge * kHuge);
        if (x < kUnderflow)
            return roundTo<float>(kTwoM100 * kTwoM100);
    }
    if (hx > 0x3eb17218) {
        if (hx < 0x3f851592) {
            hi = x - kLn2Hi[iSign];
            lo = kLn2Lo[iSign];
            k = 1 - iSign - iSign;
        } else {
            k = int(coeffs::kInvLn2F * x + kHalf[iSign]);
            float t = float(k);
            hi = x - t * kLn2Hi[0];
            lo = t * kLn2Lo[0];
        }
        x = hi - lo;
    } else if (hx < 0x31800000) {
        return roundTo<float>(1.0f + x);
    }
    float t = x * x;
    float c = x - t * (P[0] + t * (P[1] + t * (P[2] + t * (P[3] + t * P[4]))));
    if (k == 0)
        return roundTo<float>(1.0f - ((x * c) / (c - 2.0f) - x));
    float y = 1.0f - ((lo - (x * c) / (2.0f - c)) - hi);
    if (k >= -125)
        return withTopWord(y, floatBits(y) + (unsigned(k) << 23));
    y = withTopWord(y, floatBits(y) + (unsigned(k + 100) << 23));
    return roundTo<float>(y * kTwoM100);
}
