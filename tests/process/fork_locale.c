/*
 * The locale and iconv across fork(): the conversion and locale objects
 * behind them do not survive the re-execution, so the child makes its own.
 * Whatever the parent's locale and its open iconv descriptors answered
 * before the fork, the child's answer the same, and its changes stay its
 * own.
 */
#include "harness.h"
#include "fork_child.h"
#include <iconv.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>
#include <wctype.h>

/* What the locale answers: compared before and after the fork. */
struct Answers {
    char szLocale[256];
    wchar_t wc;                 /* mbrtowc of a two-byte character */
    size_t cbChar;
    wint_t wcUpper;
    int iColl;                  /* sign of strcoll("\xc3\xa4", "b") */
    char szMonth[32];           /* strftime %B of March */
    char achConv[8];            /* iconv of the character to IBM-850 */
    size_t cbConv;
};

static int sign(int i) { return (i > 0) - (i < 0); }

static void answer(struct Answers *p, iconv_t cd)
{
    memset(p, 0, sizeof(*p));
    strncpy(p->szLocale, setlocale(LC_ALL, NULL), sizeof(p->szLocale) - 1);
    mbstate_t st;
    memset(&st, 0, sizeof(st));
    p->cbChar = mbrtowc(&p->wc, "\xc3\xa4", 2, &st);
    p->wcUpper = towupper(p->wc);
    p->iColl = sign(strcoll("\xc3\xa4", "b"));
    struct tm tm;
    memset(&tm, 0, sizeof(tm));
    tm.tm_mon = 2;
    strftime(p->szMonth, sizeof(p->szMonth), "%B", &tm);
    char achIn[] = "\xc3\xa4", *pchIn = achIn, *pchOut = p->achConv;
    size_t cbIn = 2, cbOut = sizeof(p->achConv);
    p->cbConv = iconv(cd, &pchIn, &cbIn, &pchOut, &cbOut);
    p->cbConv = p->cbConv == (size_t)-1 ? (size_t)-1 : sizeof(p->achConv) - cbOut;
}

int main(void)
{
    if (!CHECK(setlocale(LC_ALL, "de_DE.UTF-8") != NULL))
        return test_done();
    iconv_t cd = iconv_open("IBM-850", "UTF-8");
    if (!CHECK(cd != (iconv_t)-1))
        return test_done();
    struct Answers before;
    answer(&before, cd);
    CHECK_EQ(before.cbChar, 2);
    CHECK_EQ(before.wc, 0xe4);
    CHECK_EQ(before.wcUpper, 0xc4);
    CHECK_EQ(before.cbConv, 1);
    CHECK_EQ((unsigned char)before.achConv[0], 0x84);

    int pid = fork();
    if (pid == 0) {
        unsigned fBad = 0;
        struct Answers after;
        answer(&after, cd);
        CHILD_CHECK(0, !strcmp(after.szLocale, before.szLocale));
        CHILD_CHECK(1, after.cbChar == before.cbChar && after.wc == before.wc);
        CHILD_CHECK(2, after.wcUpper == before.wcUpper);
        CHILD_CHECK(3, after.iColl == before.iColl);
        CHILD_CHECK(4, !strcmp(after.szMonth, before.szMonth));
        CHILD_CHECK(5, after.cbConv == before.cbConv && !memcmp(after.achConv, before.achConv, after.cbConv));
        /* New descriptors work, the inherited one closes. */
        iconv_t cd2 = iconv_open("UTF-8", "IBM-850");
        CHILD_CHECK(6, cd2 != (iconv_t)-1 && iconv_close(cd2) == 0);
        CHILD_CHECK(7, iconv_close(cd) == 0);
        /* The child's own change of locale. */
        CHILD_CHECK(8, setlocale(LC_ALL, "C") != NULL && mblen("\xc3\xa4", 2) == 1);
        _exit((int)fBad);
    }
    CHECK_EQ(childCode(pid), 0);
    /* The parent keeps its locale and its descriptor. */
    struct Answers again;
    answer(&again, cd);
    CHECK_STR(again.szLocale, before.szLocale);
    CHECK_EQ(again.wc, before.wc);
    CHECK_EQ(again.cbConv, before.cbConv);
    CHECK_EQ(iconv_close(cd), 0);
    return test_done();
}
