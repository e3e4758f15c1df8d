// asin, acos, atan (double and float) and atan2f: the published algorithms
// on a rational approximation of asin (R below) and a polynomial of atan,
// with the angles they add held as a head and a tail.  The double atan2 is
// FPATAN (trig.S).
#include "math_private.h"
#include "trig_tables.h"

namespace {

// Per-type constants and bit access for the shared templates below. Only double and float are
// specialised, so any other type fails to compile. The thresholds are raw words compared as
// unsigned integers, which orders non-negative IEEE values as the values themselves order, with
// infinity and NaN above every finite number.
template <typename T>
struct Inverse;

template <>
struct Inverse<double> {
    // The low 32 bits are dropped, so equal words do not mean equal values: 1 and 1 + 2^-52 both
    // give 0x3ff00000.
    static unsigned word(double x) { return math::highWord(x) & 0x7fffffffu; }
    // Keeps at most 21 significant bits, so the square of a head is exact in double; asinT and
    // acosT depend on that.
    static double head(double x) { return math::withLowWord(x, 0); }
    static constexpr unsigned kOne = 0x3ff00000, kHalf = 0x3fe00000;
    static constexpr unsigned kAsinTiny = 0x3e400000, kAsinBig = 0x3fef3333, kAcosTiny = 0x3c600000;
    static constexpr unsigned kAtanHuge = 0x44100000, kAtan7o16 = 0x3fdc0000, kAtanTiny = 0x3e200000;
    static constexpr unsigned kAtan19o16 = 0x3ff30000, kAtan11o16 = 0x3fe60000, kAtan39o16 = 0x40038000;
    // Fraction bits in word(): shifting a difference of two words by this leaves a difference of
    // exponents.
    static constexpr int kExpShift = 20;
    // kHuge + x > 1 holds wherever it is tested; the sum is there to raise inexact. kTiny does the
    // same when added to a constant, without changing it.
    static constexpr double kHuge = 1e300, kTiny = 1e-300;
    static constexpr double kPio2Hi = trig::kPio2Hi, kPio2Lo = trig::kPio2Lo, kPio4Hi = trig::kPio4Hi;
    static constexpr double kPi = trig::kPi, kPiLo = trig::kPiLo, kPiO2 = trig::kPiO2, kPiO4 = trig::kPiO4;
    static constexpr const double *kAtanHi = trig::kAtanHi, *kAtanLo = trig::kAtanLo;
};

template <>
struct Inverse<float> {
    static unsigned word(float x) { return math::floatBits(x) & 0x7fffffffu; }
    // Clears 12 fraction bits and leaves 12 significant ones, so the square fits float's 24.
    static float head(float x) { return math::fromFloatBits(math::floatBits(x) & 0xfffff000u); }
    static constexpr unsigned kOne = 0x3f800000, kHalf = 0x3f000000;
    static constexpr unsigned kAsinTiny = 0x32000000, kAsinBig = 0x3f79999a, kAcosTiny = 0x23000000;
    static constexpr unsigned kAtanHuge = 0x50800000, kAtan7o16 = 0x3ee00000, kAtanTiny = 0x31000000;
    static constexpr unsigned kAtan19o16 = 0x3f980000, kAtan11o16 = 0x3f300000, kAtan39o16 = 0x401c0000;
    static constexpr int kExpShift = 23;
    static constexpr float kHuge = 1e30f, kTiny = 1e-30f;
    static constexpr float kPio2Hi = trig::kPio2HiF, kPio2Lo = trig::kPio2LoF, kPio4Hi = trig::kPio4HiF;
    static constexpr float kPi = trig::kPiF, kPiLo = trig::kPiLoF, kPiO2 = trig::kPiO2F, kPiO4 = trig::kPiO4F;
    static constexpr const float *kAtanHi = trig::kAtanHiF, *kAtanLo = trig::kAtanLoF;
};

// Narrows the double table entry to T; without it the float polynomials would be evaluated in
// double.
template <typename T>
constexpr T c(const double *p, int i) { return T(p[i]); }

// R(z) = (asin(sqrt z)/sqrt z - 1), z in [0, 1/4].
template <typename T>
T asinR(T z)
{
    const double *P = trig::kAsinP, *Q = trig::kAsinQ;
    // The factor z makes R(0) exactly 0, so callers can add x * R to x as a small correction.
    T p = z * (c<T>(P, 0) + z * (c<T>(P, 1) + z * (c<T>(P, 2) + z * (c<T>(P, 3) + z * (c<T>(P, 4) + z * c<T>(P, 5))))));
    T q = T(1) + z * (c<T>(Q, 0) + z * (c<T>(Q, 1) + z * (c<T>(Q, 2) + z * c<T>(Q, 3))));
    T r = p / q;
    return r;
}

template <typename T>
T sqrtT(T x)
{
    T s = T(math::sqrtRaw(x));
    return s;
}

template <typename T>
T nanOf(T x)
{
    // 0/0 for finite x and inf - inf for an infinity both give a NaN with invalid; a NaN argument
    // passes through.
    return math::roundTo<T>((x - x) / (x - x));
}

template <typename T>
T asinT(T x)
{
    using I = Inverse<T>;
    const unsigned ix = I::word(x);
    if (ix >= I::kOne) {
        // The word alone would let doubles just above 1 in here, hence the full comparison.
        // Multiplying by x gives the result its sign.
        if (ix == I::kOne && math::absBits(x) == T(1))
            return math::roundTo<T>(x * I::kPio2Hi + x * I::kPio2Lo);
        return nanOf(x);
    }
    if (ix < I::kHalf) {
        if (ix < I::kAsinTiny && I::kHuge + x > T(1))
            return x;                           // inexact raised by the sum
        T t = x * x;
        T w = asinR(t);
        return math::roundTo<T>(x + x * w);
    }
    // Uses asin|x| = pi/2 - 2 asin(sqrt((1 - |x|)/2)), which brings R's argument back into (0,
    // 1/4]. The subtraction is exact for |x| in [1/2, 1].
    T w = T(1) - math::absBits(x);
    T t = w * T(0.5);
    T r = asinR(t);
    T s = sqrtT(t);
    // From about 0.975 up s is below 0.12, so its rounding error hardly matters beside pi/2 and no
    // split is needed.
    if (ix >= I::kAsinBig)
        t = I::kPio2Hi - (T(2) * (s + s * r) - I::kPio2Lo);
    else {
        T df = I::head(s);
        // The part of sqrt(t) that df leaves out, from t - df^2 = (sqrt t - df)(sqrt t + df). It
        // is accurate only because df * df is exact.
        T cc = (t - df * df) / (s + df);
        T p = T(2) * s * r - (I::kPio2Lo - T(2) * cc);
        T q = I::kPio4Hi - T(2) * df;
        // Large parts meet in q and small ones in p. For x = 0.5: s = df = 0.5, cc = 0, r =
        // 0.0471976, p = 0.0471976, q = -0.2146018, and the result is 0.7853982 - 0.2617994 =
        // 0.5235988, pi/6.
        t = I::kPio4Hi - (p - q);
    }
    return math::fields(x).fSign ? -t : t;
}

template <typename T>
T acosT(T x)
{
    using I = Inverse<T>;
    const unsigned ix = I::word(x);
    if (ix >= I::kOne) {
        if (ix == I::kOne && math::absBits(x) == T(1))
            return x > 0 ? T(0) : math::roundTo<T>(T(2) * I::kPio2Hi + T(2) * I::kPio2Lo);
        return nanOf(x);
    }
    if (ix < I::kHalf) {
        // x is too small here to alter pi/2.
        if (ix <= I::kAcosTiny)
            return math::roundTo<T>(I::kPio2Hi + I::kPio2Lo);
        T z = x * x;
        T r = asinR(z);
        // pi/2 - (x + x r), with the tail joined to the small product before the large terms are
        // met.
        return math::roundTo<T>(I::kPio2Hi - (x - (I::kPio2Lo - x * r)));
    }
    // pi here is 2·pio2_hi (pi truncated), whose tail is 2·pio2_lo.
    if (math::fields(x).fSign) {
        // For negative x, acos x = pi - 2 asin(sqrt((1 + x)/2)). With x = -0.5: z = 0.25, s = 0.5,
        // s + w = 0.5235988, giving 2.0943951, 2pi/3.
        T z = (T(1) + x) * T(0.5);
        T s = sqrtT(z);
        T r = asinR(z);
        T w = r * s - I::kPio2Lo;
        return math::roundTo<T>(T(2) * I::kPio2Hi - T(2) * (s + w));
    }
    T z = (T(1) - x) * T(0.5);
    T s = sqrtT(z);
    // No pi term hides the error of s on this side, and the result shrinks to 0 as x nears 1, so
    // the root is carried as df + cc.
    T df = I::head(s);
    T cc = (z - df * df) / (s + df);
    T r = asinR(z);
    T w = r * s + cc;
    return math::roundTo<T>(T(2) * (df + w));
}

template <typename T>
T atanT(T x)
{
    using I = Inverse<T>;
    const unsigned ix = I::word(x);
    // Saved now because the reductions replace x by a value whose sign means something else.
    const bool fNeg = math::fields(x).fSign;
    if (ix >= I::kAtanHuge) {
        if (math::isNan(x))
            return math::roundTo<T>(x + x);
        T r = I::kAtanHi[3] + I::kAtanLo[3];
        return fNeg ? -r : r;
    }
    int id;
    if (ix < I::kAtan7o16) {
        if (ix < I::kAtanTiny && I::kHuge + x > T(1))
            return x;
        // No reduction: x keeps its own sign, so the return for id < 0 must not apply fNeg.
        id = -1;
    } else {
        x = math::absBits(x);
        if (ix < I::kAtan19o16) {
            if (ix < I::kAtan11o16) {
                id = 0;
                // atan x = atan c + atan((x - c)/(1 + c x)) with c = 0.5, scaled by 2. Cases 1 and
                // 2 use c = 1 and 1.5, case 3 the limit pi/2; the reduced argument stays below
                // 7/16 in size. For x = 2, id is 2 and x becomes 0.5/4 = 0.125.
                x = (T(2) * x - T(1)) / (T(2) + x);
            } else {
                id = 1;
                x = (x - T(1)) / (x + T(1));
            }
        } else if (ix < I::kAtan39o16) {
            id = 2;
            x = (x - T(1.5)) / (T(1) + T(1.5) * x);
        } else {
            id = 3;
            x = T(-1) / x;
        }
    }
    // atan t = t + t^3 (A0 + A1 t^2 + ...): the even and odd terms in w = t^4.
    const double *A = trig::kAtan;
    T z = x * x;
    T w = z * z;
    T s1 = z * (c<T>(A, 0) + w * (c<T>(A, 2) + w * (c<T>(A, 4) + w * (c<T>(A, 6) + w * (c<T>(A, 8) + w * c<T>(A, 10))))));
    T s2 = w * (c<T>(A, 1) + w * (c<T>(A, 3) + w * (c<T>(A, 5) + w * (c<T>(A, 7) + w * c<T>(A, 9)))));
    if (id < 0)
        return math::roundTo<T>(x + x * (s1 + s2));
    // Adds table head, table tail, x and the correction, smallest parts first. id must match the
    // reduction chosen above.
    T r = I::kAtanHi[id] - ((-x * (s1 + s2) - I::kAtanLo[id]) - x);
    return fNeg ? -r : r;
}

template <typename T>
T atan2T(T y, T x)
{
    using I = Inverse<T>;
    if (math::isNan(x) || math::isNan(y))
        return math::roundTo<T>(x + y);
    if (x == T(1) && !math::fields(x).fSign)
        return atanT(y);
    const bool fNegY = math::fields(y).fSign, fNegX = math::fields(x).fSign;
    // Bit 0 is y's sign and bit 1 x's, read from the sign bits so that -0 counts as negative.
    const int m = (fNegY ? 1 : 0) | (fNegX ? 2 : 0);
    // Must come before the x == 0 test, so that two zeros give ±0 or ±pi, not ±pi/2.
    if (y == 0) {
        switch (m) {
        case 0:
        case 1: return y;
        case 2: return math::roundTo<T>(I::kPi + I::kTiny);
        default: return math::roundTo<T>(-I::kPi - I::kTiny);
        }
    }
    if (x == 0)
        return fNegY ? math::roundTo<T>(-I::kPiO2 - I::kTiny) : math::roundTo<T>(I::kPiO2 + I::kTiny);
    if (!math::isFinite(x)) {
        if (!math::isFinite(y)) {
            switch (m) {
            case 0: return math::roundTo<T>(I::kPiO4 + I::kTiny);
            case 1: return math::roundTo<T>(-I::kPiO4 - I::kTiny);
            case 2: return math::roundTo<T>(T(3) * I::kPiO4 + I::kTiny);
            default: return math::roundTo<T>(T(-3) * I::kPiO4 - I::kTiny);
            }
        }
        switch (m) {
        case 0: return T(0);
        case 1: return T(-0.0);
        case 2: return math::roundTo<T>(I::kPi + I::kTiny);
        default: return math::roundTo<T>(-I::kPi - I::kTiny);
        }
    }
    if (!math::isFinite(y))
        return fNegY ? math::roundTo<T>(-I::kPiO2 - I::kTiny) : math::roundTo<T>(I::kPiO2 + I::kTiny);

    // Roughly log2|y/x|, rounded down. For floats y = 8, x = 1.5: (0x41000000 - 0x3fc00000) >> 23
    // = 2. Both words are non-negative ints, so the difference cannot overflow.
    const int k = (int(I::word(y)) - int(I::word(x))) >> I::kExpShift;
    T z;
    if (k > 60)
        z = I::kPiO2 + T(0.5) * I::kPiLo;
    else if (fNegX && k < -60)
        z = 0;
    else
        z = atanT(math::absBits(T(y / x)));
    switch (m) {
    case 0: return z;
    case 1: return -z;
    // z is the angle of (|x|, |y|), reflected here into the left half-plane: y = 1, x = -1 gives
    // pi - pi/4. The tail of pi joins z first.
    case 2: return math::roundTo<T>(I::kPi - (z - I::kPiLo));
    default: return math::roundTo<T>((z - I::kPiLo) - I::kPi);
    }
}

}  // namespace

extern "C" {

double _std_asin(double x) { return asinT(x); }
float _std_asinf(float x) { return asinT(x); }
double _std_acos(double x) { return acosT(x); }
float _std_acosf(float x) { return acosT(x); }
double _std_atan(double x) { return atanT(x); }
float _std_atanf(float x) { return atanT(x); }
float _std_atan2f(float y, float x) { return atan2T(y, x); }

}  // extern "C"
