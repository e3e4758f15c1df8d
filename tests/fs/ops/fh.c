/* The by-descriptor forms against the path forms on a drive of each kind: fstat answers what stat
   does; fchmod, fchown and futimes through a descriptor that writes, one that only reads and a
   directory's change a file as chmod, chown and utimes change its twin; fstatfs, fstatvfs and
   fpathconf answer what statfs, statvfs and pathconf do.  Then the kinds without a path (pipes,
   devices) and descriptors that are none. */
#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>
#include "../fs_decl.h"

static const struct {
    const char *pszDir;             /* the drive's directory of this test */
    int fUnixAttrs;                 /* the volume keeps owners and modes */
} g_aDrives[] = {
    {"J:/FH", 1}, {"H:/FH", 1}, {"F:/FH", 1}, {"R:/FH", 0}, {"N:/FH", 0},
};

static const char *name(const char *pszDir, const char *pszFile)
{
    static char s_asz[4][64];
    static unsigned s_i;
    char *psz = s_asz[s_i++ & 3];
    strcpy(psz, pszDir);
    strcat(psz, "/");
    strcat(psz, pszFile);
    return psz;
}

/* The fields stat and fstat share, compared one by one; fSame: of the same file (else of twins
   made one after the other: the inode and the creation time differ); fMode: also the mode. */
static int sameStat(const struct stat *pst1, const struct stat *pst2, int fSame, int fMode)
{
    int fOk = CHECK_EQ(pst1->st_dev, pst2->st_dev) & CHECK_EQ(pst1->st_uid, pst2->st_uid)
              & CHECK_EQ(pst1->st_gid, pst2->st_gid) & CHECK_EQ(pst1->st_size, pst2->st_size)
              & CHECK_EQ(pst1->st_mtime, pst2->st_mtime) & CHECK_EQ(pst1->st_atime, pst2->st_atime)
              & CHECK_EQ(pst1->st_ctime, pst2->st_ctime) & CHECK_EQ(pst1->st_attr, pst2->st_attr)
              & CHECK_EQ(pst1->st_blocks, pst2->st_blocks) & CHECK_EQ(pst1->st_nlink, pst2->st_nlink)
              & CHECK_EQ(pst1->st_blksize, pst2->st_blksize) & CHECK_EQ(pst1->st_flags, pst2->st_flags)
              & CHECK_EQ(pst1->st_rdev, pst2->st_rdev);
    if (fSame)
        fOk &= CHECK_EQ(pst1->st_ino, pst2->st_ino) & CHECK_EQ(pst1->st_birthtime, pst2->st_birthtime);
    if (fMode)
        fOk &= CHECK_EQ(pst1->st_mode, pst2->st_mode);
    return fOk;
}

/* One change made by path to pszPath and through fd to the file it has open. */
enum { kChmod, kChown, kTimes, kcChanges };
static int change(int iChange, const char *pszPath, int fd, int iValue)
{
    struct timeval atv[2] = {{1000000000 + iValue, 0}, {1100000000 + 2 * iValue, 0}};
    switch (iChange) {
    case kChmod: return pszPath ? chmod(pszPath, (mode_t)iValue) : fchmod(fd, (mode_t)iValue);
    case kChown: return pszPath ? chown(pszPath, (uid_t)iValue, (gid_t)(iValue + 1)) : fchown(fd, (uid_t)iValue, (gid_t)(iValue + 1));
    default:     return pszPath ? utimes(pszPath, atv) : futimes(fd, atv);
    }
}

static void volumes(const char *pszPath, int fd)
{
    struct statfs sfs1, sfs2;
    struct statvfs vfs1, vfs2;
    /* (the free space may move between the two calls: other tests share the host's file system) */
    int fOk = CHECK_EQ(statfs(pszPath, &sfs1), 0) & CHECK_EQ(fstatfs(fd, &sfs2), 0);
    sfs1.f_bfree = sfs2.f_bfree, sfs1.f_bavail = sfs2.f_bavail, sfs1.f_ffree = sfs2.f_ffree;
    fOk &= CHECK_MEM(&sfs1, &sfs2, sizeof(sfs1)) & CHECK_EQ(statvfs(pszPath, &vfs1), 0)
           & CHECK_EQ(fstatvfs(fd, &vfs2), 0);
    fOk &= CHECK_EQ(vfs1.f_bsize, vfs2.f_bsize) & CHECK_EQ(vfs1.f_frsize, vfs2.f_frsize)
           & CHECK_EQ(vfs1.f_blocks, vfs2.f_blocks) & CHECK_EQ(vfs1.f_namemax, vfs2.f_namemax)
           & CHECK_EQ(vfs1.f_flag, vfs2.f_flag) & CHECK_EQ(vfs1.f_files, vfs2.f_files);
    static const int s_aiNames[] = {
        _PC_LINK_MAX, _PC_MAX_CANON, _PC_MAX_INPUT, _PC_NAME_MAX, _PC_PATH_MAX, _PC_PIPE_BUF,
        _PC_CHOWN_RESTRICTED, _PC_NO_TRUNC, _PC_VDISABLE, _PC_FILESIZEBITS, _PC_SYMLINK_MAX,
        _PC_REC_INCR_XFER_SIZE, _PC_REC_MAX_XFER_SIZE, _PC_REC_MIN_XFER_SIZE, _PC_REC_XFER_ALIGN,
        _PC_ALLOC_SIZE_MIN,
    };
    for (unsigned i = 0; i < sizeof(s_aiNames) / sizeof(s_aiNames[0]); i++)
        if (!CHECK_EQ(fpathconf(fd, s_aiNames[i]), pathconf(pszPath, s_aiNames[i])))
            test_write_num((unsigned)s_aiNames[i], 0, 10), test_write(" (the pathconf name)\n"), fOk = 0;
    errno = 0;
    fOk &= CHECK_EQ(fpathconf(fd, 999), -1) & CHECK_EQ(errno, EINVAL);
    if (!fOk)
        report("volume of", pszPath);
}

int main(void)
{
    for (unsigned iDrive = 0; iDrive < sizeof(g_aDrives) / sizeof(g_aDrives[0]); iDrive++) {
        const char *pszDir = g_aDrives[iDrive].pszDir;
        struct stat st, stFd;
        CHECK_EQ(mkdir(pszDir, 0755), 0);

        /* fstat: what stat says; without Unix attributes the descriptor has no execute bits. */
        const char *pszFile = name(pszDir, "PROG.EXE");
        int fd = open(pszFile, O_RDWR | O_CREAT | O_BINARY, 0750);
        CHECK(fd >= 0);
        CHECK_EQ(write(fd, "0123456789", 10), 10);
        if (!CHECK_EQ(stat(pszFile, &st), 0) | !CHECK_EQ(fstat(fd, &stFd), 0)
            | !sameStat(&st, &stFd, 1, g_aDrives[iDrive].fUnixAttrs) | !CHECK(S_ISREG(stFd.st_mode)))
            report("fstat of", pszFile);
        if (!g_aDrives[iDrive].fUnixAttrs && !CHECK_EQ(stFd.st_mode, (st.st_mode & ~0111)))
            report("fstat's mode of", pszFile);
        volumes(pszFile, fd);
        close(fd);

        /* Each change by path on one file and by descriptor on its twin: both end up alike. */
        static const struct { int iChange, iValue, fAccess; } s_aChanges[] = {
            {kChmod, 0640, O_RDWR}, {kChmod, 0444, O_RDWR}, {kChmod, 0604, O_RDONLY}, {kChmod, 0600, O_WRONLY},
            {kChown, 7, O_RDWR},    {kChown, 9, O_RDONLY},
            {kTimes, 10, O_RDWR},   {kTimes, 20, O_RDONLY}, {kTimes, 30, O_WRONLY},
        };
        for (unsigned i = 0; i < sizeof(s_aChanges) / sizeof(s_aChanges[0]); i++) {
            char szA[8] = "A0", szB[8] = "B0";
            szA[1] = szB[1] = (char)('0' + i);
            const char *pszA = name(pszDir, szA), *pszB = name(pszDir, szB);
            int fdA = open(pszA, O_RDWR | O_CREAT | O_BINARY, 0666), fdB = open(pszB, O_RDWR | O_CREAT | O_BINARY, 0666);
            CHECK(fdA >= 0 && fdB >= 0);
            CHECK_EQ(write(fdA, "abc", 3) + write(fdB, "abc", 3), 6);
            close(fdA);
            close(fdB);
            struct timeval atvSame[2] = {{1234567890, 0}, {1234567890, 0}};
            CHECK_EQ(utimes(pszA, atvSame) + utimes(pszB, atvSame), 0);
            fdB = open(pszB, s_aChanges[i].fAccess | O_BINARY);
            struct stat stA, stB;
            int fOk = CHECK(fdB >= 0) & CHECK_EQ(change(s_aChanges[i].iChange, pszA, -1, s_aChanges[i].iValue), 0)
                      & CHECK_EQ(change(s_aChanges[i].iChange, NULL, fdB, s_aChanges[i].iValue), 0)
                      & CHECK_EQ(stat(pszA, &stA), 0) & CHECK_EQ(stat(pszB, &stB), 0)
                      & sameStat(&stA, &stB, 0, 1) & CHECK_EQ(fstat(fdB, &stFd), 0)
                      & sameStat(&stB, &stFd, 1, g_aDrives[iDrive].fUnixAttrs);
            if (s_aChanges[i].iChange == kChmod)
                fOk &= CHECK_EQ(stB.st_attr & FILE_READONLY, (s_aChanges[i].iValue & 0200) ? 0 : FILE_READONLY);
            if (s_aChanges[i].iChange == kChmod && g_aDrives[iDrive].fUnixAttrs)
                fOk &= CHECK_EQ(stB.st_mode, S_IFREG | s_aChanges[i].iValue);
            if (s_aChanges[i].iChange == kChown)
                fOk &= CHECK_EQ(stB.st_uid, g_aDrives[iDrive].fUnixAttrs ? s_aChanges[i].iValue : 0);
            if (s_aChanges[i].iChange == kTimes)
                fOk &= CHECK_EQ(stB.st_mtime, 1100000000 + 2 * s_aChanges[i].iValue);
            if (!fOk) {
                report("the change through a descriptor of", pszB);
                test_write_num(i, 0, 10), test_write(" (the case)\n");
            }
            close(fdB);
            /* (a read-only file goes only by its attribute) */
            chmod(pszA, 0666);
            chmod(pszB, 0666);
        }

        /* A directory's descriptor: its status and changes as by its path. */
        const char *pszSub = name(pszDir, "SUB"), *pszSub2 = name(pszDir, "SUB2");
        CHECK_EQ(mkdir(pszSub, 0755), 0);
        CHECK_EQ(mkdir(pszSub2, 0755), 0);
        int fdDir = open(pszSub2, O_RDONLY);
        struct timeval atv[2] = {{1000000000, 0}, {1000000000, 0}};
        int fOk = CHECK(fdDir >= 0) & CHECK_EQ(chmod(pszSub, 0711), 0) & CHECK_EQ(fchmod(fdDir, 0711), 0)
                  & CHECK_EQ(chown(pszSub, 3, 4), 0) & CHECK_EQ(fchown(fdDir, 3, 4), 0)
                  & CHECK_EQ(utimes(pszSub, atv), 0) & CHECK_EQ(futimes(fdDir, atv), 0)
                  & CHECK_EQ(stat(pszSub, &st), 0) & CHECK_EQ(fstat(fdDir, &stFd), 0) & CHECK(S_ISDIR(stFd.st_mode))
                  & sameStat(&st, &stFd, 0, 1) & CHECK_EQ(stFd.st_mtime, 1000000000);
        if (!fOk)
            report("the directory descriptor of", pszSub2);
        volumes(pszSub2, fdDir);
        close(fdDir);
    }

    /* Kinds without a file: a pipe has no mode, owner or times to change; a device keeps its own. */
    int afd[2];
    struct stat st;
    struct timeval atv[2] = {{1000000000, 0}, {1000000000, 0}};
    CHECK_EQ(pipe(afd), 0);
    CHECK_EQ(fstat(afd[0], &st), 0);
    CHECK(S_ISFIFO(st.st_mode));
    CHECK_EQ(st.st_mode & 077, 0);
    static const int s_aiChanges[] = {kChmod, kChown, kTimes};
    for (unsigned i = 0; i < 3; i++) {
        errno = 0;
        if (!CHECK_EQ(change(s_aiChanges[i], NULL, afd[1], 0600), -1) | !CHECK_EQ(errno, EINVAL))
            test_write_num(i, 0, 10), test_write(" (the change of a pipe)\n");
    }
    CHECK_EQ(fpathconf(afd[0], _PC_PIPE_BUF), 512);
    close(afd[0]);
    close(afd[1]);
    int fdNul = open("NUL", O_RDWR);
    CHECK_EQ(fstat(fdNul, &st), 0);
    CHECK(S_ISCHR(st.st_mode));
    CHECK_EQ(fchmod(fdNul, 0600), 0);
    CHECK_EQ(fchown(fdNul, 1, 1), 0);
    CHECK_EQ(futimes(fdNul, atv), 0);
    CHECK_EQ(fstat(fdNul, &st), 0);
    CHECK(S_ISCHR(st.st_mode));
    CHECK_EQ(st.st_uid, 0);
    close(fdNul);

    /* Descriptors that are none. */
    struct statfs sfs;
    struct statvfs vfs;
    for (int iBad = 0; iBad < 2; iBad++) {
        int fdBad = iBad ? -1 : 77;
        int fOk = 1;
        for (unsigned i = 0; i < 7; i++) {
            int rc;
            errno = 0;
            switch (i) {
            case 0:  rc = fstat(fdBad, &st); break;
            case 1:  rc = fchmod(fdBad, 0600); break;
            case 2:  rc = fchown(fdBad, 1, 1); break;
            case 3:  rc = futimes(fdBad, atv); break;
            case 4:  rc = fstatfs(fdBad, &sfs); break;
            case 5:  rc = fstatvfs(fdBad, &vfs); break;
            default: rc = (int)fpathconf(fdBad, _PC_NAME_MAX); break;
            }
            if (!CHECK_EQ(rc, -1) | !CHECK_EQ(errno, EBADF))
                test_write_num(i, 0, 10), test_write(" (the call on a bad descriptor)\n"), fOk = 0;
        }
        (void)fOk;
    }
    return test_done();
}
