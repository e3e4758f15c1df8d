/* The translation functions on catalogues written by the host's msgfmt: both byte orders and the form without a hash table, system-dependent strings, plurals, conversion to the output character set, the locale list and the variants of a locale name, bindings, the default domain and the cache. */
#include <errno.h>
#include <libintl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"

#define FX "intl_fx"

/* CHECK_STR that also shows the case and what came back. */
static void expect(const char *pszGot, const char *pszWant, const char *pszCase)
{
    CHECK_STR(pszGot, pszWant);
    if (strcmp(pszGot, pszWant)) {
        test_write("  case ");
        test_write(pszCase);
        test_write(": got \"");
        test_write(pszGot);
        test_write("\"\n");
    }
}

struct lookup {
    const char *pszDomain, *pszMsgid;
    const char *pszWant;        /* NULL: the identifier itself */
};

/* The catalogue "app" in each of its forms gives the same answers. */
static const struct lookup s_aApp[] = {
    {"app", "Hello", "Hallo"},
    {"app", "Gruss", "Gr\xc3\xbc\xc3\x9f" "e"},
    {"app", "copied %llu bytes", "%llu Bytes kopiert"},
    {"app", "pointer %lx here", "Zeiger %lx hier"},
    {"app", "only the identifier", NULL},
    {"app", "not there", NULL},
    {"app", "Hell", NULL},              /* a prefix of an identifier */
    {"app", "Hello!", NULL},
    {"nodomain", "Hello", NULL},
};

static void check_lookups(const struct lookup *pa, unsigned c)
{
    for (unsigned i = 0; i < c; i++) {
        const char *psz = dgettext(pa[i].pszDomain, pa[i].pszMsgid);
        expect(psz, pa[i].pszWant ? pa[i].pszWant : pa[i].pszMsgid, pa[i].pszMsgid);
        if (!pa[i].pszWant)
            CHECK(psz == pa[i].pszMsgid);
    }
}

static void check_app_forms(void)
{
    static const char *const s_apszDirs[] = {FX, FX "/big", FX "/nohash"};
    for (unsigned i = 0; i < 3; i++) {
        CHECK_STR(bindtextdomain("app", s_apszDirs[i]), s_apszDirs[i]);
        check_lookups(s_aApp, sizeof(s_aApp) / sizeof(s_aApp[0]));
        static const struct {
            unsigned long n;
            const char *pszWant;
        } s_aN[] = {{0, "Dateien"}, {1, "Datei"}, {2, "Dateien"}, {1000000, "Dateien"}};
        for (unsigned k = 0; k < 4; k++)
            CHECK_STR(dngettext("app", "file", "files", s_aN[k].n), s_aN[k].pszWant);
        /* untranslated: the identifier for 1, the plural for the rest */
        CHECK_STR(dngettext("app", "dog", "dogs", 1), "dog");
        CHECK_STR(dngettext("app", "dog", "dogs", 0), "dogs");
        CHECK_STR(dngettext("app", "dog", "dogs", 7), "dogs");
    }
}

/* Conversion of a catalogue's text to the output character set. */
static void check_conversion(void)
{
    bindtextdomain("latin", FX);
    bindtextdomain("odd", FX);
    static const struct {
        const char *pszLocale, *pszDomain, *pszCodeset, *pszWant;
    } s_a[] = {
        {"de_DE.UTF-8", "latin", NULL, "Gr\xc3\xbc\xc3\x9f" "e"},
        {"de_DE.IBM-850", "latin", NULL, "Gr\x81\xe1" "e"},
        {"de_DE.IBM-850", "app", NULL, "Gr\x81\xe1" "e"},
        {"de_DE.UTF-8", "latin", "IBM-850", "Gr\x81\xe1" "e"},
        {"de_DE.UTF-8", "latin", "ISO-8859-1", "Gr\xfc\xdf" "e"},
        {"de_DE.UTF-8", "app", "ISO-8859-1", "Gr\xfc\xdf" "e"},
        /* a set the conversion does not know: the text as it is */
        {"de_DE.UTF-8", "odd", NULL, "Gr\xfc\xdf" "e"},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK(setlocale(LC_ALL, s_a[i].pszLocale) != NULL);
        if (s_a[i].pszCodeset)
            CHECK_STR(bind_textdomain_codeset(s_a[i].pszDomain, s_a[i].pszCodeset), s_a[i].pszCodeset);
        expect(dgettext(s_a[i].pszDomain, "Gruss"), s_a[i].pszWant, s_a[i].pszLocale);
    }
    /* converted text longer than a pool block, and many short ones after
       it, each whole */
    CHECK(setlocale(LC_ALL, "de_DE.IBM-850") != NULL);
    bindtextdomain("long", FX);
    const char *pszLong = dgettext("long", "long");
    CHECK_EQ(strlen(pszLong), 3000);
    CHECK_EQ(strspn(pszLong, "\x81"), 3000);
    for (unsigned iPass = 0; iPass < 2; iPass++)
        for (unsigned i = 1; i <= 400; i++) {
            char szId[16], szWant[16];
            sprintf(szId, "m%u", i);
            sprintf(szWant, "\x84%u", i);
            expect(dgettext("long", szId), szWant, szId);
        }
    CHECK_EQ(strspn(dgettext("long", "long"), "\x81"), 3000);
    /* back to the locale's set for the rest */
    bind_textdomain_codeset("app", "UTF-8");
    setlocale(LC_ALL, "de_DE.UTF-8");
}

/* LANGUAGE and the variants of a locale name. */
static void check_search(void)
{
    bindtextdomain("variant", FX);
    static const struct {
        const char *pszLocale, *pszLanguage, *pszDomain, *pszMsgid, *pszWant;
    } s_a[] = {
        {"de_DE.UTF-8", "fr:de", "app", "Hello", "Bonjour"},
        {"de_DE.UTF-8", "fr:de", "app", "Gruss", "Gr\xc3\xbc\xc3\x9f" "e"},
        {"de_DE.UTF-8", "de:fr", "app", "Hello", "Hallo"},
        {"de_DE.UTF-8", "de:fr", "app", "only French", "seulement"},
        {"de_DE.UTF-8", "::fr", "app", "Hello", "Bonjour"},
        {"de_DE.UTF-8", "C:fr", "app", "Hello", "Hello"},
        {"de_DE.UTF-8", "xx:POSIX:de", "app", "Hello", "Hello"},
        /* LANGUAGE is not looked at in the "C" locale */
        {"C", "de:fr", "app", "Hello", "Hello"},
        {"de_DE.UTF-8", "", "app", "Hello", "Hallo"},
        /* the most specific variant first, the general ones after */
        {"de_DE.UTF-8", "", "variant", "which", "de_DE"},
        {"de_DE.UTF-8", "de_DE.ISO-8859-1@euro", "variant", "which", "de_DE@euro"},
        {"de_DE.UTF-8", "de_AT.UTF-8", "variant", "which", "de"},
        {"de_DE.UTF-8", "de_DE.ISO-8859-1@euro", "variant", "general", "from de"},
        {"de_DE.UTF-8", "en_US", "variant", "which", "which"},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK(setlocale(LC_ALL, s_a[i].pszLocale) != NULL);
        setenv("LANGUAGE", s_a[i].pszLanguage, 1);
        _nl_msg_cat_cntr++;     /* what a program does after changing LANGUAGE */
        expect(dgettext(s_a[i].pszDomain, s_a[i].pszMsgid), s_a[i].pszWant, s_a[i].pszLanguage);
    }
    unsetenv("LANGUAGE");
    setlocale(LC_ALL, "de_DE.UTF-8");
}

static void check_bindings(void)
{
    /* no binding: the default directory, and no binding is made */
    CHECK_STR(bindtextdomain("nobound", NULL), "/@unixroot/usr/locale");
    CHECK(bind_textdomain_codeset("nobound", NULL) == NULL);
    CHECK(bindtextdomain(NULL, "x") == NULL);
    CHECK(bindtextdomain("", "x") == NULL);

    int c0 = _nl_msg_cat_cntr;
    CHECK_STR(bindtextdomain("app", FX), FX);
    int c1 = _nl_msg_cat_cntr;
    CHECK_STR(bindtextdomain("app", FX), FX);       /* the same again: no change */
    CHECK_EQ(_nl_msg_cat_cntr, c1);
    CHECK(c1 >= c0);
    CHECK_STR(bind_textdomain_codeset("app", "IBM-437"), "IBM-437");
    CHECK(_nl_msg_cat_cntr > c1);
    CHECK_STR(bind_textdomain_codeset("app", NULL), "IBM-437");
    CHECK_STR(dgettext("app", "Gruss"), "Gr\x81\xe1" "e");
    bind_textdomain_codeset("app", "UTF-8");

    /* a binding made by its code set alone has the default directory */
    CHECK_STR(bind_textdomain_codeset("onlyset", "UTF-8"), "UTF-8");
    CHECK_STR(bindtextdomain("onlyset", NULL), "/@unixroot/usr/locale");

    /* an absolute directory */
    char szDir[512];
    CHECK(getcwd(szDir, sizeof(szDir) - 16) != NULL);
    strcat(szDir, "/" FX);
    CHECK_STR(bindtextdomain("app", szDir), szDir);
    CHECK_STR(dgettext("app", "Hello"), "Hallo");
    bindtextdomain("app", "no-such-dir");
    CHECK_STR(dgettext("app", "Hello"), "Hello");
    bindtextdomain("app", FX);
}

static void check_default_domain(void)
{
    CHECK_STR(textdomain(NULL), "messages");
    CHECK_STR(gettext("Hello"), "Hello");
    int c = _nl_msg_cat_cntr;
    CHECK_STR(textdomain("app"), "app");
    CHECK(_nl_msg_cat_cntr != c);
    CHECK_STR(textdomain(NULL), "app");
    CHECK_STR(gettext("Hello"), "Hallo");
    CHECK_STR(ngettext("file", "files", 1), "Datei");
    CHECK_STR(dcgettext(NULL, "Hello", LC_MESSAGES), "Hallo");
    CHECK_STR(dcngettext(NULL, "file", "files", 3, LC_MESSAGES), "Dateien");
    /* another category's catalogue directory: none there */
    CHECK_STR(dcgettext(NULL, "Hello", LC_TIME), "Hello");
    /* a cached identifier is looked up again in the new default domain */
    CHECK_STR(textdomain("messages"), "messages");
    CHECK_STR(gettext("Hello"), "Hello");
    CHECK_STR(textdomain(""), "messages");
    CHECK_STR(textdomain("app"), "app");
    CHECK_STR(gettext("Hello"), "Hallo");
    /* a change of locale too, "C" included */
    setlocale(LC_MESSAGES, "C");
    CHECK_STR(gettext("Hello"), "Hello");
    setlocale(LC_MESSAGES, "de_DE.UTF-8");
    CHECK_STR(gettext("Hello"), "Hallo");
    CHECK(gettext(NULL) == NULL);
    /* errno is the caller's, found or not */
    errno = 1234;
    gettext("Hello");
    gettext("never seen");
    dgettext("nodomain", "x");
    CHECK_EQ(errno, 1234);
}

int main(void)
{
    if (access(FX "/plural.count", 0))
        return test_skip("the catalogue fixtures are missing");
    CHECK(setlocale(LC_ALL, "de_DE.UTF-8") != NULL);
    check_app_forms();
    bindtextdomain("app", FX);
    check_conversion();
    check_search();
    check_bindings();
    check_default_domain();
    return test_done();
}
