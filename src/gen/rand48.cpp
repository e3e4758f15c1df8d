// The 48-bit linear congruential generators: X <- (a * X + c) mod 2^48,
// the state in three 16-bit words, least significant first.  The
// multiplier and addend are process-wide and shared by every state.
#include "libc.h"
#include <stdint.h>
#include <stdlib.h>

extern "C" {

// Every draw advances a state in place through _dorand48, then builds its result from the new
// words. erand48, nrand48 and jrand48 work on the caller's state, their counterparts on
// _rand48_seed. srand48 and seed48 also restore the default multiplier and addend, which ends the
// effect of lcong48 on callers' states too.
constinit unsigned short _rand48_seed[3] = {0x330e, 0xabcd, 0x1234};
constinit unsigned short _rand48_mult[3] = {0xe66d, 0xdeec, 0x0005};
constinit unsigned short _rand48_add = 0x000b;

void _dorand48(unsigned short xseed[3])
{
    constexpr uint64_t kMask48 = (uint64_t(1) << 48) - 1;
    uint64_t x = xseed[0] | uint64_t(xseed[1]) << 16 | uint64_t(xseed[2]) << 32;
    uint64_t a = _rand48_mult[0] | uint64_t(_rand48_mult[1]) << 16 | uint64_t(_rand48_mult[2]) << 32;
    // Only the low 48 bits of the product count, and they survive the
    // 64-bit wrap.
    x = (a * x + _rand48_add) & kMask48;
    xseed[0] = (unsigned short)x;
    xseed[1] = (unsigned short)(x >> 16);
    xseed[2] = (unsigned short)(x >> 32);
}

double _std_erand48(unsigned short xseed[3])
{
    _dorand48(xseed);
    // The state divided by 2^48, so at least 0 and below 1: words 0, 0, 0x8000 give 0.5.
    return xseed[0] * (1.0 / 281474976710656.0) + xseed[1] * (1.0 / 4294967296.0) + xseed[2] * (1.0 / 65536.0);
}

double _std_drand48(void)
{
    return _std_erand48(_rand48_seed);
}

long _std_nrand48(unsigned short xseed[3])
{
    _dorand48(xseed);
    // The top 31 bits of the state, never negative: 16 from the high word, 15 from the middle one.
    return long(uint32_t(xseed[2]) << 15 | uint32_t(xseed[1]) >> 1);
}

long _std_lrand48(void)
{
    return _std_nrand48(_rand48_seed);
}

long _std_jrand48(unsigned short xseed[3])
{
    _dorand48(xseed);
    // The top 32 bits; int32_t makes bit 47 the sign, even where long is wider.
    return long(int32_t(uint32_t(xseed[2]) << 16 | xseed[1]));
}

long _std_mrand48(void)
{
    return _std_jrand48(_rand48_seed);
}

static void rand48Defaults()
{
    _rand48_mult[0] = 0xe66d;
    _rand48_mult[1] = 0xdeec;
    _rand48_mult[2] = 0x0005;
    _rand48_add = 0x000b;
}

void _std_srand48(long lSeed)
{
    _rand48_seed[0] = 0x330e;
    _rand48_seed[1] = (unsigned short)lSeed;
    // Only the low 32 bits of the seed count: seed 1 gives the state 0x00000001330e.
    _rand48_seed[2] = (unsigned short)((unsigned long)lSeed >> 16);
    rand48Defaults();
}

unsigned short *_std_seed48(unsigned short xseed[3])
{
    // The next call overwrites this array, so a caller who wants to return to the old state must
    // copy it.
    static unsigned short s_auPrevious[3];
    s_auPrevious[0] = _rand48_seed[0];
    s_auPrevious[1] = _rand48_seed[1];
    s_auPrevious[2] = _rand48_seed[2];
    _rand48_seed[0] = xseed[0];
    _rand48_seed[1] = xseed[1];
    _rand48_seed[2] = xseed[2];
    rand48Defaults();
    return s_auPrevious;
}

void _std_lcong48(unsigned short p[7])
{
    _rand48_seed[0] = p[0];
    _rand48_seed[1] = p[1];
    _rand48_seed[2] = p[2];
    _rand48_mult[0] = p[3];
    _rand48_mult[1] = p[4];
    _rand48_mult[2] = p[5];
    _rand48_add = p[6];
}

}  // extern "C"
