/* The devices by name: NUL, CLOCK$ and CON bare, in any case, as the last component of a path whose
   directories exist (as OS/2 finds devices) and below /dev, through open with the flags the streams'
   modes use (text and binary), stat, lstat, access, eaccess and realpath.  No file is made.  With
   the argument "nounix" (the no-Unix mode) paths are not looked up: realpath gives native paths and
   a trailing slash is not checked. */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include "io_test.h"

int eaccess(const char *pszPath, int fMode);

static void report(const char *pszWhat, const char *psz)
{
    test_write("    in ");
    test_write(pszWhat);
    test_write(" ");
    test_write(psz);
    test_write("\n");
}

/* The entries of a directory (without "." and ".."). */
static unsigned entries(const char *pszPattern)
{
    static unsigned char s_ab[4096];
    HDIR hdir = HDIR_CREATE;
    ULONG c = 50;
    unsigned cNames = 0;
    if (DosFindFirst(pszPattern, &hdir, FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM, s_ab, sizeof(s_ab), &c,
                     FIL_STANDARD) != NO_ERROR)
        return 0;
    DosFindClose(hdir);
    for (unsigned char *pb = s_ab;; pb += ((PFILEFINDBUF3)pb)->oNextEntryOffset) {
        const char *pszName = ((PFILEFINDBUF3)pb)->achName;
        cNames += !(pszName[0] == '.' && (!pszName[1] || (pszName[1] == '.' && !pszName[2])));
        if (!((PFILEFINDBUF3)pb)->oNextEntryOffset)
            break;
    }
    return cNames;
}

int main(int argc, char **argv)
{
    int fNoUnix = argc > 1 && !strcmp(argv[1], "nounix");
    static const struct {
        const char *pszPath;
        const char *pszReal;        /* realpath's answer */
        int fNul;                   /* writes vanish, reads find nothing (not the console) */
    } s_aNames[] = {
        {"NUL", "/dev/NUL", 1},          {"nul", "/dev/NUL", 1},           {"Nul", "/dev/NUL", 1},
        {"CLOCK$", "/dev/CLOCK$", 1},    {"clock$", "/dev/CLOCK$", 1},     {"CON", "/dev/CON", 0},
        {"con", "/dev/CON", 0},          {"J:/sub/nul", "/dev/NUL", 1},    {"J:\\SUB\\NUL", "/dev/NUL", 1},
        {"sub/Clock$", "/dev/CLOCK$", 1}, {"J:nul", "/dev/NUL", 1},        {"./sub/../nul", "/dev/NUL", 1},
        {"H:/nul", "/dev/NUL", 1},       {"F:/NUL", "/dev/NUL", 1},        {"R:/nul", "/dev/NUL", 1},
        {"N:/nul", "/dev/NUL", 1},       {"/dev/nul", "/dev/nul", 1},      {"/dev/null", "/dev/nul", 1},
        {"\\dev\\NUL", 0, 1},
    };
    static const int s_afOpen[] = {
        O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_CREAT | O_APPEND, O_RDWR, O_RDWR | O_CREAT | O_TRUNC,
        O_RDWR | O_CREAT | O_APPEND,
    };
    CHECK_EQ(mkdir("J:/sub", 0777), 0);
    CHECK_EQ(chdir("J:/"), 0);
    for (unsigned i = 0; i < sizeof(s_aNames) / sizeof(s_aNames[0]); i++) {
        const char *pszPath = s_aNames[i].pszPath;
        struct stat st;
        char szReal[300];
        if (!CHECK_EQ(stat(pszPath, &st), 0) | !CHECK(S_ISCHR(st.st_mode)) | !CHECK_EQ(st.st_size, 0)
            | !CHECK_EQ(lstat(pszPath, &st), 0) | !CHECK(S_ISCHR(st.st_mode)))
            report("stat of", pszPath);
        if (!CHECK_EQ(access(pszPath, F_OK), 0) | !CHECK_EQ(access(pszPath, R_OK | W_OK), 0)
            | !CHECK_EQ(eaccess(pszPath, W_OK), 0))
            report("access to", pszPath);
        if (s_aNames[i].pszReal && !fNoUnix
            && (!CHECK(realpath(pszPath, szReal) == szReal) || !CHECK_STR(szReal, s_aNames[i].pszReal)))
            report("realpath of", pszPath);
        for (unsigned j = 0; j < sizeof(s_afOpen) / sizeof(s_afOpen[0]); j++)
            for (int fMode = O_TEXT; fMode; fMode = fMode == O_TEXT ? O_BINARY : 0) {
                int fFlags = s_afOpen[j] | fMode, fd;
                char ab[4];
                errno = 0;
                fd = open(pszPath, fFlags, 0644);
                if (!CHECK(fd >= 0)) {
                    report("open of", pszPath);
                    test_write_num((unsigned)fFlags, 0, 16), test_write(" (the flags)\n");
                    continue;
                }
                int fOk = CHECK_EQ(__libc_FH(fd)->fFlags & K_MASK, K_DEV) & CHECK_EQ(fstat(fd, &st), 0)
                          & CHECK(S_ISCHR(st.st_mode));
                if (s_aNames[i].fNul && (fFlags & O_ACCMODE) != O_RDONLY)
                    fOk &= CHECK_EQ(write(fd, "a\nb", 3), 3);
                if (s_aNames[i].fNul && (fFlags & O_ACCMODE) != O_WRONLY)
                    fOk &= CHECK_EQ(read(fd, ab, sizeof(ab)), 0);
                if (!fOk) {
                    report("descriptor of", pszPath);
                    test_write_num((unsigned)fFlags, 0, 16), test_write(" (the flags)\n");
                }
                close(fd);
            }
    }
    /* A device exists already. */
    errno = 0;
    CHECK_EQ(open("NUL", O_WRONLY | O_CREAT | O_EXCL, 0644), -1);
    CHECK_EQ(errno, EEXIST);
    errno = 0;
    CHECK_EQ(open("J:/sub/clock$", O_RDWR | O_CREAT | O_EXCL, 0644), -1);
    CHECK_EQ(errno, EEXIST);
    /* None of that made a file. */
    CHECK_EQ(entries("J:\\*"), 1);
    CHECK_EQ(entries("J:\\sub\\*"), 0);
    CHECK_EQ(entries("H:\\*") + entries("F:\\*") + entries("R:\\*") + entries("N:\\*"), 0);

    /* A device's name needs its directory; it is no directory. */
    static const struct { const char *pszPath; int iErrNo; } s_aBad[] = {
        {"J:/nodir/nul", ENOENT}, {"nodir/CLOCK$", ENOENT}, {"nul/", ENOTDIR}, {"J:/sub/con/", ENOTDIR},
    };
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]) && !(fNoUnix && s_aBad[i].iErrNo == ENOTDIR); i++) {
        struct stat st;
        int fOk;
        errno = 0;
        fOk = CHECK_EQ(stat(s_aBad[i].pszPath, &st), -1) & CHECK_EQ(errno, s_aBad[i].iErrNo);
        errno = 0;
        fOk &= CHECK_EQ(open(s_aBad[i].pszPath, O_RDONLY), -1) & CHECK_EQ(errno, s_aBad[i].iErrNo);
        errno = 0;
        fOk &= CHECK_EQ(access(s_aBad[i].pszPath, F_OK), -1) & CHECK_EQ(errno, s_aBad[i].iErrNo);
        if (!fOk)
            report("the bad path", s_aBad[i].pszPath);
    }
    return test_done();
}
