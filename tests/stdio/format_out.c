/*
 * Formatted output: the conversions and their layouts, the float digits
 * (21 significant, half to even whatever the rounding mode), the sized
 * array forms, the heap form, the stream forms on real streams (an
 * unbuffered stream's writes, line buffering, a failing write) and the
 * limits of width, precision and count.
 */
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-truncation"
#pragma GCC diagnostic ignored "-Wformat-overflow"
#include "stdio_test.h"
#include <fenv.h>
#include <float.h>
#include <limits.h>
#include <locale.h>
#include <malloc.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <wchar.h>

static char g_szOut[4096];

/* One row: the output of the format must be pszExp, and the result its length. */
static void expect_at(int iLine, const char *pszExp, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    int cch = vsnprintf(g_szOut, sizeof(g_szOut), pszFormat, va);
    va_end(va);
    if (!test_check_mem(g_szOut, pszExp, 0, 1, __FILE__, iLine, pszFormat))
        return;
    test_check_eq(cch, (long long)strlen(pszExp), __FILE__, iLine, "the result is the length");
}
#define EXPECT(...) expect_at(__LINE__, __VA_ARGS__)

static void check_integers(void)
{
    EXPECT("     ", "%5.0d", 0);
    EXPECT("", "%.0d", 0);
    EXPECT("+", "%+.0d", 0);
    EXPECT("0", "%#.0o", 0);
    EXPECT("", "%#.0x", 0);
    EXPECT("0", "%#x", 0);
    EXPECT("0xff", "%#x", 255);
    EXPECT("0XFF", "%#X", 255);
    EXPECT("010", "%#o", 8);
    EXPECT("00010", "%#.5o", 8);
    EXPECT("00031", "%0#5o", 25);       /* '#' raises no precision that cancels '0' */
    EXPECT("  031", "%#5.0o", 25);
    EXPECT("-5   |", "%-05d|", -5);
    EXPECT("7    |", "%0*d|", -5, 7);
    EXPECT("    -005", "%08.3d", -5);
    EXPECT("+0005", "%+05d", 5);
    EXPECT(" 5", "% d", 5);
    EXPECT("5", "%+u", 5);
    EXPECT("-0005", "%05d", -5);
    EXPECT("0x00ff", "%#06x", 255);
    EXPECT("-1", "%hhd", 255);
    EXPECT("1", "%hu", 65537);
    EXPECT("-32768", "%hd", 32768);
    EXPECT("-2147483648", "%d", INT_MIN);
    EXPECT("4294967295", "%u", -1);
    EXPECT("-9223372036854775808", "%lld", LLONG_MIN);
    EXPECT("18446744073709551615", "%llu", ULLONG_MAX);
    EXPECT("1777777777777777777777", "%llo", ULLONG_MAX);
    EXPECT("ffffffffffffffff", "%qx", ULLONG_MAX);
    EXPECT("-1", "%jd", (long long)-1);
    EXPECT("-1", "%Ld", (long long)-1);
    EXPECT("4294967295", "%zu", (size_t)-1);
    EXPECT("12 34", "%ld %td", 12L, (ptrdiff_t)34);
    EXPECT("0", "%p", (void *)0);
    EXPECT("0x1234", "%p", (void *)0x1234);
    EXPECT("0x00001234", "%010p", (void *)0x1234);
    EXPECT("0x1234", "%+p", (void *)0x1234);
    /* A width or precision from the list, negative ones included. */
    EXPECT("   42", "%*d", 5, 42);
    EXPECT("00042", "%.*d", 5, 42);
    EXPECT("42", "%.*d", -3, 42);
    EXPECT("  00042|", "%*.*d|", 7, 5, 42);
}

static void check_strings_and_chars(void)
{
    EXPECT("(null)", "%s", (char *)NULL);
    EXPECT("", "%.3s", (char *)NULL);
    EXPECT("(null)", "%.6s", (char *)NULL);
    EXPECT("ab", "%.2s", "abcdef");
    EXPECT("   ab|", "%5.2s|", "abcdef");
    EXPECT("ab   |", "%-5s|", "ab");
    EXPECT("   ab", "%05s", "ab");
    EXPECT("    x", "%5c", 'x');
    EXPECT("    x", "%05c", 'x');
    EXPECT("x    |", "%-5c|", 'x');
    EXPECT("wide", "%ls", L"wide");
    EXPECT("wi", "%.2ls", L"wide");
    EXPECT("  wide", "%6S", L"wide");
    EXPECT("(null)", "%ls", (wchar_t *)NULL);
    EXPECT("Z", "%lc", L'Z');
    EXPECT("Z", "%C", L'Z');
    /* The precision bounds what is read: no NUL needed within it. */
    static const char achNoNul[3] = {'a', 'b', 'c'};
    EXPECT("abc", "%.3s", achNoNul);

    /* "%c" of 0 writes the NUL and counts it. */
    char ach[8];
    memset(ach, 'x', sizeof(ach));
    CHECK_EQ(snprintf(ach, sizeof(ach), "a%cb", 0), 3);
    CHECK_MEM(ach, "a\0b\0", 4);

    /* "%m": the text of errno, which stays as it was. */
    char szExp[128];
    errno = ENOENT;
    snprintf(szExp, sizeof(szExp), "%s", strerror(ENOENT));
    errno = ENOENT;
    EXPECT(szExp, "%m");
    CHECK_EQ(errno, ENOENT);
    errno = 12345;
    snprintf(g_szOut, sizeof(g_szOut), "%m");
    CHECK_EQ(errno, 12345);
}

static void check_floats(void)
{
    EXPECT("0.000000", "%f", 0.0);
    EXPECT("-0.000000", "%f", -0.0);
    EXPECT("0", "%.0f", 0.5);
    EXPECT("2", "%.0f", 1.5);
    EXPECT("2", "%.0f", 2.5);
    EXPECT("1", "%.0f", 0.75);
    EXPECT("0.2", "%.1f", 0.25);
    EXPECT("1.", "%#.0f", 1.0);
    EXPECT("0.0", "%.1f", 0.001);
    EXPECT("0.1", "%.1f", 0.09);
    EXPECT("10.0", "%.1f", 9.96);
    EXPECT("0.000000e+00", "%e", 0.0);
    EXPECT("1.234568E+04", "%E", 12345.678);
    EXPECT("1e+01", "%.0e", 9.5);
    EXPECT("1.e+00", "%#.0e", 1.0);
    EXPECT("1.0e+01", "%.1e", 9.99);
    EXPECT("1.000000e-4931", "%Le", 1e-4931L);
    EXPECT("1.189731e+4932", "%Le", LDBL_MAX);
    EXPECT("1.797693e+308", "%e", DBL_MAX);
    EXPECT("4.940656e-324", "%e", 4.9406564584124654e-324);
    EXPECT("100000", "%g", 100000.0);
    EXPECT("1e+06", "%g", 1000000.0);
    EXPECT("0.0001", "%g", 0.0001);
    EXPECT("1e-05", "%g", 0.00001);
    EXPECT("1.00000", "%#g", 1.0);
    EXPECT("0", "%g", 0.0);
    EXPECT("-0", "%g", -0.0);
    EXPECT("0.", "%#.1g", 0.0);
    EXPECT("1e+01", "%.1g", 9.5);       /* the style follows the rounded exponent */
    EXPECT("1e+02", "%.2g", 99.5);
    EXPECT("0.1", "%g", 0.1);
    EXPECT("0.10000000000000001", "%.17g", 0.1);
    EXPECT("123456789", "%.10g", 123456789.0);
    EXPECT("1.5", "%.3Lg", 1.5L);
    /* 21 significant digits rounded half to even on the exact value, then zeros. */
    EXPECT("0.100000000000000005551000000000", "%.30f", 0.1);
    EXPECT("1000000000000000019880000000000.000000", "%f", 1e30);
    EXPECT("1.00000000000000005551000000000000000e-01", "%.35e", 0.1);
    EXPECT("0.100000000000000005551", "%.40Lg", (long double)0.1);
    EXPECT("123456789012345685803000", "%.0f", 123456789012345678901234.0);
    EXPECT("1e+30", "%g", 1e30);
    EXPECT("inf", "%f", INFINITY);
    EXPECT("-inf", "%e", -INFINITY);
    EXPECT("INF", "%F", INFINITY);
    EXPECT("nan", "%e", NAN);
    EXPECT("nan", "%g", -NAN);
    EXPECT("NAN", "%G", -NAN);
    EXPECT("+nan", "%+f", NAN);
    EXPECT(" nan", "% f", NAN);
    EXPECT("  inf", "%05f", INFINITY);
    EXPECT("-0001.50", "%08.2f", -1.5);
    EXPECT("1.50    |", "%-8.2f|", 1.5);
    EXPECT("+1.5e+00", "%+.1e", 1.5);

    /* Half to even under every rounding mode (the digits ignore it). */
    static const int aiModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    for (unsigned i = 0; i < sizeof(aiModes) / sizeof(aiModes[0]); i++) {
        fesetround(aiModes[i]);
        EXPECT("0.2 0.38 -0.2 2", "%.1f %.2f %.1f %.0f", 0.25, 0.375, -0.25, 2.5);
        EXPECT("0.3", "%.1f", 0.2500001);
    }
    fesetround(FE_TONEAREST);
}

/* Hexadecimal floats: the leading digit, the exact digits or the rounded
   precision, the binary exponent; the argument is taken. */
static void check_hex_floats(void)
{
    EXPECT("0x1p+0", "%a", 1.0);
    EXPECT("0X1.8P+1", "%A", 3.0);
    EXPECT("-0x1.999999999999ap-4", "%a", -0.1);
    EXPECT("0x0p+0", "%a", 0.0);
    EXPECT("-0x0p+0", "%a", -0.0);
    EXPECT("0x1.000p+0", "%.3a", 1.0);
    EXPECT("0x1.p+0", "%#a", 1.0);
    EXPECT("0x00001p+0", "%010a", 1.0);
    EXPECT("0x2p+0", "%.0a", 1.5);
    EXPECT("0x1.9ap-4", "%.2a", 0.1);
    EXPECT("0x1.fffffffffffffp+1023", "%a", 1.7976931348623157e308);
    EXPECT("0x1.00000000000000000000p+0", "%.20a", 1.0);
    EXPECT("0x8p-3", "%La", 1.0L);
    EXPECT("inf nan", "%a %a", INFINITY, NAN);
    EXPECT("0x1p+0 7 x", "%a %d %s", 1.0, 7, "x");
}

/* The digits do not depend on the x87 precision control: the same texts
   under 64-bit and 53-bit precision. */
static void check_precision_control(void)
{
    static const long double ald[] = {0.1L, 1.0L / 3, 2.5L, 1e300L, 1e-4000L, 123456789.125L, 0.3L};
    char aszWide[7][128], sz[128];
    for (unsigned i = 0; i < 7; i++)
        snprintf(aszWide[i], sizeof(aszWide[i]), "%.20Le %.25Lf %.21Lg %.17g", ald[i], ald[i], ald[i], (double)ald[i]);
    unsigned uSaved = _control87(0, 0);
    _control87(0x0200, 0x0300);
    for (unsigned i = 0; i < 7; i++) {
        snprintf(sz, sizeof(sz), "%.20Le %.25Lf %.21Lg %.17g", ald[i], ald[i], ald[i], (double)ald[i]);
        CHECK_STR(sz, aszWide[i]);
    }
    long double ld = 0;
    CHECK_EQ(sscanf("0.1", "%Lf", &ld), 1);
    _control87(uSaved, 0xffff);
    CHECK(ld == 0.1L);
}

static void check_directives(void)
{
    const char *psz;
    /* Not conversions: the letter alone, and no argument is taken. */
    psz = "%y|%5y|%d";
    EXPECT("y|y|7", psz, 7);
    psz = "%5%|%-5%";
    EXPECT("%|%", psz);
    psz = "abc%";
    EXPECT("abc", psz);
    psz = "abc%-5";
    EXPECT("abc", psz);
    psz = "abc%ll";
    EXPECT("abc", psz);

    int n = -1;
    signed char hh = -1;
    short h = -1;
    long long ll = -1;
    CHECK_EQ(snprintf(g_szOut, 4, "abc%ndef%hhn%hn%lln", &n, &hh, &h, &ll), 6);
    CHECK_EQ(n, 3);
    CHECK_EQ(hh, 6);
    CHECK_EQ(h, 6);
    CHECK_EQ(ll, 6);
    CHECK_STR(g_szOut, "abc");
}

/* Ordinary multibyte text is copied by character: a trail byte equal to
   '%' is no directive, and a NUL inside a character ends the format. */
static void check_multibyte_text(void)
{
    if (!setlocale(LC_CTYPE, "ja_JP.IBM-943") && !setlocale(LC_CTYPE, "ja_JP")) {
        test_write("no multibyte locale here: the multibyte text checks are left out\n");
        return;
    }
    /* Each through the array forms and through a stream whose 3-byte
       buffer the text does not fit. */
    static const struct {
        char achFmt[12];
        char achOut[12];
        int cch;
    } aCases[] = {
        {{'a', (char)0x81, '%', 'd', '\0'}, {'a', (char)0x81, '%', 'd', '\0'}, 4},
        {{'x', (char)0x81, '%', '%', 'd', '\0'}, {'x', (char)0x81, '%', '5', '\0'}, 4},
        {{'a', 'b', (char)0x81, '%', 'c', 'd', '%', 'd', '\0'}, {'a', 'b', (char)0x81, '%', 'c', 'd', '5', '\0'}, 7},
        {{'a', (char)0x81, '\0', 'X', '\0'}, {'a', (char)0x81, '\0'}, 2},
    };
    for (unsigned i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        const char *pszFmt = aCases[i].achFmt;
        CHECK_EQ(snprintf(g_szOut, sizeof(g_szOut), pszFmt, 5), aCases[i].cch);
        CHECK_MEM(g_szOut, aCases[i].achOut, (size_t)aCases[i].cch + 1);
        CHECK_EQ(sprintf(g_szOut, pszFmt, 5), aCases[i].cch);
        CHECK_MEM(g_szOut, aCases[i].achOut, (size_t)aCases[i].cch + 1);
        FILE *pf = tmpfile();
        CHECK(pf != NULL);
        if (!pf)
            continue;
        char achBuf[3];
        setvbuf(pf, achBuf, _IOFBF, sizeof(achBuf));
        CHECK_EQ(fprintf(pf, pszFmt, 5), aCases[i].cch);
        rewind(pf);
        memset(g_szOut, 0, sizeof(g_szOut));
        CHECK_EQ(fread(g_szOut, 1, sizeof(g_szOut), pf), (size_t)aCases[i].cch);
        CHECK_MEM(g_szOut, aCases[i].achOut, (size_t)aCases[i].cch);
        fclose(pf);
    }
    setlocale(LC_CTYPE, "C");
}

static void check_decimal_point(void)
{
    if (!setlocale(LC_NUMERIC, "de_DE")) {
        test_write("no de_DE locale here: the decimal point checks are left out\n");
        return;
    }
    const char *pszPoint = localeconv()->decimal_point;
    if (pszPoint[0] == ',') {
        EXPECT("1,5", "%.1f", 1.5);
        EXPECT("1,e+00", "%#.0e", 1.0);
        EXPECT("0,", "%#.0f", 0.0);
    }
    setlocale(LC_NUMERIC, "C");
}

/* The sized forms at every size around the output's length. */
static void check_snprintf_sizes(void)
{
    static const char szFull[] = "abcdef";
    const size_t cch = sizeof(szFull) - 1;
    const size_t acb[] = {0, 1, cch - 1, cch, cch + 1};
    for (unsigned i = 0; i < sizeof(acb) / sizeof(acb[0]); i++) {
        char ach[16];
        memset(ach, 'x', sizeof(ach));
        CHECK_EQ(snprintf(ach, acb[i], "%s", szFull), cch);
        size_t cKept = acb[i] ? (acb[i] - 1 < cch ? acb[i] - 1 : cch) : 0;
        CHECK_MEM(ach, szFull, cKept);
        if (acb[i])
            CHECK_EQ(ach[cKept], '\0');
        CHECK_EQ(ach[acb[i] ? cKept + 1 : 0], 'x');   /* nothing beyond */
    }
    CHECK_EQ(snprintf(NULL, 0, "abc"), 3);
    char ach[4] = "zzz";
    errno = 0;
    CHECK_EQ(snprintf(ach, (size_t)INT_MAX + 1, "abc"), -1);
    CHECK_EQ(errno, 0);
    CHECK_STR(ach, "zzz");
    /* Long pieces dropped past the end are counted all the same. */
    CHECK_EQ(snprintf(ach, sizeof(ach), "%300d|%s", 1, "abcdefghijklmnopqrstuvwxyz"), 327);
    CHECK_STR(ach, "   ");
    CHECK_EQ(sprintf(ach, "%s", ""), 0);
    CHECK_EQ(ach[0], '\0');
    /* Padding beyond the fill buffer, in several chunks. */
    static char szBig[1200];
    CHECK_EQ(snprintf(szBig, sizeof(szBig), "%1000d|%-700s|", 5, "x"), 1702);
    CHECK_EQ(szBig[998], ' ');
    CHECK_EQ(szBig[999], '5');
    CHECK_EQ(szBig[1001], 'x');
    CHECK_EQ(szBig[1002], ' ');
    CHECK_EQ(strlen(szBig), sizeof(szBig) - 1);
}

/* ISO C's example: a date, and pi to five places. */
static void check_iso_example(void)
{
    const char *weekday = "Sunday", *month = "July";
    int day = 3, hour = 10, min = 1;
    EXPECT("Sunday, July 3, 10:01", "%s, %s %d, %.2d:%.2d", weekday, month, day, hour, min);
    EXPECT("pi = 3.14159", "pi = %.5f", 4 * atan(1.0));
}

/* Width, precision and count never overflow: the digits saturate, and an
   output past INT_MAX fails with EOVERFLOW. */
static void check_limits(void)
{
    const char *psz = "x%99999999999999999999d";
    errno = 0;
    CHECK_EQ(snprintf(g_szOut, 8, psz, 1), -1);
    CHECK_EQ(errno, EOVERFLOW);
    psz = "x%.99999999999999999999d";
    errno = 0;
    CHECK_EQ(snprintf(g_szOut, 8, psz, 1), -1);
    CHECK_EQ(errno, EOVERFLOW);
    errno = 0;
    CHECK_EQ(snprintf(g_szOut, 8, "xy%*d", INT_MAX - 1, 1), -1);
    CHECK_EQ(errno, EOVERFLOW);
    errno = 0;
    CHECK_EQ(snprintf(g_szOut, 8, "%.*f", INT_MAX, 1.0), -1);
    CHECK_EQ(errno, EOVERFLOW);
    CHECK_EQ(snprintf(g_szOut, 8, "x%*d", INT_MIN, 1), -1);   /* its magnitude, saturated */
    /* Up to INT_MAX itself is told, also when ordinary text reaches it. */
    CHECK_EQ(snprintf(g_szOut, 8, "%*s%s", INT_MAX - 1, "a", "b"), INT_MAX);
    CHECK_STR(g_szOut, "       ");
    CHECK_EQ(snprintf(g_szOut, 8, "%*sb", INT_MAX - 1, "a"), INT_MAX);
    errno = 0;
    CHECK_EQ(snprintf(g_szOut, 8, "%*sbc", INT_MAX - 1, "a"), -1);
    CHECK_EQ(errno, EOVERFLOW);
}

static int vasprintf_of(char **ppsz, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    int cch = vasprintf(ppsz, pszFormat, va);
    va_end(va);
    return cch;
}

static void check_asprintf(void)
{
    char *psz = NULL;
    CHECK_EQ(asprintf(&psz, "%d-%s", 42, "x"), 4);
    CHECK_STR(psz, "42-x");
    free(psz);
    /* Longer than the first block: a second pass over the same arguments. */
    CHECK_EQ(vasprintf_of(&psz, "%s%10000d%s", "<", 7, ">"), 10002);
    if (psz) {
        CHECK_EQ(psz[0], '<');
        CHECK_EQ(psz[10000], '7');
        CHECK_STR(psz + 10001, ">");
        CHECK(_msize(psz) >= 10003);
    }
    free(psz);
    CHECK_EQ(asprintf(&psz, "%100d", 1), 100);
    if (psz)
        CHECK(_msize(psz) < 4096);      /* given back down to its length */
    free(psz);
    psz = (char *)1;
    CHECK_EQ(asprintf(&psz, "%*d", INT_MAX, 1), -1);
    CHECK(psz == NULL);
}

/* The stream forms on real files. */
static void check_streams(void)
{
    long acb[1100];
    char ach[10000];

    /* An unbuffered stream: the call's first 8192 bytes in one write,
       each later byte in a write of its own; unbuffered again after it. */
    FILE *pf = fopen("fmt_unbuf.txt", "wb");
    CHECK(pf != NULL);
    if (!pf)
        return;
    setvbuf(pf, NULL, _IONBF, 0);
    static char szText[9001];
    memset(szText, 'a', 9000);
    szText[0] = '[';
    szText[8999] = '1';
    trace_reset();
    CHECK_EQ(fprintf(pf, szText), 9000);
    if (g_pszTrace) {
        CHECK_EQ(trace_writes(fileno(pf), acb, 1100), 809);
        CHECK_EQ(acb[0], 8192);
        CHECK_EQ(acb[1], 1);
        CHECK_EQ(acb[808], 1);
    }
    CHECK(pf->_ptr == &pf->_char_buf);
    CHECK_EQ(pf->_flags & _SF_BUFMASK, _SF_BUFCHAR);
    /* A short call leaves in one write. */
    trace_reset();
    CHECK_EQ(fprintf(pf, "%s=%d\n", "key", 12), 7);
    if (g_pszTrace) {
        CHECK_EQ(trace_writes(fileno(pf), acb, 4), 1);
        CHECK_EQ(acb[0], 7);
    }
    fclose(pf);
    CHECK_EQ(read_file("fmt_unbuf.txt", ach, sizeof(ach)), 9007);
    CHECK_EQ(ach[0], '[');
    CHECK_EQ(ach[8999], '1');
    CHECK_MEM(ach + 9000, "key=12\n", 7);

    /* Line buffered: a write at each newline, through the stream's buffer. */
    pf = fopen("fmt_line.txt", "wb");
    setvbuf(pf, NULL, _IOLBF, 0);
    trace_reset();
    CHECK_EQ(fprintf(pf, "ab\ncd\nef"), 8);
    if (g_pszTrace) {
        CHECK_EQ(trace_writes(fileno(pf), acb, 8), 2);
        CHECK_EQ(acb[0], 3);
        CHECK_EQ(acb[1], 3);
    }
    CHECK_EQ(__fpending(pf), 2);
    fclose(pf);

    /* A stream that had no buffer yet gets its own. */
    pf = fopen("fmt_buf.txt", "wb");
    CHECK_EQ(fprintf(pf, "%d %s", 5, "five"), 6);
    CHECK(__fbufsize(pf) > 1);
    CHECK_EQ(__fpending(pf), 6);
    fclose(pf);
    CHECK_EQ(read_file("fmt_buf.txt", ach, sizeof(ach)), 6);
    CHECK_MEM(ach, "5 five", 6);

    /* A write that fails: -1, and the error flag. */
    pf = fopen("fmt_buf.txt", "rb");
    CHECK_EQ(fprintf(pf, "%d", 5), -1);
    CHECK(ferror(pf));
    fclose(pf);
    pf = fopen("fmt_buf.txt", "rb");
    setvbuf(pf, NULL, _IONBF, 0);
    CHECK_EQ(fprintf(pf, "abc"), -1);
    fclose(pf);

    /* vfprintf through printf's front: standard output takes it. */
    CHECK_EQ(printf("%s", ""), 0);
}

int main(int argc, char **argv)
{
    if (!enter_drive())
        return test_skip("no J: drive");
    if (argc > 1)
        g_pszTrace = argv[1];
    check_integers();
    check_strings_and_chars();
    check_floats();
    check_hex_floats();
    check_precision_control();
    check_directives();
    check_multibyte_text();
    check_decimal_point();
    check_snprintf_sizes();
    check_iso_example();
    check_limits();
    check_asprintf();
    check_streams();
    return test_done();
}
