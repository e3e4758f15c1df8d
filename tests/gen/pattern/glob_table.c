/* glob by its own rules: braces globbed one alternative after another (each sorted, each checked with
   GLOB_NOCHECK), a '[' without ']', escapes, GLOB_LIMIT, GLOB_DOOFFS slots, the directory functions and the error
   function, paths beyond 259 characters, text that is no valid multibyte text, "~name" without a user, and many
   stars against a long name. */
#include <errno.h>
#include <glob.h>
#include <stdlib.h>
#include <string.h>
#include <HalvornLIBC/locale.h>
#include "harness.h"
#include "tree.h"

#define ROOT "svc_pattern_glob_table.d"

static const char *const g_apszTree[] = {
    "ac", "bc", "b1", "b2", "a1", "[a]", "a", "empty/", "dir/", "dir/f", "dir/g", "lnk>dir", NULL,
};

/* The paths of one call joined by blanks, after the root's name. */
static char g_ach[2048];
static int run(const char *pszPattern, int fFlags, glob_t *pg)
{
    size_t i;
    int rc;
    g_ach[0] = '\0';
    rc = glob(pszPattern, fFlags, NULL, pg);
    for (i = 0; pg->gl_pathv && i < pg->gl_pathc; i++) {
        const char *psz = pg->gl_pathv[pg->gl_offs + i];
        if (!strncmp(psz, ROOT "/", sizeof(ROOT)))
            psz += sizeof(ROOT);
        if (i)
            strcat(g_ach, " ");
        strcat(g_ach, psz);
    }
    return rc;
}

static void check(const char *pszPattern, int fFlags, int iWant, const char *pszWant, int iLine)
{
    glob_t g;
    memset(&g, 0, sizeof(g));
    if (!CHECK_EQ(run(pszPattern, fFlags, &g), iWant) || !CHECK_STR(g_ach, pszWant)) {
        test_write("    pattern \"");
        test_write(pszPattern);
        test_write("\" at line ");
        test_write_num((unsigned long long)iLine, 0, 10);
        test_write("\n");
    }
    globfree(&g);
    CHECK(g.gl_pathv == NULL);
}
#define GLOB(pat, fl, rc, want) check(pat, fl, rc, want, __LINE__)

static int g_cErrCalls, g_iErrResult;
static char g_achErrPath[64];
static int errFunc(const char *pszPath, int iErr)
{
    g_cErrCalls++;
    strncpy(g_achErrPath, pszPath, sizeof(g_achErrPath) - 1);
    return iErr == ENOENT ? g_iErrResult : -1;
}

/* A directory that exists only in the gl_ functions. */
static int g_iNext;
static struct dirent g_ent;
static void *altOpen(const char *psz)
{
    g_iNext = 0;
    return strncmp(psz, "virtual", 7) ? NULL : (void *)&g_iNext;
}
static struct dirent *altRead(void *pv)
{
    static const char *const s_apsz[] = {"one", "two", "three", ".four"};
    int *pi = pv;
    if (*pi >= 4)
        return NULL;
    strcpy(g_ent.d_name, s_apsz[(*pi)++]);
    return &g_ent;
}
static void altClose(void *pv)
{
    (void)pv;
}
static int altStat(const char *psz, struct stat *pst)
{
    memset(pst, 0, sizeof(*pst));
    pst->st_mode = strcmp(psz, "virtual/two") ? S_IFREG : S_IFDIR;
    return strncmp(psz, "virtual/", 8) ? -1 : 0;
}

/* Byte 0xff is no valid multibyte text for a while. */
static size_t (*g_pfnSaved)(wchar_t *, const char *, size_t, mbstate_t *);
static size_t strictMbrtowc(wchar_t *pwc, const char *pch, size_t cb, mbstate_t *ps)
{
    if (cb && (unsigned char)*pch == 0xff) {
        errno = EILSEQ;
        return (size_t)-1;
    }
    return g_pfnSaved(pwc, pch, cb, ps);
}

int main(void)
{
    glob_t g;
    if (tree_make(ROOT, g_apszTree) != 0)
        return test_skip("the fixture tree cannot be made");

    /* Braces: one pattern per alternative, in turn, each sorted and checked on its own. */
    GLOB(ROOT "/{b,a}c", GLOB_BRACE, 0, "bc ac");
    GLOB(ROOT "/{b*,a?}", GLOB_BRACE, 0, "b1 b2 bc a1 ac");
    GLOB(ROOT "/{a{c,1},b{1,c}}", GLOB_BRACE, 0, "ac a1 b1 bc");
    GLOB(ROOT "/{ac,nothing}", GLOB_BRACE | GLOB_NOCHECK, 0, "ac nothing");
    GLOB(ROOT "/{ac,nothing}", GLOB_BRACE, 0, "ac");
    GLOB(ROOT "/{x,y}", GLOB_BRACE, GLOB_NOMATCH, "");
    GLOB(ROOT "/{a,b", GLOB_BRACE | GLOB_NOCHECK, 0, "{a,b");        /* unbalanced: as it is */
    GLOB(ROOT "/{[ab]c,x}", GLOB_BRACE, 0, "ac bc");
    GLOB(ROOT "/{[,]c,x}", GLOB_BRACE | GLOB_NOCHECK, 0, "[,]c x");
    GLOB("{}", GLOB_BRACE | GLOB_NOCHECK, 0, "{}");
    GLOB(ROOT "/{a}c", 0, GLOB_NOMATCH, "");                             /* without GLOB_BRACE */
    /* Nothing matched. */
    GLOB(ROOT "/empty/x*", 0, GLOB_NOMATCH, "");
    GLOB(ROOT "/empty/x*", GLOB_NOCHECK, 0, "empty/x*");
    GLOB(ROOT "/empty/x", GLOB_NOMAGIC, 0, "empty/x");
    GLOB(ROOT "/empty/x*", GLOB_NOMAGIC, GLOB_NOMATCH, "");
    GLOB(ROOT "/empty/[x", GLOB_NOMAGIC, 0, "empty/[x");           /* a '[' without ']' is no wildcard */
    GLOB(ROOT "/empty/\\*x\\?", GLOB_NOCHECK, 0, "empty/\\*x\\?");  /* given back with its escapes */
    /* Sets, escapes, a '[' without ']'. */
    GLOB(ROOT "/[a]", 0, 0, "a");
    GLOB(ROOT "/\\[a]", 0, 0, "[a]");
    GLOB(ROOT "/[[]a]", 0, 0, "[a]");
    GLOB(ROOT "/\\[a]", GLOB_NOESCAPE, GLOB_NOMATCH, "");
    GLOB(ROOT "/[a", 0, GLOB_NOMATCH, "");
    GLOB(ROOT "/[!b]?", 0, 0, "a1 ac");
    GLOB(ROOT "/[a-b]1", 0, 0, "a1 b1");
    /* GLOB_MARK: directories, also through a link, and a path that ends in a slash already. */
    GLOB(ROOT "/[dl]*", GLOB_MARK, 0, "dir/ lnk/");
    GLOB(ROOT "/dir/", GLOB_MARK, 0, "dir/");
    GLOB(ROOT "/*/f", 0, 0, "dir/f lnk/f");
    /* A listed name with more behind it is a new path, which must exist. */
    GLOB(ROOT "/a?/", 0, GLOB_NOMATCH, "");
    GLOB(ROOT "/di?/", 0, 0, "dir/");
    GLOB(ROOT "/a?/x", 0, GLOB_NOMATCH, "");

    /* GLOB_LIMIT: at most gl_matchc paths (32736 when 0), then -1 with errno 0. */
    memset(&g, 0, sizeof(g));
    g.gl_matchc = 3;
    errno = EINVAL;
    CHECK_EQ(glob(ROOT "/*", GLOB_LIMIT, NULL, &g), GLOB_NOSPACE);
    CHECK_EQ(errno, 0);
    CHECK_EQ(g.gl_pathc, 3);
    globfree(&g);
    memset(&g, 0, sizeof(g));
    g.gl_matchc = 0;
    CHECK_EQ(glob(ROOT "/*", GLOB_LIMIT, NULL, &g), 0);
    CHECK_EQ(g.gl_pathc, 10);
    CHECK_EQ(g.gl_matchc, 10);
    globfree(&g);

    /* GLOB_DOOFFS: NULL slots in front, a NULL behind the paths; GLOB_APPEND keeps both. */
    memset(&g, 0, sizeof(g));
    g.gl_offs = 3;
    CHECK_EQ(glob(ROOT "/a?", GLOB_DOOFFS, NULL, &g), 0);
    CHECK_EQ(glob(ROOT "/b?", GLOB_DOOFFS | GLOB_APPEND, NULL, &g), 0);
    CHECK_EQ(g.gl_pathc, 5);
    CHECK_EQ(g.gl_matchc, 3);
    CHECK(g.gl_pathv[0] == NULL && g.gl_pathv[1] == NULL && g.gl_pathv[2] == NULL && g.gl_pathv[8] == NULL);
    CHECK_STR(g.gl_pathv[3], ROOT "/a1");
    CHECK_STR(g.gl_pathv[7], ROOT "/bc");
    CHECK(g.gl_flags & GLOB_MAGCHAR);
    globfree(&g);
    CHECK_EQ(glob(ROOT "/ac", 0, NULL, &g), 0);
    CHECK(!(g.gl_flags & GLOB_MAGCHAR));
    CHECK_EQ(g.gl_offs, 0);
    globfree(&g);

    /* The error function hears of a directory that cannot be read; its result or GLOB_ERR stops the walk. */
    memset(&g, 0, sizeof(g));
    g_iErrResult = 0;
    CHECK_EQ(glob(ROOT "/nodir/*", 0, errFunc, &g), GLOB_NOMATCH);
    CHECK_EQ(g_cErrCalls, 1);
    CHECK_STR(g_achErrPath, ROOT "/nodir/");
    CHECK_EQ(glob(ROOT "/nodir/*", GLOB_ERR, errFunc, &g), GLOB_ABORTED);
    g_iErrResult = 1;
    CHECK_EQ(glob(ROOT "/nodir/*", 0, errFunc, &g), GLOB_ABORTED);
    CHECK_EQ(glob(ROOT "/nodir/*", GLOB_ERR, NULL, &g), GLOB_ABORTED);
    CHECK(g.gl_errfunc == NULL);
    CHECK_EQ(g_cErrCalls, 3);

    /* The directory functions. */
    memset(&g, 0, sizeof(g));
    g.gl_opendir = altOpen, g.gl_readdir = altRead, g.gl_closedir = altClose;
    g.gl_lstat = altStat, g.gl_stat = altStat;
    CHECK_EQ(run("virtual/t*", GLOB_ALTDIRFUNC | GLOB_MARK, &g), 0);
    CHECK_STR(g_ach, "virtual/three virtual/two/");
    globfree(&g);
    CHECK_EQ(run("virtual/.*", GLOB_ALTDIRFUNC, &g), 0);
    CHECK_STR(g_ach, "virtual/.four");
    globfree(&g);

    /* Paths beyond 259 characters, and patterns so long. */
    {
        char ach[400];
        memset(ach, 'x', sizeof(ach));
        memcpy(ach, ROOT "/dir/", sizeof(ROOT "/dir/") - 1);
        ach[258] = '*', ach[259] = '\0';
        CHECK_EQ(glob(ach, 0, NULL, &g), GLOB_NOMATCH);
        ach[259] = 'x', ach[260] = '\0';
        CHECK_EQ(glob(ach, 0, NULL, &g), GLOB_ABORTED);
        memcpy(ach, ROOT "/*/", sizeof(ROOT "/*/") - 1);
        ach[258] = '\0';
        CHECK_EQ(glob(ach, 0, NULL, &g), GLOB_ABORTED);     /* grown past the limit by the names read */
    }

    /* A pattern that is no valid multibyte text matches nothing. */
    g_pfnSaved = __libc_GLocaleCtype.CtypeFuncs.pfnmbrtowc;
    __libc_GLocaleCtype.CtypeFuncs.pfnmbrtowc = strictMbrtowc;
    CHECK_EQ(glob(ROOT "/\xff*", GLOB_NOCHECK, NULL, &g), GLOB_NOMATCH);
    __libc_GLocaleCtype.CtypeFuncs.pfnmbrtowc = g_pfnSaved;

    /* "~" is HOME; "~name" stays as written while no user database finds the name. */
    setenv("HOME", ROOT "/dir", 1);
    GLOB("~/?", GLOB_TILDE, 0, "dir/f dir/g");
    GLOB("~nobody/x", GLOB_TILDE | GLOB_NOCHECK, 0, "~nobody/x");
    GLOB("~", GLOB_TILDE | GLOB_MARK, 0, "dir/");
    setenv("HOME", ROOT "/d*", 1);
    GLOB("~/f", GLOB_TILDE | GLOB_NOCHECK, 0, "~/f");          /* the home directory is no pattern */

    /* Many stars against a long name end at once. */
    {
        char achName[300], achPat[64];
        const char *apszLong[2] = {achName, NULL};
        memset(achName, 'a', 150);
        achName[150] = '\0';
        CHECK_EQ(tree_make(ROOT "/long", apszLong), 0);
        strcpy(achPat, ROOT "/long/*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
        CHECK_EQ(glob(achPat, 0, NULL, &g), GLOB_NOMATCH);
        strcpy(achPat, ROOT "/long/*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a");
        CHECK_EQ(glob(achPat, 0, NULL, &g), 0);
        CHECK_EQ(g.gl_pathc, 1);
        globfree(&g);
    }

    CHECK_EQ(glob(NULL, 0, NULL, &g), GLOB_NOMATCH);
    CHECK_EQ(glob("x", 0, NULL, NULL), GLOB_ABORTED);
    globfree(NULL);
    tree_remove(ROOT);
    return test_done();
}
