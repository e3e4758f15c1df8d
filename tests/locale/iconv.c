/* iconv's own rules: the names it opens, the invalid descriptor, a null input, substitution, exact progress when the output fills, and texts on both sides of the scratch buffer's stack size. */
#include <errno.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"

#define ERR ((size_t)-1)

static const struct {
    const char *pszTo, *pszFrom;
    int fOpens;
} s_aNames[] = {
    {"cp850", "UTF-8", 1},
    {"IBM-850", "UTF8", 1},
    {"ISO-8859-1", "IBM-437", 1},
    {"UCS-2BE", "UCS-2LE", 1},
    {"EUC-JP", "IBM-943", 1},
    {"UTF-8", "SYSTEM", 1},
    {"UTF-8", "no-such-set", 0},
    {"IBM-99999", "UTF-8", 0},
    {"UTF-8", "", 1},           /* the process's code page */
    {"UTF-8", "IBM-1200@endian=sideways", 0},
};

/* One call with everything shown: result, errno, bytes taken and made. */
struct call {
    const char *pszTo, *pszFrom;
    const char *pchIn;
    size_t cbIn, cbRoom;
    size_t rcWant;
    int iErrWant;
    size_t cbTakenWant;
    const char *pchOutWant;
    size_t cbOutWant;
};

static const struct call s_aCalls[] = {
    /* a character the target lacks is substituted and counted */
    {"IBM-437", "UTF-8", "a\xe2\x82\xac" "b", 5, 16, 1, 0, 5, "a\x1a" "b", 3},
    /* a character beyond UCS-2 is one unit 0xFFFF, counted */
    {"UCS-2LE", "UTF-8", "\xf0\x9f\x98\x80", 4, 16, 1, 0, 4, "\xff\xff", 2},
    /* the output is filled only with whole characters; the input moves
       over exactly what reached it */
    {"IBM-943", "UTF-8", "\xe6\x97\xa5\xe6\x9c\xac", 6, 3, ERR, E2BIG, 3, "\x93\xfa", 2},
    {"IBM-850", "UTF-8", "\xc3\xa9\xc3\xa9", 4, 1, ERR, E2BIG, 2, "\x82", 1},
    {"UTF-8", "IBM-850", "\x82\x82", 2, 3, ERR, E2BIG, 1, "\xc3\xa9", 2},
    {"UTF-8", "IBM-850", "\x82", 1, 0, ERR, E2BIG, 0, "", 0},
    /* invalid and incomplete input: the input stays at the sequence, what
       came before it is written */
    {"IBM-850", "UTF-8", "ab\xff" "c", 4, 16, ERR, EILSEQ, 2, "ab", 2},
    {"IBM-850", "UTF-8", "ab\xc3", 3, 16, ERR, EINVAL, 2, "ab", 2},
    /* an invalid sequence after the output is full: the full output wins */
    {"IBM-850", "UTF-8", "ab\xff", 3, 1, ERR, E2BIG, 1, "a", 1},
    /* NUL is converted like any character */
    {"IBM-850", "UTF-8", "a\0b", 3, 16, 0, 0, 3, "a\0b", 3},
    {"UTF-8", "IBM-850", "", 0, 16, 0, 0, 0, "", 0},
};

static void check_call(const struct call *p)
{
    iconv_t cd = iconv_open(p->pszTo, p->pszFrom);
    CHECK(cd != (iconv_t)-1);
    if (cd == (iconv_t)-1)
        return;
    char achOut[32];
    memset(achOut, 0x55, sizeof(achOut));
    char *pchIn = (char *)p->pchIn, *pchOut = achOut;
    size_t cbIn = p->cbIn, cbOut = p->cbRoom;
    errno = 0;
    size_t rc = iconv(cd, &pchIn, &cbIn, &pchOut, &cbOut);
    CHECK_EQ(rc, p->rcWant);
    if (p->rcWant == ERR)
        CHECK_EQ(errno, p->iErrWant);
    CHECK_EQ((size_t)(pchIn - p->pchIn), p->cbTakenWant);
    CHECK_EQ(cbIn, p->cbIn - p->cbTakenWant);
    CHECK_EQ((size_t)(pchOut - achOut), p->cbOutWant);
    CHECK_EQ(cbOut, p->cbRoom - p->cbOutWant);
    CHECK_MEM(achOut, p->pchOutWant, p->cbOutWant);
    CHECK_EQ((unsigned char)achOut[p->cbOutWant], 0x55);
    CHECK_EQ(iconv_close(cd), 0);
}

/* A text of cb bytes of two-byte UTF-8 characters and ASCII around the
   stack size of the scratch buffer: whole, then into a room one byte
   short. */
static void check_size(size_t cb)
{
    char *pchText = malloc(cb), *pchOut = malloc(cb), *pchWant = malloc(cb);
    size_t cbWant = 0;
    for (size_t i = 0; i < cb;) {
        if (i % 5 == 0 && i + 1 < cb) {
            pchText[i++] = '\xc3';
            pchText[i++] = '\xa4';      /* a-umlaut, 0x84 in IBM-850 */
            pchWant[cbWant++] = '\x84';
        } else {
            pchText[i] = (char)('a' + i % 26);
            pchWant[cbWant++] = pchText[i++];
        }
    }
    iconv_t cd = iconv_open("IBM-850", "UTF-8");
    char *pchIn = pchText, *pchO = pchOut;
    size_t cbIn = cb, cbOut = cb;
    CHECK_EQ(iconv(cd, &pchIn, &cbIn, &pchO, &cbOut), 0);
    CHECK_EQ(cbIn, 0);
    CHECK_EQ((size_t)(pchO - pchOut), cbWant);
    CHECK_MEM(pchOut, pchWant, cbWant);

    pchIn = pchText, pchO = pchOut, cbIn = cb, cbOut = cbWant - 1;
    errno = 0;
    CHECK_EQ(iconv(cd, &pchIn, &cbIn, &pchO, &cbOut), ERR);
    CHECK_EQ(errno, E2BIG);
    CHECK_EQ(cbOut, 0);
    /* the rest of the input converts to exactly the last character */
    size_t cbRest = cbIn;
    CHECK(cbRest == 1 || cbRest == 2);
    char achLast[4];
    char *pchL = achLast;
    size_t cbL = sizeof(achLast);
    CHECK_EQ(iconv(cd, &pchIn, &cbIn, &pchL, &cbL), 0);
    CHECK_EQ(pchL - achLast, 1);
    CHECK_EQ(achLast[0], pchWant[cbWant - 1]);
    iconv_close(cd);
    free(pchText);
    free(pchOut);
    free(pchWant);
}

int main(void)
{
    for (unsigned i = 0; i < sizeof(s_aNames) / sizeof(s_aNames[0]); i++) {
        errno = 0;
        iconv_t cd = iconv_open(s_aNames[i].pszTo, s_aNames[i].pszFrom);
        CHECK_EQ(cd != (iconv_t)-1, s_aNames[i].fOpens);
        if (cd == (iconv_t)-1)
            CHECK_EQ(errno, EINVAL);
        else
            CHECK_EQ(iconv_close(cd), 0);
    }

    /* the invalid descriptor */
    char ach[8], *pchIn = (char *)"a", *pchOut = ach;
    size_t cbIn = 1, cbOut = sizeof(ach);
    errno = 0;
    CHECK_EQ(iconv((iconv_t)-1, &pchIn, &cbIn, &pchOut, &cbOut), ERR);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(iconv_close((iconv_t)-1), 0);
    CHECK_EQ(iconv_close(NULL), 0);

    /* no input: 0, nothing written, nothing moved, with or without output */
    iconv_t cd = iconv_open("UTF-8", "IBM-850");
    char *pchNull = NULL;
    CHECK_EQ(iconv(cd, NULL, NULL, NULL, NULL), 0);
    CHECK_EQ(iconv(cd, &pchNull, &cbIn, &pchOut, &cbOut), 0);
    CHECK(pchOut == ach);
    CHECK_EQ(cbOut, sizeof(ach));
    CHECK_EQ(cbIn, 1);
    iconv_close(cd);

    for (unsigned i = 0; i < sizeof(s_aCalls) / sizeof(s_aCalls[0]); i++)
        check_call(&s_aCalls[i]);

    static const size_t s_acb[] = {7, 1023, 1024, 1025, 2000, 70000};
    for (unsigned i = 0; i < sizeof(s_acb) / sizeof(s_acb[0]); i++)
        check_size(s_acb[i]);

    /* several descriptors open at once, closed out of order */
    iconv_t acd[4];
    for (unsigned i = 0; i < 4; i++)
        acd[i] = iconv_open("UTF-8", i & 1 ? "IBM-437" : "IBM-850");
    CHECK_EQ(iconv_close(acd[1]), 0);
    CHECK_EQ(iconv_close(acd[3]), 0);
    pchIn = (char *)"\x9b", cbIn = 1, pchOut = ach, cbOut = sizeof(ach);
    CHECK_EQ(iconv(acd[2], &pchIn, &cbIn, &pchOut, &cbOut), 0);
    CHECK_MEM(ach, "\xc3\xb8", 2);     /* o-slash in IBM-850 */
    CHECK_EQ(iconv_close(acd[0]), 0);
    CHECK_EQ(iconv_close(acd[2]), 0);
    return test_done();
}
