/* getsubopt with blanks, empty items and unknown names, suboptarg; strtoimax and strtoumax where no digit follows:
   EINVAL, 0 and the end at the text (a bare "0x" among them), bad radixes. */
#include <errno.h>
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"

/* One call as text: "index name value offset", "-" for NULL, "_" for an empty name. */
static void step(char *psz, int iTok, const char *pszValue, long lOffset)
{
    /* The digits are written backwards from the end, and pn stops on the first one. lOffset must
       not be negative. */
    char ach[12], *pn = ach + sizeof(ach) - 1;
    *pn = '\0';
    /* The test comes last so that an offset of 0 still yields "0". */
    do
        *--pn = (char)('0' + lOffset % 10);
    while ((lOffset /= 10) != 0);
    /* Any index above 0 prints as 1, which is enough for the two names in subopts. */
    strcpy(psz, iTok < 0 ? "-1 " : iTok == 0 ? "0 " : "1 ");
    /* suboptarg is a global left by the latest getsubopt call, so step has to run before the next
       one. */
    strcat(psz, suboptarg ? (*suboptarg ? suboptarg : "_") : "-");
    strcat(psz, " ");
    strcat(psz, pszValue ? pszValue : "-");
    strcat(psz, " ");
    strcat(psz, pn);
}

static void subopts(void)
{
    static char *const s_apszTokens[] = {"ro", "rsize", NULL};
    static const struct {
        const char *pszList;
        /* Unused places are NULL and end the loop over the steps. A last "-1 - -" step shows that
           a call at the end of the list stays there. */
        const char *apszSteps[5];
    } s_a[] = {
        {"ro,rsize=8192", {"0 ro - 3", "1 rsize 8192 13", "-1 - - 13"}},
        {" ,\t ro  rsize=1\t,,x", {"0 ro - 8", "1 rsize 1 18", "-1 x - 19", "-1 - - 19"}},
        {"rsize=a b", {"1 rsize a 8", "-1 b - 9"}},
        {"", {"-1 - - 0"}},
        {", \t", {"-1 - - 3"}},
        {"=5", {"-1 _ 5 2"}},
    };
    unsigned i, k;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        /* getsubopt writes into the list, so the constant text is copied first. */
        char ach[64], *p = ach;
        strcpy(ach, s_a[i].pszList);
        for (k = 0; k < 5 && s_a[i].apszSteps[k]; k++) {
            /* The start value is not NULL, so a "-" in the result proves that the call stored NULL
               itself. */
            char achGot[64], *pszValue = (char *)1;
            int iTok = getsubopt(&p, s_apszTokens, &pszValue);
            step(achGot, iTok, pszValue, (long)(p - ach));
            if (!CHECK_STR(achGot, s_a[i].apszSteps[k])) {
                test_write("    list \"");
                test_write(s_a[i].pszList);
                test_write("\"\n");
            }
        }
    }
    /* First a valid pointer to a NULL list, then no pointer at all; both give -1. */
    char *pNull = NULL, *pszValue = (char *)1;
    CHECK_EQ(getsubopt(&pNull, s_apszTokens, &pszValue), -1);
    CHECK(pszValue == NULL);
    CHECK_EQ(getsubopt(NULL, s_apszTokens, &pszValue), -1);
}

static void numbers(void)
{
    static const struct {
        const char *psz;
        int iBase;
        long long llWant;
        int iErrno;
        /* Counted from the start of the text, sign and prefix included: "0x1f" ends at 4. Without
           a conversion it is 0, even after the blanks of "  0x". */
        int cchEnd;
    } s_a[] = {
        {"0x", 16, 0, EINVAL, 0},
        {"  0x", 0, 0, EINVAL, 0},
        {"-0xg", 16, 0, EINVAL, 0},
        {"", 10, 0, EINVAL, 0},
        {"  +", 10, 0, EINVAL, 0},
        {"z", 10, 0, EINVAL, 0},
        {"12", 1, 0, EINVAL, 0},
        {"12", 37, 0, EINVAL, 0},
        {"12", -1, 0, EINVAL, 0},
        {"9223372036854775808", 10, 0x7fffffffffffffffLL, ERANGE, 19},
        {"-9223372036854775809", 10, -0x7fffffffffffffffLL - 1, ERANGE, 20},
        {"0x1f", 0, 31, 0, 4},
        {"017", 0, 15, 0, 3},
        {"08", 0, 0, 0, 1},
        {"z", 36, 35, 0, 1},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char *pEnd = (char *)1;
        /* The rows that succeed expect 0, and a successful call does not clear an older error. */
        errno = 0;
        /* The order matters: the first check makes the call, and the next two read the errno and
           pEnd it left. */
        if (!CHECK_EQ(strtoimax(s_a[i].psz, &pEnd, s_a[i].iBase), s_a[i].llWant) || !CHECK_EQ(errno, s_a[i].iErrno)
            || !CHECK_EQ(pEnd - s_a[i].psz, s_a[i].cchEnd)) {
            test_write("    text \"");
            test_write(s_a[i].psz);
            test_write("\"\n");
        }
        /* Only these rows hold for both functions; 9223372036854775808 overflows strtoimax but
           fits strtoumax. */
        if (s_a[i].iErrno == EINVAL) {
            errno = 0;
            pEnd = (char *)1;
            CHECK_EQ(strtoumax(s_a[i].psz, &pEnd, s_a[i].iBase), 0);
            CHECK_EQ(errno, EINVAL);
            CHECK(pEnd == s_a[i].psz);
        }
    }
    char *pEnd;
    errno = 0;
    /* The minus negates modulo 2^64, so -1 becomes the largest value without an error. */
    CHECK_EQ(strtoumax("-1", &pEnd, 10), 0xffffffffffffffffULL);
    CHECK_EQ(errno, 0);
    /* Here the digits alone exceed 64 bits. The clamped result equals the one above, and only
       errno tells them apart. */
    CHECK_EQ(strtoumax("-18446744073709551616", &pEnd, 10), 0xffffffffffffffffULL);
    CHECK_EQ(errno, ERANGE);
    CHECK_EQ(strtoimax("123", NULL, 10), 123);
}

int main(void)
{
    subopts();
    numbers();
    return test_done();
}
