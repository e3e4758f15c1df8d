/* setlocale from several threads at once: every call builds on its own and
   the commits follow one another, so that afterwards the LC_ALL name is the
   one of the six categories as they are, each category's record is the one
   its name says, and nothing was freed twice on the way. */
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"

#define CTHREADS 4
#define CROUNDS 200

/* What each thread asks for in turn, a category and a locale; LC_ALL rows
   set all six, composites only some. */
static const struct {
    int iCategory;
    const char *pszLocale;
} s_aCalls[] = {
    {LC_ALL, "de_DE.UTF-8"},
    {LC_CTYPE, "ja_JP.IBM-943"},
    {LC_TIME, "fr_FR"},
    {LC_ALL, "C"},
    {LC_MONETARY, "en_US@euro"},
    {LC_ALL, "LC_CTYPE=de_DE;LC_COLLATE=en_GB;LC_MESSAGES=ja_JP.UTF-8;"},
    {LC_NUMERIC, "de_DE"},
    {LC_ALL, "en_US"},
    {LC_COLLATE, "ja_JP.IBM-943"},
    {LC_ALL, "xx_YY"},   /* fails and changes nothing */
};

static const char *const s_apszCategory[] = {"LC_COLLATE", "LC_CTYPE", "LC_NUMERIC",
                                             "LC_MONETARY", "LC_TIME", "LC_MESSAGES"};

static volatile unsigned g_acFailed[CTHREADS];
static unsigned g_cDone;

static void thread_main(void *pv)
{
    unsigned iThread = (unsigned)pv;
    for (unsigned iRound = 0; iRound < CROUNDS; iRound++) {
        unsigned i = (iRound + iThread * 3) % (sizeof(s_aCalls) / sizeof(s_aCalls[0]));
        char *psz = setlocale(s_aCalls[i].iCategory, s_aCalls[i].pszLocale);
        /* Only the unknown locale may fail. */
        if (!psz != !strcmp(s_aCalls[i].pszLocale, "xx_YY"))
            g_acFailed[iThread]++;
    }
    __atomic_add_fetch(&g_cDone, 1, __ATOMIC_RELEASE);
}

int main(void)
{
    for (unsigned i = 0; i < CTHREADS; i++)
        CHECK(_beginthread(thread_main, NULL, 256 * 1024, (void *)i) > 0);
    /* A thread that has ended may be gone before it is waited for: wait
       for each to say it is done. */
    while (__atomic_load_n(&g_cDone, __ATOMIC_ACQUIRE) < CTHREADS)
        DosSleep(1);
    for (unsigned i = 0; i < CTHREADS; i++)
        CHECK_EQ(g_acFailed[i], 0);

    /* The LC_ALL name agrees with the categories: the one name of all of
       them, or the composite of each. */
    char aszNames[6][64];
    int fSame = 1;
    for (int i = 0; i < 6; i++) {
        const char *psz = setlocale(i, NULL);
        CHECK(psz != NULL && strlen(psz) < sizeof(aszNames[i]));
        strcpy(aszNames[i], psz ? psz : "");
        fSame &= !strcmp(aszNames[i], aszNames[0]);
    }
    char szAll[512] = "";
    if (fSame)
        strcpy(szAll, aszNames[0]);
    else
        for (int i = 0; i < 6; i++)
            strcat(strcat(strcat(strcat(szAll, s_apszCategory[i]), "="), aszNames[i]), ";");
    char *pszAll = setlocale(LC_ALL, NULL);
    CHECK_STR(pszAll, szAll);

    /* The character record is the one LC_CTYPE names. */
    static const struct {
        const char *pszPrefix;
        const char *pszCodeSet;
        size_t cbMax;
    } s_aCtype[] = {
        {"de_DE.UTF-8", "UTF-8", 3}, {"ja_JP.IBM-943", "IBM-943", 2}, {"de_DE.IBM-850", "IBM-850", 1},
        {"en_US.IBM-850", "IBM-850", 1}, {"C", "US-ASCII", 1},
    };
    int fKnown = 0;
    for (unsigned i = 0; i < sizeof(s_aCtype) / sizeof(s_aCtype[0]); i++)
        if (!strcmp(aszNames[LC_CTYPE], s_aCtype[i].pszPrefix)) {
            fKnown = 1;
            CHECK_STR(nl_langinfo(CODESET), s_aCtype[i].pszCodeSet);
            CHECK_EQ(MB_CUR_MAX, s_aCtype[i].cbMax);
        }
    if (!CHECK(fKnown))
        test_write(aszNames[LC_CTYPE]), test_write(" (unexpected LC_CTYPE)\n");

    /* The name given back restores the same locale, and "C" after it. */
    CHECK(setlocale(LC_ALL, szAll) != NULL);
    CHECK_STR(setlocale(LC_ALL, NULL), szAll);
    CHECK_STR(setlocale(LC_ALL, "C"), "C");
    CHECK_EQ(MB_CUR_MAX, 1);
    return test_done();
}
