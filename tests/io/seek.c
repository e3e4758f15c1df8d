/* Positions and sizes: lseek's refusals and their order, chsize and ftruncate with zeros also where the volume leaves new space
   unzeroed, truncate in binary, eof and filelength, the 2 GB limit without the large-file calls;
   fstat and the descriptor forms of the file-system calls; access, eaccess and __chmod. */
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include "io_test.h"

/* Moves, grows, cuts and queries files through descriptors and paths, and compares the result,
   errno and often the position afterwards. main runs sizes on two volumes and then the other
   checks in turn; the argument nolfs runs only the check of the 2 GB limit. The files stay
   separate per check, so the functions share no state. This buffer serves sizes alone and must
   hold the whole grown file of 200,000 bytes. */
static char g_ab[200000];

static void sizes(const char *pszPath)
{
    int fd = open(pszPath, O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644), i;
    CHECK_EQ(write(fd, "0123456789", 10), 10);
    /* Neither the start nor an end of the file, so a position moved by growing the file or by
       asking its length would show. */
    CHECK_EQ(lseek(fd, 5, SEEK_SET), 5);
    /* Grown: zeros, in several writes of the library's where the volume does not zero. */
    CHECK_EQ(chsize(fd, 200000), 0);
    CHECK_EQ(tell(fd), 5);
    CHECK_EQ(filelength(fd), 200000);
    CHECK_EQ(tell(fd), 5);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    CHECK_EQ(read(fd, g_ab, sizeof(g_ab)), 200000);
    CHECK_MEM(g_ab, "0123456789", 10);
    /* Stops at the first byte that is not zero, so when the check below fails, i is the offset of
       that byte. */
    for (i = 10; i < 200000 && g_ab[i] == 0; i++)
        ;
    CHECK_EQ(i, 200000);
    CHECK_EQ(ftruncate(fd, 3), 0);
    CHECK_EQ(filelength(fd), 3);
    CHECK_EQ(ftruncate(fd, 3), 0);
    /* The read went up to 200,000 and nothing has sought since, yet eof is expected to answer 0
       with the size now 3. It must answer 1 once the position equals the size. */
    CHECK_EQ(eof(fd), 0);
    CHECK_EQ(lseek(fd, 0, SEEK_END), 3);
    CHECK_EQ(eof(fd), 1);
    errno = 0;
    CHECK_EQ(ftruncate(fd, -1), -1);
    CHECK_EQ(errno, EINVAL);
    close(fd);
    /* A read-only descriptor cannot change the size. */
    fd = open(pszPath, O_RDONLY);
    errno = 0;
    CHECK_EQ(chsize(fd, 100), -1);
    CHECK_EQ(errno, EACCES);
    CHECK_EQ(chsize(fd, 3), 0);                 /* the size it has: nothing to do */
    close(fd);
}

/* lseek's refusals: the descriptor is checked first, then the method, then
   the kind (a directory has no position, a pipe none the handle can move);
   a refused seek leaves the position and a held-back byte as they were. */
static void seekRefusals(void)
{
    char ab[4];
    int afd[2], fdDir, fd = open("J:/seek-refused", O_RDWR | O_CREAT | O_TRUNC | O_TEXT, 0644);
    if (!CHECK(fd >= 0))
        return;
    CHECK_EQ(write(fd, "ab\r", 3), 3);
    CHECK_EQ(pipe(afd), 0);
    CHECK_EQ(mkdir("J:/seek-dir", 0777), 0);
    fdDir = open("J:/seek-dir", O_RDONLY);
    static const struct {
        int iFd;                                /* 0 file, 1 pipe, 2 directory, 3 no descriptor */
        /* The position is 2 when the rows run, so -4 from there would land at -2, before the
           start. The rows with method 3 on the pipe, the directory and the bad number fix the
           order of the checks: EINVAL wins over the kind's own error, EBADF over EINVAL. */
        long long off;
        int iMethod, iErrNo;
    } s_a[] = {
        {0, 0, -1, EINVAL}, {0, 0, 3, EINVAL}, {0, -1, SEEK_SET, EINVAL}, {0, -4, SEEK_CUR, EINVAL},
        {1, 0, SEEK_SET, ESPIPE}, {1, 0, 3, EINVAL}, {2, 0, SEEK_SET, EOPNOTSUPP}, {2, 0, 3, EINVAL},
        {3, 0, SEEK_SET, EBADF}, {3, 0, 3, EBADF},
    };
    unsigned i;
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    CHECK_EQ(read(fd, ab, 3), 2);               /* the CR is held back */
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        int iFd = s_a[i].iFd == 0 ? fd : s_a[i].iFd == 1 ? afd[0] : s_a[i].iFd == 2 ? fdDir : 77;
        errno = 0;
        /* A single bar, so that both checks run and report even when the first has failed. */
        if (!CHECK_EQ(lseek(iFd, s_a[i].off, s_a[i].iMethod), -1) | !CHECK_EQ(errno, s_a[i].iErrNo))
            test_write("    in the refusal row\n");
    }
    /* Three bytes were taken from the file but the held-back CR does not count, so the position is
       2, and after ten refusals the CR must still be waiting. */
    CHECK_EQ(tell(fd), 2);
    CHECK_EQ(__libc_FH(fd)->iLookAhead, '\r');
    close(fd);
    close(fdDir);
    close(afd[0]);
    close(afd[1]);
    /* Left behind, the directory would make the mkdir of the next run fail. */
    rmdir("J:/seek-dir");
    unlink("J:/seek-refused");
}

static void truncating(void)
{
    char ab[8];
    int fd = open("J:/seek-trunc", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    CHECK_EQ(write(fd, "ab\x1a", 3), 3);
    close(fd);
    /* A final Ctrl-Z survives: truncate opens in binary. */
    CHECK_EQ(truncate("J:/seek-trunc", 3), 0);
    /* Growing from 3 to 5 adds two zero bytes after the Ctrl-Z. */
    CHECK_EQ(truncate("J:/seek-trunc", 5), 0);
    fd = open("J:/seek-trunc", O_RDONLY | O_BINARY);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 5);
    CHECK_MEM(ab, "ab\x1a\0\0", 5);
    close(fd);
    errno = 0;
    /* truncate changes existing files only and does not create one. */
    CHECK_EQ(truncate("J:/seek-none", 5), -1);
    CHECK_EQ(errno, ENOENT);
}

static void streams_and_sync(void)
{
    int afd[2];
    CHECK_EQ(pipe(afd), 0);
    errno = 0;
    CHECK_EQ(filelength(afd[0]), -1);
    CHECK_EQ(errno, ESPIPE);
    CHECK_EQ(eof(afd[0]), -1);
    CHECK_EQ(tell(afd[0]), -1);
    close(afd[0]);
    close(afd[1]);
    errno = 0;
    CHECK_EQ(eof(77), -1);
    CHECK_EQ(errno, EBADF);
    CHECK_EQ(tell(77), -1);
    CHECK_EQ(lseek(77, 0, SEEK_SET), -1);
    CHECK_EQ(fsync(77), -1);
    CHECK_EQ(errno, EBADF);
    {
        int fd = open("J:/seek-sync", O_RDWR | O_CREAT, 0644);
        CHECK_EQ(write(fd, "x", 1), 1);
        CHECK_EQ(fsync(fd), 0);
        close(fd);
    }
    sync();
}

/* The large-file calls are absent: 2 GB is the limit of positions and sizes. */
static void no_large_files(void)
{
    int fd = open("J:/seek-lfs", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    errno = 0;
    CHECK_EQ(lseek(fd, 0x80000000LL, SEEK_SET), -1);
    CHECK_EQ(errno, EOVERFLOW);
    /* The limit itself is a valid position, one below the refused 0x80000000, even in an empty
       file. Seeking there does not grow the file: after the write at 0 its length is 3. */
    CHECK_EQ(lseek(fd, 0x7fffffffLL, SEEK_SET), 0x7fffffffLL);
    CHECK_EQ(ftruncate(fd, 0x80000000LL), -1);
    CHECK_EQ(errno, EOVERFLOW);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    CHECK_EQ(write(fd, "abc", 3), 3);
    CHECK_EQ(filelength(fd), 3);
    close(fd);
}

static void status(void)
{
    struct stat st, stFd;
    /* The access time comes first, then the modification time. They differ, so the check for
       1200000000 also catches a swap of the two. */
    struct timeval atv[2] = {{1000000000, 0}, {1200000000, 0}};
    FILESTATUS3 fs;
    int fd = open("J:/seek-stat", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644), afd[2], fdDir;
    CHECK_EQ(write(fd, "12345", 5), 5);
    CHECK_EQ(fstat(fd, &stFd), 0);
    CHECK_EQ(stat("J:/seek-stat", &st), 0);
    CHECK_EQ(stFd.st_size, 5);
    CHECK_EQ(stFd.st_ino, st.st_ino);
    CHECK_EQ(stFd.st_dev, st.st_dev);
    CHECK_EQ(stFd.st_mtime, st.st_mtime);       /* both in UTC */
    CHECK(S_ISREG(stFd.st_mode));
    CHECK_EQ(futimes(fd, atv), 0);
    CHECK_EQ(fstat(fd, &stFd), 0);
    CHECK_EQ(stFd.st_mtime, 1200000000);
    CHECK_EQ(fchmod(fd, 0444), 0);
    CHECK_EQ(fstat(fd, &stFd), 0);
    CHECK_EQ(stFd.st_mode & 0777, 0444);
    /* Asks the system directly, as the mode from fstat alone would not show that the read-only
       attribute was set too. */
    CHECK_EQ(DosQueryPathInfo("J:/seek-stat", FIL_STANDARD, &fs, sizeof(fs)), NO_ERROR);
    CHECK_EQ(fs.attrFile & FILE_READONLY, FILE_READONLY);
    /* Set through the descriptor and read back by path; two different numbers reveal an exchange
       of owner and group. */
    CHECK_EQ(fchown(fd, 12, 34), 0);
    CHECK_EQ(stat("J:/seek-stat", &st), 0);
    CHECK_EQ(st.st_uid, 12);
    CHECK_EQ(st.st_gid, 34);
    close(fd);
    CHECK_EQ(pipe(afd), 0);
    CHECK_EQ(fstat(afd[0], &stFd), 0);
    CHECK(S_ISFIFO(stFd.st_mode));
    close(afd[0]);
    close(afd[1]);
    fd = open("/dev/null", O_RDWR);
    CHECK_EQ(fstat(fd, &stFd), 0);
    CHECK(S_ISCHR(stFd.st_mode));
    close(fd);
    fdDir = open("J:/", O_RDONLY);
    CHECK_EQ(fstat(fdDir, &stFd), 0);
    CHECK(S_ISDIR(stFd.st_mode));
    close(fdDir);
    errno = 0;
    CHECK_EQ(fstat(fdDir, &stFd), -1);
    CHECK_EQ(errno, EBADF);
    CHECK_EQ(fstat(0, 0), -1);
    CHECK_EQ(errno, EFAULT);
}

static void access_checks(void)
{
    static const struct {
        const char *pszPath;
        int fMode;
        /* 0 means success with errno left alone. A slash or backslash after a plain file's name
           gives ENOTDIR, while a path below a missing directory gives ENOENT. */
        int iErrNo;
    } s_aCases[] = {
        {"J:/acc-file", F_OK, 0},          {"J:/acc-file", R_OK | W_OK | X_OK, 0},
        {"J:/acc-ro", R_OK | X_OK, 0},     {"J:/acc-ro", W_OK, EACCES},
        {"J:/acc-file/", F_OK, ENOTDIR},   {"J:/acc-file\\", R_OK, ENOTDIR},
        {"J:/acc-dir/", W_OK, 0},          {"J:/acc-missing", F_OK, ENOENT},
        {"J:/acc-missing/x", F_OK, ENOENT},
    };
    close(open("J:/acc-file", O_RDWR | O_CREAT, 0600));
    close(open("J:/acc-ro", O_RDWR | O_CREAT, 0444));
    CHECK_EQ(mkdir("J:/acc-dir", 0777), 0);
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        errno = 0;
        CHECK_EQ(access(s_aCases[i].pszPath, s_aCases[i].fMode), s_aCases[i].iErrNo ? -1 : 0);
        CHECK_EQ(errno, s_aCases[i].iErrNo);
        errno = 0;
        CHECK_EQ(eaccess(s_aCases[i].pszPath, s_aCases[i].fMode), s_aCases[i].iErrNo ? -1 : 0);
        CHECK_EQ(errno, s_aCases[i].iErrNo);
    }
    /* The predecessor runtime's attribute call. */
    CHECK_EQ(__chmod("J:/acc-file", 0, 0) & FILE_READONLY, 0);
    CHECK_EQ(__chmod("J:/acc-file", 1, FILE_READONLY | FILE_ARCHIVED), 0);
    CHECK_EQ(__chmod("J:/acc-file", 0, 0) & (FILE_READONLY | FILE_ARCHIVED), FILE_READONLY | FILE_ARCHIVED);
    errno = 0;
    /* The table found this file writable; the attribute just set must now change the answer, so
       this part has to follow the loop. */
    CHECK_EQ(access("J:/acc-file", W_OK), -1);
    CHECK_EQ(errno, EACCES);
    CHECK_EQ(__chmod("J:/acc-file", 2, 0), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(__chmod("/PiPe/x", 0, 0), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(__chmod("J:/acc-missing", 0, 0), -1);
    CHECK_EQ(errno, ENOENT);
}

int main(void)
{
    /* Runs apart from the rest, so a plain run does not test the limit. */
    if (self_arg_is("nolfs")) {
        no_large_files();
        return test_done();
    }
    sizes("J:/seek-jfs");
    sizes("R:/seek-ramfs");
    seekRefusals();
    truncating();
    streams_and_sync();
    status();
    access_checks();
    return test_done();
}
