/*
 * Output for tests built twice, once against this library and once against
 * the host's C library: both builds print the same lines when the two
 * libraries agree, and the test compares the two outputs.
 *
 *   out_str(s), out_int(v), out_uint(v), out_hex(v), out_nl()
 *   compare_draw(&seed, n) draws a number below n, the same in both builds
 *   out_line("label", value) prints "label value\n"
 */
#ifndef ZARVO_TEST_COMPARE_H
#define ZARVO_TEST_COMPARE_H

#ifdef __ZARVO__
#include <os2.h>
static void out_raw(const char *pch, unsigned long cch)
{
    ULONG cb;
    DosWrite(1, (PVOID)pch, cch, &cb);
}
#else
#include <unistd.h>
static void out_raw(const char *pch, unsigned long cch)
{
    while (cch) {
        long cb = (long)write(1, pch, cch);
        if (cb <= 0)
            return;
        pch += cb;
        cch -= (unsigned long)cb;
    }
}
#endif

static void out_str(const char *psz)
{
    unsigned long cch = 0;
    if (!psz)
        psz = "(null)";
    while (psz[cch])
        cch++;
    out_raw(psz, cch);
}

static void out_unum(unsigned long long u, unsigned uBase)
{
    char sz[24], *p = sz + sizeof(sz);
    do {
        *--p = "0123456789abcdef"[u % uBase];
        u /= uBase;
    } while (u);
    out_raw(p, (unsigned long)(sz + sizeof(sz) - p));
}

static void out_int(long long ll)
{
    if (ll < 0) {
        out_raw("-", 1);
        out_unum(0ull - (unsigned long long)ll, 10);
    } else
        out_unum((unsigned long long)ll, 10);
}

static void out_uint(unsigned long long u) { out_unum(u, 10); }
static void out_hex(unsigned long long u) { out_raw("0x", 2); out_unum(u, 16); }
static void out_nl(void) { out_raw("\n", 1); }

/* Numbers drawn alike in both builds: the next of the sequence in *puSeed,
   below n. */
static inline unsigned compare_draw(unsigned *puSeed, unsigned n)
{
    *puSeed = *puSeed * 1103515245u + 12345u;
    return (*puSeed >> 16) % n;
}

#endif
