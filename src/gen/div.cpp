// Integer division and absolute values.  The 32-bit divisions are one
// idiv/div, so a zero divisor (or INT_MIN / -1) raises the processor's
// divide fault whatever the compiler would make of the C operators; the
// 64-bit ones raise the same fault for the same cases.
#include "libc.h"
#include <inttypes.h>
#include <stdlib.h>

namespace {

[[gnu::noinline]] void divideFault()
{
    __asm__ __volatile__("xorl %%ecx, %%ecx\n\tdivl %%ecx" : : : "eax", "ecx", "edx", "memory");
}

template <typename T, typename R>
R divide64(T n, T d)
{
    constexpr T kMin = T(1) << (sizeof(T) * 8 - 1);
    if (d == 0 || (n == kMin && d == -1))
        divideFault();
    return {n / d, n % d};
}

template <typename T>
T absolute(T v)
{
    // The most negative value has no positive twin and comes back as it is.
    T r;
    return v < 0 && !__builtin_sub_overflow(T(0), v, &r) ? r : v;
}

}  // namespace

extern "C" {

div_t div(int n, int d)
{
    div_t r;
    __asm__("cltd\n\tidivl %2" : "=a"(r.quot), "=&d"(r.rem) : "rm"(d), "0"(n));
    return r;
}

// long is int here: ldiv is the same entry point as div.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattribute-alias"
ldiv_t ldiv(long n, long d) __attribute__((alias("_std_div")));
#pragma GCC diagnostic pop

_uldiv_t _uldiv(unsigned long n, unsigned long d)
{
    _uldiv_t r;
    __asm__("divl %2" : "=a"(r.quot), "=&d"(r.rem) : "rm"(d), "0"(n), "1"(0ul));
    return r;
}

lldiv_t lldiv(long long n, long long d)
{
    return divide64<long long, lldiv_t>(n, d);
}

imaxdiv_t imaxdiv(intmax_t n, intmax_t d)
{
    return divide64<intmax_t, imaxdiv_t>(n, d);
}

int abs(int v)
{
    return absolute(v);
}

long labs(long v)
{
    return absolute(v);
}

long long llabs(long long v)
{
    return absolute(v);
}

intmax_t imaxabs(intmax_t v)
{
    return absolute(v);
}

}  // extern "C"
