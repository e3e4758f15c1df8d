// round and the lround family: halfway cases away from zero, on ceil.
#include "math_private.h"
#include <fenv.h>
#include <math.h>

namespace {

inline double ceilT(double x) { return _std_ceil(x); }
inline float ceilT(float x) { return _std_ceilf(x); }
inline long double ceilT(long double x) { return _std_ceill(x); }

inline bool finiteT(double x) { return __isfinite(x); }
inline bool finiteT(float x) { return __isfinitef(x); }
inline bool finiteT(long double x) { return __isfinitel(x); }

// ceil of the magnitude, less one where it overshoots by more than 1/2,
// with the sign of x (t - 1 is -0 when rounding downward).  The test is
// t - 1/2 > |x|, not t - |x| > 1/2: t - 1/2 is exact in T whenever |x| is
// not integral already, where t - |x| can round to 1/2
// (round(0.49999999999999994) would give 1 under 53-bit precision).
template <typename T>
[[gnu::noinline]] T roundMagnitude(T ax)
{
    T t = ceilT(ax);
    if (t - T(0.5) > ax)
        t = t - 1;
    return t;
}

// The long double steps need 64-bit precision to be exact; the guard is
// set here, around the call, so that no arithmetic moves across it.
template <typename T>
T roundT(T x)
{
    if (!finiteT(x))
        return x;
    T ax = math::absBits(x), t;
    if constexpr (sizeof(T) == sizeof(long double)) {
        math::PrecisionGuard<T> guard;
        t = roundMagnitude(ax);
    } else
        t = roundMagnitude(ax);
    return math::copySign(t, x);
}

// FISTP of an integral value (the rounding field does not matter for it):
// out of range or NaN stores the integer indefinite and raises invalid.
inline long fistp32(long double r)
{
    long l;
    __asm__("fistpl %0" : "=m"(l) : "t"(r) : "st");
    return l;
}
inline long long fistp64(long double r)
{
    long long ll;
    __asm__("fistpll %0" : "=m"(ll) : "t"(r) : "st");
    return ll;
}

// The integer type's maximum plus 1/2 and minimum minus 1/2, formed as the
// library's build rounds them in T (for llroundl the sum is a double).  The
// range is checked only where T holds the maximum plus 1/2 exactly.
template <typename T, typename Sum>
struct LroundRange {
    static constexpr Sum kMax = Sum(T(2147483647)) + Sum(0.5);
    static constexpr Sum kMin = Sum(T(-2147483647 - 1)) - Sum(0.5);
    static constexpr bool kChecked = T(kMax) - T(2147483647) == T(0.5);
};

template <typename T>
long lroundT(T x)
{
    using Range = LroundRange<T, T>;
    if constexpr (Range::kChecked) {
        if (!(T(Range::kMin) < x && x < T(Range::kMax))) {
            feraiseexcept(FE_INVALID);
            return 0x7fffffffL;
        }
    }
    return fistp32(roundT(x));
}

// For every type the range constant is 2^63, which the comparison can never
// make effective: every argument is converted.
template <typename T>
long long llroundT(T x)
{
    return fistp64(roundT(x));
}

}  // namespace

extern "C" {

double _std_round(double x) { return roundT(x); }
float _std_roundf(float x) { return roundT(x); }
long double _std_roundl(long double x) { return roundT(x); }

long _std_lround(double x) { return lroundT(x); }
long _std_lroundf(float x) { return lroundT(x); }
long _std_lroundl(long double x) { return lroundT(x); }

long long _std_llround(double x) { return llroundT(x); }
long long _std_llroundf(float x) { return llroundT(x); }
long long _std_llroundl(long double x) { return llroundT(x); }

}  // extern "C"
