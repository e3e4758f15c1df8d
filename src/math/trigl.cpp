// sinl, cosl, tanl and sincosl on the x87's FSIN, FCOS, FPTAN and FSINCOS,
// which reduce |x| < 2^63 themselves.  A larger argument is reduced exactly
// modulo pi/2 by the multi-precision reduction, and the instruction runs on
// the remainder (|r| <= pi/4) with the quadrant applied: every finite
// argument gives the function of its own value.
#include "math_private.h"
#include "trig_tables.h"

namespace {

// FSIN, FCOS, FPTAN (its pushed 1.0 dropped) or FSINCOS of x; C2 of the
// status word says the argument was out of the instruction's range.
enum class Op { kSin, kCos, kTan };

template <Op op>
inline bool instruction(long double x, long double *pr)
{
    unsigned short sw;
    if constexpr (op == Op::kSin)
        __asm__("fsin\n\tfnstsw %1" : "=t"(*pr), "=a"(sw) : "0"(x));
    else if constexpr (op == Op::kCos)
        __asm__("fcos\n\tfnstsw %1" : "=t"(*pr), "=a"(sw) : "0"(x));
    else {
        // Out of range FPTAN pushes nothing; in range its 1.0 is dropped.
        __asm__("fptan\n\tfnstsw %1\n\ttestb $4, %h1\n\tjnz 1f\n\tfstp %%st(0)\n1:"
                : "=t"(*pr), "=a"(sw) : "0"(x));
    }
    return (sw & 0x400) == 0;
}

inline bool sinCos(long double x, long double *ps, long double *pc)
{
    unsigned short sw;
    long double c, s;
    __asm__("fsincos\n\tfnstsw %2\n\ttestb $4, %h2\n\tjz 1f\n\tfld %%st(0)\n1:"
            : "=t"(c), "=u"(s), "=a"(sw) : "0"(x));
    *ps = s;
    *pc = c;
    return (sw & 0x400) == 0;
}

[[gnu::noinline]] long double sum(double y0, double y1)
{
    return (long double)y0 + y1;
}

// x - n*pi/2 for |x| >= 2^63 (finite): the 64-bit significand in three
// pieces of 24 bits for the reduction, the remainder to 64 bits.
int reduce(long double x, long double *pr)
{
    math::LongParts p = math::longParts(x);
    int e0 = (p.usSignExp & 0x7fff) - 16383 - 23;
    double tx[3] = {double(p.ullMan >> 40), double(p.ullMan >> 16 & 0xffffff), double((p.ullMan & 0xffff) << 8)};
    int nx = tx[2] != 0 ? 3 : tx[1] != 0 ? 2 : 1;
    double y[2];
    int n = __kernel_rem_pio2(tx, y, e0, nx, 2, trig::kTwoOverPi);
    {
        math::PrecisionGuard<long double> guard;
        *pr = sum(y[0], y[1]);
    }
    if (p.usSignExp >> 15) {
        *pr = -*pr;
        n = -n;
    }
    return n & 3;
}

// The function of r + n*pi/2.
template <Op op>
long double quadrant(long double r, int n)
{
    long double s, c;
    sinCos(r, &s, &c);
    if constexpr (op == Op::kTan)
        return (n & 1) ? -c / s : s / c;
    if (op == Op::kCos)
        n++;
    switch (n & 3) {
    case 0: return s;
    case 1: return c;
    case 2: return -s;
    default: return -c;
    }
}

template <Op op>
long double trigL(long double x)
{
    long double r;
    if (instruction<op>(x, &r))
        return r;
    if (!math::isFinite(x))
        return x - x;
    int n = reduce(x, &r);
    return quadrant<op>(r, n);
}

}  // namespace

extern "C" {

long double _std_sinl(long double x) { return trigL<Op::kSin>(x); }
long double _std_cosl(long double x) { return trigL<Op::kCos>(x); }
long double _std_tanl(long double x) { return trigL<Op::kTan>(x); }

void _std_sincosl(long double x, long double *ps, long double *pc)
{
    long double s, c;
    if (!sinCos(x, &s, &c)) {
        if (!math::isFinite(x))
            s = c = x - x;
        else {
            long double r;
            int n = reduce(x, &r);
            s = quadrant<Op::kSin>(r, n);
            c = quadrant<Op::kCos>(r, n);
        }
    }
    *ps = s;
    *pc = c;
}

}  // extern "C"
