/* Translations from several threads at once, each domain loaded, converted and cached while the others translate and a thread keeps changing a binding's code set: every answer is one of the right ones. */
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"

/* Six translator threads walk one table of messages from different starting points while a seventh
   switches the output code set of app. Mismatches are counted per thread, and main checks the
   counts once g_cDone shows that all have finished. The locale and directories are set before any
   thread starts. */
#define FX "intl_fx"
#define CTHREADS 6
#define CROUNDS 3000

/* Each thread writes only its own slot, the last being the rebinder's, so a plain increment is
   enough. */
static volatile unsigned g_acFailed[CTHREADS + 1];
static unsigned g_cDone;

static const struct {
    /* Either answer passes: for Gruss in app, 81 e1 in IBM-850 are the same two letters as c3 bc
       c3 9f in UTF-8. */
    const char *pszDomain, *pszMsgid, *pszWant1, *pszWant2;
} s_aCases[] = {
    {"app", "Hello", "Hallo", "Hallo"},
    {"app", "Gruss", "Gr\xc3\xbc\xc3\x9f" "e", "Gr\x81\xe1" "e"},
    {"latin", "Gruss", "Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e"},
    {"variant", "general", "from de", "from de"},
    {"plural3", "one", "form 0", "form 0"},
    {"app", "unknown", "unknown", "unknown"},
};
#define CCASES (sizeof(s_aCases) / sizeof(s_aCases[0]))

static void translator(void *pv)
{
    unsigned iThread = (unsigned)pv;
    for (unsigned iRound = 0; iRound < CROUNDS; iRound++) {
        unsigned i = (iRound + iThread) % CCASES;
        const char *psz = dgettext(s_aCases[i].pszDomain, s_aCases[i].pszMsgid);
        if (strcmp(psz, s_aCases[i].pszWant1) && strcmp(psz, s_aCases[i].pszWant2))
            g_acFailed[iThread]++;
        /* Case 0 comes up every sixth round; only thread 5 meets it in round 1, as (1 + 5) % 6 =
           0, and so asks for the singular. */
        if (!strcmp(s_aCases[i].pszDomain, "app") && i == 0) {
            const char *pszN = dngettext("app", "file", "files", iRound);
            if (strcmp(pszN, iRound == 1 ? "Datei" : "Dateien"))
                g_acFailed[iThread]++;
        }
    }
    /* Pairs with main's acquire load, which makes the failure counts visible there. */
    __atomic_add_fetch(&g_cDone, 1, __ATOMIC_RELEASE);
}

/* Switches "app" between two output sets (the second answer of each case). */
static void rebinder(void *pv)
{
    (void)pv;
    for (unsigned iRound = 0; iRound < CROUNDS / 10; iRound++) {
        const char *psz = bind_textdomain_codeset("app", iRound & 1 ? "IBM-850" : "UTF-8");
        if (!psz)
            g_acFailed[CTHREADS]++;
    }
    /* The loop's last round, 299, is odd and leaves IBM-850, while main's final check accepts
       UTF-8 only. */
    bind_textdomain_codeset("app", "UTF-8");
    __atomic_add_fetch(&g_cDone, 1, __ATOMIC_RELEASE);
}

int main(void)
{
    if (access(FX "/plural.count", 0))
        return test_skip("the catalogue fixtures are missing");
    CHECK(setlocale(LC_ALL, "de_DE.UTF-8") != NULL);
    static const char *const s_apszDomains[] = {"app", "latin", "variant", "plural3"};
    for (unsigned i = 0; i < 4; i++)
        bindtextdomain(s_apszDomains[i], FX);
    for (unsigned i = 0; i < CTHREADS; i++)
        CHECK(_beginthread(translator, NULL, 256 * 1024, (void *)i) > 0);
    CHECK(_beginthread(rebinder, NULL, 256 * 1024, NULL) > 0);
    while (__atomic_load_n(&g_cDone, __ATOMIC_ACQUIRE) < CTHREADS + 1)
        DosSleep(1);
    for (unsigned i = 0; i <= CTHREADS; i++)
        CHECK_EQ(g_acFailed[i], 0);
    CHECK_STR(dgettext("app", "Gruss"), "Gr\xc3\xbc\xc3\x9f" "e");
    return test_done();
}
