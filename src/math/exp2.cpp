// exp2 and exp2f, table-driven: x = k + j/N - 1/2 + z with |z| <= 1/(2N),
// found by adding 1.5 2^(p-1)/N (the nearest multiple of 1/N appears in
// the low bits of the sum); 2^x = 2^k T_j (1 + z P(z)).  double has N = 256
// and a table whose entries T are exact values of 2^(j/N - 1/2 + e), with
// the small e kept beside them and taken off z; float has N = 16 and plain
// doubles.  The result is formed in double and rounded once to the type.
#include "math_private.h"
#include "exp_tables.h"

namespace {

using namespace math;

template <typename T>
struct Exp2;

template <>
struct Exp2<double> {
    static constexpr int kBits = 8;
    static constexpr double kRedux = 0x1.8p52 / 256;
    static constexpr unsigned kBig = 0x40900000;    // |x| >= 1024
    static constexpr unsigned kSmall = 0x3c900000;  // |x| < 2^-54: 1 + x
    static constexpr double kMax = 1024, kMin = -1075;
    static constexpr double kHuge = 0x1p1000, kTiny = 0x1p-1000;
    static int index(double t) { return int(lowWord(t)); }
    static double value(int j, double z)
    {
        const double *P = coeffs::kExp2P;
        double tv = coeffs::kExp2Table[2 * j];
        z -= coeffs::kExp2Table[2 * j + 1];
        return tv + tv * z * (P[0] + z * (P[1] + z * (P[2] + z * (P[3] + z * P[4]))));
    }
};

template <>
struct Exp2<float> {
    static constexpr int kBits = 4;
    static constexpr float kRedux = 0x1.8p23f / 16;
    static constexpr unsigned kBig = 0x43000000;    // |x| >= 128
    static constexpr unsigned kSmall = 0x33000001;  // |x| <= 2^-25: 1 + x
    static constexpr float kMax = 128, kMin = -150;
    static constexpr float kHuge = 0x1p100f, kTiny = 0x1p-100f;
    static int index(float t) { return int(floatBits(t)); }
    static double value(int j, double z)
    {
        const double *P = coeffs::kExp2fP;
        double tv = coeffs::kExp2fTable[j];
        return tv + tv * z * (P[0] + z * (P[1] + z * (P[2] + z * P[3])));
    }
};

template <typename T>
T exp2Of(T x)
{
    using E = Exp2<T>;
    unsigned hx = topWord(x), ix = hx & 0x7fffffff;
    if (ix >= E::kBig) {
        if (ix >= TopWord<T>::kInf)
            return !isNan(x) && (hx >> 31) ? T(0) : x + x;
        if (x >= E::kMax)
            return roundTo<T>(E::kHuge * E::kHuge);
        if (x <= E::kMin)
            return roundTo<T>(E::kTiny * E::kTiny);
    } else if (ix < E::kSmall) {
        return roundTo<T>(T(1) + x);
    }
    T t = x + E::kRedux;
    int i0 = E::index(t) + (1 << (E::kBits - 1));
    int k = i0 >> E::kBits;
    i0 &= (1 << E::kBits) - 1;
    t -= E::kRedux;
    double z = x - t;
    double r = E::value(i0, z);
    if (k >= -1021)
        return roundTo<T>(withHighWord(r, highWord(r) + (unsigned(k) << 20)));
    r = withHighWord(r, highWord(r) + (unsigned(k + 1000) << 20));
    return roundTo<T>(r * 0x1p-1000);
}

}  // namespace

extern "C" {
double _std_exp2(double x) { return exp2Of(x); }
float _std_exp2f(float x) { return exp2Of(x); }
}
