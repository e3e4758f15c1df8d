/* strerror, strerror_r and strsignal. */
#include <string.h>
#include <errno.h>
#include "strtest.h"

/* Looks up error and signal numbers, inside and outside the known range, and compares the
   resulting texts exactly. The error tests also check errno, which they clear before each call so
   that a value left by an earlier one cannot decide the check. The three tests are independent of
   each other. */
static void test_strerror(void)
{
    static const struct {
        int iErr;
        const char *pszWant;
    } s_a[] = {
        {0, "Error 0"},
        {1, "Operation not permitted"},
        {EINVAL, "Invalid argument"},
        {ERANGE, "Result too large"},
        {88, "Programming error"},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        errno = 0;
        CHECK_STR(strerror(s_a[i].iErr), s_a[i].pszWant);
        CHECK_EQ(errno, 0);
    }
    static const struct {
        int iErr;
        const char *pszWant;
    } s_aUnknown[] = {
        {89, "Unknown error 89"},
        {-1, "Unknown error -1"},
        {(int)0x80000000, "Unknown error -2147483648"},
        {2147483647, "Unknown error 2147483647"},
    };
    for (unsigned i = 0; i < sizeof(s_aUnknown) / sizeof(s_aUnknown[0]); i++) {
        errno = 0;
        /* An unknown number still yields a text as well as EINVAL. The lowest int is among the
           rows because its magnitude does not fit in an int, so negating it before formatting
           would overflow. */
        CHECK_STR(strerror(s_aUnknown[i].iErr), s_aUnknown[i].pszWant);
        CHECK_EQ(errno, EINVAL);
    }
}

static void test_strerror_r(void)
{
    const char *pszMsg = "Operation not permitted";   /* 23 characters */
    static const struct {
        unsigned cb;
        int iRet, iErrno;
        unsigned cchStored;   /* characters before the NUL */
    } s_a[] = {
        {64, 0, 0, 23},
        {24, 0, 0, 23},
        {23, -1, ERANGE, 22},   /* one byte too small */
        {1, -1, ERANGE, 0},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ach[64];
        memset(ach, '#', sizeof(ach));
        errno = 0;
        /* The 23 characters need 24 bytes with the NUL. A size of 23 therefore fails but still
           stores 22 characters and a NUL, and a size of 1 stores the NUL alone. */
        CHECK_EQ(strerror_r(1, ach, s_a[i].cb), s_a[i].iRet);
        CHECK_EQ(errno, s_a[i].iErrno);
        CHECK_MEM(ach, pszMsg, s_a[i].cchStored);
        CHECK_EQ(ach[s_a[i].cchStored], '\0');
    }
    char ach[8];
    memset(ach, '#', sizeof(ach));
    errno = 0;
    /* With a size of 0 there is no room even for the NUL. */
    CHECK_EQ(strerror_r(1, ach, 0), -1);
    CHECK_EQ(errno, ERANGE);
    CHECK_EQ(ach[0], '#');   /* nothing stored */
    static const int s_aiBad[] = {-1, 89, 1000};
    for (unsigned i = 0; i < sizeof(s_aiBad) / sizeof(s_aiBad[0]); i++) {
        errno = 0;
        /* Eight bytes are too few for a text like "Unknown error 89", yet EINVAL is expected
           rather than ERANGE. */
        CHECK_EQ(strerror_r(s_aiBad[i], ach, sizeof(ach)), -1);
        CHECK_EQ(errno, EINVAL);
    }
}

static void test_strsignal(void)
{
    static const struct {
        int iSig;
        const char *pszWant;
    } s_a[] = {
        {0, "Signal 0"},
        {1, "Hangup"},
        {11, "Segmentation fault"},
        {32, "Ctrl-Break"},
        {63, "Real time signal 30"},
        {64, "Unknown signal: 64"},
        {-1, "Unknown signal: -1"},
        {1000, "Unknown signal: 1000"},
    };
    /* Real time signals are numbered from 33, so 63 reads as 63 - 33 = 30, and 64 is the first
       number past the known ones. */
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        CHECK_STR(strsignal(s_a[i].iSig), s_a[i].pszWant);
}

int main(void)
{
    test_strerror();
    test_strerror_r();
    test_strsignal();
    return test_done();
}
