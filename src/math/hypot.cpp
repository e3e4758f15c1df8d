// The hypotenuse sqrt(x^2 + y^2) without spurious overflow or underflow.
//
// hypot and hypotf, the published form: the larger a and the smaller b by
// their top words; a + b when b is below a's last bit; otherwise both
// scaled into the middle of the range and the sum of squares formed from
// heads and tails so that sqrt sees it almost exactly.  An infinity wins
// over a NaN.
//
// hypotl scales too (by a's power of two, with FXTRACT's exponent and
// FSCALE), where the plain x87 sqrt(x^2 + y^2) would overflow beyond about
// 1e2466 and lose everything below 1e-2466; and an infinity wins over a
// NaN, as in the other precisions.  An infinite result sets ERANGE.
#include "math_private.h"
#include <errno.h>

namespace {

using namespace math;

template <typename T>
struct Hypot;

template <>
struct Hypot<double> {
    static constexpr unsigned kFar = 0x3c00000;         // a/b > 2^60
    static constexpr unsigned kBig = 0x5f300000;        // a > 2^500
    static constexpr unsigned kSmall = 0x20b00000;      // b < 2^-500
    static constexpr unsigned kScaleWord = 0x25800000;  // 2^600 in the exponent field
    static constexpr int kScale = 600, kSubScale = 1022;
    static constexpr double kSubFactor = 0x1p1022;
    static double head(double x) { return withLowWord(x, 0); }
};

template <>
struct Hypot<float> {
    static constexpr unsigned kFar = 0xf000000;         // a/b > 2^30
    static constexpr unsigned kBig = 0x58800000;        // a > 2^50
    static constexpr unsigned kSmall = 0x26800000;      // b < 2^-50
    static constexpr unsigned kScaleWord = 0x22000000;  // 2^68
    static constexpr int kScale = 68, kSubScale = 126;
    static constexpr float kSubFactor = 0x1p126f;
    static float head(float x) { return fromFloatBits(floatBits(x) & 0xfffff000u); }
};

template <typename T>
T hypotOf(T x, T y)
{
    using H = Hypot<T>;
    constexpr int kShift = TopWord<T>::kShift;
    T a = absBits(x), b = absBits(y);
    unsigned ha = topWord(a), hb = topWord(b);
    if (hb > ha) {
        T t = a;
        a = b;
        b = t;
        unsigned u = ha;
        ha = hb;
        hb = u;
    }
    if (ha - hb > H::kFar)
        return roundTo<T>(a + b);
    int k = 0;
    if (ha > H::kBig) {
        if (ha >= TopWord<T>::kInf) {
            T w = a + b;
            if (!isFinite(a) && !isNan(a))
                w = a;
            if (!isFinite(b) && !isNan(b))
                w = b;
            return w;
        }
        ha -= H::kScaleWord;
        hb -= H::kScaleWord;
        a = withTopWord(a, ha);
        b = withTopWord(b, hb);
        k += H::kScale;
    }
    if (hb < H::kSmall) {
        if (hb < (1u << kShift)) {
            if (b == T(0))
                return a;
            a *= H::kSubFactor;
            b *= H::kSubFactor;
            k -= H::kSubScale;
        } else {
            ha += H::kScaleWord;
            hb += H::kScaleWord;
            a = withTopWord(a, ha);
            b = withTopWord(b, hb);
            k -= H::kScale;
        }
    }
    T w = a - b;
    if (w > b) {
        T t1 = H::head(a);
        T t2 = a - t1;
        w = T(math::sqrtRaw(t1 * t1 - (b * (-b) - t2 * (a + t1))));
    } else {
        a = a + a;
        T y1 = H::head(b);
        T y2 = b - y1;
        T t1 = H::head(a);
        T t2 = a - t1;
        w = T(math::sqrtRaw(t1 * y1 - (w * (-w) - (t1 * y2 + t2 * b))));
    }
    if (k != 0)
        return roundTo<T>(w * withTopWord(T(0), TopWord<T>::kOne + (unsigned(k) << kShift)));
    return w;
}

// sqrt(x^2 + y^2) for |x| >= |y|, both finite and x not zero: scaled by
// the power of two of x, so that the squares neither overflow nor vanish.
// b far below a (by 2^40) leaves a and, to be rounded as it should, a part
// below half an ulp of it.
long double hypotFinite(long double a, long double b)
{
    if (b == 0)
        return a;
    long double e = _std_logbl(a);
    long double s = -e;
    long double as = fscale(a, s);
    if (e - _std_logbl(b) > 40.0L)
        return fscale(as + 0x1p-100L, e);
    long double bs = fscale(b, s);
    return fscale(sqrtRaw(as * as + bs * bs), e);
}

}  // namespace

extern "C" {

double _std_hypot(double x, double y) { return hypotOf(x, y); }
float _std_hypotf(float x, float y) { return hypotOf(x, y); }

long double _std_hypotl(long double x, long double y)
{
    long double a = absBits(x), b = absBits(y), r;
    if (!isFinite(a) || !isFinite(b)) {
        r = (!isNan(a) && !isFinite(a)) || (!isNan(b) && !isFinite(b)) ? __builtin_infl() : x + y;
    } else {
        if (a < b) {
            long double t = a;
            a = b;
            b = t;
        }
        if (a == 0)
            return 0;
        r = hypotFinite(a, b);
    }
    if (!isNan(r) && !isFinite(r))
        errno = ERANGE;
    return r;
}

}  // extern "C"
