/*
 * The argument expanders (response files, wildcards, environment
 * arguments), file lists and the case of file names, on fresh drives of
 * each kind (with_drives.sh: F: is FAT, H: HPFS, J: JFS and current).
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include "fs/fs_decl.h"

/* An argument as the start-up code hands it: its flag byte in front. */
static char *arg(unsigned char fFlags, const char *psz)
{
    size_t cch = strlen(psz);
    char *p = malloc(cch + 2);
    p[0] = (char)fFlags;
    memcpy(p + 1, psz, cch + 1);
    return p + 1;
}

static int cmpStrings(const void *pv1, const void *pv2)
{
    return strcmp(*(char *const *)pv1, *(char *const *)pv2);
}

/* Checks argc/argv against the expected texts and flag bytes (0: the
   argument must be the very pointer given, unexpanded). */
static void checkArgs(int c, char **papsz, int cWant, const char *const *papszWant, const unsigned char *pabFlags)
{
    if (!CHECK_EQ(c, cWant))
        return;
    for (int i = 0; i < c; i++) {
        CHECK_STR(papsz[i], papszWant[i]);
        if (pabFlags[i])
            CHECK_EQ((unsigned char)papsz[i][-1], pabFlags[i]);
    }
    CHECK(papsz[c] == NULL);
}

static void testResponse(void)
{
    CHECK_EQ(make_file("J:/resp.txt", "two words\n\n"), NO_ERROR);
    CHECK_EQ(make_file("J:/crlf.txt", "alpha\r\nbeta"), NO_ERROR);
    char *apszIn[] = {arg(0x80, "prog"), arg(0x80, "@J:/resp.txt"), arg(0x80, "word"), NULL};
    int c = 3;
    char **papsz = apszIn;
    _response(&c, &papsz);
    static const char *const s_apszWant[] = {"prog", "two words", "", "word"};
    static const unsigned char s_abFlags[] = {0x80, 0x82, 0x82, 0x80};
    checkArgs(c, papsz, 4, s_apszWant, s_abFlags);
    CHECK(papsz[0] == apszIn[0] && papsz[3] == apszIn[2]);

    /* A file that does not exist, quoted and wildcard-made arguments stay;
       an argument a parent passed split is expanded; text mode drops CR. */
    char *apszIn2[] = {arg(0x80, "prog"), arg(0x80, "@J:/none.txt"), arg(0x81, "@J:/resp.txt"),
                       arg(0x84, "@J:/resp.txt"), arg(0x90, "@J:/resp.txt"), arg(0xa0, "@J:/crlf.txt"), NULL};
    c = 6;
    papsz = apszIn2;
    _response(&c, &papsz);
    static const char *const s_apszWant2[] = {"prog", "@J:/none.txt", "@J:/resp.txt", "@J:/resp.txt",
                                              "@J:/resp.txt", "alpha", "beta"};
    static const unsigned char s_abFlags2[] = {0x80, 0x80, 0x81, 0x84, 0x90, 0x82, 0x82};
    checkArgs(c, papsz, 7, s_apszWant2, s_abFlags2);
    CHECK(papsz[1] == apszIn2[1] && papsz[2] == apszIn2[2]);

    /* A line longer than the reader's buffer gives several arguments. */
    static char s_achLong[9001];
    memset(s_achLong, 'x', 9000);
    s_achLong[9000] = '\0';
    CHECK_EQ(make_file("J:/long.txt", s_achLong), NO_ERROR);
    char *apszIn3[] = {arg(0x80, "prog"), arg(0x80, "@J:/long.txt"), NULL};
    c = 2;
    papsz = apszIn3;
    _response(&c, &papsz);
    if (CHECK_EQ(c, 3)) {
        CHECK_EQ(strlen(papsz[1]), 8191);
        CHECK_EQ(strlen(papsz[2]), 9000 - 8191);
    }

    /* Nothing to expand: argc and argv stay. */
    char *apszIn4[] = {arg(0x80, "prog"), arg(0x80, "plain"), NULL};
    c = 2;
    papsz = apszIn4;
    _response(&c, &papsz);
    CHECK(c == 2 && papsz == apszIn4);
}

static void makeTree(const char *pszDir, const char *const *papszNames)
{
    char sz[64];
    CHECK_EQ(DosCreateDir(pszDir, 0), NO_ERROR);
    for (; *papszNames; papszNames++) {
        strcpy(sz, pszDir);
        strcat(sz, "/");
        strcat(sz, *papszNames);
        if (strstr(sz, "Dir"))
            CHECK_EQ(DosCreateDir(sz, 0), NO_ERROR);
        else
            CHECK_EQ(make_file(sz, "x"), NO_ERROR);
    }
}

/* The expanded arguments 1 to c - 1, sorted, against the wanted ones. */
static void checkSorted(int c, char **papsz, int cWant, const char *const *papszWant, unsigned char fFlags)
{
    if (!CHECK_EQ(c, cWant))
        return;
    qsort(papsz + 1, (size_t)c - 1, sizeof(char *), cmpStrings);
    for (int i = 1; i < c; i++) {
        CHECK_STR(papsz[i], papszWant[i]);
        CHECK_EQ((unsigned char)papsz[i][-1], fFlags);
    }
}

static void testWildcard(void)
{
    static const char *const s_apszNames[] = {"One.txt", "Two.txt", "Note.doc", "SubDir.txt", NULL};
    makeTree("F:/Wild", s_apszNames);
    makeTree("H:/Wild", s_apszNames);

    /* FAT stores names in upper case: the found names are lowered; HPFS
       keeps them.  Directories match too; the typed part stays as typed. */
    char *apszIn[] = {arg(0x80, "prog"), arg(0x80, "F:/Wild/*.txt"), NULL};
    int c = 2;
    char **papsz = apszIn;
    _wildcard(&c, &papsz);
    static const char *const s_apszFat[] = {"prog", "F:/Wild/one.txt", "F:/Wild/subdir.txt", "F:/Wild/two.txt"};
    checkSorted(c, papsz, 4, s_apszFat, 0x84);

    char *apszIn2[] = {arg(0x80, "prog"), arg(0x80, "H:/Wild/?*.txt"), NULL};
    c = 2;
    papsz = apszIn2;
    _wildcard(&c, &papsz);
    static const char *const s_apszHpfs[] = {"prog", "H:/Wild/One.txt", "H:/Wild/SubDir.txt", "H:/Wild/Two.txt"};
    checkSorted(c, papsz, 4, s_apszHpfs, 0x84);

    /* Quoted, response-made and pre-split patterns, patterns matching
       nothing, and plain words stay as they are, in their places. */
    char *apszIn3[] = {arg(0x80, "prog"), arg(0x81, "H:/Wild/*"), arg(0x82, "H:/Wild/*"), arg(0xa0, "H:/Wild/*"),
                       arg(0x80, "H:/Wild/*.none"), arg(0x80, "word"), arg(0x80, "H:/Wild/N*"), NULL};
    c = 7;
    papsz = apszIn3;
    _wildcard(&c, &papsz);
    static const char *const s_apszKept[] = {"prog", "H:/Wild/*", "H:/Wild/*", "H:/Wild/*", "H:/Wild/*.none", "word",
                                             "H:/Wild/Note.doc"};
    static const unsigned char s_abKept[] = {0x80, 0x81, 0x82, 0xa0, 0x80, 0x80, 0x84};
    checkArgs(c, papsz, 7, s_apszKept, s_abKept);

    /* File lists. */
    char **papszList = _fnexplode("F:/Wild/*.doc");
    if (CHECK(papszList)) {
        CHECK_STR(papszList[0], "F:/Wild/note.doc");
        CHECK(papszList[1] == NULL);
        _fnexplodefree(papszList);
    }
    papszList = _fnexplode("H:/Wild/T*");
    if (CHECK(papszList)) {
        CHECK_STR(papszList[0], "H:/Wild/Two.txt");
        CHECK(papszList[1] == NULL);
        _fnexplodefree(papszList);
    }
    CHECK(_fnexplode("H:/Wild") == NULL);
    CHECK(_fnexplode("H:/Wild/*.none") == NULL);
    CHECK_EQ(DosCreateDir("H:/Empty", 0), NO_ERROR);
    CHECK(_fnexplode("H:/Empty/*") == NULL);
}

static void testEnvargs(void)
{
    char *apszIn[] = {arg(0x80, "prog"), arg(0x80, "last"), NULL};
    int c = 2;
    char **papsz = apszIn;
    CHECK_EQ(setenv("EXPAND_ENVARGS", "one \"two three\" four\\\"", 1), 0);
    _envargs(&c, &papsz, "EXPAND_ENVARGS");
    static const char *const s_apszWant[] = {"prog", "one", "two three", "four\"", "last"};
    static const unsigned char s_abFlags[] = {0x80, 0x88, 0x88, 0x88, 0x80};
    checkArgs(c, papsz, 5, s_apszWant, s_abFlags);

    /* Unset, empty and all-blank variables change nothing. */
    static const char *const s_apszValues[] = {NULL, "", "  \t"};
    for (unsigned i = 0; i < 3; i++) {
        if (s_apszValues[i])
            setenv("EXPAND_ENVARGS", s_apszValues[i], 1);
        else
            unsetenv("EXPAND_ENVARGS");
        c = 2;
        papsz = apszIn;
        _envargs(&c, &papsz, "EXPAND_ENVARGS");
        CHECK(c == 2 && papsz == apszIn);
    }
}

struct LwrCase {
    const char *pszName;
    const char *pszBase;
    const char *pszWant;
};

static void testCase(void)
{
    static const struct LwrCase s_aCases[] = {
        {"NAME.TXT", "F:/x", "name.txt"},
        {"NAME.TXT", "f:x", "name.txt"},
        {"NAME.TXT", "H:/x", "NAME.TXT"},
        {"NAME.TXT", "J:/x", "NAME.TXT"},
        {"NAME.TXT", "//server/share", "NAME.TXT"},
        {"NAME.TXT", "\\\\server", "NAME.TXT"},
        /* Without a drive: the current drive, J:. */
        {"NAME.TXT", "/x", "NAME.TXT"},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char sz[32];
        strcpy(sz, s_aCases[i].pszName);
        CHECK(_fnlwr2(sz, s_aCases[i].pszBase) == sz);
        if (!CHECK_STR(sz, s_aCases[i].pszWant))
            test_write(s_aCases[i].pszBase), test_write("\n");
    }
    /* The remembered drive of names without one. */
    char sz[16];
    _sfnlwr("F:");
    strcpy(sz, "ABC");
    CHECK_STR(_fnlwr(sz), "abc");
    _rfnlwr();
    strcpy(sz, "ABC");
    CHECK_STR(_fnlwr(sz), "ABC");
    strcpy(sz, "F:/ABC");
    CHECK_STR(_fnlwr(sz), "f:/abc");
}

static void testNames(void)
{
    static const struct {
        const char *psz;
        char        chDrive;
        int         fAbs, fRel;
    } s_aCases[] = {
        {"c:/x", 'C', 1, 0}, {"Z:\\x", 'Z', 1, 0}, {"c:x", 'C', 0, 0}, {"/x", 0, 1, 0},
        {"\\x", 0, 1, 0},    {"x/y", 0, 0, 1},     {"", 0, 0, 1},      {"1:/x", 0, 0, 1},
        {":x", 0, 0, 1},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        CHECK_EQ(_fngetdrive(s_aCases[i].psz), s_aCases[i].chDrive);
        CHECK_EQ(_fnisabs(s_aCases[i].psz), s_aCases[i].fAbs);
        CHECK_EQ(_fnisrel(s_aCases[i].psz), s_aCases[i].fRel);
    }
    char sz[] = "c:\\a\\b/c\\";
    CHECK(_fnslashify(sz) == sz);
    CHECK_STR(sz, "c:/a/b/c/");
}

int main(void)
{
    testResponse();
    testWildcard();
    testEnvargs();
    testCase();
    testNames();
    return test_done();
}
