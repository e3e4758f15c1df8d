// expm1 and expm1f, in the published form: x = k ln2 + r (r = hi - lo
// with the correction c of its rounding), expm1(r) from the rational
// approximation r1 = 1 + h Q(h), h = r^2/2, and e^x - 1 put together from
// 2^k expm1(r) in the way that loses nothing for each range of k.
#include "math_private.h"
#include "exp_tables.h"

namespace {

using namespace math;

template <typename T>
struct Expm1;

template <>
struct Expm1<double> {
    static constexpr unsigned kBig = 0x4043687a;        // |x| >= 56 ln2
    static constexpr unsigned kOverflowWord = 0x40862e42; // |x| >= 709.78
    static constexpr double kOverflow = 709.782712893383973096;
    static constexpr unsigned kHalfLn2 = 0x3fd62e42, kThreeHalfLn2 = 0x3ff0a2b2;
    static constexpr unsigned kTiny = 0x3c900000;       // |x| < 2^-54
    static constexpr double kLn2Hi = coeffs::kLn2Hi, kLn2Lo = coeffs::kLn2Lo, kInvLn2 = coeffs::kInvLn2;
    static constexpr double kHuge = 1e300, kTinyValue = 1e-300;
    static constexpr const double *Q = coeffs::kExpm1Q;
};

template <>
struct Expm1<float> {
    static constexpr unsigned kBig = 0x4195b844;        // |x| >= 27 ln2
    static constexpr unsigned kOverflowWord = 0x42b17218;
    static constexpr float kOverflow = 88.7216796875f;
    static constexpr unsigned kHalfLn2 = 0x3eb17218, kThreeHalfLn2 = 0x3f851592;
    static constexpr unsigned kTiny = 0x33000000;       // |x| < 2^-25
    static constexpr float kLn2Hi = coeffs::kLn2HiF, kLn2Lo = coeffs::kLn2LoF, kInvLn2 = coeffs::kInvLn2F;
    static constexpr float kHuge = 1e30f, kTinyValue = 1e-30f;
    static constexpr const float *Q = coeffs::kExpm1QF;
};

// y 2^k for y near 1 and k within the exponent range of T; k at the top of
// the range (1024, 128) takes two steps.
template <typename T>
T scaleUp(T y, int k)
{
    constexpr int kMaxExp = Format<T>::kBias + 1;
    if (k == kMaxExp)
        return roundTo<T>(withTopWord(y, topWord(y) + (unsigned(k - 1) << TopWord<T>::kShift)) * T(2));
    return withTopWord(y, topWord(y) + (unsigned(k) << TopWord<T>::kShift));
}

template <typename T>
T expm1Of(T x)
{
    using E = Expm1<T>;
    constexpr int kShift = TopWord<T>::kShift;
    const T *Q = E::Q;
    unsigned hx = topWord(x);
    int iSign = hx >> 31;
    hx &= 0x7fffffff;
    if (hx >= E::kBig) {
        if (hx >= E::kOverflowWord) {
            if (hx >= TopWord<T>::kInf)
                return isNan(x) ? x + x : iSign ? T(-1) : x;
            if (x > E::kOverflow)
                return roundTo<T>(E::kHuge * E::kHuge);
        }
        if (iSign)
            return roundTo<T>(E::kTinyValue - T(1));
    }
    T hi, lo, c = 0;
    int k;
    if (hx > E::kHalfLn2) {
        if (hx < E::kThreeHalfLn2) {
            if (!iSign) {
                hi = x - E::kLn2Hi;
                lo = E::kLn2Lo;
                k = 1;
            } else {
                hi = x + E::kLn2Hi;
                lo = -E::kLn2Lo;
                k = -1;
            }
        } else {
            k = int(E::kInvLn2 * x + (iSign ? T(-0.5) : T(0.5)));
            T t = T(k);
            hi = x - t * E::kLn2Hi;
            lo = t * E::kLn2Lo;
        }
        x = hi - lo;
        c = (hi - x) - lo;
    } else if (hx < E::kTiny) {
        forceEval(E::kHuge + x);
        return x;
    } else {
        k = 0;
    }
    T hfx = T(0.5) * x;
    T hxs = x * hfx;
    T r1 = T(1) + hxs * (Q[0] + hxs * (Q[1] + hxs * (Q[2] + hxs * (Q[3] + hxs * Q[4]))));
    T t = T(3) - r1 * hfx;
    T e = hxs * ((r1 - t) / (T(6) - x * t));
    if (k == 0)
        return roundTo<T>(x - (x * e - hxs));
    e = x * (e - c) - c;
    e -= hxs;
    if (k == -1)
        return roundTo<T>(T(0.5) * (x - e) - T(0.5));
    if (k == 1) {
        if (x < T(-0.25))
            return roundTo<T>(T(-2) * (e - (x + T(0.5))));
        return roundTo<T>(T(1) + T(2) * (x - e));
    }
    if (k <= -2 || k > 56) {
        T y = T(1) - (e - x);
        y = scaleUp(y, k);
        return roundTo<T>(y - T(1));
    }
    if (k < 20) {
        T t1 = withTopWord(T(0), TopWord<T>::kOne - ((2u << kShift) >> k));   // 1 - 2^-k
        T y = t1 - (e - x);
        return scaleUp(y, k);
    }
    T t2 = withTopWord(T(0), unsigned(TopWord<T>::kBias - k) << kShift);             // 2^-k
    T y = x - (e + t2);
    y += T(1);
    return scaleUp(y, k);
}

}  // namespace

extern "C" {
double _std_expm1(double x) { return expm1Of(x); }
float _std_expm1f(float x) { return expm1Of(x); }
}
