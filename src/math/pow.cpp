// pow and powf, the published form: log2|x| in extra precision as a head
// and a tail (t1 + t2), y split likewise, their product z = p_h + p_l
// checked against the overflow and underflow thresholds exactly, and 2^z
// from the exponential's rational form scaled by the integer part.
//
// The computation runs at the precision of its type (PrecisionGuard), where
// every x87 operation rounds to the type as the algorithm expects; so this
// file is compiled without -ffloat-store (CMakeLists.txt) and keeps its
// values in registers.  The heads are split off arithmetically (Veltkamp:
// 26 bits of a double, 12 of a float), where the published form clears
// low bits through memory; FXTRACT takes |x| apart and FSCALE puts the
// result together.  The register's wider exponent range leaves nothing to
// overflow or underflow on the way; the result is rounded to its type once.
//
// Against the published special cases, pow(1, y) and pow(-1, +-inf) are 1
// for every y, NaN included (as ISO C has them, and as powl has them).
#include "math_private.h"
#include "exp_tables.h"

namespace {

using namespace math;

template <typename T>
struct Pow;

template <>
struct Pow<double> {
    static constexpr unsigned kBigY = 0x41e00000;   // |y| > 2^31: over/underflow unless |x| is near 1
    static constexpr bool fHugeY = true;            // |y| > 2^64 decided at once
    static constexpr unsigned kHugeY = 0x43f00000;
    static constexpr unsigned kNearLo = 0x3fefffff, kNearHi = 0x3ff00000;
    // The significand of |x| in [1, 2) against sqrt(3/2) and sqrt(3).
    static constexpr double kSplit1 = 1 + 0x3988f * 0x1p-20, kSplit2 = 1 + 0xbb67a * 0x1p-20;
    static constexpr double kSplitter = 0x1p27 + 1;
    static constexpr double kMax = 1024, kMin = -1075;
    static constexpr double kHuge = 1e300, kTiny = 1e-300;
    static constexpr double kDpH = coeffs::kDpH, kDpL = coeffs::kDpL, kCp = coeffs::kCp, kCpH = coeffs::kCpH,
                            kCpL = coeffs::kCpL, kLg2 = coeffs::kLg2, kLg2H = coeffs::kLg2H, kLg2L = coeffs::kLg2L,
                            kIvln2 = coeffs::kInvLn2, kIvln2H = coeffs::kIvln2H, kIvln2L = coeffs::kIvln2L,
                            kOvt = coeffs::kOvt;
    static constexpr const double *L = coeffs::kPowL, *P = coeffs::kExpP;
};

template <>
struct Pow<float> {
    static constexpr unsigned kBigY = 0x4d000000;   // |y| > 2^27
    static constexpr bool fHugeY = false;
    static constexpr unsigned kHugeY = 0;
    static constexpr unsigned kNearLo = 0x3f7ffff8, kNearHi = 0x3f800007;
    static constexpr float kSplit1 = 1 + 0x1cc472 * 0x1p-23f, kSplit2 = 1 + 0x5db3d7 * 0x1p-23f;
    static constexpr float kSplitter = 0x1p12f + 1;
    static constexpr float kMax = 128, kMin = -150;
    static constexpr float kHuge = 1e30f, kTiny = 1e-30f;
    static constexpr float kDpH = coeffs::kDpHF, kDpL = coeffs::kDpLF, kCp = coeffs::kCpF, kCpH = coeffs::kCpHF,
                           kCpL = coeffs::kCpLF, kLg2 = coeffs::kLg2F, kLg2H = coeffs::kLg2HF, kLg2L = coeffs::kLg2LF,
                           kIvln2 = coeffs::kInvLn2F, kIvln2H = coeffs::kIvln2HF, kIvln2L = coeffs::kIvln2LF,
                           kOvt = coeffs::kOvtF;
    static constexpr const float *L = coeffs::kPowLF, *P = coeffs::kExpPF;
};

// The head of x: its top half of bits, so that two heads multiply exactly
// (at the type's precision).
template <typename T>
inline T head(T x)
{
    T c = x * Pow<T>::kSplitter;
    return c - (c - x);
}

// FXTRACT: |x| = m 2^e, m in [1, 2).
inline long double significand(long double x, long double *pe)
{
    long double e, m;
    __asm__("fxtract" : "=t"(m), "=u"(e) : "0"(x));
    *pe = e;
    return m;
}

// y as an integer: 0 not one, 1 odd, 2 even (every y from 2^p on).
template <typename T>
int integerKind(T y)
{
    constexpr int kMan = Format<T>::kManBits;
    Fields f = fields(y);
    int e = f.iExp - Format<T>::kBias;
    if (e > kMan)
        return 2;
    if (e < 0)
        return 0;
    unsigned long long m = f.ullMan | 1ull << kMan;
    int iUnit = kMan - e;
    if (m & ((1ull << iUnit) - 1))
        return 0;
    return (m >> iUnit & 1) ? 1 : 2;
}

// |x|^y with the sign s, for finite x not 0 or 1 and finite y not 0, 1, 2
// or 1/2 (with x < 0 only for integral y); at the precision of T.
template <typename T>
[[gnu::noipa]] T powCore(T ax, T y, T s)
{
    using K = Pow<T>;
    const T *L = K::L, *P = K::P;
    unsigned ix = topWord(ax), iy = topWord(y) & 0x7fffffff;
    bool fNegY = y < 0;
    T t1, t2;
    if (iy > K::kBigY) {
        if (K::fHugeY && iy > K::kHugeY) {
            if (ix <= K::kNearLo)
                return roundTo<T>(fNegY ? K::kHuge * K::kHuge : K::kTiny * K::kTiny);
            return roundTo<T>(!fNegY ? K::kHuge * K::kHuge : K::kTiny * K::kTiny);
        }
        if (ix < K::kNearLo)
            return roundTo<T>(fNegY ? s * K::kHuge * K::kHuge : s * K::kTiny * K::kTiny);
        if (ix > K::kNearHi)
            return roundTo<T>(!fNegY ? s * K::kHuge * K::kHuge : s * K::kTiny * K::kTiny);
        // |x - 1| is below 2^-20: log2 x from the series of log(1 + t).
        T t = ax - T(1);
        T w = (t * t) * (T(0.5) - t * (T(0.3333333333333333333333) - t * T(0.25)));
        T u = K::kIvln2H * t;
        T v = t * K::kIvln2L - w * K::kIvln2;
        t1 = head(T(u + v));
        t2 = v - (t1 - u);
    } else {
        long double ln;
        T m = T(significand(ax, &ln));
        T n = T(ln);
        int k = 0;
        if (m >= K::kSplit2) {
            n = n + T(1);
            m = m * T(0.5);
        } else if (m >= K::kSplit1) {
            k = 1;
        }
        // ss = s_h + s_l = (m - b)/(m + b), b = 1 or 1.5.
        T b = k ? T(1.5) : T(1);
        T dpH = k ? K::kDpH : T(0), dpL = k ? K::kDpL : T(0);
        T u = m - b;
        T v = T(1) / (m + b);
        T ss = u * v;
        T sH = head(ss);
        T tH = head(T(m + b));
        T tL = m - (tH - b);
        T sL = v * ((u - sH * tH) - sH * tL);
        // log2 m = (ss + ss^3 (...)) 2/(3 ln2) = dp_h + z_h + z_l.
        T s2 = ss * ss;
        T r = s2 * s2 * (L[0] + s2 * (L[1] + s2 * (L[2] + s2 * (L[3] + s2 * (L[4] + s2 * L[5])))));
        r = r + sL * (sH + ss);
        s2 = sH * sH;
        tH = head(T(T(3) + s2 + r));
        tL = r - ((tH - T(3)) - s2);
        u = sH * tH;
        v = sL * tH + tL * ss;
        T pH = head(T(u + v));
        T pL = v - (pH - u);
        T zH = K::kCpH * pH;
        T zL = K::kCpL * pH + pL * K::kCp + dpL;
        t1 = head(T(((zH + zL) + dpH) + n));
        t2 = zL - (((t1 - n) - dpH) - zH);
    }

    // (y1 + y2)(t1 + t2) = p_h + p_l, and the thresholds decided exactly.
    T y1 = head(y);
    T pL = (y - y1) * t1 + y * t2;
    T pH = y1 * t1;
    T z = pL + pH;
    if (z > K::kMax || (z == K::kMax && pL + K::kOvt > z - pH))
        return roundTo<T>(s * K::kHuge * K::kHuge);
    if (z < K::kMin || (z == K::kMin && pL <= z - pH))
        return roundTo<T>(s * K::kTiny * K::kTiny);

    // 2^(p_h + p_l): n the integer nearest to z (halves away from 0), from
    // its bits; the rest by the exponential's rational form in ln2 times
    // the fraction.
    constexpr int kShift = TopWord<T>::kShift;
    constexpr unsigned kMan = (1u << kShift) - 1;
    int j = int(topWord(roundTo<T>(z)));
    unsigned i = unsigned(j) & 0x7fffffff;
    int n = 0;
    if (i > TopWord<T>::kOne - (1u << kShift)) {
        int k = int(i >> kShift) - int(TopWord<T>::kBias);
        unsigned nn = unsigned(j) + ((1u << kShift) >> (k + 1));
        k = int((nn & 0x7fffffff) >> kShift) - int(TopWord<T>::kBias);
        n = int(((nn & kMan) | (1u << kShift)) >> (kShift - k));
        if (j < 0)
            n = -n;
        pH = pH - T(n);
    }
    T t = head(T(pL + pH));
    T u = t * K::kLg2H;
    T v = (pL - (t - pH)) * K::kLg2 + t * K::kLg2L;
    z = u + v;
    T w = v - (z - u);
    t = z * z;
    T c = z - t * (P[0] + t * (P[1] + t * (P[2] + t * (P[3] + t * P[4]))));
    T r = (z * c) / (c - T(2)) - (w + z * w);
    z = T(1) - (r - z);
    return roundTo<T>(T(s * fscale(z, n)));
}

template <typename T>
T powOf(T x, T y)
{
    bool fNegX = (topWord(x) >> 31) != 0, fNegY = (topWord(y) >> 31) != 0;
    T ax = __builtin_fabs(x), ay = __builtin_fabs(y);
    if (ay == T(0) || x == T(1))
        return 1;
    if (isNan(x) || isNan(y))
        return roundTo<T>(x + y);
    int iYisInt = fNegX ? integerKind(y) : 0;
    if (!isFinite(y)) {
        if (ax == T(1))
            return 1;
        if (ax > T(1))
            return fNegY ? T(0) : y;
        return fNegY ? -y : T(0);
    }
    if (ay == T(1))
        return fNegY ? roundTo<T>(T(1) / x) : x;
    if (y == T(2))
        return roundTo<T>(x * x);
    if (y == T(0.5) && !fNegX)
        return roundTo<T>(T(math::sqrtRaw(x)));
    if (ax == T(0) || ax == T(1) || !isFinite(x)) {
        T z = ax;
        if (fNegY)
            z = roundTo<T>(T(1) / z);
        if (fNegX) {
            if (ax == T(1) && iYisInt == 0)
                z = roundTo<T>((z - z) / (z - z));
            else if (iYisInt == 1)
                z = -z;
        }
        return z;
    }
    if (fNegX && iYisInt == 0)
        return roundTo<T>((x - x) / (x - x));
    PrecisionGuard<T> guard;
    return powCore(ax, y, fNegX && iYisInt == 1 ? T(-1) : T(1));
}

}  // namespace

extern "C" {
double _std_pow(double x, double y) { return powOf(x, y); }
float _std_powf(float x, float y) { return powOf(x, y); }
}
