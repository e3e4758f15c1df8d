/*
 * Directory trees: reading (one level, recursively, with a mask and its
 * second pass for directories), the path limits, sorting by each key and
 * splitting paths, on fresh drives (with_drives.sh: J: JFS and current,
 * F: FAT).
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/dirtree.h>
#include <sys/time.h>
#include <unistd.h>
#include "fs/fs_decl.h"

/* Writes a file of exactly cb letters 'x' by cutting one shared buffer short with a terminator, so
   cb may be at most 63. A tMod of 0 leaves the file with the time it got when it was made; any
   other value becomes both its access and its modification time. */
static void makeSized(const char *pszName, unsigned cb, long tMod)
{
    static char s_ach[64];
    memset(s_ach, 'x', sizeof(s_ach) - 1);
    s_ach[cb] = '\0';
    CHECK_EQ(make_file(pszName, s_ach), NO_ERROR);
    /* Undoes the cut, so that the buffer is whole again after each call. */
    s_ach[cb] = 'x';
    if (tMod) {
        struct timeval atv[2] = {{tMod, 0}, {tMod, 0}};
        CHECK_EQ(utimes(pszName, atv), 0);
    }
}

/* Searches one level only and compares case exactly, so a name whose case was changed on the way
   counts as missing. An empty level (NULL) gives NULL. */
static const struct _dt_node *findNode(const struct _dt_node *pNode, const char *pszName)
{
    for (; pNode; pNode = pNode->next)
        if (!strcmp(pNode->name, pszName))
            return pNode;
    return NULL;
}

static unsigned countNodes(const struct _dt_node *pNode)
{
    unsigned c = 0;
    for (; pNode; pNode = pNode->next)
        c++;
    return c;
}

/* The names of a level in list order, joined by blanks. */
static const char *names(const struct _dt_node *pNode)
{
    /* The result lives in this one buffer: a second call overwrites it, and a level's names with
       their blanks must fit in 255 characters. */
    static char s_sz[256];
    s_sz[0] = '\0';
    for (; pNode; pNode = pNode->next) {
        if (s_sz[0])
            strcat(s_sz, " ");
        strcat(s_sz, pNode->name);
    }
    return s_sz;
}

static void testRead(void)
{
    CHECK_EQ(DosCreateDir("J:/T", 0), NO_ERROR);
    CHECK_EQ(DosCreateDir("J:/T/sub", 0), NO_ERROR);
    CHECK_EQ(DosCreateDir("J:/T/zdir", 0), NO_ERROR);
    makeSized("J:/T/a.txt", 10, 1000000000);
    makeSized("J:/T/b.c", 30, 0);
    makeSized("J:/T/sub/inner.c", 7, 0);
    makeSized("J:/T/sub/other.h", 7, 0);

    /* One level with "*": files and directories, "." and ".." too. */
    struct _dt_tree *pTree = _dt_read("J:/T", "*", 0);
    if (CHECK(pTree)) {
        /* The six are ".", "..", "sub", "zdir", "a.txt" and "b.c". */
        CHECK_EQ(countNodes(pTree->tree), 6);
        CHECK(findNode(pTree->tree, ".") && findNode(pTree->tree, ".."));
        const struct _dt_node *pA = findNode(pTree->tree, "a.txt");
        if (CHECK(pA)) {
            CHECK_EQ(pA->size, 10);
            CHECK_EQ(pA->mtime, 1000000000);
            /* 0x10 is the directory bit of the OS/2 file attributes. */
            CHECK_EQ(pA->attr & 0x10, 0);
            CHECK_EQ(pA->user, 0);
        }
        const struct _dt_node *pSub = findNode(pTree->tree, "sub");
        /* Without _DT_TREE a directory is listed but not entered, so "sub" has no nodes below it
           although it holds two files. */
        CHECK(pSub && (pSub->attr & 0x10) && !pSub->sub);
        _dt_free(pTree);
    }

    /* A mask: its files, then every directory from the second pass; the
       tree below each directory but "." and "..". */
    pTree = _dt_read("J:/T/", "*.c", _DT_TREE | _DT_NOCPDIR);
    if (CHECK(pTree)) {
        /* "a.txt" fails the mask, while "sub" and "zdir" are listed without matching it. The mask
           holds on the lower level too, where "other.h" drops out. */
        CHECK_STR(names(pTree->tree), "b.c sub zdir");
        const struct _dt_node *pSub = findNode(pTree->tree, "sub");
        if (CHECK(pSub))
            CHECK_STR(names(pSub->sub), "inner.c");
        const struct _dt_node *pZ = findNode(pTree->tree, "zdir");
        CHECK(pZ && !pZ->sub);
        _dt_free(pTree);
    }

    /* Names found on FAT are lowered. */
    CHECK_EQ(DosCreateDir("F:/Tree", 0), NO_ERROR);
    makeSized("F:/Tree/Mixed.Txt", 1, 0);
    pTree = _dt_read("F:/Tree", "*.*", _DT_NOCPDIR);
    if (CHECK(pTree)) {
        CHECK_STR(names(pTree->tree), "mixed.txt");
        _dt_free(pTree);
    }

    /* A missing directory reads as an empty one (its search ends as an
       empty directory's does); a name over 260 characters fails. */
    pTree = _dt_read("J:/none", "*", 0);
    if (CHECK(pTree)) {
        CHECK(pTree->tree == NULL);
        _dt_free(pTree);
    }
    static char s_szLong[300];
    /* The static buffer is zero behind these bytes, which makes a string of 261 characters, one
       over the limit. */
    memset(s_szLong, 'd', 261);
    s_szLong[0] = 'J', s_szLong[1] = ':', s_szLong[2] = '/';
    /* Cleared before each failing call, so that a value left by an earlier one cannot pass the
       check. */
    errno = 0;
    CHECK(_dt_read(s_szLong, "*", 0) == NULL);
    CHECK_EQ(errno, ENAMETOOLONG);
    /* At exactly 260 characters the test leaves open which of the two errors is reported. */
    s_szLong[260] = '\0';
    errno = 0;
    CHECK(_dt_read(s_szLong, "*", 0) == NULL);
    CHECK(errno == ENOENT || errno == ENAMETOOLONG);

    /* A directory whose path is as long as a path may be: reading the tree
       down to it cannot add the mask behind it. */
    static char s_szDeep[300];
    strcpy(s_szDeep, "J:/D");
    CHECK_EQ(DosCreateDir(s_szDeep, 0), NO_ERROR);
    strcat(s_szDeep, "/");
    /* "J:/D/" takes 5 characters and the name 254, so the full path has 259. The fill overwrites
       the old terminator, hence the new one at index 259. */
    memset(s_szDeep + 5, 'n', 254);
    s_szDeep[259] = '\0';
    CHECK_EQ(DosCreateDir(s_szDeep, 0), NO_ERROR);
    errno = 0;
    CHECK(_dt_read("J:/D", "*.*", _DT_TREE | _DT_NOCPDIR) == NULL);
    CHECK_EQ(errno, ENAMETOOLONG);
    /* The same directory reads well without _DT_TREE, since only going down into the long name
       needs the longer path. */
    pTree = _dt_read("J:/D", "*.*", _DT_NOCPDIR);
    if (CHECK(pTree)) {
        CHECK(pTree->tree && strlen(pTree->tree->name) == 254 && !pTree->tree->next);
        _dt_free(pTree);
    }
}

/* Sizes and times differ from file to file, so each of these keys gives the files one definite
   order. Expected names ignore case: "gamma" comes before "Kappa". */
static void testSort(void)
{
    CHECK_EQ(DosCreateDir("J:/S", 0), NO_ERROR);
    makeSized("J:/S/beta.c", 3, 1000000400);
    makeSized("J:/S/Alpha.txt", 1, 1000000200);
    makeSized("J:/S/gamma", 5, 1000000600);
    makeSized("J:/S/delta.c", 2, 1000000000);
    CHECK_EQ(DosCreateDir("J:/S/omega", 0), NO_ERROR);
    CHECK_EQ(DosCreateDir("J:/S/Kappa", 0), NO_ERROR);
    /* Made in the order y, x, so that a sort reaching the lower level shows. */
    makeSized("J:/S/Kappa/y", 1, 0);
    makeSized("J:/S/Kappa/x", 1, 0);
    static const struct {
        const char *pszSpec;
        const char *pszWant;
    } s_aCases[] = {
        {"fn", "Kappa omega Alpha.txt beta.c delta.c gamma"},
        {"Fn", "Alpha.txt beta.c delta.c gamma Kappa omega"},
        {"n", "Alpha.txt beta.c delta.c gamma Kappa omega"},
        {"N", "omega Kappa gamma delta.c beta.c Alpha.txt"},
        {"Sn", "gamma beta.c delta.c Alpha.txt Kappa omega"},
        {"sn", "Kappa omega Alpha.txt delta.c beta.c gamma"},
        {"en", "gamma Kappa omega beta.c delta.c Alpha.txt"},
        {"En", "Alpha.txt beta.c delta.c gamma Kappa omega"},
        {"ftn", "Kappa omega delta.c Alpha.txt beta.c gamma"},
        {"f?n", "Kappa omega Alpha.txt beta.c delta.c gamma"},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        /* Read anew for each case, so no sort starts from the order the previous one left. */
        struct _dt_tree *pTree = _dt_read("J:/S", "*", _DT_TREE | _DT_NOCPDIR);
        if (!CHECK(pTree))
            continue;
        /* Later letters break ties: with "Sn" the files go by size 5, 3, 2, 1, then the two
           directories, equal in size, go by name. The '?' in "f?n" is no key and is passed over. */
        _dt_sort(pTree, s_aCases[i].pszSpec);
        if (!CHECK_STR(names(pTree->tree), s_aCases[i].pszWant))
            test_write(s_aCases[i].pszSpec), test_write("\n");
        const struct _dt_node *pKappa = findNode(pTree->tree, "Kappa");
        /* The search is for a small 'n', so the case "N", which reverses names on the lower level
           as well, is left out. */
        if (CHECK(pKappa) && strchr(s_aCases[i].pszSpec, 'n'))
            CHECK_STR(names(pKappa->sub), "x y");
        _dt_free(pTree);
    }
}

/* pszDir and pszMask are compared only when the call succeeds, so a failing case leaves them NULL. */
struct SplitCase {
    const char *pszSrc;
    int         rc;
    const char *pszDir;
    const char *pszMask;
};

/* Relies on the files and directories testSort left in J:/S. */
static void testSplit(void)
{
    /* Gives "J:", "beta.c" and "Kappa/x" the directory they are resolved against. */
    CHECK_EQ(chdir("J:/S"), 0);
    static const struct SplitCase s_aCases[] = {
        {"J:", 0, "J:/S", "*.*"},
        {"J:/S/omega", 0, "J:/S/omega", "*.*"},
        {"J:/S/omega/", 0, "J:/S/omega", "*.*"},
        {"J:/s/*.c", 0, "J:/S", "*.c"},
        {"J:/*.c", 0, "J:/", "*.c"},
        {"beta.c", 0, "J:/S", "beta.c"},
        {"Kappa/x", 0, "J:/S/Kappa", "x"},
        {"/S/Kappa", 0, "J:/S/Kappa", "*.*"},
        {"J:/S/none/*.c", -1, NULL, NULL},
        /* ".." is resolved in the path's text. */
        {"J:/S/beta.c/..", 0, "J:/S", "*.*"},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char szDir[260] = "", szMask[256] = "";
        int rc = _dt_split(s_aCases[i].pszSrc, szDir, szMask);
        if (!CHECK_EQ(rc, s_aCases[i].rc))
            test_write(s_aCases[i].pszSrc), test_write("\n");
        if (!rc && s_aCases[i].pszDir) {
            CHECK_STR(szDir, s_aCases[i].pszDir);
            CHECK_STR(szMask, s_aCases[i].pszMask);
        }
        char szCwd[260];
        CHECK_EQ(_getcwd1(szCwd, 'J'), 0);
        /* Splitting must leave the current directory of J: as it was, also after a failure;
           _getcwd1 gives it without the drive. */
        CHECK_STR(szCwd, "/S");
    }
    static char s_szLong[300];
    memset(s_szLong, 'x', 259);
    errno = 0;
    CHECK_EQ(_dt_split(s_szLong, NULL, NULL), -1);
    CHECK_EQ(errno, ENAMETOOLONG);
}

int main(void)
{
    /* The order matters: testSplit uses the tree from testSort. The drives must be fresh, as each
       DosCreateDir is expected to succeed. */
    testRead();
    testSort();
    testSplit();
    return test_done();
}
