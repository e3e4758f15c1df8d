/* Directory streams against the host's: the names readdir gives (in sorted order, the orders of
   the two file systems differ), scandir with alphasort and with a selection, seekdir and telldir,
   and opendir's errors. */
#include <dirent.h>
#include <stdlib.h>
#include "../fs/tree.h"

/* qsort hands over the addresses of two elements of apsz, so each argument is a pointer to a char
   pointer. Bytes are compared, which puts "Capital" before "beta". */
static int cmp_names(const void *pv1, const void *pv2)
{
    return strcmp(*(char *const *)pv1, *(char *const *)pv2);
}

/* Nonzero keeps an entry: "mid" and "d1" stay, "zeta" and "empty" go. */
static int no_e(const struct dirent *pEnt)
{
    return !strchr(pEnt->d_name, 'e');
}

static void list(const char *pszRel)
{
    /* The names are copied because a later readdir on the stream may overwrite the entry it
       returned before. */
    static char s_aszNames[64][64];
    char *apsz[64];
    int c = 0, i;
    struct dirent *pEnt;
    DIR *pDir = opendir(at(pszRel));
    out_str("readdir ");
    out_str(pszRel);
    out_str(":");
    if (!pDir) {
        out_str(" ");
        out_str(errname(errno));
        out_nl();
        return;
    }
    while ((pEnt = readdir(pDir)) != 0 && c < 64) {
        strcpy(s_aszNames[c], pEnt->d_name);
        apsz[c] = s_aszNames[c];
        c++;
    }
    qsort(apsz, (size_t)c, sizeof(apsz[0]), cmp_names);
    for (i = 0; i < c; i++) {
        out_str(" ");
        out_str(apsz[i]);
    }
    out_nl();
    /* seekdir back to an entry read before gives it again. */
    rewinddir(pDir);
    /* Stopping halfway leaves an entry to read whenever c > 0: with ".", "..", "x" and "yy", two
       are skipped and the third is read twice. */
    for (i = 0; i < c / 2; i++)
        readdir(pDir);
    {
        long lPos = telldir(pDir);
        char szName[64];
        pEnt = readdir(pDir);
        strcpy(szName, pEnt ? pEnt->d_name : "");
        seekdir(pDir, lPos);
        pEnt = readdir(pDir);
        out_str(pEnt && !strcmp(pEnt->d_name, szName) ? "seekdir: same entry\n" : "seekdir: other entry\n");
    }
    closedir(pDir);
}

static void scan(const char *pszRel, int (*pfnSelect)(const struct dirent *))
{
    struct dirent **papList;
    int c = scandir(at(pszRel), &papList, pfnSelect, alphasort), i;
    out_str("scandir ");
    out_str(pszRel);
    out_str(":");
    if (c < 0) {
        out_str(" ");
        out_str(errname(errno));
    }
    /* After a failure c is -1, so the loop does not run and papList, which may be unset, is not
       touched. */
    for (i = 0; i < c; i++) {
        out_str(" ");
        out_str(papList[i]->d_name);
        free(papList[i]);
    }
    /* scandir allocates the array as well as each entry, and the caller frees both. */
    if (c >= 0)
        free(papList);
    out_nl();
}

int main(int argc, char **argv)
{
    static const char *const s_apszFiles[] = {"zeta", "Alpha", "beta", "d1/x", "d1/yy", "mid", "Capital", "e.txt",
                                              "a.b.c", "d2/.hidden"};
    unsigned i;
    if (tree_root(argc, argv) != 0)
        return 3;
    /* The directories come first, as "d1/x" and "d2/.hidden" are made inside them. */
    mkdir(at("d1"), 0777);
    mkdir(at("d2"), 0777);
    mkdir(at("empty"), 0777);
    for (i = 0; i < sizeof(s_apszFiles) / sizeof(s_apszFiles[0]); i++)
        make_file(s_apszFiles[i], "x");
    list("");
    list("d1");
    list("d2/");
    list("empty");
    /* A plain file and a missing name take the error branch. */
    list("zeta");
    list("missing");
    scan("", 0);
    scan("", no_e);
    scan("d1", 0);
    scan("missing", 0);
    return 0;
}
