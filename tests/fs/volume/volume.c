/* Volume records on drives of each kind: pathconf per kind and without a record, statfs and
   statvfs against the host's size of the drive, getfsstat and getmntinfo, _filesys, _getvol. */
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include "../fs_decl.h"

/* The test depends on a prepared set of drives: C:, F: (FAT), H: (HPFS), J: (JFS, labelled
   JOURNAL), N: (LAN) and R: (RAMFS), with Q: absent. FSTEST_J_BYTES must hold the size of J: in
   bytes. */
int main(void)
{
    /* pathconf: the kind decides the name length; a server path has no record. */
    static const struct { const char *pszPath; int iName; long lWant; } s_aConf[] = {
        {"J:/", _PC_NAME_MAX, 256}, {"H:/", _PC_NAME_MAX, 256}, {"F:/", _PC_NAME_MAX, 12},
        {"R:/", _PC_NAME_MAX, 256}, {"N:/", _PC_NAME_MAX, 256}, {"//server/share", _PC_NAME_MAX, 14},
        {"J:/", _PC_PATH_MAX, 260}, {"F:/", _PC_PATH_MAX, 260}, {"//server/share", _PC_PATH_MAX, 14},
        {"J:/", _PC_LINK_MAX, 1}, {"J:/", _PC_PIPE_BUF, 512}, {"J:/", _PC_CHOWN_RESTRICTED, 1},
        {"J:/", _PC_NO_TRUNC, 1}, {"J:/", _PC_VDISABLE, 255}, {"J:/", _PC_FILESIZEBITS, 64},
        {"//server/share", _PC_FILESIZEBITS, 32}, {"J:/", _PC_SYMLINK_MAX, 259},
        {"//server/share", _PC_SYMLINK_MAX, 255}, {"J:/", _PC_REC_XFER_ALIGN, 4096},
        {"J:/", _PC_REC_MIN_XFER_SIZE, 4096}, {"N:/", _PC_REC_MIN_XFER_SIZE, 512},
        {"N:/", _PC_REC_INCR_XFER_SIZE, 512}, {"J:/", _PC_REC_MAX_XFER_SIZE, 61440},
        {"//server/share", _PC_REC_MAX_XFER_SIZE, 0x7ffffe00}, {"J:/", _PC_ALLOC_SIZE_MIN, 512},
        {"J:/", _PC_MAX_CANON, 255}, {"J:/", _PC_MAX_INPUT, 255}, {"J:/", _PC_CAP_PRESENT, 0},
        {"J:/", _PC_MAC_PRESENT, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aConf) / sizeof(s_aConf[0]); i++)
        if (!CHECK_EQ(pathconf(s_aConf[i].pszPath, s_aConf[i].iName), s_aConf[i].lWant))
            report("pathconf of", s_aConf[i].pszPath);
    /* These two tie the numbers in the table to the constants a program compiles in, so neither
       can change alone. */
    CHECK_EQ(pathconf("J:/", _PC_NAME_MAX), NAME_MAX);
    CHECK_EQ(pathconf("J:/", _PC_PATH_MAX), PATH_MAX);
    errno = 0;
    CHECK_EQ(pathconf("J:/", 11), -1);
    CHECK_EQ(errno, EINVAL);
    /* errno still holds EINVAL from the call before, so ENOENT in the next check must come from
       this call. */
    CHECK_EQ(pathconf("J:/missing", _PC_NAME_MAX), -1);
    CHECK_EQ(errno, ENOENT);
    errno = 0;
    CHECK_EQ(fpathconf(99, _PC_NAME_MAX), -1);
    CHECK_EQ(errno, EBADF);

    /* statfs: the space the host has, the kind's name, the label, the serial in two halves. */
    struct statfs sfs;
    CHECK_EQ(statfs("J:/", &sfs), 0);
    CHECK_STR(sfs.f_fstypename, "JFS");
    CHECK_STR(sfs.f_mntonname, "J:/");
    CHECK_STR(sfs.f_mntfromname, "JOURNAL");
    /* The serial number 0x12345678 is split with its lower half first. */
    CHECK_EQ(sfs.f_fsid.val[0], 0x5678);
    CHECK_EQ(sfs.f_fsid.val[1], 0x1234);
    CHECK_EQ(sfs.f_type, 0x1000);
    /* The number of files is unknown and shows as -1 here, whereas statvfs reports 0 for it. */
    CHECK_EQ(sfs.f_files, -1);
    CHECK_EQ(sfs.f_owner, 0);
    const char *pszBytes = getenv("FSTEST_J_BYTES");
    if (CHECK(pszBytes != NULL)) {
        /* The cast comes before the multiplication, so the product is formed in 64 bits even for a
           large drive. */
        long long llHost = atoll(pszBytes), llOurs = (long long)sfs.f_blocks * sfs.f_bsize;
        /* The size is rounded down to whole blocks, so less than one block may be lost. With
           4096-byte blocks and 10000 bytes on the host, 8192 passes, while 4096 and 12288 fail. */
        CHECK(llOurs <= llHost && llOurs > llHost - sfs.f_bsize);
    }
    CHECK(sfs.f_bfree <= sfs.f_blocks && sfs.f_bavail <= sfs.f_blocks);
    CHECK_EQ(sfs.f_bsize, sfs.f_iosize);
    CHECK_EQ(statfs("h:/", &sfs), 0);
    CHECK_STR(sfs.f_fstypename, "HPFS");
    CHECK_STR(sfs.f_mntfromname, "vol_H");
    CHECK_EQ(statfs("N:/", &sfs), 0);
    CHECK_STR(sfs.f_fstypename, "LAN");
    /* A network drive shows the share it is connected to in place of a label. */
    CHECK_STR(sfs.f_mntfromname, "//SERVER/SHARE");
    CHECK_EQ(sfs.f_type, 0);
    /* A server path has no volume record, so statfs fails, although pathconf above still answers
       for the same path with fallback values. */
    CHECK_EQ(statfs("//server/share", &sfs), -1);
    errno = 0;
    CHECK_EQ(statfs("Q:/", &sfs), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(statfs("J:/", NULL), -1);
    CHECK_EQ(errno, EFAULT);

    /* statvfs: the same space in POSIX terms; unknown file counts are 0. */
    struct statvfs vfs;
    CHECK_EQ(statvfs("F:/", &vfs), 0);
    /* Twelve is the length of an 8.3 name: eight characters, the dot and three more. */
    CHECK_EQ(vfs.f_namemax, 12);
    CHECK_EQ(statvfs("J:/", &vfs), 0);
    CHECK_EQ(vfs.f_namemax, 256);
    /* sfs was last filled for N:, so it is read again before the two views of J: are compared. */
    CHECK_EQ(statfs("J:/", &sfs), 0);
    CHECK_EQ(vfs.f_blocks, (unsigned long)sfs.f_blocks);
    CHECK_EQ(vfs.f_frsize, (unsigned long)sfs.f_bsize);
    CHECK_EQ(vfs.f_files, 0);
    CHECK_EQ(vfs.f_fsid, 0);
    CHECK_EQ(statvfs("Q:/", &vfs), -1);

    /* The attached drives from C: on: C:, F:, H:, J:, N:, R:. */
    CHECK_EQ(getfsstat(NULL, 0, MNT_NOWAIT), 6);
    static struct statfs s_asfs[8];
    /* The second argument is a size in bytes, not a count. 300 bytes hold one whole record but not
       two, so the result is 1, while the NULL call above returns the total of 6. */
    CHECK_EQ(getfsstat(s_asfs, 300, MNT_NOWAIT), 1);
    CHECK_STR(s_asfs[0].f_mntonname, "C:/");
    CHECK_EQ(getfsstat(s_asfs, sizeof(s_asfs), MNT_NOWAIT), 6);
    /* Records come in drive order, so index 5 is R:, and index 3 below is J:. */
    CHECK_STR(s_asfs[5].f_fstypename, "RAMFS");
    struct statfs *pa = NULL;
    CHECK_EQ(getmntinfo(&pa, MNT_NOWAIT), 6);
    CHECK(pa && !strcmp(pa[3].f_mntonname, "J:/"));
    /* A repeated call must give the same count. The list is not freed here because its storage
       belongs to getmntinfo. */
    CHECK_EQ(getmntinfo(&pa, MNT_NOWAIT), 6);

    /* The predecessor runtime's forms. */
    char sz[16];
    CHECK_EQ(_filesys("F:", sz, sizeof(sz)), 0);
    CHECK_STR(sz, "FAT");
    errno = 0;
    /* "FAT" needs four bytes with its NUL, so a buffer of three is one too short. */
    CHECK_EQ(_filesys("F:", sz, 3), -1);
    CHECK_EQ(errno, E2BIG);
    CHECK_EQ(_filesys("Q:", sz, sizeof(sz)), -1);
    /* errno still holds E2BIG or what the Q: call left. EINVAL is expected here because the name
       is not a drive. */
    CHECK_EQ(_filesys("NUL", sz, sizeof(sz)), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_STR(_getvol('j'), "JOURNAL");
    /* An empty string means that the drive has no label to give, though statfs names this one
       vol_H. NULL is kept for a bad or absent drive, as the next two checks show. */
    CHECK_STR(_getvol('H'), "");
    CHECK(_getvol(1) == NULL);
    CHECK(_getvol('Q') == NULL);
    /* Argument 0 below stands for the current drive, so J: has to be made current first. */
    CHECK_EQ(_chdrive('J'), 0);
    CHECK_STR(_getvol(0), "JOURNAL");
    return test_done();
}
