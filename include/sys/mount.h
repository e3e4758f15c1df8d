/*
 * Mounted file systems: one record per attached drive (C: to Z:), with its
 * space, its file-system name and where it comes from.
 */
#ifndef _SYS_MOUNT_H_
#define _SYS_MOUNT_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fsid {
    int val[2];             /* the volume's serial number: low and high halves */
} fsid_t;

#define MFSNAMELEN  16
#define MNAMELEN    80

#define MNT_RDONLY  0x00000001
#define MNT_NOSUID  0x00000008
#define MNT_LOCAL   0x00001000

#define MNT_WAIT    1
#define MNT_NOWAIT  2

/* 256 bytes.  Unknown counts are -1. */
struct statfs {
    long   f_spare2;
    long   f_bsize;                     /* bytes per allocation unit */
    long   f_iosize;
    long   f_blocks;                    /* allocation units */
    long   f_bfree;
    long   f_bavail;
    long   f_files;
    long   f_ffree;
    fsid_t f_fsid;
    uid_t  f_owner;
    int    f_type;                      /* 0x1000: a local drive */
    int    f_flags;
    long   f_syncwrites;
    long   f_asyncwrites;
    char   f_fstypename[MFSNAMELEN];    /* "HPFS", "JFS", "FAT", "LAN", ... */
    char   f_mntonname[MNAMELEN];       /* "X:/" */
    long   f_syncreads;
    long   f_asyncreads;
    short  f_spares1;
    char   f_mntfromname[MNAMELEN];     /* the remote name, or the volume label */
    short  f_spares2;
    long   f_spare[2];
};

/* 0, or -1 with errno (ENOENT for a drive that is not attached). */
int statfs(const char *__path, struct statfs *__buf) __asm__("_std_statfs");
int fstatfs(int __fd, struct statfs *__buf) __asm__("_std_fstatfs");
/* The records of the attached drives into buf (bufsize bytes, whole
   records); the number of drives (all of them when buf is NULL). */
int getfsstat(struct statfs *__buf, long __bufsize, int __flags) __asm__("_std_getfsstat");
/* The same into an array the library keeps (valid until the next call);
   the count, 0 on failure. */
int getmntinfo(struct statfs **__mntbufp, int __flags);

#ifdef __cplusplus
}
#endif

#endif /* _SYS_MOUNT_H_ */
