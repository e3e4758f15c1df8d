/* The by-descriptor forms against the host's: fstat agrees with stat; fchmod, fchown and futimes
   through descriptors that write, only read, or name a directory change what the path forms
   would; fstatfs, fstatvfs and fpathconf agree with their path forms; errors by name.  (Pipes
   take no changes here, and the values of the volume calls are this system's own: fh.c has those
   cases.) */
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>
#ifdef __ZARVO__
#include <sys/mount.h>
#else
#include <sys/vfs.h>
#endif
#include "../tree.h"

/* A negative value stands for failure and prints the name of errno, so the failing call must be
   the last one to have set errno. Zero and above print as numbers, which also serves for yes/no
   answers: 1 or 0. */
static void result(const char *pszWhat, long long ll)
{
    out_str(pszWhat);
    out_str(": ");
    if (ll < 0)
        out_str(errname(errno));
    else
        out_int(ll);
    out_nl();
}

/* Which of the fields stat and fstat both give differ ("same" when none). */
static void agree(const char *pszWhat, const char *pszRel, int fd)
{
    struct stat st1, st2;
    out_str(pszWhat);
    out_str(":");
    /* The || stops at the first failure, so errno still belongs to the call that failed when its
       name is printed. */
    if (stat(at(pszRel), &st1) != 0 || fstat(fd, &st2) != 0) {
        out_str(" ");
        out_str(errname(errno));
        out_nl();
        return;
    }
    /* The names and the two value arrays run in parallel and the loop takes its bound from the
       names: a field added here needs its value at the same place in both arrays. */
    static const char *const s_apsz[] = {"dev", "ino", "mode", "nlink", "uid", "gid", "size", "mtime", "atime"};
    long long all1[] = {st1.st_dev, (long long)st1.st_ino, st1.st_mode, st1.st_nlink, st1.st_uid, st1.st_gid,
                        st1.st_size, st1.st_mtime, st1.st_atime};
    long long all2[] = {st2.st_dev, (long long)st2.st_ino, st2.st_mode, st2.st_nlink, st2.st_uid, st2.st_gid,
                        st2.st_size, st2.st_mtime, st2.st_atime};
    int fSame = 1;
    /* Goes on after a mismatch so that every differing field is named: if size and mtime differ,
       the line reads "label: size mtime differ". */
    for (unsigned i = 0; i < sizeof(s_apsz) / sizeof(s_apsz[0]); i++)
        if (all1[i] != all2[i]) {
            out_str(" ");
            out_str(s_apsz[i]);
            fSame = 0;
        }
    out_str(fSame ? " same" : " differ");
    out_nl();
}

/* The file's mode bits, owner and (once they were set) times as stat shows them. */
static void shown(const char *pszRel, int fTimes)
{
    struct stat st;
    if (stat(at(pszRel), &st) != 0)
        return result("  stat", -1);
    out_str("  mode "), out_unum(st.st_mode & 07777, 8);
    /* Prints 1 or 0 instead of the ids themselves, which depend on the user who runs the test. */
    out_str(" own "), out_int(st.st_uid == getuid() && st.st_gid == getgid());
    if (fTimes)
        out_str(" mtime "), out_int(st.st_mtime), out_str(" atime "), out_int(st.st_atime);
    out_nl();
}

static void volumes(const char *pszRel, int fd)
{
    struct statfs sfs1, sfs2;
    struct statvfs vfs1, vfs2;
    /* A plain | makes both calls run, so both structures are filled when rc is 0; a -1 from either
       leaves rc at -1. */
    int rc = statfs(at(pszRel), &sfs1) | fstatfs(fd, &sfs2);
    result("fstatfs", rc);
    /* Compared only after success, since a failed call may leave its structure unset. f_fsid is a
       structure, which == cannot compare. */
    if (!rc)
        result("  same as statfs", sfs1.f_bsize == sfs2.f_bsize && sfs1.f_blocks == sfs2.f_blocks
                                       && sfs1.f_type == sfs2.f_type && sfs1.f_files == sfs2.f_files
                                       && !memcmp(&sfs1.f_fsid, &sfs2.f_fsid, sizeof(sfs1.f_fsid)));
    rc = statvfs(at(pszRel), &vfs1) | fstatvfs(fd, &vfs2);
    result("fstatvfs", rc);
    if (!rc)
        result("  same as statvfs", vfs1.f_bsize == vfs2.f_bsize && vfs1.f_frsize == vfs2.f_frsize
                                        && vfs1.f_blocks == vfs2.f_blocks && vfs1.f_namemax == vfs2.f_namemax
                                        && vfs1.f_flag == vfs2.f_flag && vfs1.f_files == vfs2.f_files);
    static const int s_aiNames[] = {_PC_LINK_MAX, _PC_NAME_MAX, _PC_PATH_MAX, _PC_PIPE_BUF, _PC_CHOWN_RESTRICTED,
                                    _PC_NO_TRUNC, _PC_VDISABLE, _PC_FILESIZEBITS};
    int fSame = 1;
    /* One mismatch keeps fSame at 0 for good. A limit that gives -1 both ways counts as the same. */
    for (unsigned i = 0; i < sizeof(s_aiNames) / sizeof(s_aiNames[0]); i++)
        fSame &= fpathconf(fd, s_aiNames[i]) == pathconf(at(pszRel), s_aiNames[i]);
    result("fpathconf same as pathconf", fSame);
    /* fpathconf may also return -1 without touching errno, for a limit that has no value; cleared
       first, errno cannot show an older error. */
    errno = 0;
    result("fpathconf of no name", fpathconf(fd, 999));
}

/* Passes no verdict itself: outcomes go to the output and the status is 0 once the root is set up,
   so a difference shows only when two outputs are compared. */
int main(int argc, char **argv)
{
    if (tree_root(argc, argv) != 0)
        return 3;
    static const struct { const char *pszWhat; int fAccess; } s_aDesc[] = {
        {"read-write", O_RDWR}, {"read-only", O_RDONLY}, {"write-only", O_WRONLY},
    };
    for (unsigned i = 0; i < sizeof(s_aDesc) / sizeof(s_aDesc[0]); i++) {
        char szRel[8] = "f0";
        /* One digit per descriptor kind gives f0, f1 and f2, so each kind starts on a file whose
           mode and times no earlier round changed. */
        szRel[1] = (char)('0' + i);
        make_file(szRel, "0123456789");
        int fd = open(at(szRel), s_aDesc[i].fAccess);
        out_str("== a descriptor that is "), out_str(s_aDesc[i].pszWhat), out_nl();
        agree("fstat and stat", szRel, fd);
        result("fchmod 0640", fchmod(fd, 0640));
        shown(szRel, 0);
        /* After 0640 this must both take the group's read bit away and give it to others; a call
           that only adds or only clears bits would show. */
        result("fchmod 0604", fchmod(fd, 0604));
        shown(szRel, 0);
        agree("fstat and stat after", szRel, fd);
        /* Access time first, then modification time. The step of 2 gives each file its own even
           seconds: f2 gets 1000000004 and 1100000004. */
        struct timeval atv[2] = {{1000000000 + 2 * (int)i, 0}, {1100000000 + 2 * (int)i, 0}};
        result("futimes", futimes(fd, atv));
        shown(szRel, 1);
        result("fchown to its owner", fchown(fd, getuid(), getgid()));
        /* An id of -1 means "leave as it is", so the owner shown next must be the same as before. */
        result("fchown keeping both", fchown(fd, (uid_t)-1, (gid_t)-1));
        shown(szRel, 1);
        agree("fstat and stat at last", szRel, fd);
        volumes(szRel, fd);
        close(fd);
    }

    out_str("== a directory's descriptor"), out_nl();
    mkdir(at("d"), 0755);
    /* Directories open for reading only, so the changes below go through a descriptor without
       write access. */
    int fd = open(at("d"), O_RDONLY);
    struct stat st;
    result("fstat is a directory", fstat(fd, &st) == 0 && S_ISDIR(st.st_mode));
    result("fchmod 0750", fchmod(fd, 0750));
    struct timeval atv[2] = {{1200000000, 0}, {1300000000, 0}};
    result("futimes", futimes(fd, atv));
    shown("d", 1);
    agree("fstat and stat", "d", fd);
    volumes("d", fd);
    close(fd);

    out_str("== descriptors of no file"), out_nl();
    int afd[2];
    if (pipe(afd) == 0) {
        result("fstat of a pipe is one", fstat(afd[0], &st) == 0 && S_ISFIFO(st.st_mode));
        close(afd[0]);
        close(afd[1]);
    }
    fd = open("/dev/null", O_RDWR);
    result("fstat of the null device is a character device", fstat(fd, &st) == 0 && S_ISCHR(st.st_mode));
    close(fd);
    /* -1 can never be a descriptor; 99 is a possible number that nothing here has opened. */
    static const int s_afdBad[] = {-1, 99};
    for (unsigned i = 0; i < 2; i++) {
        struct statfs sfs;
        struct statvfs vfs;
        out_str("descriptor "), out_int(s_afdBad[i]), out_nl();
        /* Cleared once for the whole group: each failing call below sets errno anew before result
           reads it. */
        errno = 0;
        result("  fstat", fstat(s_afdBad[i], &st));
        result("  fchmod", fchmod(s_afdBad[i], 0600));
        result("  fchown", fchown(s_afdBad[i], getuid(), getgid()));
        result("  futimes", futimes(s_afdBad[i], atv));
        result("  fstatfs", fstatfs(s_afdBad[i], &sfs));
        result("  fstatvfs", fstatvfs(s_afdBad[i], &vfs));
        result("  fpathconf", fpathconf(s_afdBad[i], _PC_NAME_MAX));
    }
    return 0;
}
