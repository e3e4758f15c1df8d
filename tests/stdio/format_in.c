/*
 * Formatted input: the conversions, the status rules (input failure,
 * matching failure, what is given back), scan sets, floats collected as
 * text, and the stream forms across buffer refills and pushed-back bytes.
 */
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#include "stdio_test.h"
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <wchar.h>

/* What a string stream left unread: the format's "%n" after the rest. */
static void check_integers(void)
{
    /* llValue and cchUsed are compared only in rows whose iResult is 1. The loop passes one int as
       the target, so a row may only use conversions that store an object of an int's size; a
       "%lld" row would write past it. */
    static const struct {
        const char *pszInput, *pszFormat;
        int iResult;
        long long llValue;
        int cchUsed;            /* input consumed; -1: not checked */
    } aCases[] = {
        {"", "%d", -1, 0, -1},
        {"   ", "%d", -1, 0, -1},
        {"x", "%d", 0, 0, 0},
        {"12345", "%3d", 1, 123, 3},
        {"0x1A", "%i", 1, 26, 4},
        {"017", "%i", 1, 15, 3},
        {"0", "%i", 1, 0, 1},
        {"-10", "%i", 1, -10, 3},
        {"+7", "%d", 1, 7, 2},
        {"-5", "%u", 1, -5, 2},
        {"ff", "%x", 1, 255, 2},
        {"0XfF", "%X", 1, 255, 4},
        {"0x1234", "%p", 1, 0x1234, 6},
        {"0x z", "%x", 0, 0, 2},      /* "0x" alone: matching failure, both consumed */
        {"-", "%d", -1, 0, -1},       /* a sign alone at the end */
        {"- 1", "%d", 0, 0, 1},
        {"778", "%o", 1, 63, 2},
        {"09", "%i", 1, 0, 1},        /* octal: the '9' ends the field */
        {"4294967296", "%d", 1, 0, 10},   /* wraps, then narrows */
        {"2147483648", "%d", 1, INT_MIN, 10},
        {"  42", "%2d", 1, 42, 4},    /* white space is not counted */
    };
    for (unsigned i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        char szFormat[32];
        int iValue = 0, cch = -1;
        /* The row's format gets "%n" appended, so "%3d" becomes "%3d%n" and cch receives 3 for
           "12345". When the conversion fails, scanning stops before "%n" and cch stays -1. */
        snprintf(szFormat, sizeof(szFormat), "%s%%n", aCases[i].pszFormat);
        int iResult = sscanf(aCases[i].pszInput, szFormat, &iValue, &cch);
        /* A mismatch prints the row's input too, since the loop's checks alone do not tell which
           row failed. */
        if (!CHECK_EQ(iResult, aCases[i].iResult))
            test_write(aCases[i].pszInput), test_write(" <- input\n");
        /* The expected value is narrowed to int like the stored one, so "-5" read by "%u" compares
           as -5 rather than as 4294967291. */
        if (aCases[i].iResult == 1)
            CHECK_EQ(iValue, (int)aCases[i].llValue);
        if (aCases[i].iResult == 1 && aCases[i].cchUsed >= 0)
            CHECK_EQ(cch, aCases[i].cchUsed);
    }
    /* A matching failure gives the offending character back. */
    int i1 = 0, n = -1;
    char sz[16];
    CHECK_EQ(sscanf("12abc", "%d%s", &i1, sz), 2);
    CHECK_EQ(i1, 12);
    CHECK_STR(sz, "abc");
    /* A suppressed conversion consumes its field but is not counted: "%*d" takes the 1, and the
       result is 1 although two numbers were read. */
    CHECK_EQ(sscanf("1 2", "%*d %d", &i1), 1);
    CHECK_EQ(i1, 2);

    /* Sizes. */
    signed char hh = 0;
    short h = 0;
    long long ll = 0;
    /* Values too large for the target keep their low bits: 300 - 256 = 44 in the char, 70000 -
       65536 = 4464 in the short. */
    CHECK_EQ(sscanf("300 70000 -9223372036854775808", "%hhd %hd %lld", &hh, &h, &ll), 3);
    CHECK_EQ(hh, 44);
    CHECK_EQ(h, 70000 - 65536);
    CHECK_EQ(ll, LLONG_MIN);
    CHECK_EQ(sscanf("18446744073709551615", "%llu", &ll), 1);
    CHECK_EQ((unsigned long long)ll, ULLONG_MAX);
    ll = 0;
    /* "%n" stores but never adds to the result, so this gives 1 for the "%d" alone, and the
       "abc%hhn" below gives 0 while still storing 3. */
    CHECK_EQ(sscanf("42x", "%d%jn", &i1, &ll), 1);
    CHECK_EQ(ll, 2);
    hh = -1;
    CHECK_EQ(sscanf("abc", "abc%hhn", &hh), 0);
    CHECK_EQ(hh, 3);
    (void)n;
}

static void check_floats(void)
{
    /* The expected doubles are compared with ==, which works because each is exact in binary or
       infinite. NaN is unequal even to itself and so is checked apart from the table. Text that
       ends inside an exponent ("1e", "0x1p") expects -1, a wrong character there ("1e+ ") expects
       0, and "infin" expects 0 although its text ends too. */
    static const struct {
        const char *pszInput;
        int iResult;
        double d;
        int cchUsed;
    } aCases[] = {
        {"1.5e3", 1, 1500.0, 5},
        {"-.5", 1, -0.5, 3},
        {"inf", 1, INFINITY, 3},
        {"INFINITY", 1, INFINITY, 8},
        {"-Inf", 1, -INFINITY, 4},
        {"infx", 1, INFINITY, 3},
        {"infin", 0, 0, -1},
        {".e1", 0, 0, -1},
        {"1e+ ", 0, 0, -1},
        {"1e", -1, 0, -1},
        {"100ergs", 0, 0, -1},        /* "100e" is no float */
        {"0x1p3", 1, 8.0, 5},
        {"-0X1.8P+1", 1, -3.0, 9},
        {"0x.8", 1, 0.5, 4},
        {"0x1.8z", 1, 1.5, 5},
        {"0xg", 0, 0, -1},            /* "0x" alone is no float */
        {"0x1p+z", 0, 0, -1},
        {"0x1p", -1, 0, -1},
        {"0", 1, 0.0, 1},
        {"05e-1x", 1, 0.5, 5},
        {"  3.25 ", 1, 3.25, 6},
        {"1.", 1, 1.0, 2},
        {"", -1, 0, -1},
    };
    for (unsigned i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        double d = 0;
        int cch = -1;
        int iResult = sscanf(aCases[i].pszInput, "%lf%n", &d, &cch);
        if (!CHECK_EQ(iResult, aCases[i].iResult))
            test_write(aCases[i].pszInput), test_write(" <- input\n");
        if (aCases[i].iResult == 1) {
            CHECK(d == aCases[i].d);
            CHECK_EQ(cch, aCases[i].cchUsed);
        }
    }
    double d = 0;
    CHECK_EQ(sscanf("nan(123)", "%lf", &d), 1);
    CHECK(isnan(d));
    CHECK_EQ(sscanf("nan(zz)", "%lf", &d), 1);
    CHECK(isnan(d));
    /* The parenthesis after nan must be closed: its contents may be anything like "zz" above, but
       running out of text before the ')' is a matching failure. */
    CHECK_EQ(sscanf("nan(12", "%lf", &d), 0);
    float f = 0;
    long double ld = 0;
    /* The length modifier has to fit the variable: none for float, l for double, L for long
       double. The case of the conversion letter changes nothing on input. */
    CHECK_EQ(sscanf("0x1p-2 1e1 2.5", "%a %lF %LA", &f, &d, &ld), 3);
    CHECK(f == 0.25f);
    CHECK_EQ(sscanf("0.1 0.1 0.1", "%f %lf %Lf", &f, &d, &ld), 3);
    /* 0.1 has no exact binary form, so each result is compared with the literal of its own type;
       the float and the double nearest to 0.1 are different values. */
    CHECK(f == 0.1f);
    CHECK(d == 0.1);
    CHECK(ld == 0.1L);
    /* A text past the 128 bytes held on the stack. */
    static char szLong[700];
    memset(szLong, '0', 600);
    /* Five bytes are copied so that the terminator comes along. The text is 604 characters long,
       yet its leading zeros leave the value at 1.25. */
    memcpy(szLong + 600, "1.25", 5);
    d = 0;
    CHECK_EQ(sscanf(szLong, "%lf", &d), 1);
    CHECK(d == 1.25);

    if (setlocale(LC_NUMERIC, "de_DE") && localeconv()->decimal_point[0] == ',') {
        int cch = 0;
        CHECK_EQ(sscanf("1,5", "%lf", &d), 1);
        CHECK(d == 1.5);
        /* With ',' as the decimal point the '.' ends the number: the value is 1 and one character
           is consumed. */
        CHECK_EQ(sscanf("1.5", "%lf%n", &d, &cch), 1);
        CHECK(d == 1.0);
        CHECK_EQ(cch, 1);
        /* Later checks read numbers such as "54.32E-1" and "456.5", which need '.' as the decimal
           point again. */
        setlocale(LC_NUMERIC, "C");
    }
}

static void check_strings_and_sets(void)
{
    char sz[32], ach[8];
    CHECK_EQ(sscanf(" a", "%c", ach), 1);
    CHECK_EQ(ach[0], ' ');
    CHECK_EQ(sscanf(" a", " %c", ach), 1);
    CHECK_EQ(ach[0], 'a');
    /* "%3c" on two characters stores both, counts as one assignment and adds no terminator. The
       third byte must therefore still be the 'z' filled in here. */
    memset(ach, 'z', sizeof(ach));
    CHECK_EQ(sscanf("ab", "%3c", ach), 1);
    CHECK_MEM(ach, "abz", 3);
    CHECK_EQ(sscanf("", "%c", ach), -1);

    /* A ']' directly after the '[' belongs to the set, and a '-' at its end is literal. A range
       that does not ascend is taken as its three characters: "[z-a]" accepts z, - and a, and
       "[a-a]" accepts the '-' as well. A set without its closing ']' still counts if it has
       members. NULL in pszStored means the buffer is not compared. */
    static const struct {
        const char *pszInput, *pszFormat;
        int iResult;
        const char *pszStored;
    } aSets[] = {
        {"abcd", "%[a-c]", 1, "abc"},
        {"x,y", "%[^,]", 1, "x"},
        {"]a]b", "%[]a]", 1, "]a]"},
        {"a-b", "%[a-]", 1, "a-"},
        {"z-ab", "%[z-a]", 1, "z-a"},
        {"a-b", "%[a-a]", 1, "a-"},
        {"^^x", "%[^^]", 0, NULL},
        {"abcx", "%[abc", 1, "abc"},
        {"abc", "%[", 0, NULL},
        {"", "%[a]", -1, NULL},
        {"b", "%[a]", 0, NULL},
        {"hello world", "%s", 1, "hello"},
        {"  tab\tx", "%s", 1, "tab"},
        {"abcdef", "%3s", 1, "abc"},
    };
    for (unsigned i = 0; i < sizeof(aSets) / sizeof(aSets[0]); i++) {
        /* Reset for each row, so that text left by the row before cannot pass for this row's
           result. */
        strcpy(sz, "unset");
        int iResult = sscanf(aSets[i].pszInput, aSets[i].pszFormat, sz);
        if (!CHECK_EQ(iResult, aSets[i].iResult))
            test_write(aSets[i].pszFormat), test_write(" <- format\n");
        if (aSets[i].pszStored)
            CHECK_STR(sz, aSets[i].pszStored);
    }

    /* Wide strings and characters from multibyte text. */
    wchar_t awc[8];
    CHECK_EQ(sscanf("wide x", "%ls", awc), 1);
    CHECK(awc[0] == L'w' && awc[3] == L'e' && awc[4] == 0);
    CHECK_EQ(sscanf("q", "%lc", awc), 1);
    CHECK(awc[0] == L'q');
}

static void check_directives(void)
{
    int i = 0, j = 0;
    CHECK_EQ(sscanf("a %b", "a%%b"), 0);
    CHECK_EQ(sscanf("5 %", "%d %%", &i), 1);
    CHECK_EQ(sscanf("5", "%d%", &i), 1);
    CHECK_EQ(sscanf("5", "%d%5", &i), 1);
    CHECK_EQ(sscanf("5y", "%d%y", &i), 1);     /* an unknown letter matches itself */
    /* The blank before the 'y' is skipped and "%y" assigns nothing, which leaves 6 for the second
       "%d" and a result of 2. */
    CHECK_EQ(sscanf("5 y6", "%d%y%d", &i, &j), 2);
    CHECK_EQ(j, 6);
    CHECK_EQ(sscanf("12:34", "%d:%d", &i, &j), 2);
    CHECK_EQ(sscanf("12;34", "%d:%d", &i, &j), 1);
    /* Input that ends after an assignment returns the count so far; only an end before the first
       conversion, as in the next check, gives -1. */
    CHECK_EQ(sscanf("12", "%d:%d", &i, &j), 1);
    CHECK_EQ(sscanf("", "x%d", &i), -1);
    CHECK_EQ(sscanf("5", "%0d", &i), 1);        /* a width of 0 is none */
}

/* ISO C's examples. */
static void check_iso_examples(void)
{
    int n, i;
    float x;
    char name[50];
    n = sscanf("25 54.32E-1 thompson", "%d%f%s", &i, &x, name);
    CHECK_EQ(n, 3);
    CHECK_EQ(i, 25);
    CHECK(x == 5.432f);
    CHECK_STR(name, "thompson");

    /* "%2d" takes 56, "%f" takes 789, "%*d" drops 0123 uncounted, and the set stops at the 'a'
       after 56. */
    n = sscanf("56789 0123 56a72", "%2d%f%*d %[0123456789]", &i, &x, name);
    CHECK_EQ(n, 3);
    CHECK_EQ(i, 56);
    CHECK(x == 789.0f);
    CHECK_STR(name, "56");

    float quant = 0;
    char units[21] = "", item[21] = "";
    n = sscanf("2 quarts of oil", "%f%20s of %20s", &quant, units, item);
    CHECK_EQ(n, 3);
    CHECK_STR(item, "oil");
    n = sscanf("-12.8degrees Celsius", "%f%20s of %20s", &quant, units, item);
    /* The number and "degrees" are stored, then the 'o' of "of" meets the 'C' of Celsius. The scan
       ends there, with item not reached. */
    CHECK_EQ(n, 2);
    CHECK_STR(units, "degrees");
    n = sscanf("lots of luck", "%f%20s of %20s", &quant, units, item);
    CHECK_EQ(n, 0);
    n = sscanf("10.0LBS\t of \t fertilizer", "%f%20s of %20s", &quant, units, item);
    CHECK_EQ(n, 3);
    CHECK_STR(units, "LBS");
    CHECK_STR(item, "fertilizer");
    n = sscanf("100ergs of energy", "%f%20s of %20s", &quant, units, item);
    CHECK_EQ(n, 0);

    int d1 = 0, d2 = 0, n1 = 0, n2 = 0, i2;
    /* The second "%d" finds the input at its end, but one value is already assigned, so the result
       is 1 and not -1. Both "%n" store 3, as neither consumes anything. */
    i2 = sscanf("123", "%d%n%n%d", &d1, &n1, &n2, &d2);
    CHECK_EQ(i2, 1);
    CHECK_EQ(n1, 3);
    CHECK_EQ(n2, 3);
}

/* The stream forms: across refills of a small buffer, after pushed-back
   bytes, and what is left for the next read. */
static void check_streams(void)
{
    CHECK(write_file("fmt_in.txt", "  123 456.5 word\nrest", 21));
    FILE *pf = fopen("fmt_in.txt", "rb");
    CHECK(pf != NULL);
    if (!pf)
        return;
    /* Three bytes make the fields straddle refills: the first block holds "  1" and the next "23
       ". The array is static because the stream uses it until fclose, and setvbuf has to come
       before the first read. */
    static char achBuf[3];
    setvbuf(pf, achBuf, _IOFBF, sizeof(achBuf));
    int i = 0;
    double d = 0;
    char sz[16];
    CHECK_EQ(fscanf(pf, "%d%lf%15s", &i, &d, sz), 3);
    CHECK_EQ(i, 123);
    CHECK(d == 456.5);
    CHECK_STR(sz, "word");
    CHECK_EQ(fgetc(pf), '\n');
    CHECK_EQ(fgetc(pf), 'r');
    /* A pushed-back byte is read first and given back there. */
    CHECK_EQ(ungetc('x', pf), 'x');
    CHECK_EQ(fscanf(pf, "%d", &i), 0);
    CHECK_EQ(fgetc(pf), 'x');
    CHECK_EQ(fgetc(pf), 'e');
    CHECK_EQ(fscanf(pf, "%2s", sz), 1);
    CHECK_STR(sz, "st");
    /* Nothing but the end of the file is left, so this is an input failure and the end-of-file
       flag is set. */
    CHECK_EQ(fscanf(pf, "%d", &i), -1);
    CHECK(feof(pf));
    fclose(pf);

    /* Unbuffered: each byte a read of its own, one given back. */
    CHECK(write_file("fmt_in2.txt", "42;x", 4));
    pf = fopen("fmt_in2.txt", "rb");
    setvbuf(pf, NULL, _IONBF, 0);
    CHECK_EQ(fscanf(pf, "%d", &i), 1);
    CHECK_EQ(i, 42);
    /* Reading 42 has to take the ';' to see that the number is over; were it not given back, this
       would return 'x'. */
    CHECK_EQ(fgetc(pf), ';');
    fclose(pf);
}

/* "%ls" that ends inside an incomplete character gives its bytes back even
   when a refill of the buffer came in between. */
static void check_incomplete_give_back(void)
{
    if (!setlocale(LC_CTYPE, "ja_JP.IBM-943")) {
        test_write("no multibyte locale here: the give-back check is left out\n");
        return;
    }
    /* The blank also ends the hexadecimal escape in the literal. With a three-byte buffer the
       first block is 'a', 'b', 0x81, and the blank arrives only with the next one. */
    CHECK(write_file("fmt_in3.txt", "ab\x81 x", 5));
    FILE *pf = fopen("fmt_in3.txt", "rb");
    static char achBuf[3];
    setvbuf(pf, achBuf, _IOFBF, sizeof(achBuf));
    wchar_t awc[8];
    CHECK_EQ(fscanf(pf, "%ls", awc), 1);
    CHECK(awc[0] == L'a' && awc[1] == L'b' && awc[2] == 0);
    /* Both 0x81 and the blank go back, but after the refill only the blank lies in the buffer.
       Simply stepping _ptr back twice would put it before _buffer. */
    CHECK(pf->_ptr >= pf->_buffer);
    CHECK_EQ(fgetc(pf), 0x81);
    CHECK_EQ(fgetc(pf), ' ');
    CHECK_EQ(fgetc(pf), 'x');
    fclose(pf);
    /* A lone lead byte at the end of the format is no reason to read past it. */
    static const char achFmt[] = {'a', (char)0x81, '\0', '%', 'd', '\0'};
    int i = -1;
    /* If the lead byte swallowed the terminator, scanning would go on to the "%d" behind it, meet
       the end of the input and return -1 instead of 0. */
    CHECK_EQ(sscanf("a\x81", achFmt, &i), 0);
    CHECK_EQ(i, -1);
    setlocale(LC_CTYPE, "C");
}

int main(void)
{
    /* The stream checks create their files by relative names, so the drive is entered before
       anything runs. Without it the whole test is skipped, the string checks included. */
    if (!enter_drive())
        return test_skip("no J: drive");
    check_integers();
    check_floats();
    check_strings_and_sets();
    check_directives();
    check_iso_examples();
    check_streams();
    check_incomplete_give_back();
    return test_done();
}
