// Big integers and doubles: the significand of a double as a Bigint and
// back, quotients as doubles, units in the last place, and the tables of
// exact powers of ten.
#include "d2a.h"

using namespace d2a;

extern "C" {

const double __tens_D2A[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
const double __bigtens_D2A[5] = {1e16, 1e32, 1e64, 1e128, 1e256};
const double __tinytens_D2A[5] = {1e-16, 1e-32, 1e-64, 1e-128, 1e-256};

Bigint *__d2b_D2A(double d, int *e, int *bits)
{
    ULLong u = bitsOf(d) & ~(1ull << 63);
    if (!u)
        bug("Zero passed to d2b");
    int de = (int)(u >> 52);
    ULLong m = u & ((1ull << 52) - 1);
    if (de)
        m |= 1ull << 52;
    int k = __builtin_ctzll(m);
    m >>= k;
    Bigint *b = fromU64(m);
    if (!b)
        return nullptr;
    if (de) {
        *e = de - 1075 + k;
        *bits = 53 - k;
    } else {
        *e = -1074 + k;
        *bits = 64 - __builtin_clzll(m);
    }
    return b;
}

double __b2d_D2A(Bigint *a, int *e)
{
    const ULong *x = a->x;
    int n = a->wds;
    ULong y = x[n - 1];
    if (!y)
        bug("zero y in b2d");
    int k = __hi0bits_D2A(y);
    *e = 32 - k;
    // The top 64 bits of a, left aligned; the significand is their top 53.
    ULLong top = (ULLong)y << (32 + k);
    if (n > 1)
        top |= (ULLong)x[n - 2] << k;
    if (n > 2 && k)
        top |= x[n - 3] >> (32 - k);
    return doubleOf((1023ull << 52) | ((top >> 11) & ((1ull << 52) - 1)));
}

double __ratio_D2A(Bigint *a, Bigint *b)
{
    int ka, kb;
    ULLong da = bitsOf(__b2d_D2A(a, &ka)), db = bitsOf(__b2d_D2A(b, &kb));
    int k = ka - kb + 32 * (a->wds - b->wds);
    if (k > 0)
        da += (ULLong)k << 52;
    else
        db += (ULLong)-k << 52;
    Precision53 pc;
    volatile double q = doubleOf(da) / doubleOf(db);
    return q;
}

double __ulp_D2A(double x)
{
    int e = (int)((bitsOf(x) >> 52) & 0x7ff);
    if (e > 52)
        return doubleOf((ULLong)(e - 52) << 52);
    return doubleOf(1ull << (e ? e - 1 : 0));
}

}  // extern "C"
