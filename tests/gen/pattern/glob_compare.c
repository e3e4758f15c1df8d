/* glob over a fixture tree against the host's C library: wildcards, sets, hidden names, GLOB_MARK (also through
   links), GLOB_NOCHECK, GLOB_NOMAGIC, GLOB_BRACE, GLOB_DOOFFS, GLOB_APPEND, GLOB_NOSORT (sorted here), GLOB_TILDE
   with HOME, a name with a byte above 127 (the C locale's character of it), and the results of patterns that
   match nothing.  Left to the table test, where this library's rules differ: GLOB_NOCHECK for each alternative
   of a brace, a '[' without ']' under GLOB_NOMAGIC, GLOB_MARK on a path that ends in a slash. */
#include <glob.h>
#include <stdlib.h>
#include <string.h>
#include "compare.h"
#include "tree.h"

#define ROOT "svc_pattern_glob_compare.d"

static const char *const g_apszTree[] = {
    "a.c", "b.c", "ab.h", "abc", ".hidden", ".h.c", "sub/", "sub/x.c", "sub/y.h", "sub/.z", "sub/deep/", "sub/deep/q.c",
    "other/", "other/x.c", "other/abc/", "lnk>sub", "lnkf>a.c", "dangling>nothere", "[x]", "x", "x-y", "m1", "m2",
    "m3", "n10", "caf\xe9", NULL,
};

static int cmp(const void *pv1, const void *pv2)
{
    return strcmp(*(char *const *)pv1, *(char *const *)pv2);
}

/* The two libraries' result codes differ in value. */
static const char *resultName(int rc)
{
    return rc == 0 ? "ok" : rc == GLOB_NOMATCH ? "nomatch" : rc == GLOB_ABORTED ? "aborted" : rc == GLOB_NOSPACE ? "nospace" : "other";
}

static void outGlob(const char *pszPattern, int fFlags)
{
    glob_t g;
    size_t i;
    int rc;
    memset(&g, 0, sizeof(g));
    if (fFlags & GLOB_DOOFFS)
        g.gl_offs = 2;
    rc = glob(pszPattern, fFlags, NULL, &g);
    out_str(pszPattern), out_str(" "), out_str(resultName(rc)), out_str(" n "), out_int((long long)g.gl_pathc);
    out_str(":");
    if (g.gl_pathc) {
        if (fFlags & GLOB_NOSORT)
            qsort(g.gl_pathv + g.gl_offs, g.gl_pathc, sizeof(char *), cmp);
        for (i = 0; i < g.gl_offs; i++)
            out_str(g.gl_pathv[i] ? " !" : " -");
        for (i = 0; i < g.gl_pathc; i++)
            out_str(" "), out_str(g.gl_pathv[g.gl_offs + i]);
        out_str(g.gl_pathv[g.gl_offs + g.gl_pathc] ? " !" : " .");
    }
    out_nl();
    globfree(&g);
}

int main(void)
{
    static const char *const s_apszPatterns[] = {
        ROOT "/*", ROOT "/*.c", ROOT "/.*", ROOT "/?.c", ROOT "/[ab]*", ROOT "/[!a]*", ROOT "/[a-b].c", ROOT "/*/*",
        ROOT "/*/*.c", ROOT "/sub/*", ROOT "/*/deep/*", ROOT "/s*/d*/*", ROOT "/l*", ROOT "/x*", ROOT "/\\[x]",
        ROOT "/[[]x]", ROOT "/m[0-9]", ROOT "/*[0-9]*", ROOT "/nothing*", ROOT "/abc", ROOT "/nothing",
        ROOT "/*/", ROOT "/sub/deep", ROOT "//sub///x.c", ROOT "/*/*/*", ROOT "/**/q.c", ROOT "/a*c",
        ROOT "/caf?", ROOT "/*\xe9", ROOT "/[a-z]a[!x]\xe9",
    };
    static const int s_afFlags[] = {0, GLOB_MARK, GLOB_NOCHECK, GLOB_NOMAGIC, GLOB_NOSORT, GLOB_DOOFFS, GLOB_NOESCAPE};
    unsigned i, k;
    if (tree_make(ROOT, g_apszTree) != 0) {
        out_str("fixture failed\n");
        return 1;
    }
    for (k = 0; k < sizeof(s_afFlags) / sizeof(s_afFlags[0]); k++) {
        out_str("flags "), out_int(k), out_nl();
        for (i = 0; i < sizeof(s_apszPatterns) / sizeof(s_apszPatterns[0]); i++)
            outGlob(s_apszPatterns[i], s_afFlags[k]);
    }
    outGlob(ROOT "/{a,b}.c", GLOB_BRACE);
    outGlob(ROOT "/{sub,other}/{x,y}.*", GLOB_BRACE);
    outGlob(ROOT "/{s{u,x}b,o*}/*.c", GLOB_BRACE);
    outGlob(ROOT "/{[ab],x}*", GLOB_BRACE);
    outGlob(ROOT "/a{", GLOB_BRACE | GLOB_NOCHECK);
    outGlob("{}", GLOB_BRACE | GLOB_NOCHECK);
    /* Appending keeps the earlier paths and the offset slots. */
    {
        glob_t g;
        memset(&g, 0, sizeof(g));
        g.gl_offs = 1;
        out_str(resultName(glob(ROOT "/*.h", GLOB_DOOFFS, NULL, &g)));
        out_str(resultName(glob(ROOT "/sub/*.c", GLOB_DOOFFS | GLOB_APPEND, NULL, &g)));
        out_str(resultName(glob(ROOT "/none*", GLOB_DOOFFS | GLOB_APPEND, NULL, &g)));
        out_str(" "), out_int((long long)g.gl_pathc);
        for (i = 0; i <= g.gl_pathc; i++)
            out_str(" "), out_str(g.gl_pathv[g.gl_offs + i] ? g.gl_pathv[g.gl_offs + i] : ".");
        out_nl();
        globfree(&g);
        out_str(g.gl_pathv ? "pathv kept\n" : "pathv freed\n");
    }
    /* A leading tilde is the home directory. */
    setenv("HOME", ROOT "/sub", 1);
    outGlob("~/*.c", GLOB_TILDE);
    outGlob("~", GLOB_TILDE);
    outGlob("~", GLOB_TILDE | GLOB_MARK);
    outGlob("~no_such_user_here/x", GLOB_TILDE | GLOB_NOCHECK);
    outGlob("~/*.c", 0);
    tree_remove(ROOT);
    return 0;
}
