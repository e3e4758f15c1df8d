/* The system's alias files (run with the Unix root at the fixtures' root): locale aliases by case-insensitive name, comments, one-word and over-long lines, and the canonical names of code sets that decide the output character set. */
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"

#define FX "intl_fx"

static const struct {
    const char *pszLanguage, *pszWant;
} s_aAliases[] = {
    {"deutsch", "Hallo"},
    {"DEUTSCH", "Hallo"},
    {"francais", "Bonjour"},
    {"oneword", "Hello"},
    /* the first 400 bytes of a line are its entry, the rest is skipped */
    {"longalias", "Bonjour"},
    {"bogus", "Hello"},
    {"afterlong", "Hallo"},
    {"#commented", "Hello"},
    {"nosuchalias", "Hello"},
    {"nosuchalias:deutsch", "Hallo"},
};

int main(void)
{
    if (access("/@unixroot/usr/locale/locale.alias", 0))
        return test_skip("the alias fixtures are missing");
    CHECK(setlocale(LC_ALL, "de_DE.UTF-8") != NULL);
    bindtextdomain("app", FX);
    bindtextdomain("latin", FX);
    for (unsigned i = 0; i < sizeof(s_aAliases) / sizeof(s_aAliases[0]); i++) {
        setenv("LANGUAGE", s_aAliases[i].pszLanguage, 1);
        _nl_msg_cat_cntr++;
        CHECK_STR(dgettext("app", "Hello"), s_aAliases[i].pszWant);
    }
    unsetenv("LANGUAGE");

    static const struct {
        const char *pszLocale, *pszWant;
    } s_aCharsets[] = {
        {"de_DE.IBM-850", "Gr\xfc\xdf" "e"},        /* IBM-850 is named ISO-8859-1 */
        {"de_DE.IBM-437", "Gr\xc3\xbc\xc3\x9f" "e"}, /* and IBM-437 UTF-8 */
        {"de_DE.ISO8859-1", "Gr\xfc\xdf" "e"},
    };
    for (unsigned i = 0; i < sizeof(s_aCharsets) / sizeof(s_aCharsets[0]); i++) {
        CHECK(setlocale(LC_ALL, s_aCharsets[i].pszLocale) != NULL);
        CHECK_STR(dgettext("latin", "Gruss"), s_aCharsets[i].pszWant);
    }
    return test_done();
}
