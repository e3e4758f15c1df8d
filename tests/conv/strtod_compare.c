/*
 * strtod, strtof and strtold against the host's C library, bit for bit:
 * strtod in all four rounding modes, strtof and strtold to nearest, every
 * text under 64-bit and 53-bit x87 precision.  The texts are hard cases
 * and a corpus from a fixed seed: 1 to 20 digits and exponents over the
 * whole range, and long digit strings.
 *
 * Where the libraries are meant to differ, the output leaves it out: the
 * host sets ERANGE for tiny results that are not zero, for hexadecimal
 * underflow, and for strtof and strtold underflow; it follows the rounding mode in strtof, strtold and
 * for hexadecimal text, which are compared to nearest only; it reads a
 * NaN's payload in decimal and gives other default NaNs (none are given).
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include "compare.h"

static const char *const g_apszHard[] = {
    "2.2250738585072011e-308", "2.2250738585072012e-308", "2.2250738585072014e-308", "9007199254740993",
    "9007199254740992.5", "9007199254740993.0000000000000000000000001", "4.9406564584124654e-324",
    "2.4703282292062327e-324", "2.4703282292062328e-324", "1.7976931348623157e308", "1.7976931348623158e308",
    "1.7976931348623159e308", "9.82e-06", "0.1", "1e23", "8.988465674311579e307", "4.35679886e-309",
    "7.038531e-26", "1.00000005960464477550", "1.0000000596046447755", "3.4028235677973366e38",
    "1.17549435082228750797e-38", "1.4012984643248170709e-45", "7.0064923216240853546e-46",
    "7.0064923216240853547e-46", "1.00000017881393432617187499", "16777217", "16777216.5", "33554435",
    "1.2089258196146291747e24", "1.18973149535723176502e4932", "3.64519953188247460253e-4951",
    "1.8225997659412373012642029668097099081995254425e-4951", "6.8983445e-3125", "1e-4951", "1e4933",
    "1e-5000", "123456789012345678901234567890e-70", "9223372036854775807", "18446744073709551615.5",
    "0.500000000000000166533453693773481063544750213623046875", "3.518437208883201171875e13",
    "62.5364939768271845828", "8.10109172351e-10", "1.50000000000000011102230246251565404236316680908203125",
    "9007199254740993.00000000000000000000000000000000000000000000000000000000001", "100000000000000016777215",
    "100000000000000016777216", "1.7976931348623157081452742373170435679807056752584499659891747680315726078"
    "0028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245"
    "4900903893289440758685084551339423045832369032229481658085593321233482747978262041447231687381771809192998"
    "81250404026184124858368e308",
    "2.47032822920623272088284396434110686182529901307162382212792841250337753635104375932649918180817996189898"
    "2823477228588654633283551779698981993873980053909390631503565951557022639229085839244910518443593180284993"
    "6536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015"
    "5312465972635795746227664652728272200563740064854999770965994704540208281662262378573934507363390079677619"
    "3057750674017632467360096895134053553745851666113422376667860416215968046191446729184030053005753084904876"
    "5391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524"
    "4555072551893136908362547791869486679949683240497058210285131854513962138377228261454376934125320985913276"
    "67236328125001e-324",
    "0x1p-1074", "0x1.fffffffffffffp1023", "0x1p-1075", "0x1.8p-1074", "0x1.00000000000008p0", "-0x1.23456789ap3",
    "inf", "-Infinity", "-0", "0", "1e-400", "-1e-400", "1e400", "-1e400", "  \t-1.5e3xyz", ".5", "5.",
    "1e", "1e+", "e5", ".", "-", "0x", "0x.p1", "0xg", "1" "0000000000000000000000000000000000000000000000000000"
    "e-53",
};

static unsigned long g_ulSeed = 614;
static unsigned long rnd(unsigned long n)
{
    g_ulSeed = g_ulSeed * 1103515245UL + 12345UL;
    return ((g_ulSeed >> 8) & 0xffffff) % n;
}

/* A decimal text from the fixed seed: 1 to 20 digits (or up to 800 for
   long ones), a radix character somewhere, an exponent over the range. */
static void make_text(char *psz, int fLong)
{
    int nd = fLong ? 21 + (int)rnd(780) : 1 + (int)rnd(20), i, e;
    int iPoint = (int)rnd((unsigned long)nd + 1);
    char *p = psz;
    if (rnd(4) == 0)
        *p++ = '-';
    for (i = 0; i < nd; i++) {
        if (i == iPoint)
            *p++ = '.';
        *p++ = (char)('0' + (i == 0 ? 1 + rnd(9) : rnd(10)));
    }
    e = (int)rnd(680) - 345 - (nd - iPoint);
    if (fLong && rnd(3) == 0)
        e = (int)rnd(40) - 20 - (nd - iPoint);
    *p++ = 'e';
    if (e < 0) {
        *p++ = '-';
        e = -e;
    }
    {
        char ach[8];
        int n = 0;
        do {
            ach[n++] = (char)('0' + e % 10);
            e /= 10;
        } while (e);
        while (n)
            *p++ = ach[--n];
    }
    *p = '\0';
}

static void set_cw(unsigned short cw)
{
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
}

static void one(const char *psz, unsigned short cwPrecision)
{
    static const char *const s_apszRound[4] = {"near", "down", "up", "zero"};
    union { double d; unsigned long long u; } ud;
    union { float f; unsigned long u; } uf;
    union { long double e; struct { unsigned long long m; unsigned short se; } b; } ux;
    char *pszEnd;
    int i, fHex = 0;
    const char *p = psz;
    while (*p == ' ' || *p == '\t' || *p == '-')
        p++;
    fHex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    for (i = 0; i < 4; i++) {
        if (fHex && i)
            break;
        set_cw((unsigned short)(cwPrecision | (i << 10) | 0x7f));
        errno = 0;
        ud.d = strtod(psz, &pszEnd);
        set_cw((unsigned short)(cwPrecision | 0x7f));
        out_str("d ");
        out_str(s_apszRound[i]);
        out_str(" ");
        out_hex(ud.u);
        out_str(" ");
        out_int(pszEnd - psz);
        /* Tiny non-zero results and hexadecimal underflow: the host's
           ERANGE is left out. */
        if ((!fHex && (ud.u & 0x7fffffffffffffffull) == 0) || (ud.u & 0x7fffffffffffffffull) > 0x0010000000000000ull) {
            out_str(" ");
            out_int(errno);
        }
        out_nl();
    }
    errno = 0;
    uf.f = strtof(psz, &pszEnd);
    out_str("f ");
    out_hex(uf.u);
    out_str(" ");
    out_int(pszEnd - psz);
    if ((uf.u & 0x7fffffff) == 0x7f800000) {
        out_str(" ");
        out_int(errno);
    }
    out_nl();
    errno = 0;
    ux.e = strtold(psz, &pszEnd);
    out_str("x ");
    out_hex(ux.b.se);
    out_str(" ");
    out_hex(ux.b.m);
    out_str(" ");
    out_int(pszEnd - psz);
    if ((ux.b.se & 0x7fff) == 0x7fff && ux.b.m == 0x8000000000000000ull) {
        out_str(" ");
        out_int(errno);
    }
    out_nl();
}

int main(void)
{
    static const unsigned short s_acw[2] = {0x0300, 0x0200};
    static char s_ach[1000];
    unsigned i;
    int iPc;
    for (iPc = 0; iPc < 2; iPc++) {
        out_str(iPc ? "53-bit precision\n" : "64-bit precision\n");
        for (i = 0; i < sizeof(g_apszHard) / sizeof(g_apszHard[0]); i++)
            one(g_apszHard[i], s_acw[iPc]);
        g_ulSeed = 614;
        for (i = 0; i < 3000; i++) {
            make_text(s_ach, i % 10 == 9);
            one(s_ach, s_acw[iPc]);
        }
    }
    set_cw(0x037f);
    return 0;
}
