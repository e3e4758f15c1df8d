/* Resolution on drives of each kind: stored case, rewritten and device paths, pipes, servers,
   link chains and loops, trailing slashes, missing components, malformed link attributes, the
   drive kinds without attributes, the Unix root of a confined process, and bad input. */
#include <errno.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "../fs_decl.h"

static void expect_real(const char *pszPath, const char *pszWant)
{
    char sz[260];
    errno = 0;
    char *psz = realpath(pszPath, sz);
    if (!CHECK(psz == sz) || !CHECK_STR(sz, pszWant))
        report("realpath of", pszPath);
}

static void expect_real_err(const char *pszPath, int iErr)
{
    char sz[260];
    errno = 0;
    if (!CHECK(realpath(pszPath, sz) == NULL) || !CHECK_EQ(errno, iErr))
        report("realpath of", pszPath);
}

/* A "SYMLINK" value: type, length, text. */
static unsigned symlink_value(unsigned char *pb, unsigned usType, unsigned cbText, const char *pchText,
                              unsigned cchText)
{
    pb[0] = (unsigned char)usType, pb[1] = (unsigned char)(usType >> 8);
    pb[2] = (unsigned char)cbText, pb[3] = (unsigned char)(cbText >> 8);
    memcpy(pb + 4, pchText, cchText);
    return 4 + cchText;
}

/* In a child confined to J:/unix. */
static int confined(void)
{
    unsigned cBefore = (unsigned)g_cTestFailed;
    char sz[260];
    /* ".." stops at the root; absolute names lie below it; realpath shows them relative to it. */
    expect_real("/../etc", "/etc");
    expect_real("/", "/");
    CHECK(_realrealpath("/../etc/../etc", sz, sizeof(sz)) == sz);
    CHECK_STR(sz, "J:/unix/etc");
    /* A link to an absolute name restarts below the root, and so does /@unixroot. */
    expect_real("/etc/tohome", "/home");
    expect_real("/@unixroot/etc", "J:/unix/etc");     /* a rewritten name keeps its drive */
    /* A drive letter leaves the root: the confinement protects nothing. */
    expect_real("J:/outside", "J:/outside");
    CHECK(_realrealpath("/home", sz, sizeof(sz)) == sz);
    CHECK_STR(sz, "J:/unix/home");
    return (int)(g_cTestFailed - cBefore);
}

int main(int argc, char **argv)
{
    if (argc > 1)
        return confined();
    char sz[300];

    /* Stored case, on every kind with names of mixed case (FAT keeps upper case). */
    CHECK_EQ(mkdir("J:/MixedCase", 0777), 0);
    CHECK_EQ(make_file("J:/MixedCase/File.Txt", NULL), NO_ERROR);
    expect_real("j:/mixedcase/FILE.TXT", "J:/MixedCase/File.Txt");
    expect_real("j:\\MIXEDCASE\\.\\file.txt", "J:/MixedCase/File.Txt");
    CHECK_EQ(mkdir("F:/dir", 0777), 0);
    CHECK_EQ(make_file("F:/dir/name.txt", NULL), NO_ERROR);
    expect_real("f:/Dir/Name.Txt", "F:/DIR/NAME.TXT");
    expect_real("h:/", "H:/");
    expect_real("H:", "H:/");

    /* Rewritten, device and pipe paths. */
    expect_real("/dev/null", "/dev/nul");
    expect_real("\\dev\\con", "/dev/con");
    expect_real("/pipe/x", "/PIPE/x");
    CHECK_EQ(__libc_Back_fsPathResolve("/@system_drive/MixedCase", sz, sizeof(sz), 0), 0);
    CHECK_STR(sz, "J:/MixedCase");

    /* A server path reaches the drive attached from it, and takes stored names there. */
    CHECK_EQ(make_file("N:/Shared.Doc", NULL), NO_ERROR);
    expect_real("//server/share/shared.doc", "//SERVER/SHARE/Shared.Doc");
    expect_real("//server/share", "//SERVER/SHARE");
    expect_real_err("//server", ENOENT);

    /* Chains: 8 links resolve, 9 are a loop; so is a link to itself. */
    CHECK_EQ(make_file("J:/target", NULL), NO_ERROR);
    static const char *const s_apszChain[] = {"J:/c1", "J:/c2", "J:/c3", "J:/c4", "J:/c5", "J:/c6", "J:/c7",
                                              "J:/c8", "J:/c9"};
    for (int i = 0; i < 9; i++)
        CHECK_EQ(symlink(i == 8 ? "target" : s_apszChain[i + 1] + 3, s_apszChain[i]), 0);
    expect_real("J:/c2", "J:/target");
    expect_real_err("J:/c1", ELOOP);
    CHECK_EQ(symlink("self", "J:/self"), 0);
    expect_real_err("J:/self", ELOOP);
    expect_real_err("J:/self/x", ELOOP);

    /* ".." in a link text removes the component before it, also the first behind the root. */
    CHECK_EQ(mkdir("J:/dir", 0777), 0);
    CHECK_EQ(make_file("J:/x", NULL), NO_ERROR);
    CHECK_EQ(symlink("../x", "J:/dir/l"), 0);
    expect_real("J:/dir/l", "J:/x");
    CHECK_EQ(symlink("../../../../x", "J:/dir/deep"), 0);
    expect_real("J:/dir/deep", "J:/x");
    /* A relative link continues in its directory; an absolute one restarts. */
    CHECK_EQ(mkdir("J:/d", 0777), 0);
    CHECK_EQ(mkdir("J:/d/b", 0777), 0);
    CHECK_EQ(mkdir("J:/d/b/c", 0777), 0);
    CHECK_EQ(symlink("b/c", "J:/d/a"), 0);
    CHECK_EQ(mkdir("J:/d/b/c/x", 0777), 0);
    expect_real("J:/d/a/x", "J:/d/b/c/x");
    CHECK_EQ(symlink("H:/", "J:/toh"), 0);
    expect_real("J:/toh", "H:/");
    CHECK_EQ(symlink("/dir", "J:/toroot"), 0);     /* the current drive's root */
    CHECK_EQ(_chdrive('J'), 0);
    expect_real("J:/toroot/l", "J:/x");
    CHECK_EQ(symlink("1:/x", "J:/baddrive"), 0);
    expect_real_err("J:/baddrive", ENOENT);

    /* Trailing slashes: a file with one is no directory; a link with one is what it points to. */
    expect_real_err("J:/x/", ENOTDIR);
    struct stat st;
    errno = 0;
    CHECK_EQ(stat("J:/x/", &st), -1);
    CHECK_EQ(errno, ENOTDIR);
    CHECK_EQ(symlink("dir", "J:/ld"), 0);
    CHECK_EQ(lstat("J:/ld", &st), 0);
    CHECK(S_ISLNK(st.st_mode));
    CHECK_EQ(lstat("J:/ld/", &st), 0);
    CHECK(S_ISDIR(st.st_mode));
    expect_real_err("J:/x/y", ENOTDIR);

    /* A missing last component: realpath fails, _fullpath allows it. */
    expect_real_err("J:/dir/missing", ENOENT);
    expect_real_err("J:/missing/x", ENOENT);
    CHECK_EQ(_fullpath(sz, "j:/MIXEDCASE/missing", sizeof(sz)), 0);
    CHECK_STR(sz, "J:\\MixedCase\\missing");
    CHECK_EQ(_fullpath(sz, "J:/nothere/missing", sizeof(sz)), -1);
    CHECK_STR(sz, "");

    /* New blocks: the result and its NUL, or the size asked for when that is more. */
    {
        char *psz = realpath("j:/mixedcase/file.txt", NULL);
        CHECK_STR(psz, "J:/MixedCase/File.Txt");
        CHECK(psz && _msize(psz) >= strlen(psz) + 1 && _msize(psz) < 260);
        free(psz);
        psz = canonicalize_file_name("J:/dir/l");
        CHECK_STR(psz, "J:/x");
        free(psz);
        psz = _realrealpath("J:/dir/l", NULL, 500);
        CHECK(psz && _msize(psz) >= 500);
        CHECK_STR(psz, "J:/x");
        free(psz);
        errno = 0;
        CHECK(realpath("J:/nothere", NULL) == NULL);
        CHECK_EQ(errno, ENOENT);
        CHECK_EQ(_fullpath(sz, "J:/MixedCase/File.Txt", 10), -1);
        CHECK_EQ(errno, ERANGE);
        CHECK_STR(sz, "");
    }

    /* Wildcards never match. */
    expect_real_err("J:/dir/*", ENOENT);
    expect_real_err("J:/d?r/l", ENOENT);

    /* Link texts: cut to the buffer, no NUL added; a file is no link. */
    memset(sz, 'X', sizeof(sz));
    CHECK_EQ(readlink("J:/dir/l", sz, 2), 2);
    CHECK_MEM(sz, "..X", 3);
    CHECK_EQ(readlink("J:/dir/l", sz, sizeof(sz)), 4);
    errno = 0;
    CHECK_EQ(readlink("J:/x", sz, sizeof(sz)), -1);
    CHECK_EQ(errno, EINVAL);

    /* Malformed link attributes planted by another program: EFTYPE, and nothing changes. */
    static const struct { const char *pszName; unsigned usType, cbText; const char *pch; unsigned cch; } s_aBad[] = {
        {"J:/bin", 0xfffe, 1, "x", 1},        /* binary type */
        {"J:/empty", 0xfffd, 0, "", 0},       /* no text */
        {"J:/nulbyte", 0xfffd, 2, "\0x", 2},  /* starts with NUL */
        {"J:/long", 0xfffd, 9, "abc", 3},     /* longer than the value */
    };
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        unsigned char ab[16];
        CHECK_EQ(make_file(s_aBad[i].pszName, "plain"), NO_ERROR);
        unsigned cb = symlink_value(ab, s_aBad[i].usType, s_aBad[i].cbText, s_aBad[i].pch, s_aBad[i].cch);
        CHECK_EQ(plant_ea(s_aBad[i].pszName, "SYMLINK", 0, ab, cb), NO_ERROR);
        errno = 0;
        if (!CHECK_EQ(readlink(s_aBad[i].pszName, sz, sizeof(sz)), -1) || !CHECK_EQ(errno, EFTYPE))
            report("readlink of", s_aBad[i].pszName);
        expect_real_err(s_aBad[i].pszName, EFTYPE);
        strcpy(sz, s_aBad[i].pszName);
        strcat(sz, "/x");
        expect_real_err(sz, EFTYPE);
    }
    /* A binary "SYMLINK" without "MODE" still shows as a link to lstat. */
    CHECK_EQ(lstat("J:/bin", &st), 0);
    CHECK(S_ISLNK(st.st_mode));

    /* Drives without Unix attributes have no links; LAN drives keep none either by default. */
    errno = 0;
    CHECK_EQ(symlink("x", "R:/link"), -1);
    CHECK_EQ(errno, EOPNOTSUPP);
    CHECK_EQ(symlink("x", "N:/link"), -1);
    CHECK_EQ(stat("R:/link", &st), -1);
    CHECK_EQ(symlink("x", "J:/target"), -1);
    CHECK_EQ(errno, EEXIST);
    CHECK_EQ(symlink("", "J:/emptytext"), -1);
    CHECK_EQ(errno, ENOENT);
    /* The longest text is 259 characters. */
    {
        static char s_szText[300];
        memset(s_szText, 'a', 260);
        s_szText[260] = '\0';
        errno = 0;
        CHECK_EQ(symlink(s_szText, "J:/toolong"), -1);
        CHECK_EQ(errno, ENAMETOOLONG);
        s_szText[259] = '\0';
        CHECK_EQ(symlink(s_szText, "J:/longest"), 0);
        CHECK_EQ(readlink("J:/longest", sz, sizeof(sz)), 259);
        CHECK_EQ(pathconf("J:/", _PC_SYMLINK_MAX), 259);
    }

    /* Bad input: NULL, empty and over-long paths. */
    errno = 0;
    CHECK(realpath(NULL, sz) == NULL);
    CHECK_EQ(errno, EINVAL);
    expect_real_err("", ENOENT);
    {
        static char s_szLong[400];
        strcpy(s_szLong, "J:/");
        memset(s_szLong + 3, 'n', 300);
        errno = 0;
        CHECK(realpath(s_szLong, sz) == NULL);
        CHECK(errno == ERANGE || errno == ENAMETOOLONG);
        errno = 0;
        CHECK_EQ(stat(s_szLong, &st), -1);
        CHECK_EQ(lstat(NULL, &st), -1);
        CHECK_EQ(stat("J:/x", NULL), -1);
        CHECK_EQ(errno, EFAULT);
        CHECK_EQ(readlink(NULL, sz, sizeof(sz)), -1);
        CHECK_EQ(symlink(NULL, "J:/nulltext"), -1);
        CHECK_EQ(stat("J:/nulltext", &st), -1);
    }

    /* A confined child: UNIXROOT=J:\unix with UNIXROOT_CHROOTED. */
    CHECK_EQ(mkdir("J:/unix", 0777), 0);
    CHECK_EQ(mkdir("J:/unix/etc", 0777), 0);
    CHECK_EQ(mkdir("J:/unix/home", 0777), 0);
    CHECK_EQ(symlink("/home", "J:/unix/etc/tohome"), 0);
    CHECK_EQ(mkdir("J:/outside", 0777), 0);
    static const char *const s_apszEnv[] = {"UNIXROOT=J:\\unix", "UNIXROOT_CHROOTED=1", NULL};
    CHECK_EQ(run_child_env("confined", s_apszEnv), 0);
    return test_done();
}
