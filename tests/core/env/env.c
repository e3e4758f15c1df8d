/* The environment functions: getenv, setenv, putenv, unsetenv and the numeric _getenv forms. */
#include <os2.h>
#include <errno.h>
#include <stdlib.h>
#include "harness.h"

/* The asm labels name the library's symbols exactly. Some tests point environ at arrays of their
   own, and must put the saved pointer back before they return so that later tests see the process
   environment again. */
extern char **environ __asm__("_std_environ");
extern char **_org_environ __asm__("_org_environ");

/* Counts the entries for a name, both "NAME=value" and a bare "NAME". getenv shows just one match,
   so duplicates can only be seen this way. A null environ counts as 0. */
static int count(const char *pszName)
{
    int c = 0, i;
    unsigned cch = 0;
    while (pszName[cch])
        cch++;
    for (i = 0; environ && environ[i]; i++) {
        unsigned j = 0;
        /* Stops at the first difference, the end of the entry included, so a short entry is not
           read past its terminator. */
        while (j < cch && environ[i][j] == pszName[j])
            j++;
        /* The character after the name decides: for "A", the entry "AB=1" matches one character
           but is not counted. */
        if (j == cch && (environ[i][cch] == '=' || !environ[i][cch]))
            c++;
    }
    return c;
}

static void testSetenv(void)
{
    /* The rows build on each other and must stay in order: the second expects the "b" that the
       first one stored, and the third shows that an empty value still counts as set. */
    static const struct {
        const char *pszName, *pszValue;
        int         fOverwrite;
        const char *pszExpect;      /* getenv afterwards */
    } aCases[] = {
        {"A", "=b", 1, "b"},
        {"A", "c", 0, "b"},         /* exists, no overwrite */
        {"A", "", 1, ""},
        {"NEW1", "v", 0, "v"},
        {"A", "==x", 1, "=x"},      /* only one "=" goes */
    };
    unsigned i;
    for (i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        CHECK_EQ(setenv(aCases[i].pszName, aCases[i].pszValue, aCases[i].fOverwrite), 0);
        CHECK_STR(getenv(aCases[i].pszName), aCases[i].pszExpect);
    }
    CHECK_EQ(count("A"), 1);

    /* Invalid names. */
    {
        static const char *const apszBad[] = {0, "", "A=B", "="};
        for (i = 0; i < sizeof(apszBad) / sizeof(apszBad[0]); i++) {
            /* Cleared before each call, so that an EINVAL left by the previous one cannot pass for
               a new one. */
            errno = 0;
            CHECK_EQ(setenv(apszBad[i], "x", 1), -1);
            CHECK_EQ(errno, EINVAL);
            errno = 0;
            CHECK_EQ(unsetenv(apszBad[i]), -1);
            CHECK_EQ(errno, EINVAL);
        }
        errno = 0;
        /* A null value is an error, not a request to remove the name. */
        CHECK_EQ(setenv("OK", 0, 1), -1);
        CHECK_EQ(errno, EINVAL);
    }
}

static void testInPlace(void)
{
    char *pszOld, *pszNew;
    CHECK_EQ(setenv("INPLACE", "longvalue", 1), 0);
    pszOld = getenv("INPLACE");
    CHECK_EQ(setenv("INPLACE", "short", 1), 0);
    /* "short" fits into the room of "longvalue", so the string is overwritten and the pointer
       stays the same. "muchlongervalue" does not fit and gets a new string. */
    CHECK(getenv("INPLACE") == pszOld);
    CHECK_STR(pszOld, "short");
    CHECK_EQ(setenv("INPLACE", "muchlongervalue", 1), 0);
    pszNew = getenv("INPLACE");
    CHECK(pszNew != pszOld);
    CHECK_STR(pszNew, "muchlongervalue");
    CHECK_STR(pszOld, "short");         /* old strings are never freed */
    CHECK_EQ(count("INPLACE"), 1);

    /* A putenv string belongs to the caller and may be read-only. */
    CHECK_EQ(putenv((char *)"LITERAL=a long literal value"), 0);
    /* "x" would fit over the literal, but writing there could fault. setenv has to tell its own
       strings from those given to putenv and make a new one here. */
    CHECK_EQ(setenv("LITERAL", "x", 1), 0);
    CHECK_STR(getenv("LITERAL"), "x");
    CHECK_EQ(count("LITERAL"), 1);
}

static void testPutenv(void)
{
    /* Static, because environ keeps pointing at these arrays after putenv returns. */
    static char szP1[] = "PUT=1", szP2[] = "PUT=2", szBare[] = "PUT";
    static char szDup1[] = "DUP=1", szDup2[] = "DUP=2", szDup3[] = "DUP";
    CHECK_EQ(putenv(szP1), 0);
    CHECK(getenv("PUT") == szP1 + 4);   /* used in place */
    CHECK_EQ(putenv(szP2), 0);
    CHECK(getenv("PUT") == szP2 + 4);
    CHECK_EQ(count("PUT"), 1);
    /* Index 4 is the first character after "PUT=", so the change shows in getenv without another
       call. */
    szP2[4] = '9';
    CHECK_STR(getenv("PUT"), "9");
    CHECK_EQ(putenv(szBare), 0);        /* no "=": removes the name */
    CHECK(getenv("PUT") == 0);
    CHECK_EQ(count("PUT"), 0);
    errno = 0;
    CHECK_EQ(putenv(0), -1);
    CHECK_EQ(errno, EINVAL);

    /* A bare "NAME" entry is seen by the changing functions, never by getenv. */
    {
        static char *apszOwn[] = {szDup1, szDup3, szDup2, 0, 0};
        char **papszSaved = environ;
        environ = apszOwn;
        CHECK(getenv("DUP") == szDup1 + 4);
        CHECK_EQ(unsetenv("DUP"), 0);
        /* One call removes all three entries, the bare one in the middle included. */
        CHECK(environ[0] == 0);
        CHECK_EQ(unsetenv("DUP"), 0);   /* nothing left: still fine */
        apszOwn[0] = szDup3;
        apszOwn[1] = 0;
        CHECK(getenv("DUP") == 0);
        environ = papszSaved;
    }
}

/* The program's own environ array is copied when it grows, never reallocated. */
static void testOwnArray(void)
{
    static char szX[] = "X=1", szY[] = "Y=2";
    static char *apszOwn[] = {szX, szY, 0};
    char **papszSaved = environ;
    environ = apszOwn;
    /* The array has room for two entries and its terminator, so a third entry has to go into a new
       array while apszOwn stays untouched. */
    CHECK_EQ(setenv("Z", "3", 1), 0);
    CHECK(environ != apszOwn);
    CHECK(apszOwn[0] == szX && apszOwn[1] == szY && apszOwn[2] == 0);
    CHECK_STR(getenv("X"), "1");
    CHECK_STR(getenv("Y"), "2");
    CHECK_STR(getenv("Z"), "3");
    CHECK(environ[3] == 0);
    CHECK_EQ(putenv(szX), 0);
    /* A null environ acts as an empty environment: lookups find nothing, removal succeeds, and
       setenv starts a new array with one entry and a terminator. */
    environ = 0;
    CHECK(getenv("X") == 0);
    CHECK_EQ(unsetenv("X"), 0);
    CHECK_EQ(setenv("ONLY", "1", 0), 0);
    CHECK(environ && environ[0] && !environ[1]);
    CHECK_STR(getenv("ONLY"), "1");
    environ = papszSaved;
    CHECK(_org_environ != 0);
}

static void testNumbers(void)
{
    /* A suffix scales by powers of 1024, so "4k" gives 4 * 1024 = 4096. Leading blanks are
       accepted, trailing ones are not, and a value that overflows long long is an error. */
    static const struct {
        const char *pszValue;
        int         rc;
        long long   ll;
    } aCases[] = {
        {"4k", 0, 4096},       {"4K", 0, 4096},      {"0x10", 0, 16},     {"010", 0, 8},
        {"  -3", 0, -3},       {"2m", 0, 2097152},   {"1G", 0, 1073741824}, {"3t", 0, 3298534883328ll},
        {"12kb", -1, 0},       {"k", -1, 0},         {"", -1, 0},         {"12 ", -1, 0},
        {"12x", -1, 0},        {"9223372036854775807k", -1, 0},
    };
    unsigned i;
    long long ll;
    int iv;
    long lv;
    for (i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        CHECK_EQ(setenv("NUM", aCases[i].pszValue, 1), 0);
        /* The marker values show that a failing call leaves the caller's variable alone. */
        ll = 12345;
        CHECK_EQ(_getenv_longlong("NUM", &ll), aCases[i].rc);
        CHECK_EQ(ll, aCases[i].rc ? 12345 : aCases[i].ll);
        iv = 777;
        CHECK_EQ(_getenv_int("NUM", &iv), aCases[i].rc);
        /* The narrower forms cut the value down without an error: "3t" is 3 * 2^40, whose low 32
           bits are 0, so int gets 0 with rc 0. */
        CHECK_EQ(iv, aCases[i].rc ? 777 : (int)aCases[i].ll);
        lv = 888;
        CHECK_EQ(_getenv_long("NUM", &lv), aCases[i].rc);
        CHECK_EQ(lv, aCases[i].rc ? 888 : (long)aCases[i].ll);
    }
    CHECK_EQ(unsetenv("NUM"), 0);
    iv = 5;
    CHECK_EQ(_getenv_int("NUM", &iv), -1);
    CHECK_EQ(iv, 5);
}

int main(void)
{
    CHECK(getenv(0) == 0);
    testSetenv();
    testInPlace();
    testPutenv();
    testOwnArray();
    testNumbers();
    return test_done();
}
