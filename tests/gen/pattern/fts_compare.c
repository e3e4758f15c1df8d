/* fts and nftw over a fixture tree against the host's C library: the walk's order with a comparison function, the
   kinds and levels of entries and their paths under the walk's options (links followed or not, directories
   changed into or not, names only with FTS_NOSTAT, "." and ".."), fts_children, fts_set, a link that leads back up;
   nftw's (path, kind, level, base) as a sorted set under its flags.  A root that does not exist is left to the
   table test: here it is reported to the function as FTW_NS. */
#include <fts.h>
#include <ftw.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "compare.h"
#include "tree.h"

#define ROOT "svc_pattern_fts_compare.d"

static const char *const g_apszTree[] = {
    "a", "b/", "b/x", "b/y", "b/c/", "b/c/z", "b/d/", "e", "lnkdir>b", "lnkfile>a", "dangling>nowhere", "loop/",
    "loop/up>..", "loop/f", NULL,
};

static int byName(const FTSENT *const *pp1, const FTSENT *const *pp2)
{
    return strcmp((*pp1)->fts_name, (*pp2)->fts_name);
}

static void outEntry(const FTSENT *p)
{
    out_int(p->fts_info), out_str(" "), out_int(p->fts_level), out_str(" "), out_str(p->fts_path);
    out_str(" name "), out_str(p->fts_name), out_str(" acc "), out_str(p->fts_accpath);
    out_str(" "), out_int(p->fts_pathlen), out_str(" "), out_int(p->fts_namelen);
    if (p->fts_info == FTS_DC)
        out_str(" cycle "), out_str(p->fts_cycle ? p->fts_cycle->fts_name : "-");
    out_nl();
}

static void walk(char *const *apszRoots, int fOptions, int fChildren)
{
    FTS *sp = fts_open(apszRoots, fOptions, byName);
    FTSENT *p;
    out_str("options "), out_hex((unsigned)fOptions), out_nl();
    if (!sp) {
        out_str("open failed\n");
        return;
    }
    while ((p = fts_read(sp)) != NULL) {
        outEntry(p);
        if (fChildren && p->fts_info == FTS_D) {
            FTSENT *c = fts_children(sp, fChildren == 2 ? FTS_NAMEONLY : 0);
            out_str(" children:");
            for (; c; c = c->fts_link)
                out_str(" "), out_str(c->fts_name), out_str("="), out_int(fChildren == 2 ? 0 : c->fts_info);
            out_nl();
        }
    }
    out_str("end "), out_int(fts_close(sp)), out_nl();
}

/* fts_set: skip one directory, read another entry twice, follow a link. */
static void instructions(void)
{
    char *apsz[] = {ROOT, NULL};
    FTS *sp = fts_open(apsz, FTS_PHYSICAL, byName);
    FTSENT *p;
    int fAgain = 0;
    while ((p = fts_read(sp)) != NULL) {
        outEntry(p);
        if (!strcmp(p->fts_name, "c") && p->fts_info == FTS_D)
            fts_set(sp, p, FTS_SKIP);
        if (!strcmp(p->fts_name, "e") && !fAgain++)
            fts_set(sp, p, FTS_AGAIN);
        if (!strcmp(p->fts_name, "lnkdir") && p->fts_info == FTS_SL)
            fts_set(sp, p, FTS_FOLLOW);
    }
    out_int(fts_close(sp)), out_nl();
}

static char g_aach[400][200];
static int g_c;
static int record(const char *pszPath, const struct stat *pst, int fFlag, struct FTW *pftw)
{
    char *psz = g_aach[g_c++ % 400];
    const char *pszKind = fFlag == FTW_F ? "F" : fFlag == FTW_D ? "D" : fFlag == FTW_DNR ? "DNR" : fFlag == FTW_DP ? "DP"
                        : fFlag == FTW_NS ? "NS" : fFlag == FTW_SL ? "SL" : fFlag == FTW_SLN ? "SLN" : "?";
    char achNum[16];
    (void)pst;
    strcpy(psz, pszPath);
    strcat(psz, " ");
    strcat(psz, pszKind);
    achNum[0] = ' ', achNum[1] = (char)('0' + pftw->level), achNum[2] = ' ';
    achNum[3] = (char)('0' + pftw->base / 10), achNum[4] = (char)('0' + pftw->base % 10), achNum[5] = '\0';
    strcat(psz, achNum);
    return 0;
}

static int cmpStr(const void *pv1, const void *pv2)
{
    return strcmp((const char *)pv1, (const char *)pv2);
}

static void nftwSet(const char *pszRoot, int fFlags)
{
    int i, rc;
    g_c = 0;
    rc = nftw(pszRoot, record, 16, fFlags);
    qsort(g_aach, (size_t)g_c, sizeof(g_aach[0]), cmpStr);
    out_str("nftw "), out_str(pszRoot), out_str(" rc "), out_int(rc), out_nl();
    for (i = 0; i < g_c; i++)
        out_str(g_aach[i]), out_nl();
}

int main(void)
{
    char *apszRoot[] = {ROOT, NULL};
    char *apszRoots[] = {ROOT "/e", ROOT "/b", ROOT "/lnkdir", ROOT "/a", NULL};
    if (tree_make(ROOT, g_apszTree) != 0) {
        out_str("fixture failed\n");
        return 1;
    }
    walk(apszRoot, FTS_PHYSICAL, 0);
    walk(apszRoot, FTS_PHYSICAL | FTS_NOCHDIR, 0);
    walk(apszRoot, FTS_PHYSICAL | FTS_SEEDOT, 0);
    walk(apszRoot, FTS_PHYSICAL | FTS_NOSTAT, 0);
    walk(apszRoot, FTS_LOGICAL, 0);
    walk(apszRoot, FTS_PHYSICAL | FTS_XDEV, 1);
    walk(apszRoot, FTS_PHYSICAL | FTS_NOCHDIR, 2);
    walk(apszRoots, FTS_PHYSICAL, 0);
    walk(apszRoots, FTS_PHYSICAL | FTS_COMFOLLOW, 0);
    instructions();
    nftwSet(ROOT, FTW_PHYS);
    nftwSet(ROOT "/b", FTW_PHYS | FTW_DEPTH);
    nftwSet(ROOT "/b", FTW_PHYS | FTW_CHDIR);
    nftwSet(ROOT "/b/c/z", 0);
    tree_remove(ROOT);
    return 0;
}
