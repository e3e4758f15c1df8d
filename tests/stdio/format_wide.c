/*
 * Wide formatted output and input: the wide string streams of swprintf
 * and swscanf, narrow and wide strings on either side, the multibyte form
 * on byte streams, and the errors of each.
 */
#include "stdio_test.h"
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <stdarg.h>
#include <wchar.h>

static wchar_t g_awcOut[1024];

static int wide_equal(const wchar_t *pwc, const char *psz)
{
    while (*psz && *pwc == (wchar_t)(unsigned char)*psz)
        pwc++, psz++;
    return *pwc == 0 && *psz == 0;
}

/* One row: the wide output of the format must be the ASCII text pszExp. */
static void expect_at(int iLine, const char *pszExp, const wchar_t *pwszFormat, ...)
{
    va_list va;
    va_start(va, pwszFormat);
    int cch = vswprintf(g_awcOut, sizeof(g_awcOut) / sizeof(g_awcOut[0]), pwszFormat, va);
    va_end(va);
    if (!test_check(wide_equal(g_awcOut, pszExp), __FILE__, iLine, pszExp))
        return;
    test_check_eq(cch, (long long)strlen(pszExp), __FILE__, iLine, "the result is the length");
}
#define EXPECT(...) expect_at(__LINE__, __VA_ARGS__)

static void check_output(void)
{
    EXPECT("ab   |", L"%-5s|", "ab");
    EXPECT("abc", L"%s", "abc");
    EXPECT("(null)", L"%ls", (wchar_t *)NULL);
    EXPECT("", L"%.3ls", (wchar_t *)NULL);
    EXPECT("(null)", L"%s", (char *)NULL);
    EXPECT("  wide|", L"%6ls|", L"wide");
    EXPECT("x", L"%c", 'x');
    EXPECT("y", L"%lc", L'y');
    EXPECT("  2.2", L"%5.1f", 2.25);
    EXPECT("0XFF", L"%#X", 255);
    EXPECT("-0042", L"%05d", -42);
    EXPECT("1.500000e+00 0.1 inf", L"%e %g %f", 1.5, 0.1, INFINITY);
    EXPECT("%|y", L"%%|%y");
    /* Long runs and padding: the block paths of the wide string stream. */
    static char szExp[700];
    memset(szExp, ' ', 599);
    strcpy(szExp + 599, "1|abcdefghijklmnopqrstuvwxyz");
    EXPECT(szExp, L"%600d|%ls", 1, L"abcdefghijklmnopqrstuvwxyz");

    wchar_t awc[8];
    errno = 0;
    CHECK_EQ(swprintf(awc, 4, L"%d", 12345), -1);
    CHECK_EQ(errno, EOVERFLOW);
    CHECK(wide_equal(awc, "123"));
    CHECK_EQ(swprintf(awc, 6, L"%d", 12345), 5);
    CHECK(wide_equal(awc, "12345"));
    errno = 0;
    CHECK_EQ(swprintf(awc, 0, L"x"), -1);
    CHECK_EQ(errno, EOVERFLOW);
    errno = 0;
    CHECK_EQ(swprintf(awc, (size_t)INT_MAX + 1, L"x"), -1);
    CHECK_EQ(errno, EOVERFLOW);
    /* A caller's "no limit" of INT_MAX keeps its output. */
    CHECK_EQ(swprintf(g_awcOut, INT_MAX, L"%s%ls", "ab", L"abcdefghijklmnopqrstuvwxyz"), 28);
    CHECK(wide_equal(g_awcOut, "ababcdefghijklmnopqrstuvwxyz"));

    /* Byte streams get the multibyte form; a character without one fails. */
    FILE *pf = fopen("fmtw_out.txt", "wb");
    CHECK(pf != NULL);
    if (!pf)
        return;
    CHECK_EQ(fwprintf(pf, L"%600d", 1), 600);
    CHECK_EQ(fwprintf(pf, L"|%ls|%s|%5.2f\n", L"wide text run of some length", "narrow", 2.5), 43);
    errno = 0;
    CHECK_EQ(fwprintf(pf, L"%lc", (wchar_t)0x263A), -1);
    CHECK_EQ(errno, EILSEQ);
    fclose(pf);
    static char ach[800];
    CHECK_EQ(read_file("fmtw_out.txt", ach, sizeof(ach)), 643);
    CHECK_EQ(ach[598], ' ');
    CHECK_EQ(ach[599], '1');
    CHECK_MEM(ach + 600, "|wide text run of some length|narrow| 2.50\n", 43);

    /* A narrow string that does not convert fails on a wide string stream. */
    if (setlocale(LC_CTYPE, "ja_JP.IBM-943")) {
        errno = 0;
        CHECK_EQ(swprintf(awc, 8, L"%s", "a\x81"), -1);
        CHECK_EQ(errno, EILSEQ);
        setlocale(LC_CTYPE, "C");
    }
}

static void check_input(void)
{
    int i = 0, j = 0;
    CHECK_EQ(swscanf(L"12 34", L"%d %d", &i, &j), 2);
    CHECK_EQ(i, 12);
    CHECK_EQ(j, 34);
    wchar_t awc[16];
    char sz[16];
    CHECK_EQ(swscanf(L"abc", L"%ls", awc), 1);
    CHECK(wide_equal(awc, "abc"));
    CHECK_EQ(swscanf(L"abc def", L"%s", sz), 1);
    CHECK_STR(sz, "abc");
    static const wchar_t awcSmile[] = {0x263A, 0};
    CHECK_EQ(swscanf(awcSmile, L"%lc", awc), 1);
    CHECK_EQ(awc[0], 0x263A);
    /* No multibyte form in the "C" locale: the field fails, nothing passes
       as an empty string. */
    errno = 0;
    CHECK_EQ(swscanf(awcSmile, L"%s", sz), 0);
    CHECK_EQ(errno, EILSEQ);
    static const wchar_t awcMixed[] = {'a', 'b', 0x263A, 0};
    CHECK_EQ(swscanf(awcMixed, L"%s%lc", sz, awc), 2);
    CHECK_STR(sz, "ab");
    CHECK_EQ(awc[0], 0x263A);
    CHECK_EQ(swscanf(L"[a]", L"%[a]"), 0);
    CHECK_EQ(swscanf(L"[a]x", L"%[a]%lc", awc), 1);
    CHECK_EQ(awc[0], L'x');
    double d = 0;
    CHECK_EQ(swscanf(L"1.5", L"%lf", &d), 1);
    CHECK(d == 1.5);
    CHECK_EQ(swscanf(L"inf", L"%lf", &d), 1);
    CHECK(isinf(d));
    CHECK_EQ(swscanf(L"", L"%d", &i), -1);
    int n = 0;
    CHECK_EQ(swscanf(L"0x1fz", L"%i%n", &i, &n), 1);
    CHECK_EQ(i, 31);
    CHECK_EQ(n, 4);
    memset(sz, 'z', sizeof(sz));
    CHECK_EQ(swscanf(L"ab", L"%3c", sz), 1);
    CHECK_MEM(sz, "abz", 3);
    /* Wide characters above 255 are never white space. */
    static const wchar_t awcIdeo[] = {0x3000, 'x', 0};
    CHECK_EQ(swscanf(awcIdeo, L"%ls", awc), 1);
    CHECK_EQ(awc[0], 0x3000);

    /* A byte stream read as wide characters; the character that ends a
       field is given back whole. */
    CHECK(write_file("fmtw_in.txt", "17 2.5 word;x", 13));
    FILE *pf = fopen("fmtw_in.txt", "rb");
    static char achBuf[3];
    setvbuf(pf, achBuf, _IOFBF, sizeof(achBuf));
    CHECK_EQ(fwscanf(pf, L"%d %lf %l[", &i, &d), 2);
    CHECK_EQ(i, 17);
    CHECK(d == 2.5);
    CHECK_EQ(fwscanf(pf, L" %4ls", awc), 1);
    CHECK(wide_equal(awc, "word"));
    CHECK_EQ(fgetc(pf), ';');
    fclose(pf);
}

int main(void)
{
    if (!enter_drive())
        return test_skip("no J: drive");
    check_output();
    check_input();
    return test_done();
}
