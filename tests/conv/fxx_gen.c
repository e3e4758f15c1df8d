/*
 * Writes a corpus of decimal texts with the float and double bits the
 * host's C library reads them as, one "F32 F64 TEXT" line each, from a
 * fixed seed: doubles and floats printed at several precisions, random
 * digit strings over the whole exponent range, the exact midpoints between
 * neighbouring values and texts just beside them, powers of ten and long
 * digit strings.  Built and run on the host only; fxx.py checks every line
 * with exact fractions before the library is tested against it.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t g_ullSeed = 0x9e3779b97f4a7c15ull;
static uint64_t rnd64(void)
{
    g_ullSeed ^= g_ullSeed << 13;
    g_ullSeed ^= g_ullSeed >> 7;
    g_ullSeed ^= g_ullSeed << 17;
    return g_ullSeed;
}
static unsigned rnd(unsigned n)
{
    return (unsigned)(rnd64() % n);
}

static void emit(const char *psz)
{
    float f = strtof(psz, 0);
    double d = strtod(psz, 0);
    uint32_t u32;
    uint64_t u64;
    memcpy(&u32, &f, 4);
    memcpy(&u64, &d, 8);
    printf("%08X %016llX %s\n", u32, (unsigned long long)u64, psz);
}

/* The exact digits of an x87 value, trailing zeros dropped. */
static void emit_exact(long double v, const char *pszAfter)
{
    static char s_ach[12000];
    char *p;
    snprintf(s_ach, sizeof(s_ach) - 64, "%.5000Le", v);
    p = strchr(s_ach, 'e');
    if (p) {
        char achExp[16], *q = p;
        strcpy(achExp, p);
        while (q > s_ach && q[-1] == '0')
            q--;
        strcpy(q, pszAfter);
        strcat(q, achExp);
    }
    emit(s_ach);
}

int main(void)
{
    char ach[1200];
    int i, j;
    for (i = 0; i < 6000; i++) {
        uint64_t u = rnd64() & 0x7fffffffffffffffull;
        double d;
        float f;
        if ((u >> 52) == 0x7ff)
            continue;
        memcpy(&d, &u, 8);
        snprintf(ach, sizeof(ach), "%.17g", d);
        emit(ach);
        snprintf(ach, sizeof(ach), "%.*e", (int)rnd(25), d);
        emit(ach);
        f = (float)d;
        if (isfinite(f)) {
            snprintf(ach, sizeof(ach), "%.9g", f);
            emit(ach);
            snprintf(ach, sizeof(ach), "%.*g", 1 + (int)rnd(9), f);
            emit(ach);
        }
    }
    /* 1 to 20 digits, exponents over the whole range. */
    for (i = 0; i < 10000; i++) {
        int nd = 1 + (int)rnd(20), n = 0;
        for (j = 0; j < nd; j++)
            ach[n++] = (char)('0' + (j ? rnd(10) : 1 + rnd(9)));
        snprintf(ach + n, sizeof(ach) - n, "e%d", (int)rnd(700) - 360);
        emit(ach);
    }
    /* Midpoints of neighbouring doubles and floats, exactly and just beside. */
    for (i = 0; i < 1500; i++) {
        uint64_t u = rnd64() & 0x7fefffffffffffffull;
        uint32_t w = (uint32_t)rnd64() & 0x7f7fffff;
        double d, dNext;
        float f, fNext;
        memcpy(&d, &u, 8);
        dNext = nextafter(d, INFINITY);
        emit_exact(((long double)d + dNext) / 2, "");
        emit_exact(((long double)d + dNext) / 2, "000000000000000000001");
        memcpy(&f, &w, 4);
        fNext = nextafterf(f, INFINITY);
        emit_exact(((long double)f + fNext) / 2, "");
        emit_exact(((long double)f + fNext) / 2, "0000000000000000000000000000001");
    }
    /* Powers of ten, integers, long digit strings. */
    for (i = -400; i <= 400; i++) {
        snprintf(ach, sizeof(ach), "1e%d", i);
        emit(ach);
    }
    for (i = 0; i < 64; i++) {
        snprintf(ach, sizeof(ach), "%llu", (unsigned long long)(rnd64() >> rnd(64)));
        emit(ach);
    }
    for (i = 0; i < 300; i++) {
        int nd = 20 + (int)rnd(1000), n = 0;
        ach[n++] = (char)('1' + rnd(9));
        ach[n++] = '.';
        for (j = 1; j < nd && n < 1100; j++)
            ach[n++] = (char)('0' + rnd(10));
        snprintf(ach + n, sizeof(ach) - n, "e%d", (int)rnd(660) - 330);
        emit(ach);
    }
    return 0;
}
