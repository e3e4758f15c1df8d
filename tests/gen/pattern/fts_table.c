/* fts, ftw and nftw by their own rules: bad options, roots and instructions; the current directory while and after
   a walk changes into directories; links that lead back up as FTS_DC with their ancestor; ftw's kinds, its ELOOP,
   its descriptor counts and the function's result ending the walk; a root that does not exist. */
#include <errno.h>
#include <fts.h>
#include <ftw.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "harness.h"
#include "tree.h"

#define ROOT "svc_pattern_fts_table.d"

static const char *const g_apszTree[] = {
    "f", "d/", "d/g", "d/e/", "d/e/h", "self/", "self/me>.", "lnk>f", "gone>nothing", NULL,
};

static int byName(const FTSENT *const *pp1, const FTSENT *const *pp2)
{
    return strcmp((*pp1)->fts_name, (*pp2)->fts_name);
}

static char g_achStart[260];

static void badInput(void)
{
    char *apsz[] = {ROOT, NULL}, *apszEmpty[] = {ROOT, "", NULL};
    FTS *sp;
    FTSENT *p;
    errno = 0;
    CHECK(fts_open(apsz, 0x100, NULL) == NULL);
    CHECK_EQ(errno, EINVAL);
    errno = 0;
    CHECK(fts_open(apsz, FTS_PHYSICAL | 0x8000, NULL) == NULL);
    CHECK_EQ(errno, EINVAL);
    errno = 0;
    CHECK(fts_open(apszEmpty, FTS_PHYSICAL, NULL) == NULL);
    CHECK_EQ(errno, ENOENT);
    errno = 0;
    CHECK(fts_open(NULL, FTS_PHYSICAL, NULL) == NULL);
    CHECK_EQ(errno, EINVAL);

    sp = fts_open(apsz, FTS_PHYSICAL, byName);
    if (!CHECK(sp != NULL))
        return;
    /* Before the first read the children are the roots. */
    p = fts_children(sp, 0);
    CHECK(p != NULL && !strcmp(p->fts_name, ROOT) && p->fts_link == NULL);
    errno = 0;
    CHECK(fts_children(sp, 1) == NULL);
    CHECK_EQ(errno, EINVAL);
    p = fts_read(sp);
    CHECK_EQ(fts_set(sp, p, 5), -1);
    CHECK_EQ(fts_set(sp, p, -1), -1);
    CHECK_EQ(fts_set(sp, p, 0), 0);
    CHECK(fts_get_stream(p) == sp);
    fts_set_clientptr(sp, &g_achStart);
    CHECK(fts_get_clientptr(sp) == &g_achStart);
    /* Children of what is no directory: none, errno 0. */
    while ((p = fts_read(sp)) != NULL && p->fts_info != FTS_F)
        ;
    errno = EINVAL;
    CHECK(p != NULL && fts_children(sp, 0) == NULL);
    CHECK_EQ(errno, 0);
    CHECK_EQ(fts_close(sp), 0);
}

/* Changing into directories: accpath reaches the entry from there, and the walk ends where it began. */
static void directories(void)
{
    char *apsz[] = {ROOT, NULL}, ach[260];
    FTS *sp = fts_open(apsz, FTS_PHYSICAL, byName);
    FTSENT *p;
    int cSeen = 0;
    while ((p = fts_read(sp)) != NULL) {
        struct stat st;
        if (p->fts_level > 0 && p->fts_info != FTS_DP) {
            CHECK_STR(p->fts_accpath, p->fts_name);
            CHECK_EQ(lstat(p->fts_accpath, &st), 0);
            cSeen++;
        }
        if (!strcmp(p->fts_name, "e") && p->fts_info == FTS_D) {
            CHECK(getcwd(ach, sizeof(ach)) != NULL);
            CHECK(strlen(ach) > 2 && !strcmp(ach + strlen(ach) - 2, "/d"));     /* e is read from its parent */
        }
    }
    CHECK_EQ(errno, 0);
    CHECK_EQ(cSeen, 9);
    CHECK_EQ(fts_close(sp), 0);
    CHECK(getcwd(ach, sizeof(ach)) != NULL);
    CHECK_STR(ach, g_achStart);
}

/* A link that leads back up is FTS_DC and names the ancestor it repeats. */
static void cycles(void)
{
    char *apsz[] = {ROOT "/self", NULL};
    FTS *sp = fts_open(apsz, FTS_LOGICAL, byName);
    FTSENT *p, *pRoot = NULL;
    int cCycles = 0;
    while ((p = fts_read(sp)) != NULL) {
        if (p->fts_level == 0 && p->fts_info == FTS_D)
            pRoot = p;
        if (p->fts_info == FTS_DC) {
            cCycles++;
            CHECK_STR(p->fts_name, "me");
            CHECK(p->fts_cycle == pRoot);
        }
    }
    CHECK_EQ(cCycles, 1);
    fts_close(sp);
}

static int g_cCalls, g_iStopAt, g_aKinds[8];
static int count(const char *pszPath, const struct stat *pst, int fFlag)
{
    (void)pszPath, (void)pst;
    g_aKinds[fFlag & 7]++;
    return ++g_cCalls == g_iStopAt ? 7 : 0;
}

static char g_achInCallback[260];
static int inDirectory(const char *pszPath, const struct stat *pst, int fFlag, struct FTW *pftw)
{
    (void)pst, (void)fFlag;
    if (!strcmp(pszPath + pftw->base, "h"))
        getcwd(g_achInCallback, sizeof(g_achInCallback));
    return 0;
}

static int g_fNsRoot;
static int rootMissing(const char *pszPath, const struct stat *pst, int fFlag, struct FTW *pftw)
{
    (void)pszPath, (void)pst;
    g_fNsRoot = fFlag == FTW_NS && pftw->level == 0;
    return 0;
}

static void walkers(void)
{
    static const int s_aiBad[] = {0, -1, 65521};
    unsigned i;
    for (i = 0; i < 3; i++) {
        errno = 0;
        CHECK_EQ(ftw(ROOT "/d", count, s_aiBad[i]), -1);
        CHECK_EQ(errno, EINVAL);
        errno = 0;
        CHECK_EQ(nftw(ROOT "/d", inDirectory, s_aiBad[i], 0), -1);
        CHECK_EQ(errno, EINVAL);
    }
    CHECK_EQ(ftw(ROOT "/d", count, 1), 0);
    CHECK_EQ(ftw(ROOT "/d", count, 65520), 0);

    /* ftw follows links: a link to a file is a file, a dangling one FTW_NS, a way back up ELOOP. */
    memset(g_aKinds, 0, sizeof(g_aKinds));
    g_cCalls = 0, g_iStopAt = 0;
    CHECK_EQ(ftw(ROOT "/lnk", count, 4), 0);
    CHECK_EQ(ftw(ROOT "/gone", count, 4), 0);
    CHECK_EQ(g_aKinds[FTW_F], 1);
    CHECK_EQ(g_aKinds[FTW_NS], 1);
    errno = 0;
    CHECK_EQ(ftw(ROOT "/self", count, 4), -1);
    CHECK_EQ(errno, ELOOP);
    /* The function's result ends the walk. */
    g_cCalls = 0, g_iStopAt = 3;
    CHECK_EQ(ftw(ROOT, count, 4), 7);
    CHECK_EQ(g_cCalls, 3);

    /* FTW_CHDIR: the function runs in the entry's directory; afterwards the walk is back where it began. */
    char ach[260];
    g_achInCallback[0] = '\0';
    CHECK_EQ(nftw(ROOT, inDirectory, 4, FTW_CHDIR | FTW_PHYS), 0);
    CHECK(strlen(g_achInCallback) > 4 && !strcmp(g_achInCallback + strlen(g_achInCallback) - 4, "/d/e"));
    CHECK(getcwd(ach, sizeof(ach)) != NULL);
    CHECK_STR(ach, g_achStart);
    /* A root that does not exist goes to the function as FTW_NS. */
    CHECK_EQ(nftw(ROOT "/nothing", rootMissing, 4, FTW_PHYS), 0);
    CHECK(g_fNsRoot);
}

int main(void)
{
    if (tree_make(ROOT, g_apszTree) != 0)
        return test_skip("the fixture tree cannot be made");
    getcwd(g_achStart, sizeof(g_achStart));
    badInput();
    directories();
    cycles();
    walkers();
    tree_remove(ROOT);
    return test_done();
}
