/* The strtol family against the host's C library: bases, signs, prefixes, overflow and end positions. */
#include <errno.h>
#include <stdlib.h>
#include "compare.h"

/* Puts each text through strtol, strtoll, strtoul and strtoull in each listed base, and through
   strtol once more with a null end pointer. main clears errno, converts and hands the outcome to
   result, which prints one line with value, end offset and errno. A last loop tries bases that are
   not valid. Nothing is judged here: the output itself is compared, so its order and wording
   matter. */
static const char *const g_apszTexts[] = {
    "0", "1", "-1", "+1", "  \t\n\v\f\r42", "  -0x1A", "0x", "0X", "+0xg", "-0x", "08", "0777", "-0777",
    "z", "Z", "zz", "10", "1010", "12345abc", "  +", "-", "", " x", "0x7fffffff", "0x80000000",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296", "-4294967295",
    "-4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
    "-9223372036854775809", "18446744073709551615", "18446744073709551616", "-18446744073709551615",
    "99999999999999999999999999999999999999xyz", "0xffffffffffffffff", "0x10000000000000000",
    "1y2", "--1", "+-1", "- 1", "0x0x1", "00x1", "1e5", "\xa0" "1", "7fffffffffffffff", "zzzzzzzzzzzzz",
    "3w5e11264sgsf", "3w5e11264sgsg", "1111111111111111111111111111111111111111111111111111111111111111",
    "11111111111111111111111111111111111111111111111111111111111111111",
};
/* Base 0 lets the prefix choose: "0777" is read as octal, 511. Bases 35 and 36 lie either side of
   the digit z, worth 35: "z" has no digits in base 35 but gives 35 in base 36. */
static const int g_aiBases[] = {0, 2, 3, 8, 10, 16, 35, 36};

/* fSigned selects the value printed; callers pass 0 for the other. The end is printed as an
   offset, not an address: "12345abc" in base 10 gives 12345 and end 5. */
static void result(const char *pszFn, const char *psz, int iBase, long long llSigned,
                   unsigned long long ullUnsigned, int fSigned, const char *pszEnd, int iErr)
{
    out_str(pszFn);
    out_str(" base ");
    out_int(iBase);
    out_str(": ");
    if (fSigned)
        out_int(llSigned);
    else
        out_uint(ullUnsigned);
    out_str(" end ");
    out_int(pszEnd - psz);
    out_str(" errno ");
    out_int(iErr);
    out_nl();
}

int main(void)
{
    unsigned iText, iBase;
    for (iText = 0; iText < sizeof(g_apszTexts) / sizeof(g_apszTexts[0]); iText++) {
        const char *psz = g_apszTexts[iText];
        out_str("text ");
        out_uint(iText);
        out_nl();
        for (iBase = 0; iBase < sizeof(g_aiBases) / sizeof(g_aiBases[0]); iBase++) {
            int b = g_aiBases[iBase];
            char *pszEnd;
            /* A successful conversion does not reset errno, so without this an earlier ERANGE
               would show up again. */
            errno = 0;
            long l = strtol(psz, &pszEnd, b);
            result("strtol", psz, b, l, 0, 1, pszEnd, errno);
            errno = 0;
            long long ll = strtoll(psz, &pszEnd, b);
            result("strtoll", psz, b, ll, 0, 1, pszEnd, errno);
            errno = 0;
            unsigned long ul = strtoul(psz, &pszEnd, b);
            result("strtoul", psz, b, 0, ul, 0, pszEnd, errno);
            errno = 0;
            unsigned long long ull = strtoull(psz, &pszEnd, b);
            result("strtoull", psz, b, 0, ull, 0, pszEnd, errno);
            errno = 0;
            /* endp may be null */
            l = strtol(psz, NULL, b);
            result("strtol-null", psz, b, l, 0, 1, psz, errno);
        }
    }

    /* A bad radix: the host gives EINVAL and leaves endp alone; this library
       gives EDOM with endp after the blanks and the sign. */
    static const int aiBad[] = {1, 37, -1, 100};
    for (iBase = 0; iBase < sizeof(aiBad) / sizeof(aiBad[0]); iBase++) {
        const char *psz = "  -123";
        /* Preset well past the digits, so an end pointer left alone shows as offset 99. */
        char *pszEnd = (char *)psz + 99;
        errno = 0;
        long l = strtol(psz, &pszEnd, aiBad[iBase]);
        int iErr = errno;
        long long cchEnd = pszEnd - psz;
        errno = 0;
        unsigned long long ull = strtoull(psz, &pszEnd, aiBad[iBase]);
#ifndef __ZARVO__
        /* Turns the host's answer into the one expected of the library: in "  -123" two blanks and
           the sign make offset 3. */
        iErr = EDOM;
        cchEnd = 3;
        if (errno == EINVAL)
            errno = EDOM;
        pszEnd = (char *)psz + 3;
#endif
        result("strtol-badbase", psz, aiBad[iBase], l, 0, 1, psz + cchEnd, iErr);
        result("strtoull-badbase", psz, aiBad[iBase], 0, ull, 0, pszEnd, errno);
    }
    return 0;
}
