/* errno: the OS/2 return-code table, per-thread errno, and the pop-up setting. */
#include <os2.h>
#include <errno.h>
#include "harness.h"

unsigned __libc_native2errno(unsigned long rc);
int *_errno_fun(void);
/* These three return an OS/2 code, with NO_ERROR for success. Push also hands the former setting
   back through pfOld, for a later Pop. */
int __libc_OS2ErrorSet(unsigned fMode);
int __libc_OS2ErrorPush(unsigned *pfOld, unsigned fMode);
int __libc_OS2ErrorPop(unsigned fOld);

/* The mapping, one row per errno value: the codes as ranges. */
static const struct {
    int iErrNo;
    /* Decimal codes or inclusive ranges, separated by blanks. Any other character would stop
       expected() from advancing and make it loop forever. */
    const char *pszCodes;
} g_aMap[] = {
    {2, "2-3 15 18 82 110 123 125-127 187 203 253 317 329 333"},
    {3, "303 305 309"},
    {4, "95"},
    {5, "7 9 20-27 29-31 34-38 40-53 55-60 63-64 66-72 74-79 81 83-86 88 90-94 96-98 107 318-319 328"},
    {7, "111 316"},
    {8, "11 190-202 213-214"},
    {9, "6 114"},
    {10, "128-129 184 228"},
    {12, "8 100 103 106 113 152 290 311 334"},
    {13, "5 32-33 65 99 108 130 167 212 250-251 330-332"},
    {16, "16 54 142 148 170 231 287 301"},
    {17, "80 284-285"},
    {18, "17"},
    {24, "4 291"},
    {28, "28 39 61-62 112"},
    {29, "132"},
    {30, "19 73"},
    {32, "109"},
    {35, "89 164 232 324"},
    {45, "282"},
    {57, "233"},
    {60, "640"},
    {63, "206"},
};

/* Works out the errno for a code by parsing the rows until a range holds it. For 126, the item
   "125-127" of the first row matches and gives 2. Codes found in no row give EINVAL. */
static int expected(unsigned rc)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aMap) / sizeof(g_aMap[0]); i++) {
        const char *p = g_aMap[i].pszCodes;
        while (*p) {
            unsigned uFirst = 0, uLast;
            while (*p >= '0' && *p <= '9')
                uFirst = uFirst * 10 + (unsigned)(*p++ - '0');
            /* A single code is treated as a range of one, so "15" becomes 15 to 15. */
            uLast = uFirst;
            if (*p == '-') {
                p++;
                uLast = 0;
                while (*p >= '0' && *p <= '9')
                    uLast = uLast * 10 + (unsigned)(*p++ - '0');
            }
            if (rc >= uFirst && rc <= uLast)
                return g_aMap[i].iErrNo;
            while (*p == ' ')
                p++;
        }
    }
    return EINVAL;
}

static void test_table(void)
{
    /* Unlisted codes, and codes beyond the table. */
    static const unsigned long aulOutside[] = {0, 1, 87, 644, 645, 646, 1000, 65535, 0x7fffffff, 0xffffffff};
    unsigned rc, cBad = 0;
    for (rc = 0; rc <= 700; rc++)
        if ((int)__libc_native2errno(rc) != expected(rc)) {
            /* Only the first ten mismatches are reported one by one; cBad still counts the rest
               for the check after the loop. */
            if (cBad++ < 10)
                CHECK_EQ(__libc_native2errno(rc), expected(rc));
        }
    CHECK_EQ(cBad, 0);
    /* 0 gives EINVAL as well, so a caller has to test for NO_ERROR before mapping a code. */
    for (rc = 0; rc < sizeof(aulOutside) / sizeof(aulOutside[0]); rc++)
        CHECK_EQ(__libc_native2errno(aulOutside[rc]), EINVAL);
    /* A few well-known rows. */
    CHECK_EQ(__libc_native2errno(ERROR_FILE_NOT_FOUND), ENOENT);
    CHECK_EQ(__libc_native2errno(ERROR_SHARING_VIOLATION), EACCES);
    CHECK_EQ(__libc_native2errno(ERROR_INVALID_HANDLE), EBADF);
    CHECK_EQ(__libc_native2errno(ERROR_INTERRUPT), EINTR);
    CHECK_EQ(__libc_native2errno(ERROR_TIMEOUT), ETIMEDOUT);
}

/* errno of a thread that the library did not create. */
static volatile int g_iForeignRead, g_fForeignDone;
/* The pointer itself is volatile, since the other thread stores it. */
static int *volatile g_piForeign;

/* Sets errno on its own thread and leaves the value and its address for test_threads to compare. */
static void foreign_thread(ULONG ul)
{
    errno = 1234;
    g_piForeign = &errno;
    g_iForeignRead = errno;
    g_fForeignDone = 1;
}

static void test_threads(void)
{
    TID tid;
    errno = 77;
    CHECK(_errno() != 0);
    CHECK(_errno_fun() == _errno());
    CHECK_EQ(DosCreateThread(&tid, foreign_thread, 0, STACK_COMMITTED, 65536), NO_ERROR);
    /* The globals are read only after the thread has ended, so no further locking is needed. */
    CHECK_EQ(test_join(tid), NO_ERROR);
    CHECK(g_fForeignDone);
    CHECK_EQ(g_iForeignRead, 1234);
    /* The address belongs to a finished thread by now: compare it, but do not read through it. */
    CHECK(g_piForeign != _errno());
    CHECK_EQ(errno, 77);
}

static void test_popups(void)
{
    unsigned fOld = 12345, fOld2 = 12345;
    /* The remembered setting starts with both pop-up kinds enabled. */
    CHECK_EQ(__libc_OS2ErrorPush(&fOld, FERR_DISABLEHARDERR | FERR_DISABLEEXCEPTION), NO_ERROR);
    /* 1 is FERR_ENABLEHARDERR with the exception bit clear. This holds only if nothing in the
       process changed the setting earlier, so this push has to come first. */
    CHECK_EQ(fOld, 1);
    /* A failing DosError leaves the remembered setting as it was. */
    CHECK(__libc_OS2ErrorPush(&fOld2, 0x1234) != NO_ERROR);
    /* Even a failing push reports the former setting. The next push reports the same one, which
       shows that 0x1234 was not remembered. */
    CHECK_EQ(fOld2, FERR_DISABLEHARDERR | FERR_DISABLEEXCEPTION);
    CHECK(__libc_OS2ErrorPush(&fOld2, FERR_ENABLEHARDERR) == NO_ERROR);
    CHECK_EQ(fOld2, FERR_DISABLEHARDERR | FERR_DISABLEEXCEPTION);
    CHECK_EQ(__libc_OS2ErrorPop(fOld), NO_ERROR);
    CHECK_EQ(__libc_OS2ErrorPush(&fOld2, fOld), NO_ERROR);
    CHECK_EQ(fOld2, 1);
    CHECK(__libc_OS2ErrorSet(0xffff) != NO_ERROR);
}

int main(void)
{
    test_table();
    test_threads();
    test_popups();
    return test_done();
}
