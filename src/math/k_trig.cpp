// The kernels of sine, cosine and tangent on [-pi/4, pi/4], for a reduced
// argument given as x + y (y the tail of the reduction), in double and
// float.  The float kernels take the same steps in double arithmetic and
// round once to float: in float arithmetic their rounding errors add up to
// more than an ulp (1.25 measured for cosf).
#include "math_private.h"
#include "trig_tables.h"

namespace {

template <typename T>
struct Kernel;

template <>
struct Kernel<double> {
    static unsigned word(double x) { return math::highWord(x) & 0x7fffffffu; }
    static constexpr unsigned kTiny = 0x3e400000, kCosSmall = 0x3fd33333, kCosBig = 0x3fe90000;
    static constexpr unsigned kTanTiny = 0x3e300000, kTanBig = 0x3fe59428;
    static constexpr double kPio4 = trig::kPio4, kPio4lo = trig::kPio4lo;
    // About |x|/4 for the cosine's split: the high word less 2 in the exponent.
    static double quarter(unsigned ix) { return math::fromWords(ix - 0x00200000, 0); }
    // The head of a value for the accurate reciprocal: the low word cleared.
    static double head(double x) { return math::withLowWord(x, 0); }
};

template <typename T>
constexpr T c(const double *p, int i) { return T(p[i]); }

// sin(x + y); iy = 0 says y is zero.  A polynomial of degree 13.
template <typename T>
T kernelSin(T x, T y, int iy)
{
    using K = Kernel<T>;
    if (K::word(x) < K::kTiny && int(x) == 0)       // the conversion raises inexact
        return x;
    const double *S = trig::kSin;
    T z = x * x;
    T v = z * x;
    T r = c<T>(S, 1) + z * (c<T>(S, 2) + z * (c<T>(S, 3) + z * (c<T>(S, 4) + z * c<T>(S, 5))));
    if (iy == 0)
        return math::roundTo<T>(x + v * (c<T>(S, 0) + z * r));
    return math::roundTo<T>(x - ((z * (T(0.5) * y - v * r) - y) - v * c<T>(S, 0)));
}

// cos(x + y).  A polynomial of degree 14; above 0.3 the leading 1 - z/2 is
// split at about |x|/4 so that its rounding error stays small.
template <typename T>
T kernelCos(T x, T y)
{
    using K = Kernel<T>;
    const unsigned ix = K::word(x);
    if (ix < K::kTiny && int(x) == 0)
        return T(1);
    const double *C = trig::kCos;
    T z = x * x;
    T r = z * (c<T>(C, 0) + z * (c<T>(C, 1) + z * (c<T>(C, 2) + z * (c<T>(C, 3) + z * (c<T>(C, 4) + z * c<T>(C, 5))))));
    if (ix < K::kCosSmall)
        return math::roundTo<T>(T(1) - (T(0.5) * z - (z * r - x * y)));
    T qx = ix > K::kCosBig ? T(0.28125) : K::quarter(ix);
    T hz = T(0.5) * z - qx;
    T a = T(1) - qx;
    return math::roundTo<T>(a - (hz - (z * r - x * y)));
}

// -1/w, with w = x + tail, to full accuracy: a head of -1/w corrected by
// the residual of head(w)·head(-1/w).
template <typename T>
T negReciprocal(T w, T tail)
{
    using K = Kernel<T>;
    T t = K::head(w);
    T a = T(-1) / w;
    T ah = K::head(a);
    T s = T(1) + ah * t;
    return math::roundTo<T>(ah + a * (s + ah * tail));
}

// tan(x + y) for k = 1, -1/tan(x + y) for k = -1.  Above 0.6744 the
// argument is reflected about pi/4; the odd polynomial of degree 27 is
// evaluated in two interleaved halves.
template <typename T>
T kernelTan(T x, T y, int k)
{
    using K = Kernel<T>;
    const unsigned hx = K::word(x) | (math::fields(x).fSign ? 0x80000000u : 0), ix = hx & 0x7fffffffu;
    if (ix < K::kTanTiny && int(x) == 0) {
        if (x == 0 && k == -1)
            return math::roundTo<T>(T(1) / math::absBits(x));
        if (k == 1)
            return x;
        T w = x + y;
        return negReciprocal(w, T(y - (K::head(w) - x)));
    }
    const bool fBig = ix >= K::kTanBig;
    if (fBig) {
        if (hx >> 31) {
            x = -x;
            y = -y;
        }
        T z = K::kPio4 - x;
        T w = K::kPio4lo - y;
        x = z + w;
        y = 0;
    }
    const double *Tc = trig::kTan;
    T z = x * x;
    T w = z * z;
    T r = c<T>(Tc, 1) + w * (c<T>(Tc, 3) + w * (c<T>(Tc, 5) + w * (c<T>(Tc, 7) + w * (c<T>(Tc, 9) + w * c<T>(Tc, 11)))));
    T v = z * (c<T>(Tc, 2) + w * (c<T>(Tc, 4) + w * (c<T>(Tc, 6) + w * (c<T>(Tc, 8) + w * (c<T>(Tc, 10) + w * c<T>(Tc, 12))))));
    T s = z * x;
    r = y + z * (s * (r + v) + y);
    r = r + c<T>(Tc, 0) * s;
    w = x + r;
    if (fBig) {
        T vk = T(k);
        return math::roundTo<T>(T(1 - int((hx >> 30) & 2)) * (vk - T(2) * (x - (w * w / (w + vk) - r))));
    }
    if (k == 1)
        return w;
    return negReciprocal(w, T(r - (K::head(w) - x)));
}

}  // namespace

extern "C" {

double __kernel_sin(double x, double y, int iy) { return kernelSin(x, y, iy); }
double __kernel_cos(double x, double y) { return kernelCos(x, y); }
double __kernel_tan(double x, double y, int k) { return kernelTan(x, y, k); }
float __kernel_sinf(float x, float y, int iy) { return float(kernelSin<double>(x, y, iy)); }
float __kernel_cosf(float x, float y) { return float(kernelCos<double>(x, y)); }
float __kernel_tanf(float x, float y, int k) { return float(kernelTan<double>(x, y, k)); }

}  // extern "C"
