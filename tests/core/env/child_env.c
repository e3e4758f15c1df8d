/* Environment changes as a child started with DosExecPgm sees them. */
#include <os2.h>
#include <stdlib.h>
#include "harness.h"
#include "../startup/child.h"

extern char **environ __asm__("_std_environ");

static int streq(const char *psz1, const char *psz2)
{
    if (!psz1 || !psz2)
        return psz1 == psz2;
    while (*psz1 && *psz1 == *psz2)
        psz1++, psz2++;
    return *psz1 == *psz2;
}

/* The environment block of environ, as a spawning parent builds it. */
static unsigned buildBlock(char *pch, unsigned cbMax)
{
    unsigned off = 0, i, j;
    for (i = 0; environ[i]; i++)
        for (j = 0; off + 2 < cbMax; j++) {
            pch[off++] = environ[i][j];
            if (!environ[i][j])
                break;
        }
    pch[off++] = '\0';
    return off;
}

static int checkChild(const char *pszMode)
{
    static const struct {
        const char *pszName;
        const char *pszBuilt;       /* with the block built from environ */
        const char *pszInherited;   /* with the caller's OS/2 block (NULL env) */
    } aVars[] = {
        {"ZV_INPLACE", "short", "short"},
        {"ZV_LONGER", "a longer value", "1"},
        {"ZV_GONE", 0, "1"},
        {"ZV_NEW", "new", 0},
        {"ZV_PUT", "put", 0},
    };
    int fBuilt = streq(pszMode, "built");
    unsigned i, cBad = 0;
    for (i = 0; i < sizeof(aVars) / sizeof(aVars[0]); i++)
        if (!streq(getenv(aVars[i].pszName), fBuilt ? aVars[i].pszBuilt : aVars[i].pszInherited)) {
            test_write("    child differs on ");
            test_write(aVars[i].pszName);
            test_write("\n");
            cBad++;
        }
    return (int)cBad;
}

int main(int argc, char **argv)
{
    static char szPut[] = "ZV_PUT=put";
    static char achBlock[65536];
    RESULTCODES res = {99, 99};
    if (argc > 1)
        return checkChild(argv[1]);

    /* The launcher's environment holds ZV_INPLACE=longvalue, ZV_LONGER=1 and ZV_GONE=1. */
    if (!CHECK_STR(getenv("ZV_INPLACE"), "longvalue") || !CHECK_STR(getenv("ZV_GONE"), "1"))
        return test_done();
    CHECK_EQ(setenv("ZV_INPLACE", "short", 1), 0);
    CHECK_EQ(setenv("ZV_LONGER", "a longer value", 1), 0);
    CHECK_EQ(unsetenv("ZV_GONE"), 0);
    CHECK_EQ(setenv("ZV_NEW", "new", 0), 0);
    CHECK_EQ(putenv(szPut), 0);

    buildBlock(achBlock, sizeof(achBlock));
    CHECK_EQ(child_run("built", 5, achBlock, &res), NO_ERROR);
    CHECK_EQ(res.codeResult, 0);

    /* The OS/2 block itself only has what was rewritten in place. */
    res.codeResult = 99;
    CHECK_EQ(child_run("inherited", 9, 0, &res), NO_ERROR);
    CHECK_EQ(res.codeResult, 0);
    return test_done();
}
