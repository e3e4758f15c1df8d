/* The 48-bit generators' known values: the default seed's first results, the first lrand48 after srand48(0), results of
   drand48 within [0, 1), and the steps of the default generator on a known state. */
#include <stdlib.h>
#include "harness.h"

extern unsigned short _rand48_seed[3];
extern unsigned short _rand48_mult[3];
extern unsigned short _rand48_add;
void _dorand48(unsigned short xseed[3]);

int main(void)
{
    CHECK_EQ(_rand48_seed[0], 0x330e);
    CHECK_EQ(_rand48_seed[1], 0xabcd);
    CHECK_EQ(_rand48_seed[2], 0x1234);
    /* (a * 0x1234ABCD330E + c) mod 2^48, shifted right by 17, and the next two. */
    CHECK_EQ(lrand48(), 851401618);
    CHECK_EQ(lrand48(), 1804928587);
    CHECK_EQ(lrand48(), 758783491);
    srand48(0);
    CHECK_EQ(lrand48(), 366850414);
    for (int i = 0; i < 1000; i++) {
        double d = drand48();
        if (!CHECK(d >= 0.0 && d < 1.0))
            break;
    }
    /* The largest state steps to a*(2^48-1)+c mod 2^48 = 2^48 - a + c. */
    unsigned short au[3] = {0xffff, 0xffff, 0xffff};
    _dorand48(au);
    unsigned long long x = au[0] | (unsigned long long)au[1] << 16 | (unsigned long long)au[2] << 32;
    CHECK_EQ(x, (1ULL << 48) - 0x5deece66dULL + 0xb);
    /* lcong48 takes the multiplier and addend every state shares; srand48 puts them back. */
    unsigned short auParam[7] = {0, 0, 0, 2, 0, 0, 1};
    lcong48(auParam);
    CHECK_EQ(_rand48_mult[0], 2);
    CHECK_EQ(_rand48_add, 1);
    au[0] = 5, au[1] = 0, au[2] = 0;
    _dorand48(au);
    CHECK_EQ(au[0], 11);
    srand48(7);
    CHECK_EQ(_rand48_mult[0], 0xe66d);
    CHECK_EQ(_rand48_mult[2], 5);
    CHECK_EQ(_rand48_add, 0xb);
    return test_done();
}
