/* Times the string and memory primitives at sizes from 8 bytes to 1 MB.
   Built against this library (zcc) and against the host's C library
   (gcc -m32); prints one line per function and size: name, bytes, and
   nanoseconds per call, the best of several rounds.  Arguments, when
   given, name the one function and the one size to time; -l lists the
   functions:
     strbench [function [bytes]] | -l */
#include <string.h>
#include "../bench.h"

#define CB_MAX (1024 * 1024)
/* Both builds place the areas at the start of a page: where in a page an
   area starts changes the times of some primitives, and the two linkers
   lay out data differently. */
static char g_achA[CB_MAX + 64] __attribute__((aligned(4096)));
static char g_achB[CB_MAX + 64] __attribute__((aligned(4096)));
static volatile unsigned long g_ulSink;

enum { F_MEMCPY, F_MEMMOVE, F_MEMSET, F_MEMCHR, F_STRLEN, F_STRCHR, F_STRCMP, F_MEMCMP, F_STRSTR, F_STRSTR_HARD,
       F_COUNT };
static const char *const g_apszNames[F_COUNT] = {"memcpy", "memmove", "memset", "memchr",  "strlen",
                                                 "strchr", "strcmp",  "memcmp", "strstr", "strstr-a31b"};
/* A needle that matches 31 bytes at every position of a text of "a"s: a
   search comparing at each position costs 31 times the text. */
static const char g_szHard[] = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab";

static void run(int iFn, size_t cb, unsigned long cIter)
{
    char *pA = g_achA, *pB = g_achB;
    unsigned long ul = 0;
    for (unsigned long i = 0; i < cIter; i++) {
        switch (iFn) {
        case F_MEMCPY: ul += (unsigned long)memcpy(pB, pA, cb); break;
        case F_MEMMOVE: ul += (unsigned long)memmove(pA + 1, pA, cb); break;
        case F_MEMSET: ul += (unsigned long)memset(pB, (int)i, cb); break;
        case F_MEMCHR: ul += (unsigned long)memchr(pA, 'z', cb); break;
        case F_STRLEN: ul += strlen(pA); break;
        case F_STRCHR: ul += (unsigned long)strchr(pA, 'z'); break;
        case F_STRCMP: ul += (unsigned long)strcmp(pA, pB); break;
        case F_MEMCMP: ul += (unsigned long)memcmp(pA, pB, cb); break;
        case F_STRSTR: ul += (unsigned long)strstr(pA, "aq"); break;
        case F_STRSTR_HARD: ul += (unsigned long)strstr(pA, g_szHard); break;
        }
        __asm__ __volatile__("" ::: "memory");
    }
    g_ulSink += ul;
}

static unsigned long parseUnsigned(const char *psz)
{
    unsigned long ul = 0;
    while (*psz >= '0' && *psz <= '9')
        ul = ul * 10 + (unsigned long)(*psz++ - '0');
    return ul;
}

int main(int argc, char **argv)
{
    static const size_t s_acb[] = {8, 64, 256, 1024, 4096, 16384, 65536, 262144, 1048576};
    const char *pszOnly = argc > 1 ? argv[1] : 0;
    size_t cbOnly = argc > 2 ? parseUnsigned(argv[2]) : 0;
    if (pszOnly && !strcmp(pszOnly, "-l")) {
        for (int iFn = 0; iFn < F_COUNT; iFn++) {
            out_str(g_apszNames[iFn]);
            out_nl();
        }
        return 0;
    }
    for (int iFn = 0; iFn < F_COUNT; iFn++)
        for (unsigned iSize = 0; iSize < sizeof(s_acb) / sizeof(s_acb[0]); iSize++) {
            size_t cb = s_acb[iSize];
            if ((pszOnly && strcmp(pszOnly, g_apszNames[iFn])) || (cbOnly && cb != cbOnly))
                continue;
            /* Strings of cb - 1 equal bytes: the whole length is scanned. */
            memset(g_achA, 'a', cb + 1);
            memset(g_achB, 'a', cb + 1);
            g_achA[cb - 1] = g_achB[cb - 1] = '\0';
            /* Short rounds, so that the best of them is likely to have run
               undisturbed on a shared machine. */
            unsigned long cIter = (unsigned long)((iFn == F_STRSTR_HARD ? 2u : 32u) * 1024 * 1024 / 5 / cb);
            if (cIter > 200000)
                cIter = 200000;
            if (!cIter)
                cIter = 1;
            run(iFn, cb, cIter);   /* warm up */
            double dBest = 1e300;
            for (int iRound = 0; iRound < 30; iRound++) {
                double d0 = bench_now_ns();
                run(iFn, cb, cIter);
                double d = (bench_now_ns() - d0) / (double)cIter;
                if (d < dBest)
                    dBest = d;
            }
            out_str(g_apszNames[iFn]);
            out_str(" ");
            out_uint((unsigned long)cb);
            out_str(" ");
            out_uint((unsigned long)(dBest * 100.0));   /* hundredths of a ns */
            out_nl();
        }
    return 0;
}
