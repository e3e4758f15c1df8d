/* Secure mode: a process whose effective user differs from its real one passes over the entries of LANGUAGE that name a path, and one whose ids agree takes them.  Run twice, with the argument "secure" after seteuid and without. */
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"

#define FX "intl_fx"

static const struct {
    const char *pszLanguage;
    const char *pszPlain, *pszSecure;
} s_aCases[] = {
    {"../" FX "/de:fr", "Hallo", "Bonjour"},
    {"..\\" FX "\\de:fr", "Hallo", "Bonjour"},
    {"de:fr", "Hallo", "Hallo"},
    {"fr", "Bonjour", "Bonjour"},
};

int main(int argc, char **argv)
{
    if (access(FX "/plural.count", 0))
        return test_skip("the catalogue fixtures are missing");
    int fSecure = argc > 1 && !strcmp(argv[1], "secure");
    /* decided at the first translation, so before it */
    if (fSecure) {
        CHECK_EQ(seteuid(100), 0);
        CHECK(getuid() != geteuid());
    }
    CHECK(setlocale(LC_ALL, "de_DE.UTF-8") != NULL);
    bindtextdomain("app", FX);
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        setenv("LANGUAGE", s_aCases[i].pszLanguage, 1);
        _nl_msg_cat_cntr++;
        CHECK_STR(dgettext("app", "Hello"), fSecure ? s_aCases[i].pszSecure : s_aCases[i].pszPlain);
    }
    return test_done();
}
