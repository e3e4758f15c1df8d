/* stat of devices and of files without Unix attributes, mode, owner and time changes, the owner
   checks of a caller that is not root, and the per-drive Unix-attribute overrides. */
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>
#include "../fs_decl.h"

int __libc_spmSetUidAll(int uid, int euid, int svuid);
int __libc_spmSetGidAll(int gid, int egid, int svgid);

static ULONG attributes(const char *pszPath)
{
    FILESTATUS3 fs3;
    return DosQueryPathInfo(pszPath, FIL_STANDARD, &fs3, sizeof(fs3)) ? 0xffffffff : fs3.attrFile;
}

static void set_attributes(const char *pszPath, ULONG attrFile)
{
    FILESTATUS3 fs3;
    if (DosQueryPathInfo(pszPath, FIL_STANDARD, &fs3, sizeof(fs3)) == NO_ERROR) {
        fs3.attrFile = attrFile;
        DosSetPathInfo(pszPath, FIL_STANDARD, &fs3, sizeof(fs3), 0);
    }
}

/* In a child with LIBC_UNIX_EAS=!j,r: drive J keeps no Unix attributes, RAMFS drive R is
   treated as if it did (its kernel refuses them). */
static int overrides(void)
{
    unsigned cBefore = (unsigned)g_cTestFailed;
    struct stat st;
    errno = 0;
    CHECK_EQ(symlink("x", "J:/nolink"), -1);
    CHECK_EQ(errno, EOPNOTSUPP);
    /* J:'s attributes are ignored: the directory made earlier shows the derived mode. */
    CHECK_EQ(stat("J:/made", &st), 0);
    CHECK_EQ(st.st_mode, S_IFDIR | 0777);
    CHECK_EQ(st.st_uid, 0);
    /* On R: a mkdir falls back to no attributes; owner 0 and -1 succeed, others fail. */
    CHECK_EQ(mkdir("R:/over", 0700), 0);
    CHECK_EQ(stat("R:/over", &st), 0);
    CHECK(S_ISDIR(st.st_mode));
    CHECK_EQ(chown("R:/over", 0, (gid_t)-1), 0);
    errno = 0;
    CHECK_EQ(chown("R:/over", 5, (gid_t)-1), -1);
    CHECK_EQ(errno, EOPNOTSUPP);
    CHECK_EQ(chmod("R:/over", 0500), 0);
    CHECK(attributes("R:/over") & FILE_READONLY);
    return (int)(g_cTestFailed - cBefore);
}

int main(int argc, char **argv)
{
    if (argc > 1)
        return overrides();
    struct stat st;

    /* Devices: character devices of mode 020777, nothing else set. */
    CHECK_EQ(stat("/dev/null", &st), 0);
    CHECK_EQ(st.st_mode, S_IFCHR | 0777);
    CHECK_EQ(st.st_size, 0);
    CHECK_EQ(st.st_mtime, 0);
    CHECK_EQ(st.st_dev, 0x5500);
    CHECK_EQ(st.st_nlink, 1);
    CHECK_EQ(st.st_blksize, 49152);
    errno = 0;
    CHECK_EQ(stat("/pipe/x", &st), -1);
    CHECK_EQ(errno, ENOENT);

    /* Without Unix attributes: modes from the OS/2 attributes and the name. */
    static const struct { const char *pszName; ULONG fAttr; unsigned fMode; } s_aModes[] = {
        {"R:/prog.EXE", 0, S_IFREG | 0777}, {"R:/prog.cmd", FILE_READONLY, S_IFREG | 0555},
        {"R:/.exe", 0, S_IFREG | 0666}, {"R:/x.exe.txt", 0, S_IFREG | 0666}, {"R:/t.btm", 0, S_IFREG | 0777},
        {"R:/ro", FILE_READONLY, S_IFREG | 0444}, {"R:/a.bat", FILE_HIDDEN, S_IFREG | 0777},
    };
    for (unsigned i = 0; i < sizeof(s_aModes) / sizeof(s_aModes[0]); i++) {
        CHECK_EQ(make_file(s_aModes[i].pszName, NULL), NO_ERROR);
        if (s_aModes[i].fAttr)
            set_attributes(s_aModes[i].pszName, s_aModes[i].fAttr);
        if (!CHECK_EQ(stat(s_aModes[i].pszName, &st), 0) || !CHECK_EQ(st.st_mode, s_aModes[i].fMode))
            report("stat of", s_aModes[i].pszName);
        CHECK_EQ(st.st_attr & ~FILE_ARCHIVED, s_aModes[i].fAttr);
        CHECK_EQ(st.st_uid, 0);
        CHECK_EQ(st.st_dev, 0x5600 + 'R');
    }
    CHECK_EQ(mkdir("R:/dir", 0700), 0);
    set_attributes("R:/dir", FILE_READONLY);
    CHECK_EQ(stat("R:/dir", &st), 0);
    CHECK_EQ(st.st_mode, S_IFDIR | 0777);
    /* The inode number is hashed from the stored name. */
    struct stat st2;
    CHECK_EQ(stat("r:/PROG.exe", &st2), 0);
    CHECK_EQ(stat("R:/prog.EXE", &st), 0);
    CHECK_EQ(st.st_ino, st2.st_ino);

    /* chmod: the owner's write bit decides read-only; hidden, system and archived stay. */
    CHECK_EQ(make_file("J:/f", "text"), NO_ERROR);
    set_attributes("J:/f", FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    CHECK_EQ(chmod("J:/f", 0444), 0);
    CHECK_EQ(attributes("J:/f"), FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    CHECK_EQ(stat("J:/f", &st), 0);
    CHECK_EQ(st.st_mode, S_IFREG | 0444);
    CHECK_EQ(chmod("J:/f", 04751), 0);
    CHECK_EQ(attributes("J:/f"), FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    CHECK_EQ(stat("J:/f", &st), 0);
    CHECK_EQ(st.st_mode, S_IFREG | 04751);
    CHECK_EQ(mkdir("J:/made", 0750), 0);
    CHECK_EQ(chmod("J:/made", 0700), 0);
    CHECK_EQ(stat("J:/made", &st), 0);
    CHECK_EQ(st.st_mode, S_IFDIR | 0700);
    /* lchmod changes the link, chmod what it points to. */
    CHECK_EQ(symlink("f", "J:/lf"), 0);
    CHECK_EQ(lchmod("J:/lf", 0700), 0);
    CHECK_EQ(lstat("J:/lf", &st), 0);
    CHECK_EQ(st.st_mode, S_IFLNK | 0700);
    CHECK_EQ(stat("J:/lf", &st), 0);
    CHECK_EQ(st.st_mode, S_IFREG | 04751);

    /* chown: -1 keeps; on a drive without attributes nothing is recorded, and that succeeds. */
    CHECK_EQ(chown("J:/f", 7, 8), 0);
    CHECK_EQ(chown("J:/f", (uid_t)-1, (gid_t)-1), 0);
    CHECK_EQ(chown("J:/f", (uid_t)-1, 9), 0);
    CHECK_EQ(stat("J:/f", &st), 0);
    CHECK_EQ(st.st_uid, 7);
    CHECK_EQ(st.st_gid, 9);
    CHECK_EQ(lchown("J:/lf", 3, 4), 0);
    CHECK_EQ(lstat("J:/lf", &st), 0);
    CHECK_EQ(st.st_uid, 3);
    CHECK_EQ(chown("R:/ro", 5, 5), 0);
    CHECK_EQ(stat("R:/ro", &st), 0);
    CHECK_EQ(st.st_uid, 0);
    errno = 0;
    CHECK_EQ(chown("R:/missing", 5, 5), -1);
    CHECK_EQ(errno, ENOENT);

    /* utimes: UTC in, 2-second file times, nothing before 1980; NULL is now. */
    CHECK_EQ(make_file("J:/t", NULL), NO_ERROR);
    struct timeval atv[2] = {{1600000000, 999999}, {1600000001, 0}};
    CHECK_EQ(utimes("J:/t", atv), 0);
    CHECK_EQ(stat("J:/t", &st), 0);
    CHECK_EQ(st.st_atime, 1600000000);
    CHECK_EQ(st.st_mtime, 1600000000);
    atv[0].tv_sec = atv[1].tv_sec = 100;
    CHECK_EQ(utimes("J:/t", atv), 0);
    CHECK_EQ(stat("J:/t", &st), 0);
    CHECK_EQ(st.st_mtime, 315532800);           /* 1980-01-01 00:00:00 UTC */
    struct utimbuf ub = {1500000000, 1500000002};
    CHECK_EQ(utime("J:/t", &ub), 0);
    CHECK_EQ(stat("J:/t", &st), 0);
    CHECK_EQ(st.st_mtime, 1500000002);
    CHECK_EQ(st.st_atime, 1500000000);
    CHECK_EQ(make_file("J:/now", NULL), NO_ERROR);     /* written now */
    CHECK_EQ(stat("J:/now", &st), 0);
    time_t tNow = st.st_mtime;
    CHECK_EQ(utimes("J:/t", NULL), 0);
    CHECK_EQ(stat("J:/t", &st), 0);
    CHECK(st.st_mtime >= tNow - 2 && st.st_mtime <= tNow + 2);
    /* Directories, and links themselves. */
    CHECK_EQ(utime("J:/made", &ub), 0);
    CHECK_EQ(stat("J:/made", &st), 0);
    CHECK_EQ(st.st_mtime, 1500000002);
    CHECK_EQ(lutimes("J:/lf", atv), 0);
    CHECK_EQ(lstat("J:/lf", &st), 0);
    CHECK_EQ(st.st_mtime, 315532800);
    CHECK_EQ(stat("J:/lf", &st), 0);
    CHECK(st.st_mtime != 315532800);
    errno = 0;
    CHECK_EQ(utimes("/pipe/p", NULL), -1);
    CHECK_EQ(errno, ENOENT);

    /* A file open with writing denied: its attributes and its link text are read through a
       directory search instead. */
    {
        CHECK_EQ(make_file("J:/locked", NULL), NO_ERROR);
        CHECK_EQ(chown("J:/locked", 11, 12), 0);
        CHECK_EQ(symlink("made", "J:/locklink"), 0);
        HFILE ahf[2];
        ULONG ulAction;
        CHECK_EQ(DosOpen("J:/locked", &ahf[0], &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, 0), NO_ERROR);
        CHECK_EQ(DosOpen("J:/locklink", &ahf[1], &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, 0), NO_ERROR);
        CHECK_EQ(stat("J:/locked", &st), 0);
        CHECK_EQ(st.st_uid, 11);
        CHECK_EQ(st.st_gid, 12);
        char sz[260];
        CHECK(realpath("J:/locklink", sz) == sz);
        CHECK_STR(sz, "J:/made");
        CHECK_EQ(stat("J:/locklink", &st), 0);
        CHECK(S_ISDIR(st.st_mode));
        DosClose(ahf[0]);
        DosClose(ahf[1]);
    }

    /* The per-drive overrides of LIBC_UNIX_EAS, in a child. */
    static const char *const s_apszEnv[] = {"LIBC_UNIX_EAS=!j,r", NULL};
    CHECK_EQ(run_child_env("overrides", s_apszEnv), 0);

    /* A caller that is not root: its own files only, never given away, only to its groups. */
    CHECK_EQ(make_file("J:/mine", NULL), NO_ERROR);
    CHECK_EQ(chown("J:/mine", 1000, 100), 0);
    CHECK_EQ(make_file("J:/theirs", NULL), NO_ERROR);
    CHECK_EQ(chown("J:/theirs", 2000, 200), 0);
    CHECK_EQ(__libc_spmSetGidAll(100, 100, 100), 0);
    CHECK_EQ(__libc_spmSetUidAll(1000, 1000, 1000), 0);
    CHECK_EQ(pathconf("J:/mine", _PC_CHOWN_RESTRICTED), 1);
    CHECK_EQ(chmod("J:/mine", 0600), 0);
    errno = 0;
    CHECK_EQ(chmod("J:/theirs", 0600), -1);
    CHECK_EQ(errno, EPERM);
    CHECK_EQ(chown("J:/mine", 1000, 100), 0);
    errno = 0;
    CHECK_EQ(chown("J:/mine", 2000, (gid_t)-1), -1);
    CHECK_EQ(errno, EPERM);
    errno = 0;
    CHECK_EQ(chown("J:/mine", (uid_t)-1, 200), -1);
    CHECK_EQ(errno, EPERM);
    errno = 0;
    CHECK_EQ(chown("J:/theirs", (uid_t)-1, 100), -1);
    CHECK_EQ(errno, EPERM);
    CHECK_EQ(stat("J:/theirs", &st), 0);
    CHECK_EQ(st.st_mode, S_IFREG | 0666);
    CHECK_EQ(st.st_uid, 2000);
    /* A file made now belongs to the caller. */
    CHECK_EQ(mkdir("J:/newer", 0700), 0);
    CHECK_EQ(stat("J:/newer", &st), 0);
    CHECK_EQ(st.st_uid, 1000);
    CHECK_EQ(st.st_gid, 100);
    return test_done();
}
