/* getsubopt, strtoimax, strtoumax and hsearch against the host's C library, where the two agree: suboption lists
   without blanks or empty items, numbers with digits in every radix, FIND and ENTER over a key set. */
#include <inttypes.h>
#include <errno.h>
#include <search.h>
#include <stdlib.h>
#include <string.h>
#include "compare.h"

/* Runs fixed inputs through the library functions and prints every result instead of checking it,
   so the verdict comes from comparing two outputs and main returns 0 whatever was printed.
   Pointers are printed only as offsets, stored numbers or an "old" mark, which keeps addresses out
   of the text. The three parts run in a fixed order and share no data. */
static void subopts(void)
{
    static char *const s_apszTokens[] = {"ro", "rw", "rsize", "wsize", "noac", "", NULL};
    static const char *const s_apszLists[] = {
        "ro,rsize=8192", "rw,wsize=4096,noac", "rsize=", "rsize==1,ro", "noac=x=y,rw", "ro", "rsize=8192,ro,rw",
    };
    unsigned i;
    for (i = 0; i < sizeof(s_apszLists) / sizeof(s_apszLists[0]); i++) {
        /* getsubopt cuts the list up in place, so it works on a copy; p moves on with each call.
           "ro,rsize=8192" gives token 0 at offset 3, then token 2 at offset 13. */
        char ach[64], *p = ach, *pszValue;
        strcpy(ach, s_apszLists[i]);
        while (*p) {
            int iTok = getsubopt(&p, s_apszTokens, &pszValue);
            out_int(iTok), out_str(" "), out_str(pszValue), out_str(" "), out_int(p - ach), out_nl();
        }
    }
}

static void numbers(void)
{
    static const char *const s_apsz[] = {
        "0", "1", "-1", "+1", "  42", "\t\n\v\f\r 7x", "9223372036854775807", "9223372036854775808",
        "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
        "-18446744073709551615", "-18446744073709551616", "99999999999999999999999999", "0x7fffffffffffffff",
        "0x8000000000000000", "0xffffffffffffffff", "0x10000000000000000", "-0x1", "0X1aB", "0777", "08", "0b101",
        "zz", "ZZzz", "1e5", "  -0", "12345678901234567890123", "-000000000000000000000009",
    };
    static const int s_aiBases[] = {0, 2, 8, 10, 16, 36};
    unsigned i, k;
    for (i = 0; i < sizeof(s_apsz) / sizeof(s_apsz[0]); i++)
        for (k = 0; k < sizeof(s_aiBases) / sizeof(s_aiBases[0]); k++) {
            char *pEnd;
            intmax_t ll;
            uintmax_t ull;
            /* Texts without a digit of the radix are where the two libraries differ. */
            const char *p = s_apsz[i];
            int iBase = s_aiBases[k];
            /* A trial call for the skip below: "0x7fffffffffffffff" in radix 10 stops at the x and
               is left out, while radix 16 keeps it. */
            strtoumax(p, &pEnd, iBase);
            if (pEnd == p || (*pEnd == 'x' || *pEnd == 'X'))
                continue;
            /* Success leaves errno alone, and the trial call may have set ERANGE, so it is cleared
               before each call that is printed. */
            errno = 0;
            ll = strtoimax(p, &pEnd, iBase);
            out_int(ll), out_str(" "), out_int(errno), out_str(" "), out_int(pEnd - p), out_str(" ");
            errno = 0;
            ull = strtoumax(p, &pEnd, iBase);
            out_uint(ull), out_str(" "), out_int(errno), out_str(" "), out_int(pEnd - p), out_nl();
        }
}

static void hashTable(void)
{
    /* The table keeps the key pointers, so each key needs a row of its own that lasts. */
    static char s_ach[1200][8];
    unsigned i;
    hcreate(4000);
    for (i = 0; i < 1200; i++) {
        ENTRY e, *pe;
        /* The product wraps at 32 bits and the top ten remain: i = 1 gives 632, spelled "kiya" by
           the base 26 digits 8, 24, 0, lowest first. */
        unsigned u = i * 2654435761u >> 22;         /* 0..1023: repeats among them */
        s_ach[i][0] = 'k', s_ach[i][1] = (char)('a' + u % 26), s_ach[i][2] = (char)('a' + u / 26 % 26);
        s_ach[i][3] = (char)('a' + u / 676), s_ach[i][4] = '\0';
        e.key = s_ach[i], e.data = (void *)(size_t)i;
        /* Every third key is only looked up. i = 0 searches an empty table and prints -1. */
        pe = hsearch(e, i % 3 ? ENTER : FIND);
        /* A foreign key pointer means an earlier row with the same text made the entry, and the
           data printed is that row's number. */
        out_int(pe ? (long long)(size_t)pe->data : -1), out_str(pe && pe->key != s_ach[i] ? " old" : ""), out_nl();
    }
}

int main(void)
{
    subopts();
    numbers();
    hashTable();
    return 0;
}
