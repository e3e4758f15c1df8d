// The multi-precision reduction modulo pi/2 of large arguments, in double
// (24-bit pieces) and float (8-bit pieces).
//
// x[] holds |x|·2^-e0 in nx pieces; the product with the pieces of 2/pi
// that matter is formed exactly as integers held in floating values,
// taken modulo 8, and the fraction (complemented when it is 1/2 or more)
// is multiplied by pi/2 in pieces.  prec 0 gives 24 bits in y[0], 1 and 2
// give 53 bits in y[0] + y[1], 3 gives 113 bits in y[0] + y[1] + y[2].  The
// result is n mod 8.  The products and sums of pieces are exact only when
// every operation is rounded to the type once, so the double version runs
// at 53-bit precision.
#include "math_private.h"
#include "trig_tables.h"

namespace {

template <typename T>
struct Pieces;

template <>
struct Pieces<double> {
    static constexpr int kBits = 24;
    static constexpr int kInitJk[4] = {2, 3, 4, 6};
    static constexpr const double *kPio2 = trig::kPio2Pieces;
    static constexpr int kPio2Count = 8;
    static double scale(double x, int n) { return _std_scalbn(x, n); }
    static double floorT(double x) { return _std_floor(x); }
};

template <>
struct Pieces<float> {
    static constexpr int kBits = 8;
    static constexpr int kInitJk[4] = {4, 7, 9, 9};
    static constexpr const float *kPio2 = trig::kPio2PiecesF;
    static constexpr int kPio2Count = 11;
    static float scale(float x, int n) { return _std_scalbnf(x, n); }
    static float floorT(float x) { return _std_floorf(x); }
};

template <typename T>
int kernelRemPio2(const T *x, T *y, int e0, int nx, int prec, const int *ipio2)
{
    using P = Pieces<T>;
    constexpr int B = P::kBits;
    constexpr T kTwoB = T(1 << B), kTwoMinusB = T(1) / T(1 << B);
    constexpr int kMax = 20;
    int iq[kMax];
    T f[kMax], fq[kMax] = {}, q[kMax];

    const int jk = P::kInitJk[prec];
    const int jp = jk < P::kPio2Count - 1 ? jk : P::kPio2Count - 1;
    const int jx = nx - 1;
    int jv = (e0 - 3) / B;
    if (jv < 0)
        jv = 0;
    int q0 = e0 - B * (jv + 1);

    // f[0..jx+jk] = the pieces of 2/pi from jv - jx on (0 before the start).
    for (int i = 0, j = jv - jx; i <= jx + jk; i++, j++)
        f[i] = j < 0 ? T(0) : T(ipio2[j]);
    for (int i = 0; i <= jk; i++) {
        T fw = 0;
        for (int j = 0; j <= jx; j++)
            fw = fw + x[j] * f[jx + i - j];
        q[i] = fw;
    }

    int jz = jk, n, ih;
    T z;
    for (;;) {
        // The product in pieces of B bits, most significant last.
        int i = 0, j = jz;
        for (z = q[jz]; j > 0; i++, j--) {
            T fw = T(int(kTwoMinusB * z));
            iq[i] = int(z - kTwoB * fw);
            z = q[j - 1] + fw;
        }
        z = P::scale(z, q0);
        z = z - T(8) * P::floorT(z * T(0.125));     // n mod 8
        n = int(z);
        z = z - T(n);
        ih = 0;
        if (q0 > 0) {
            i = iq[jz - 1] >> (B - q0);
            n += i;
            iq[jz - 1] -= i << (B - q0);
            ih = iq[jz - 1] >> (B - 1 - q0);
        } else if (q0 == 0)
            ih = iq[jz - 1] >> (B - 1);
        else if (z >= T(0.5))
            ih = 2;

        if (ih > 0) {
            // The fraction is 1/2 or more: take 1 - fraction.
            n += 1;
            int carry = 0;
            for (i = 0; i < jz; i++) {
                j = iq[i];
                if (carry == 0) {
                    if (j != 0) {
                        carry = 1;
                        iq[i] = (1 << B) - j;
                    }
                } else
                    iq[i] = (1 << B) - 1 - j;
            }
            if (q0 == 1)
                iq[jz - 1] &= (1 << (B - 1)) - 1;
            else if (q0 == 2)
                iq[jz - 1] &= (1 << (B - 2)) - 1;
            if (ih == 2) {
                z = T(1) - z;
                if (carry != 0)
                    z = z - P::scale(T(1), q0);
            }
        }

        if (z != 0)
            break;
        j = 0;
        for (i = jz - 1; i >= jk; i--)
            j |= iq[i];
        if (j != 0)
            break;
        // Everything cancelled: take in more pieces of 2/pi and start again.
        int k = 1;
        while (iq[jk - k] == 0)
            k++;
        for (i = jz + 1; i <= jz + k; i++) {
            f[jx + i] = T(ipio2[jv + i]);
            T fw = 0;
            for (j = 0; j <= jx; j++)
                fw = fw + x[j] * f[jx + i - j];
            q[i] = fw;
        }
        jz += k;
    }

    // Drop zero pieces, or split the last one.
    if (z == 0) {
        jz -= 1;
        q0 -= B;
        while (iq[jz] == 0) {
            jz--;
            q0 -= B;
        }
    } else {
        z = P::scale(z, -q0);
        if (z >= kTwoB) {
            T fw = T(int(kTwoMinusB * z));
            iq[jz] = int(z - kTwoB * fw);
            jz += 1;
            q0 += B;
            iq[jz] = int(fw);
        } else
            iq[jz] = int(z);
    }

    // The pieces as values, times pi/2 in pieces.
    T fw = P::scale(T(1), q0);
    for (int i = jz; i >= 0; i--) {
        q[i] = fw * T(iq[i]);
        fw = fw * kTwoMinusB;
    }
    for (int i = jz; i >= 0; i--) {
        fw = 0;
        for (int k = 0; k <= jp && k <= jz - i; k++)
            fw = fw + P::kPio2[k] * q[i + k];
        fq[jz - i] = fw;
    }

    switch (prec) {
    case 0: {
        fw = 0;
        for (int i = jz; i >= 0; i--)
            fw = fw + fq[i];
        y[0] = ih == 0 ? fw : -fw;
        break;
    }
    case 1:
    case 2: {
        fw = 0;
        for (int i = jz; i >= 0; i--)
            fw = fw + fq[i];
        y[0] = ih == 0 ? fw : -fw;
        fw = fq[0] - fw;
        for (int i = 1; i <= jz; i++)
            fw = fw + fq[i];
        y[1] = ih == 0 ? fw : -fw;
        break;
    }
    default: {
        for (int i = jz; i > 0; i--) {
            fw = fq[i - 1] + fq[i];
            fq[i] = fq[i] + (fq[i - 1] - fw);
            fq[i - 1] = fw;
        }
        for (int i = jz; i > 1; i--) {
            fw = fq[i - 1] + fq[i];
            fq[i] = fq[i] + (fq[i - 1] - fw);
            fq[i - 1] = fw;
        }
        fw = 0;
        for (int i = jz; i >= 2; i--)
            fw = fw + fq[i];
        if (ih == 0) {
            y[0] = fq[0];
            y[1] = fq[1];
            y[2] = fw;
        } else {
            y[0] = -fq[0];
            y[1] = -fq[1];
            y[2] = -fw;
        }
    }
    }
    return n & 7;
}

[[gnu::noinline]] int kernelRemPio2Double(const double *x, double *y, int e0, int nx, int prec, const int *ipio2)
{
    return kernelRemPio2(x, y, e0, nx, prec, ipio2);
}

}  // namespace

extern "C" {

int __kernel_rem_pio2(double *x, double *y, int e0, int nx, int prec, const int *ipio2)
{
    math::PrecisionGuard<double> guard;
    return kernelRemPio2Double(x, y, e0, nx, prec, ipio2);
}

int __kernel_rem_pio2f(float *x, float *y, int e0, int nx, int prec, const int *ipio2)
{
    return kernelRemPio2(x, y, e0, nx, prec, ipio2);
}

}  // extern "C"
