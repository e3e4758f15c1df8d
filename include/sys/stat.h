/*
 * File status: the stat record, the file types and permission bits, the
 * file-creation mask.
 */
#ifndef _SYS_STAT_H_
#define _SYS_STAT_H_

#include <sys/types.h>
#include <sys/_nstime.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Times are UTC seconds (the nanoseconds are 0).  Files without Unix
   attributes show owner and group 0, a mode derived from their OS/2
   attributes and an inode number hashed from their path. */
struct stat {
    dev_t           st_dev;     /* 0x5600 plus the drive letter; 0x5500 servers and devices */
    unsigned int    st_attr;    /* OS/2 attributes: 0x01 read-only, 0x02 hidden, 0x04 system,
                                   0x10 directory, 0x20 archived */
    ino_t           st_ino;
    mode_t          st_mode;
    nlink_t         st_nlink;   /* always 1 */
    uid_t           st_uid;
    gid_t           st_gid;
    dev_t           st_rdev;
    unsigned int    st_lspare;
    struct timespec st_atim;
    struct timespec st_mtim;
    struct timespec st_ctim;
    off_t           st_size;
    blkcnt_t        st_blocks;  /* allocated size in 512-byte units */
    blksize_t       st_blksize; /* always 49152 */
    unsigned int    st_flags;
    unsigned int    st_gen;
    struct timespec st_birthtim;
    unsigned int    st_spare[2];
};
#define st_atime        st_atim.tv_sec
#define st_mtime        st_mtim.tv_sec
#define st_ctime        st_ctim.tv_sec
#define st_birthtime    st_birthtim.tv_sec

#define S_IFMT      0170000
#define S_IFIFO     0010000
#define S_IFCHR     0020000
#define S_IFDIR     0040000
#define S_IFBLK     0060000
#define S_IFREG     0100000
#define S_IFLNK     0120000
#define S_IFSOCK    0140000
#define S_IFWHT     0160000

#define S_ISFIFO(m) (((m) & S_IFMT) == S_IFIFO)
#define S_ISCHR(m)  (((m) & S_IFMT) == S_IFCHR)
#define S_ISDIR(m)  (((m) & S_IFMT) == S_IFDIR)
#define S_ISBLK(m)  (((m) & S_IFMT) == S_IFBLK)
#define S_ISREG(m)  (((m) & S_IFMT) == S_IFREG)
#define S_ISLNK(m)  (((m) & S_IFMT) == S_IFLNK)
#define S_ISSOCK(m) (((m) & S_IFMT) == S_IFSOCK)
#define S_ISWHT(m)  (((m) & S_IFMT) == S_IFWHT)

#define S_ISUID     0004000
#define S_ISGID     0002000
#define S_ISVTX     0001000
#define S_IRWXU     0000700
#define S_IRUSR     0000400
#define S_IWUSR     0000200
#define S_IXUSR     0000100
#define S_IRWXG     0000070
#define S_IRGRP     0000040
#define S_IWGRP     0000020
#define S_IXGRP     0000010
#define S_IRWXO     0000007
#define S_IROTH     0000004
#define S_IWOTH     0000002
#define S_IXOTH     0000001
#define S_IREAD     S_IRUSR
#define S_IWRITE    S_IWUSR
#define S_IEXEC     S_IXUSR
#define ACCESSPERMS (S_IRWXU | S_IRWXG | S_IRWXO)
#define ALLPERMS    (S_ISUID | S_ISGID | S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO)
#define DEFFILEMODE (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)

/* Stores mask & 0777 and returns the mask it replaces (initially 022, or
   the parent's). */
mode_t umask(mode_t __mask) __asm__("_std_umask");

/* 0, or -1 with errno.  stat follows a symbolic link, lstat describes the
   link itself; a path ending in a slash must name a directory. */
int stat(const char *__path, struct stat *__st) __asm__("_std_stat");
int lstat(const char *__path, struct stat *__st) __asm__("_std_lstat");
/* The permission bits go to the "MODE" attribute; the owner's write bit
   also decides the OS/2 read-only attribute.  A caller whose effective
   user is not 0 may change only its own files (EPERM). */
int chmod(const char *__path, mode_t __mode) __asm__("_std_chmod");
int lchmod(const char *__path, mode_t __mode) __asm__("_std_lchmod");
/* The new directory gets mode & ~umask. */
int mkdir(const char *__path, mode_t __mode) __asm__("_std_mkdir");
/* A directory for S_IFDIR; named pipes and devices cannot be made (ENOSYS). */
int mknod(const char *__path, mode_t __mode, dev_t __dev) __asm__("_std_mknod");
int mkfifo(const char *__path, mode_t __mode) __asm__("_std_mkfifo");
/* The status of an open descriptor; fchmod changes its mode. */
int fstat(int __fd, struct stat *__st) __asm__("_std_fstat");
int fchmod(int __fd, mode_t __mode) __asm__("_std_fchmod");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_STAT_H_ */
