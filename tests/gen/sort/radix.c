/* radixsort and sradixsort: byte-string order against strcmp, translation tables and descending order, stability, errors. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"
#include "sortgen.h"

/* Sorts arrays of string pointers with radixsort and sradixsort and compares the text with what
   qsort and strcmp give. make_strings refills one text buffer and the pointer array before each
   generated run, and check_order then sorts a copy of the pointers for reference and the originals
   with the function under test. The direction flag read by the comparison must agree with the
   translation table passed to the sort. Stability, a different end byte and refused arguments
   follow. */
#define NSTR 5000
/* A string has at most 10 characters and an end byte, so 12 bytes for each are enough. */
static unsigned char g_abText[NSTR * 12];
static const unsigned char *g_ap[NSTR], *g_apRef[NSTR];
static int g_fDescending;

static int cmp_str(const void *pv1, const void *pv2)
{
    /* The elements are pointers, hence the extra indirection. strcmp compares bytes as unsigned
       char, so bytes above 127 sort high here too. */
    int r = strcmp(*(const char *const *)pv1, *(const char *const *)pv2);
    return g_fDescending ? -r : r;
}

/* Strings over a small alphabet with long shared prefixes and duplicates,
   so that piles of every size and prefixes of each other occur. */
static int make_strings(unsigned cAlpha)
{
    unsigned char *pb = g_abText;
    int i;
    for (i = 0; i < NSTR; i++) {
        unsigned cch = (unsigned)(rnd() % 11), j;
        /* Strings are laid out in index order, so a lower address means an earlier input position;
           the stability test depends on this. */
        g_ap[i] = pb;
        for (j = 0; j < cch; j++)
            *pb++ = (unsigned char)(j < 3 && (i & 1) ? 'a' : 1 + rnd() % cAlpha + (cAlpha < 200 ? 'a' - 1 : 0));
        *pb++ = 0;
    }
    return NSTR;
}

typedef int FNRADIX(const unsigned char **, int, const unsigned char *, unsigned);

static void check_order(FNRADIX *pfn, const char *pszName, int n, const unsigned char *pabTable)
{
    int i;
    /* The copy must be taken first, because the function under test reorders g_ap itself. */
    for (i = 0; i < n; i++)
        g_apRef[i] = g_ap[i];
    qsort(g_apRef, (size_t)n, sizeof(g_apRef[0]), cmp_str);
    CHECK_EQ(pfn(g_ap, n, pabTable, 0), 0);
    /* Text is compared rather than pointers, since qsort may leave equal strings in a different
       order. */
    for (i = 0; i < n; i++)
        if (!CHECK_STR((const char *)g_ap[i], (const char *)g_apRef[i])) {
            test_write("    in ");
            test_write(pszName);
            test_write("\n");
            break;
        }
}

int main(void)
{
    static const int an[] = {0, 1, 2, 19, 20, 21, 200, NSTR};
    static const unsigned acAlpha[] = {2, 5, 26, 255};
    unsigned char abDesc[256];
    unsigned iN, iA;
    int i;

    /* 'a' (97) maps to 158 and 'b' to 157, so 'b' comes first. With the end byte highest, "ab"
       precedes "a", as it does under the negated strcmp. */
    for (i = 0; i < 256; i++)
        abDesc[i] = (unsigned char)(255 - i);   /* the end byte 0 becomes 255 */

    for (iA = 0; iA < sizeof(acAlpha) / sizeof(acAlpha[0]); iA++)
        for (iN = 0; iN < sizeof(an) / sizeof(an[0]); iN++) {
            make_strings(acAlpha[iA]);
            /* The previous round left the flag at 1, and the next two calls pass no table. */
            g_fDescending = 0;
            check_order(radixsort, "radixsort", an[iN], NULL);
            /* New strings are needed because the last call left g_ap sorted. */
            make_strings(acAlpha[iA]);
            check_order(sradixsort, "sradixsort", an[iN], NULL);
            make_strings(acAlpha[iA]);
            g_fDescending = 1;
            check_order(radixsort, "radixsort descending", an[iN], abDesc);
            make_strings(acAlpha[iA]);
            check_order(sradixsort, "sradixsort descending", an[iN], abDesc);
        }

    /* Stable: equal strings at distinct addresses keep their order. */
    {
        static const int anS[] = {5, 19, 20, 1000, NSTR};
        for (iN = 0; iN < sizeof(anS) / sizeof(anS[0]); iN++) {
            int n = anS[iN];
            make_strings(2);
            CHECK_EQ(sradixsort(g_ap, n, NULL, 0), 0);
            for (i = 1; i < n; i++) {
                int r = strcmp((const char *)g_ap[i - 1], (const char *)g_ap[i]);
                if (!CHECK(r < 0 || (r == 0 && g_ap[i - 1] < g_ap[i])))
                    break;
            }
        }
    }

    /* Another end byte: strings end at '/', the other bytes keep their order. */
    {
        static const char *const apszIn[] = {"b/x", "a/", "ab/", "/", "a\x01/", "\x7f/", "b/"};
        /* The end byte ranks below all others, so "a/" precedes "a\x01/" although '/' is greater
           than 1. "b/x" and "b/" are equal up to the end byte and keep their input order. */
        static const char *const apszOut[] = {"/", "a/", "a\x01/", "ab/", "b/x", "b/", "\x7f/"};
        const unsigned char *ap[7];
        for (i = 0; i < 7; i++)
            ap[i] = (const unsigned char *)apszIn[i];
        CHECK_EQ(sradixsort(ap, 7, NULL, '/'), 0);
        for (i = 0; i < 7; i++)
            CHECK_STR((const char *)ap[i], apszOut[i]);
    }

    /* A table must send the end byte to 0 or 255. */
    {
        unsigned char abBad[256];
        const unsigned char *ap[2] = {(const unsigned char *)"b", (const unsigned char *)"a"};
        for (i = 0; i < 256; i++)
            abBad[i] = (unsigned char)i;
        /* The end byte 0 now maps to 7, neither the lowest nor the highest value. */
        abBad[0] = 7;
        errno = 0;
        CHECK_EQ(radixsort(ap, 2, abBad, 0), -1);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK_EQ(sradixsort(ap, 2, abBad, 0), -1);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        /* 256 does not fit in a byte, so no string could end with it. */
        CHECK_EQ(radixsort(ap, 2, NULL, 256), -1);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK_EQ(radixsort(ap, -1, NULL, 0), -1);
        CHECK_EQ(errno, EINVAL);
        /* The pair began in descending order, so "b" still in front shows that no refused call
           sorted it. */
        CHECK_STR((const char *)ap[0], "b");
    }
    return test_done();
}
