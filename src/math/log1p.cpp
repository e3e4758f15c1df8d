// log1p and log1pf, in the published form: 1 + x = 2^k (1 + f) with
// 1 + f in [sqrt(2)/2, sqrt(2)) and the rounding of 1 + x kept in c, then
// log(1 + f) = f - hfsq + s (hfsq + R), s = f/(2 + f), hfsq = f^2/2 and
// R = s^2 Lp(s^2); k ln2 is added in two parts.
#include "math_private.h"
#include "exp_tables.h"

namespace {

using namespace math;

// Each threshold is a top word, compared as an integer, so it ignores a double's low 32 bits.
template <typename T>
struct Log1p;

template <>
struct Log1p<double> {
    static constexpr unsigned kSqrt2m1 = 0x3fda827a;    // x < sqrt(2) - 1
    static constexpr unsigned kSmall = 0x3e200000;      // |x| < 2^-29
    static constexpr unsigned kTiny = 0x3c900000;       // |x| < 2^-54
    // Among negative words a larger integer is a more negative x, so hx <= kNegLimit keeps x from
    // about -0.2929 up.
    static constexpr unsigned kNegLimit = 0xbfd2bec3;   // x >= 1 - sqrt(2)/2 (about -0.2929)
    static constexpr unsigned kExact = 0x43400000;      // x < 2^53: 1 + x is rounded
    static constexpr unsigned kSqrt2Man = 0x6a09e;      // the top of sqrt(2)'s significand
    static constexpr unsigned kHalf = 0x3fe00000;
    static constexpr double kLn2Hi = coeffs::kLn2Hi, kLn2Lo = coeffs::kLn2Lo;
    static constexpr double kTwo54 = 0x1p54;
    static constexpr const double *Lp = coeffs::kLog1pLp;
};

template <>
struct Log1p<float> {
    static constexpr unsigned kSqrt2m1 = 0x3ed413d7;
    static constexpr unsigned kSmall = 0x31000000;
    static constexpr unsigned kTiny = 0x24800000;
    static constexpr unsigned kNegLimit = 0xbe95f61f;
    static constexpr unsigned kExact = 0x5a000000;
    static constexpr unsigned kSqrt2Man = 0x3504f7;
    static constexpr unsigned kHalf = 0x3f000000;
    static constexpr float kLn2Hi = coeffs::kLn2HiF, kLn2Lo = coeffs::kLn2LoF;
    static constexpr float kTwo54 = 0x1p54f;
    static constexpr const float *Lp = coeffs::kLog1pLpF;
};

template <typename T>
T log1pOf(T x)
{
    using L = Log1p<T>;
    constexpr int kShift = TopWord<T>::kShift;
    constexpr unsigned kMan = (1u << kShift) - 1;
    const T *Lp = L::Lp;
    unsigned hx = topWord(x), ax = hx & 0x7fffffff;
    bool fNeg = (hx >> 31) != 0;
    // Any non-zero k sends x through the reduction below; only the direct case clears it.
    int k = 1;
    T f = 0, c = 0;
    unsigned hu = 0;
    if (fNeg || hx < L::kSqrt2m1) {
        // Only negative words get here: -1 gives -infinity with divide-by-zero, anything below it
        // or a NaN gives NaN.
        if (ax >= TopWord<T>::kOne) {
            if (x == T(-1))
                return roundTo<T>(-L::kTwo54 / T(0));
            return roundTo<T>((x - x) / (x - x));
        }
        if (ax < L::kSmall) {
            if (ax < L::kTiny) {
                // The sum is only for its inexact flag; returning x itself keeps the sign of -0.
                forceEval(L::kTwo54 + x);
                return x;
            }
            return roundTo<T>(x - x * x * T(0.5));
        }
        // 1 + x already lies in the reduced range, so f = x is exact and needs no c; hu = 1 just
        // avoids the hu == 0 branch.
        if (!fNeg || hx <= L::kNegLimit) {
            k = 0;
            f = x;
            hu = 1;
        }
    }
    if (!fNeg && hx >= TopWord<T>::kInf)
        return x + x;
    if (k != 0) {
        T u;
        if (fNeg || hx < L::kExact) {
            u = T(1) + x;
            hu = topWord(u);
            k = int(hu >> kShift) - int(TopWord<T>::kBias);
            // log(u + c) is about log(u) + c/u. For the double x = 3 + 2^-51, rounding to nearest,
            // u = 4, k = 2, u - x = 1 - 2^-51, and c becomes 2^-51 / 4 = 2^-53.
            c = k > 0 ? T(1) - (u - x) : x - (u - T(1));
            c /= u;
        } else {
            // At this size the 1 adds at most 2^-53 to a logarithm above 36, so it is dropped.
            u = x;
            hu = topWord(u);
            k = int(hu >> kShift) - int(TopWord<T>::kBias);
            c = 0;
        }
        hu &= kMan;
        if (hu < L::kSqrt2Man) {
            u = withTopWord(u, hu | TopWord<T>::kOne);
        } else {
            // For x = 2, u = 3 has significand 1.5, above sqrt(2): u becomes 0.75, k goes from 1
            // to 2 and f = -0.25.
            k += 1;
            u = withTopWord(u, hu | L::kHalf);
            hu = ((kMan + 1) - hu) >> 2;
        }
        f = u - T(1);
    }
    T hfsq = T(0.5) * f * f;
    T dk = T(k);
    // hu is 0 only for f next to zero (under 2^-19 in size for double), where the series to f^3/3
    // is enough.
    if (hu == 0) {
        if (f == 0) {
            if (k == 0)
                return 0;
            c += dk * L::kLn2Lo;
            return roundTo<T>(dk * L::kLn2Hi + c);
        }
        T R = hfsq * (T(1) - T(0.66666666666666666) * f);
        if (k == 0)
            return roundTo<T>(f - R);
        return roundTo<T>(dk * L::kLn2Hi - ((R - (dk * L::kLn2Lo + c)) - f));
    }
    // The reduced range keeps |s| below about 0.172, so z stays under 0.03 and seven coefficients
    // suffice.
    T s = f / (T(2) + f);
    T z = s * s;
    T R = z * (Lp[0] + z * (Lp[1] + z * (Lp[2] + z * (Lp[3] + z * (Lp[4] + z * (Lp[5] + z * Lp[6]))))));
    if (k == 0)
        return roundTo<T>(f - (hfsq - s * (hfsq + R)));
    // The small terms, c among them, are summed before the large k ln2 part, which would otherwise
    // absorb their low bits.
    return roundTo<T>(dk * L::kLn2Hi - ((hfsq - (s * (hfsq + R) + (dk * L::kLn2Lo + c))) - f));
}

}  // namespace

extern "C" {
double _std_log1p(double x) { return log1pOf(x); }
float _std_log1pf(float x) { return log1pOf(x); }
}
