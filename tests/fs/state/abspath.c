/* _abspath: roots of server, pipe, device, rewritten and drive paths, "." and "..", trailing
   separators, the current directory of relative paths, buffer sizes and bad input. */
#include <errno.h>
#include <stdlib.h>
#include "../fs_decl.h"

static void expect(const char *pszSrc, const char *pszWant)
{
    char sz[260];
    memset(sz, 'X', sizeof(sz));
    if (!CHECK_EQ(_abspath(sz, pszSrc, sizeof(sz)), 0) || !CHECK_STR(sz, pszWant))
        report("abspath of", pszSrc);
}

int main(void)
{
    char szCwd[260], szWant[300], chDrive;
    if (!CHECK_EQ(__libc_Back_fsDirCurrentGet(szCwd, sizeof(szCwd), 0, 0), 0)
        || !CHECK_EQ(__libc_Back_fsDriveDefaultGet(&chDrive), 0))
        return test_done();
    CHECK_EQ(szCwd[0], chDrive);
    CHECK(strchr(szCwd, '\\') == NULL);

    static const struct { const char *pszSrc, *pszWant; } s_aAbs[] = {
        /* Drive roots, "." and ".."; a trailing separator stays. */
        {"C:/work/a/../b/./c/", "C:/work/b/c/"},
        {"c:\\work\\a\\..", "C:/work"},
        {"C:/..", "C:/"},
        {"C:/../..//x", "C:/x"},
        {"C:/a/.", "C:/a"},
        {"C:/a/./", "C:/a/"},
        {"C:////a//b", "C:/a/b"},
        {"C:/a/b/../../..", "C:/"},
        /* Server paths keep the share in the root; three separators are no server. */
        {"//srv/shr/x/../..", "//srv/shr/"},
        {"\\\\srv\\shr\\x", "//srv/shr/x"},
        {"//srv", "//srv"},
        {"//srv/shr", "//srv/shr"},
        {"//dev/null", "//dev/null"},
        {"///dev/null", "/dev/null"},
        /* Pipes and devices have roots of their own. */
        {"/pipe/x/../y", "/PIPE/y"},
        {"/PiPe/a", "/PIPE/a"},
        {"/dev/nul", "/dev/nul"},
        {"/DEV/con", "/DEV/con"},
        {"/dev/toolongname", "C:/dev/toolongname"},
        {"/dev/..", "C:/"},
        /* A path a rule rewrites stays without a drive. */
        {"/@system_root/etc", "/@system_root/etc"},
        {"///@tmpdir", "/@tmpdir"},
        {"/dev/null", "/dev/null"},
        {"/@nosuchprefix/x", "C:/@nosuchprefix/x"},
    };
    for (unsigned i = 0; i < sizeof(s_aAbs) / sizeof(s_aAbs[0]); i++) {
        strcpy(szWant, s_aAbs[i].pszWant);
        if (szWant[0] == 'C' && szWant[1] == ':')
            szWant[0] = s_aAbs[i].pszSrc[0] == 'c' || s_aAbs[i].pszSrc[0] == 'C' ? 'C' : chDrive;
        expect(s_aAbs[i].pszSrc, szWant);
    }
    /* /dev/foo/bar is no device: it lies on the current drive. */
    szWant[0] = chDrive, szWant[1] = '\0';
    strcat(szWant, ":/dev/foo/bar");
    expect("/dev/foo/bar", szWant);

    /* Relative paths continue the current directory; the drive's own for "X:name". */
    static const struct { const char *pszSrc, *pszTail; } s_aRel[] = {
        {"a/../b/./c/", "/b/c/"}, {"a/..", ""}, {"./x", "/x"}, {".", ""}, {"x\\y", "/x/y"},
    };
    for (unsigned i = 0; i < sizeof(s_aRel) / sizeof(s_aRel[0]); i++) {
        strcpy(szWant, szCwd);
        if (strlen(szWant) == 3 && s_aRel[i].pszTail[0])
            szWant[2] = '\0';               /* the drive's root already ends in its slash */
        strcat(szWant, s_aRel[i].pszTail);
        expect(s_aRel[i].pszSrc, szWant);
        char szDrv[16] = {chDrive, ':'};
        strcpy(szDrv + 2, s_aRel[i].pszSrc);
        expect(szDrv, szWant);
    }
    /* A drive whose current directory cannot be read keeps its name relative. */
    expect("Q:foo/./bar", "Q:foo/bar");
    expect("q:..", "q:");

    /* As many ".." as it takes reach the drive's root and stay there. */
    szWant[0] = chDrive, szWant[1] = ':', szWant[2] = '/', szWant[3] = '\0';
    expect("../../../../../../../../../../../../../../../../../..", szWant);

    /* Buffers: the result and its NUL must fit; source and result may be the same buffer. */
    char sz[32];
    CHECK_EQ(_abspath(sz, "C:/abc", 7), 0);
    CHECK_STR(sz, "C:/abc");
    errno = 0;
    CHECK_EQ(_abspath(sz, "C:/abc", 6), -1);
    CHECK_EQ(errno, ERANGE);
    CHECK_EQ(_abspath(sz, "C:/abc", 0), -1);
    strcpy(sz, "C:/a/../bb");
    CHECK_EQ(_abspath(sz, sz, sizeof(sz)), 0);
    CHECK_STR(sz, "C:/bb");
    strcpy(sz + 8, "//s/t/u/..");
    CHECK_EQ(_abspath(sz, sz + 8, sizeof(sz)), 0);
    CHECK_STR(sz, "//s/t/");
    errno = 0;
    CHECK_EQ(_abspath(sz, "", sizeof(sz)), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(sz[0], '\0');
    errno = 0;
    CHECK_EQ(_abspath(sz, NULL, sizeof(sz)), -1);
    CHECK_EQ(errno, EINVAL);
    /* A relative path that does not fit with the current directory. */
    errno = 0;
    CHECK_EQ(_abspath(sz, "x", (int)strlen(szCwd)), -1);
    CHECK_EQ(errno, ERANGE);

    /* The current directory as the back end shows it: the flags drop the drive and the slash,
       and a buffer one byte short gives ERANGE. */
    char szDir[260];
    CHECK_EQ(__libc_Back_fsDirCurrentGet(szDir, sizeof(szDir), 0, 1), 0);
    CHECK_STR(szDir, szCwd + 2);
    CHECK_EQ(__libc_Back_fsDirCurrentGet(szDir, sizeof(szDir), 0, 3), 0);
    CHECK_STR(szDir, szCwd[3] ? szCwd + 3 : "/");
    CHECK_EQ(__libc_Back_fsDirCurrentGet(szDir, (unsigned)strlen(szCwd), 0, 0), -ERANGE);
    CHECK_EQ(__libc_Back_fsDirCurrentGet(szDir, (unsigned)strlen(szCwd) + 1, 0, 0), 0);
    CHECK_EQ(__libc_Back_fsDirCurrentGet(szDir, sizeof(szDir), (char)(chDrive | 0x20), 0), 0);
    CHECK_STR(szDir, szCwd);
    CHECK_EQ(__libc_Back_fsDirCurrentGet(szDir, sizeof(szDir), '1', 0), -EINVAL);
    return test_done();
}
