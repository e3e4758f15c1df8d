/* The textual path functions on drives, backslashes and double-byte characters: basename,
   dirname, _splitpath, _makepath, _defext, _remext, _getext, _getext2, _getname, _trslash. */
#include <HalvornLIBC/locale.h>
#include <errno.h>
#include <libgen.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"

/* Feeds tables of paths to each function and compares the results with fixed texts, offsets or
   flags. A mismatch goes through report, which adds the function and the input, since one check
   serves a whole table; the run then goes on with the next row. The last part switches the
   process-wide character tables to a double-byte code page, repeats selected cases and switches
   back, so checks that expect single bytes must stay outside that stretch. */
static void report(const char *pszWhat, const char *psz)
{
    test_write("    ");
    test_write(pszWhat);
    test_write(" of \"");
    test_write(psz ? psz : "(null)");
    test_write("\"\n");
}

static void check_text(const char *pszGot, const char *pszWant, const char *pszWhat, const char *pszArg)
{
    if (!CHECK_STR(pszGot, pszWant))
        report(pszWhat, pszArg);
}

/* A code page where 0x81 leads a double-byte character: its second byte may be '\'. */
static void set_lead_byte_81(int fOn)
{
    __libc_GLocaleCtype.mbcs = fOn ? 2 : 0;
    /* Each byte of the table holds four 2-bit entries, the first in the top bits. 0x81 is entry 1
       of byte 0x20, so it sits in bits 4 and 5; only these are replaced and the neighbours 0x80,
       0x82 and 0x83 keep theirs. A byte of 0x55 becomes 0x65 when switched on. */
    unsigned char *p = &__libc_GLocaleCtype.au2MBCSPrefixs[0x81 >> 2];
    *p = (unsigned char)((*p & ~(3 << 4)) | ((fOn ? 2 : 1) << 4));
}

int main(void)
{
    /* Trailing separators are dropped before the split: "C:\dir\\" gives "dir" and "C:\". A root
       without a drive comes back as "/" even when written with backslashes, while one behind a
       drive keeps its own separator. */
    static const struct { const char *psz, *pszBase, *pszDir; } s_aNames[] = {
        {"/usr/lib/", "lib", "/usr"},
        {"C:/", "C:/", "C:/"},
        {"C:", "C:", "C:"},
        {"C:foo", "foo", "C:"},
        {"C:/x", "x", "C:/"},
        {"C://x", "x", "C:/"},
        {"C:\\dir\\file", "file", "C:\\dir"},
        {"C:\\dir\\\\", "dir", "C:\\"},
        {"C:x/y", "y", "C:x"},
        {"", ".", "."},
        {"/", "/", "/"},
        {"\\\\", "/", "/"},
        {"usr", "usr", "."},
        {"a//b", "b", "a"},
        {"a\\/b", "b", "a"},
        {"\\x", "x", "/"},
        {"//server/share", "share", "//server"},
    };
    for (unsigned i = 0; i < sizeof(s_aNames) / sizeof(s_aNames[0]); i++) {
        /* The inputs are string literals, so both functions must leave their argument unchanged,
           although POSIX allows them to modify it. */
        check_text(basename(s_aNames[i].psz), s_aNames[i].pszBase, "basename", s_aNames[i].psz);
        check_text(dirname(s_aNames[i].psz), s_aNames[i].pszDir, "dirname", s_aNames[i].psz);
    }
    CHECK_STR(basename(NULL), ".");
    CHECK_STR(dirname(NULL), ".");
    /* The two keep separate buffers. */
    char *pszBase = basename("/a/b"), *pszDir = dirname("/a/b");
    /* Checked only after dirname has run: with a shared buffer pszBase would read "/a" here. */
    CHECK_STR(pszBase, "b");
    CHECK_STR(pszDir, "/a");
    /* A component of 260 characters does not fit the 260-byte buffer. */
    {
        static char s_sz[300];
        s_sz[0] = '/';
        memset(s_sz + 1, 'n', 260);
        errno = 0;
        CHECK(basename(s_sz) == NULL);
        CHECK_EQ(errno, ENAMETOOLONG);
        /* Now 259 characters follow the slash, which with the NUL fill the 260 bytes exactly. */
        s_sz[260] = '\0';
        CHECK_EQ(strlen(basename(s_sz)), 259);
        /* The directory part is now the slash and 259 characters, 260 in all, so its NUL no longer
           fits. */
        s_sz[260] = '/';
        s_sz[261] = 'x';
        errno = 0;
        CHECK(dirname(s_sz) == NULL);
        CHECK_EQ(errno, ENAMETOOLONG);
    }

    /* _splitpath */
    static const struct { const char *psz, *pszDrive, *pszDir, *pszName, *pszExt; } s_aSplit[] = {
        {"C:\\dir\\file.tar.gz", "C:", "\\dir\\", "file.tar", ".gz"},
        {".profile", "", "", ".profile", ""},
        {"dir/.profile.bak", "", "dir/", ".profile", ".bak"},
        {"x:name", "x:", "", "name", ""},
        {"a:b:c/d.", "a:", "b:c/", "d", "."},
        {"ab:c", "", "", "ab:c", ""},
        {"/usr/lib/", "", "/usr/lib/", "", ""},
        {"..", "", "", ".", "."},
        {"", "", "", "", ""},
    };
    /* The four parts put together give the input again. A colon ends a drive only as the second
       character, so "ab:c" is all name. The extension starts at the last dot, but a dot that opens
       the name starts none: ".profile" has no extension, while ".." splits into "." and ".". */
    for (unsigned i = 0; i < sizeof(s_aSplit) / sizeof(s_aSplit[0]); i++) {
        char szDrive[3], szDir[256], szName[256], szExt[256];
        _splitpath(s_aSplit[i].psz, szDrive, szDir, szName, szExt);
        check_text(szDrive, s_aSplit[i].pszDrive, "_splitpath drive", s_aSplit[i].psz);
        check_text(szDir, s_aSplit[i].pszDir, "_splitpath dir", s_aSplit[i].psz);
        check_text(szName, s_aSplit[i].pszName, "_splitpath name", s_aSplit[i].psz);
        check_text(szExt, s_aSplit[i].pszExt, "_splitpath ext", s_aSplit[i].psz);
    }
    {
        /* NULL parts are skipped; an over-long directory is cut to 255 characters. */
        static char s_sz[600], s_szDir[256];
        memset(s_sz, 'd', 400);
        s_sz[400] = '/';
        strcpy(s_sz + 401, "n.e");
        /* The directory is 401 characters with its slash; 255 and the NUL fill s_szDir. */
        _splitpath(s_sz, NULL, s_szDir, NULL, NULL);
        CHECK_EQ(strlen(s_szDir), 255);
    }

    /* _makepath */
    static const struct { const char *pszDrive, *pszDir, *pszName, *pszExt, *pszWant; } s_aMake[] = {
        {"C", "dir", "file", "txt", "C:dir/file.txt"},
        {"C", "\\dir", "file", "txt", "C:\\dir\\file.txt"},
        {"C:", "dir/", "file", ".txt", "C:dir/file.txt"},
        {"", "a\\b/c", "n", "", "a\\b/c\\n"},
        {NULL, NULL, "n", NULL, "n"},
        {"", "/", "", "e", "/.e"},
    };
    /* Separators, the drive's colon and the extension's dot are added only where they are lacking:
       "C:", "dir/" and ".txt" gain nothing. "dir" is joined with a slash, "\dir" and "a\b/c" with
       a backslash. */
    for (unsigned i = 0; i < sizeof(s_aMake) / sizeof(s_aMake[0]); i++) {
        char sz[260];
        _makepath(sz, s_aMake[i].pszDrive, s_aMake[i].pszDir, s_aMake[i].pszName, s_aMake[i].pszExt);
        check_text(sz, s_aMake[i].pszWant, "_makepath", s_aMake[i].pszWant);
    }
    {
        /* The result stops at 259 characters. */
        static char s_szName[400], s_sz[300];
        memset(s_szName, 'n', 399);
        /* Filled so that a missing NUL shows as a wrong length. Uncut, the result would have 407
           characters: 4 for "C:d/", 399 for the name and 4 for ".ext". */
        memset(s_sz, 'X', sizeof(s_sz));
        _makepath(s_sz, "C", "d", s_szName, "ext");
        CHECK_EQ(strlen(s_sz), 259);
    }

    /* _defext, _remext */
    static const struct { const char *psz, *pszDef, *pszRem; } s_aExt[] = {
        {"readme", "readme.txt", "readme"},
        {".profile", ".profile", ".profile"},
        {"dir/", "dir/", "dir/"},
        {"C:", "C:", "C:"},
        {"a.b/c", "a.b/c.txt", "a.b/c"},
        {"x.tar.gz", "x.tar.gz", "x.tar"},
        {"d.d\\.x", "d.d\\.x", "d.d\\.x"},
        {"", "", ""},
    };
    /* Only dots in the last component count, so "a.b/c" gains ".txt". An empty last component, as
       in "dir/" or "C:", gains nothing. */
    for (unsigned i = 0; i < sizeof(s_aExt) / sizeof(s_aExt[0]); i++) {
        char sz[64];
        strcpy(sz, s_aExt[i].psz);
        _defext(sz, "txt");
        check_text(sz, s_aExt[i].pszDef, "_defext", s_aExt[i].psz);
        /* Copied afresh because _defext edits in place; otherwise _remext would be given
           "readme.txt" instead of "readme". */
        strcpy(sz, s_aExt[i].psz);
        _remext(sz);
        check_text(sz, s_aExt[i].pszRem, "_remext", s_aExt[i].psz);
    }

    /* _getext, _getext2, _getname */
    static const struct { const char *psz; int offExt, offName; } s_aGet[] = {
        {"C:\\dir.d\\file.c", 13, 9},
        {"C:name", -1, 2},
        {".profile", -1, 0},
        {"a/.b.c", 4, 2},
        {"x.", 1, 0},
        {"dir/", -1, 4},
    };
    /* An offExt of -1 stands for no extension. _getext then returns NULL, but _getext2 returns an
       empty string, so its result can be read without a test. */
    for (unsigned i = 0; i < sizeof(s_aGet) / sizeof(s_aGet[0]); i++) {
        const char *psz = s_aGet[i].psz;
        char *pszExt = _getext(psz);
        if (!CHECK_EQ(pszExt ? pszExt - psz : -1, s_aGet[i].offExt))
            report("_getext", psz);
        char *pszExt2 = _getext2(psz);
        if (!CHECK(s_aGet[i].offExt < 0 ? *pszExt2 == '\0' : pszExt2 == psz + s_aGet[i].offExt))
            report("_getext2", psz);
        if (!CHECK_EQ(_getname(psz) - psz, s_aGet[i].offName))
            report("_getname", psz);
    }

    /* _trslash */
    static const struct { const char *psz; int iMode, fWant; } s_aTr[] = {
        {"C:/", 1, 0}, {"C:/x/", 1, 1}, {"/", 0, 1}, {"/", 1, 0}, {"x//", 1, 0}, {"C:", 0, 1},
        {"x\\", 1, 1}, {"", 0, 0}, {"x", 0, 0}, {"x/", 2, 0}, {"x/", -1, 0},
    };
    /* Mode 0 asks whether the path ends in a separator, and a bare drive "C:" counts as well. Mode
       1 leaves out a root and a doubled separator, so "C:/" and "x//" give 0 but "C:/x/" gives 1.
       Modes 2 and -1 give 0. */
    for (unsigned i = 0; i < sizeof(s_aTr) / sizeof(s_aTr[0]); i++)
        if (!CHECK_EQ(_trslash(s_aTr[i].psz, strlen(s_aTr[i].psz), s_aTr[i].iMode), s_aTr[i].fWant))
            report("_trslash", s_aTr[i].psz);
    CHECK_EQ(_trslash("x/y", 2, 0), 1);         /* only the first len bytes count */
    CHECK_EQ(_swchar(), 0);

    /* A double-byte character whose second byte is '\' is no separator. */
    set_lead_byte_81(1);
    CHECK_STR(basename("dir/a\x81\\"), "a\x81\\");
    CHECK_STR(dirname("dir/a\x81\\"), "dir");
    CHECK_EQ(_trslash("a\x81\\", 3, 0), 0);
    /* The last backslash is a real separator, and the one before it belongs to the character, so
       this is no doubled separator. */
    CHECK_EQ(_trslash("a\x81\\\\", 4, 1), 1);
    {
        char szDrive[3], szDir[256], szName[256], szExt[256];
        _splitpath("d\x81\\e\\n.x", szDrive, szDir, szName, szExt);
        CHECK_STR(szDir, "d\x81\\e\\");
        /* Were the backslash taken as a separator, ".x" would be a name with a leading dot and no
           extension. */
        _splitpath("d\x81\\.x", szDrive, szDir, szName, szExt);
        CHECK_STR(szDir, "");
        CHECK_STR(szName, "d\x81\\");
        CHECK_STR(szExt, ".x");
        CHECK_STR(_getname("a\\b\x81\\"), "b\x81\\");
        char sz[260];
        /* The directory ends in a character, not a separator, so one must still be added. */
        _makepath(sz, "", "d\x81\\", "n", "");
        CHECK_STR(sz, "d\x81\\\\n");
    }
    set_lead_byte_81(0);
    /* With single bytes again, the same backslash is a trailing separator and is dropped. */
    CHECK_STR(basename("dir/a\x81\\"), "a\x81");
    return test_done();
}
