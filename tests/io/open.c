/* open, sopen, creat, dup, dup2 and pipe where the library has rules of its own: text mode and a
   final Ctrl-Z, symbolic links under O_NOFOLLOW and O_EXCL, sharing modes, initial sizes,
   directories, the records of duplicates, and the native path of a descriptor. */
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "io_test.h"

/* A file holding exactly the bytes given, in binary mode. */
static void make(const char *pszPath, const char *pch, unsigned cb)
{
    int fd = open(pszPath, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
    CHECK(fd >= 0);
    CHECK_EQ(write(fd, pch, cb), (long)cb);
    close(fd);
}

/* The bytes of a file, in binary mode: their count. */
static int slurp(const char *pszPath, char *pch, unsigned cb)
{
    int fd = open(pszPath, O_RDONLY | O_BINARY);
    int c = fd < 0 ? -1 : (int)read(fd, pch, cb);
    if (fd >= 0)
        close(fd);
    return c;
}

static void flags(void)
{
    int fd;
    errno = 0;
    CHECK_EQ(open("J:/never", O_ACCMODE | O_CREAT, 0644), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(access("J:/never", F_OK), -1);
    /* O_EXCL without O_CREAT is a plain open. */
    make("J:/plain", "abc", 3);
    fd = open("J:/plain", O_RDONLY | O_EXCL);
    CHECK(fd >= 0);
    close(fd);
    /* _fmode_bin decides when neither mode is given. */
    fd = open("J:/plain", O_RDONLY);
    CHECK(__libc_FH(fd)->fFlags & O_TEXT);
    close(fd);
    _fmode_bin = 1;
    fd = open("J:/plain", O_RDONLY);
    CHECK(__libc_FH(fd)->fFlags & O_BINARY);
    CHECK(!(__libc_FH(fd)->fFlags & O_TEXT));
    close(fd);
    fd = open("J:/plain", O_RDONLY | O_TEXT);
    CHECK(__libc_FH(fd)->fFlags & O_TEXT);
    close(fd);
    _fmode_bin = 0;
    /* An initial size. */
    fd = open("J:/sized", O_RDWR | O_CREAT | O_SIZE | O_BINARY, 0644, (off_t)5000);
    CHECK(fd >= 0);
    CHECK_EQ(lseek(fd, 0, SEEK_END), 5000);
    close(fd);
    /* Also for a new file's descriptor that only reads. */
    fd = open("J:/sized.ro", O_RDONLY | O_CREAT | O_SIZE | O_BINARY, 0644, (off_t)300);
    CHECK(fd >= 0);
    CHECK_EQ(lseek(fd, 0, SEEK_END), 300);
    close(fd);
}

static void ctrlz(void)
{
    static const struct {
        int fFlags;
        const char *pszAfter;   /* the file after open, a write of "w" and close */
    } s_aCases[] = {
        {O_WRONLY | O_APPEND, "abw"},           /* cut, and the descriptor stays write-only */
        {O_RDWR, "wb"},                         /* cut at once, written at the start */
        {O_RDWR | O_APPEND, "abw"},
        {O_RDWR | O_BINARY, "wb\x1a"},          /* binary keeps it */
        {O_WRONLY | O_APPEND | O_BINARY, "ab\x1aw"},
        {O_WRONLY, "wb\x1a"},                   /* write-only cannot read it: kept */
        {O_RDONLY, "ab\x1a"},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char ab[16];
        int fd, c;
        make("J:/ctrlz", "ab\x1a", 3);
        fd = open("J:/ctrlz", s_aCases[i].fFlags);
        if (!CHECK(fd >= 0))
            continue;
        CHECK_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, s_aCases[i].fFlags & O_ACCMODE);
        if ((s_aCases[i].fFlags & O_ACCMODE) != O_RDONLY)
            CHECK_EQ(write(fd, "w", 1), 1);
        if ((s_aCases[i].fFlags & O_ACCMODE) == O_WRONLY) {
            errno = 0;
            CHECK_EQ(read(fd, ab, 1), -1);
            CHECK_EQ(errno, EBADF);
        }
        close(fd);
        c = slurp("J:/ctrlz", ab, sizeof(ab));
        CHECK_EQ(c, (int)strlen(s_aCases[i].pszAfter));
        CHECK_MEM(ab, s_aCases[i].pszAfter, strlen(s_aCases[i].pszAfter));
    }
}

static void links(void)
{
    struct stat st;
    char ab[8];
    int fd;
    make("J:/target", "tgt", 3);
    CHECK_EQ(symlink("J:/target", "J:/link"), 0);
    CHECK_EQ(symlink("J:/nowhere", "J:/dangling"), 0);
    /* O_NOFOLLOW reaches the back end: the link is not followed. */
    errno = 0;
    CHECK_EQ(open("J:/link", O_RDONLY | O_NOFOLLOW), -1);
    CHECK_EQ(errno, EMLINK);
    fd = open("J:/link", O_RDONLY | O_BINARY);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 3);
    close(fd);
    /* An exclusive creation never follows the last link: a dangling one creates nothing. */
    errno = 0;
    CHECK_EQ(open("J:/dangling", O_WRONLY | O_CREAT | O_EXCL, 0644), -1);
    CHECK_EQ(errno, EEXIST);
    CHECK_EQ(stat("J:/nowhere", &st), -1);
    CHECK_EQ(errno, ENOENT);
    errno = 0;
    CHECK_EQ(open("J:/link", O_WRONLY | O_CREAT | O_EXCL, 0644), -1);
    CHECK_EQ(errno, EEXIST);
    /* Without O_EXCL the link is followed and its target made. */
    fd = open("J:/dangling", O_WRONLY | O_CREAT, 0644);
    CHECK(fd >= 0);
    close(fd);
    CHECK_EQ(stat("J:/nowhere", &st), 0);
}

static void modes_and_sharing(void)
{
    struct stat st;
    FILESTATUS3 fs;
    int fd, fd2;
    /* A truncating open without a mode keeps the file's mode. */
    make("J:/mode", "abc", 3);
    CHECK_EQ(chmod("J:/mode", 0640), 0);
    fd = open("J:/mode", O_WRONLY | O_TRUNC);
    CHECK(fd >= 0);
    close(fd);
    CHECK_EQ(stat("J:/mode", &st), 0);
    CHECK_EQ(st.st_mode & 0777, 0640);
    CHECK_EQ(st.st_size, 0);
    /* creat with 0444: an OS/2 read-only file, written through the creating descriptor only. */
    fd = creat("J:/readonly", 0444);
    CHECK(fd >= 0);
    CHECK_EQ(write(fd, "x", 1), 1);
    close(fd);
    CHECK_EQ(DosQueryPathInfo("J:/readonly", FIL_STANDARD, &fs, sizeof(fs)), NO_ERROR);
    CHECK_EQ(fs.attrFile & FILE_READONLY, FILE_READONLY);
    errno = 0;
    CHECK_EQ(open("J:/readonly", O_WRONLY), -1);
    CHECK_EQ(errno, EACCES);
    /* Sharing modes. */
    static const struct {
        int fShare;
        int fReadOk, fWriteOk;
    } s_aShare[] = {
        {SH_DENYNO, 1, 1}, {0, 1, 1}, {SH_DENYWR, 1, 0}, {SH_DENYRD, 0, 1}, {SH_DENYRW, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aShare) / sizeof(s_aShare[0]); i++) {
        fd = sopen("J:/shared", O_RDWR | O_CREAT, s_aShare[i].fShare, 0644);
        if (!CHECK(fd >= 0))
            continue;
        fd2 = open("J:/shared", O_RDONLY);
        CHECK_EQ(fd2 >= 0, s_aShare[i].fReadOk);
        if (fd2 >= 0)
            close(fd2);
        else
            CHECK_EQ(errno, EACCES);
        fd2 = open("J:/shared", O_WRONLY);
        CHECK_EQ(fd2 >= 0, s_aShare[i].fWriteOk);
        if (fd2 >= 0)
            close(fd2);
        close(fd);
    }
}

static void directories(void)
{
    static const struct {
        int fFlags;
        int iErrNo;
    } s_aCases[] = {
        {O_RDONLY, 0},
        {O_WRONLY, EISDIR},
        {O_RDWR, EISDIR},
        {O_RDONLY | O_CREAT | O_EXCL, EEXIST},
        {O_RDONLY | O_TRUNC, EPERM},
        {O_RDONLY | O_APPEND, EPERM},
        {O_RDONLY | O_SIZE, EINVAL},
    };
    CHECK_EQ(mkdir("J:/adir", 0777), 0);
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        int fd;
        errno = 0;
        fd = open("J:/adir", s_aCases[i].fFlags, 0644, (off_t)10);
        if (s_aCases[i].iErrNo) {
            CHECK_EQ(fd, -1);
            CHECK_EQ(errno, s_aCases[i].iErrNo);
            continue;
        }
        if (!CHECK(fd >= 0))
            continue;
        CHECK_EQ(__libc_FH(fd)->fFlags & (K_MASK | O_BINARY | O_TEXT), K_DIR | O_BINARY);
        close(fd);
    }
}

static int g_cClose;
static int fakeClose(FH *pFH, int fh)
{
    (void)pFH, (void)fh;
    g_cClose++;
    return 0;
}
static const FHOPS g_ops = {2, fakeClose, 0, 0, 0, 0, 0, 0, 0, 0, 0};

static void duplicates(void)
{
    int fd = open("J:/dup", O_RDWR | O_CREAT | O_NOINHERIT, 0644), fdNew, fhSock;
    FH *pSrc = __libc_FH(fd), *pNew;
    char ab[8];
    make("J:/dup", "a\r\nb", 4);
    /* A look-ahead byte: a text read of 2 bytes holds back the CR. */
    CHECK_EQ(read(fd, ab, 2), 1);
    CHECK_EQ(pSrc->iLookAhead, '\r');
    fdNew = dup(fd);
    pNew = __libc_FH(fdNew);
    if (CHECK(pNew != 0)) {
        CHECK_EQ(pNew->fFlags & (F_CLOEXEC_BIT | F_NOINHERIT_BIT), 0);
        CHECK_EQ(pNew->fFlags & ~(F_CLOEXEC_BIT | F_NOINHERIT_BIT),
                 pSrc->fFlags & ~(F_CLOEXEC_BIT | F_NOINHERIT_BIT));
        CHECK_EQ(pNew->iLookAhead, '\r');
        CHECK_EQ(pNew->Inode, pSrc->Inode);
        CHECK_EQ(pNew->Dev, pSrc->Dev);
        CHECK(pNew->pFsInfo == pSrc->pFsInfo);
        CHECK(pNew->pszNativePath != pSrc->pszNativePath);
        CHECK_STR(pNew->pszNativePath, pSrc->pszNativePath);
    }
    /* Onto itself: nothing changes. */
    CHECK_EQ(dup2(fdNew, fdNew), fdNew);
    CHECK(__libc_FH(fdNew) == pNew);
    /* Onto a descriptor of a kind with operations: that one is closed first. */
    CHECK_EQ(__libc_FHAllocate(-1, K_SOCKET | O_RDWR, sizeof(FH), &g_ops, 0, &fhSock), 0);
    g_cClose = 0;
    CHECK_EQ(dup2(fd, fhSock), fhSock);
    CHECK_EQ(g_cClose, 1);
    CHECK_EQ(__libc_FH(fhSock)->fFlags & K_MASK, K_FILE);
    CHECK_EQ(read(fhSock, ab, 3), 2);
    CHECK_MEM(ab, "\nb", 2);
    close(fhSock);
    close(fdNew);
    close(fd);
}

static void pipes_and_paths(void)
{
    int afd[2], fd;
    char sz[8], szFull[64];
    HFILE hf;
    ULONG ulAction;
    CHECK_EQ(pipe(afd), 0);
    CHECK_EQ(__libc_FH(afd[0])->fFlags, K_PIPE | O_RDONLY | O_TEXT);
    CHECK_EQ(__libc_FH(afd[1])->fFlags, K_PIPE | O_WRONLY | O_TEXT);
    CHECK_EQ(__libc_Back_ioFHToPath(afd[0], sz, sizeof(sz)), -ENOSYS);
    close(afd[0]);
    close(afd[1]);
    _fmode_bin = 1;
    CHECK_EQ(pipe(afd), 0);
    CHECK_EQ(__libc_FH(afd[0])->fFlags & (O_TEXT | O_BINARY), 0);
    close(afd[0]);
    close(afd[1]);
    _fmode_bin = 0;

    fd = open("J:/pathname", O_RDWR | O_CREAT, 0644);
    CHECK_EQ(__libc_Back_ioFHToPath(fd, szFull, sizeof(szFull)), 0);
    CHECK_STR(szFull, "J:/pathname");
    memset(sz, 'x', sizeof(sz));
    CHECK_EQ(__libc_Back_ioFHToPath(fd, sz, 5), -EOVERFLOW);
    CHECK_MEM(sz, "J:/p\0xxx", 8);
    CHECK_EQ(__libc_Back_ioFHToPath(fd, sz, 0), -EOVERFLOW);
    CHECK_EQ(sz[0], 'J');
    CHECK_EQ(__libc_Back_ioFHToPath(fd, sz, 12), 0);
    close(fd);
    CHECK_EQ(__libc_Back_ioFHToPath(fd, sz, 12), -EBADF);
    /* A handle of OS/2's own. */
    CHECK_EQ(DosOpen("J:/native-imp", &hf, &ulAction, 0, 0, OPEN_ACTION_CREATE_IF_NEW,
                     OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0), NO_ERROR);
    CHECK_EQ(_imphandle((int)hf), (int)hf);
    CHECK_EQ(close((int)hf), 0);
    errno = 0;
    CHECK_EQ(_imphandle((int)hf), -1);
    CHECK_EQ(errno, EBADF);
}

/* With a knob failing the third open: the library grows the handle limit and tries again. */
static void nth_open(void)
{
    LONG cReq = 0;
    ULONG cBefore, cAfter;
    DosSetRelMaxFH(&cReq, &cBefore);
    for (int i = 0; i < 4; i++) {
        int fd = open("J:/nth", O_RDWR | O_CREAT, 0644);
        CHECK(fd >= 0);
        close(fd);
    }
    DosSetRelMaxFH(&cReq, &cAfter);
    CHECK_EQ(cAfter, cBefore + 64);
}

int main(void)
{
    if (self_arg_is("nthopen")) {
        nth_open();
        return test_done();
    }
    flags();
    ctrlz();
    links();
    modes_and_sharing();
    directories();
    duplicates();
    pipes_and_paths();
    return test_done();
}
