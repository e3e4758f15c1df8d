// The reduction of an argument modulo pi/2, in double and float: x - n*pi/2
// as a head and a tail, for the kernels on [-pi/4, pi/4].
//
// Small and medium arguments subtract n*pi/2 in up to three pieces whose
// products with n are exact; large ones go to the multi-precision
// reduction against the bits of 2/pi (__kernel_rem_pio2).  The double steps
// rely on every operation being rounded once to double, so they run at
// 53-bit precision whatever the caller's precision control says.
#include "math_private.h"
#include "trig_tables.h"

namespace {

// The word of a value the thresholds look at (the high word of a double,
// the bits of a float), its pieces of pi/2 and the reduction's limits.
template <typename T>
struct Reduction;

template <>
struct Reduction<double> {
    static unsigned word(double x) { return math::highWord(x); }
    static constexpr unsigned kPio4 = 0x3fe921fb, k3Pio4 = 0x4002d97c, kMedium = 0x413921fb, kInfNan = 0x7ff00000;
    static constexpr unsigned kPio2Word = 0x3ff921fb, kPio2Mask = 0xffffffffu, kNpio2Mask = 0xffffffffu;
    static constexpr int kExpShift = 20, kExpBits = 0x7ff, kStep2 = 16, kStep3 = 49;
    static constexpr double kInvPio2 = trig::kInvPio2;
    static constexpr double kP1 = trig::kPio2_1, kP1t = trig::kPio2_1t, kP2 = trig::kPio2_2, kP2t = trig::kPio2_2t;
    static constexpr double kP3 = trig::kPio2_3, kP3t = trig::kPio2_3t;
    static constexpr const unsigned *kNpio2 = trig::kNpio2Hw;
    // Large arguments: |x| scaled into [2^23, 2^24), three 24-bit pieces.
    static constexpr int kPieceBits = 24, kScaleBias = 1046;
    static double scaled(double x, unsigned ix, int e0)
    {
        return math::fromWords(ix - (unsigned(e0) << 20), math::lowWord(x));
    }
    static int large(double *tx, double *y, int e0, int nx) { return __kernel_rem_pio2(tx, y, e0, nx, 2, trig::kTwoOverPi); }
};

template <>
struct Reduction<float> {
    static unsigned word(float x) { return math::floatBits(x); }
    static constexpr unsigned kPio4 = 0x3f490fd8, k3Pio4 = 0x4016cbe3, kMedium = 0x43490f80, kInfNan = 0x7f800000;
    static constexpr unsigned kPio2Word = 0x3fc90fd0, kPio2Mask = 0xfffffff0u, kNpio2Mask = 0xffffff00u;
    static constexpr int kExpShift = 23, kExpBits = 0xff, kStep2 = 8, kStep3 = 25;
    static constexpr float kInvPio2 = trig::kInvPio2F;
    static constexpr float kP1 = trig::kPio2_1F, kP1t = trig::kPio2_1tF, kP2 = trig::kPio2_2F, kP2t = trig::kPio2_2tF;
    static constexpr float kP3 = trig::kPio2_3F, kP3t = trig::kPio2_3tF;
    static constexpr const unsigned *kNpio2 = trig::kNpio2HwF;
    // Large arguments: |x| scaled into [2^7, 2^8), three 8-bit pieces.
    static constexpr int kPieceBits = 8, kScaleBias = 134;
    static float scaled(float, unsigned ix, int e0) { return math::fromFloatBits(ix - (unsigned(e0) << 23)); }
    static int large(float *tx, float *y, int e0, int nx) { return __kernel_rem_pio2f(tx, y, e0, nx, 2, trig::kTwoOverPiF); }
};

template <typename T>
int remPio2(T x, T *y)
{
    using R = Reduction<T>;
    const unsigned hx = R::word(x), ix = hx & 0x7fffffffu;
    const bool fNeg = (hx >> 31) != 0;
    if (ix <= R::kPio4) {
        y[0] = x;
        y[1] = 0;
        return 0;
    }
    if (ix < R::k3Pio4) {
        // n = ±1: the second piece where x is within the first piece of pi/2.
        const bool fNear = (ix & R::kPio2Mask) == R::kPio2Word;
        if (!fNeg) {
            T z = x - R::kP1;
            T t = R::kP1t;
            if (fNear) {
                z = z - R::kP2;
                t = R::kP2t;
            }
            y[0] = z - t;
            y[1] = (z - y[0]) - t;
            return 1;
        }
        T z = x + R::kP1;
        T t = R::kP1t;
        if (fNear) {
            z = z + R::kP2;
            t = R::kP2t;
        }
        y[0] = z + t;
        y[1] = (z - y[0]) + t;
        return -1;
    }
    if (ix <= R::kMedium) {
        T t = math::absBits(x);
        int n = int(t * R::kInvPio2 + T(0.5));
        T fn = T(n);
        T r = t - fn * R::kP1;
        T w = fn * R::kP1t;
        if (n < 32 && (ix & R::kNpio2Mask) != R::kNpio2[n - 1])
            y[0] = r - w;               // no cancellation possible
        else {
            const int j = int(ix >> R::kExpShift);
            y[0] = r - w;
            int i = j - int(R::word(y[0]) >> R::kExpShift & R::kExpBits);
            if (i > R::kStep2) {
                t = r;
                w = fn * R::kP2;
                r = t - w;
                w = fn * R::kP2t - ((t - r) - w);
                y[0] = r - w;
                i = j - int(R::word(y[0]) >> R::kExpShift & R::kExpBits);
                if (i > R::kStep3) {
                    t = r;
                    w = fn * R::kP3;
                    r = t - w;
                    w = fn * R::kP3t - ((t - r) - w);
                    y[0] = r - w;
                }
            }
        }
        y[1] = (r - y[0]) - w;
        if (fNeg) {
            y[0] = -y[0];
            y[1] = -y[1];
            return -n;
        }
        return n;
    }
    if (ix >= R::kInfNan) {
        y[0] = y[1] = x - x;
        return 0;
    }
    // |x| scaled to [2^(p-1), 2^p) for the pieces of p bits.
    const int e0 = int(ix >> R::kExpShift) - R::kScaleBias;
    T z = R::scaled(x, ix, e0);
    T tx[3];
    constexpr T kTwoP = T(1 << R::kPieceBits);
    for (int i = 0; i < 2; i++) {
        tx[i] = T(int(z));
        z = (z - tx[i]) * kTwoP;
    }
    tx[2] = z;
    int nx = 3;
    while (nx > 1 && tx[nx - 1] == 0)
        nx--;
    int n = R::large(tx, y, e0, nx);
    if (fNeg) {
        y[0] = -y[0];
        y[1] = -y[1];
        return -n;
    }
    return n;
}

// The double steps at 53 bits; the arithmetic runs in remPio2, a call away
// from the guard.
[[gnu::noinline]] int remPio2Double(double x, double *y) { return remPio2(x, y); }

}  // namespace

extern "C" {

int __ieee754_rem_pio2(double x, double *y)
{
    math::PrecisionGuard<double> guard;
    return remPio2Double(x, y);
}

int __ieee754_rem_pio2f(float x, float *y) { return remPio2(x, y); }

}  // extern "C"
