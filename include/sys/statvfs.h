/* A file system's space and limits, as POSIX describes them. */
#ifndef _SYS_STATVFS_H_
#define _SYS_STATVFS_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct statvfs {
    fsblkcnt_t    f_bavail;
    fsblkcnt_t    f_bfree;
    fsblkcnt_t    f_blocks;         /* in units of f_frsize */
    fsfilcnt_t    f_favail;
    fsfilcnt_t    f_ffree;          /* 0: not known */
    fsfilcnt_t    f_files;          /* 0: not known */
    unsigned long f_bsize;
    unsigned long f_flag;
    unsigned long f_frsize;
    unsigned long f_fsid;
    unsigned long f_namemax;
};

#define ST_RDONLY   0x00000001
#define ST_NOSUID   0x00000002

/* 0, or -1 with errno (EOVERFLOW when the space cannot be had). */
int statvfs(const char *__path, struct statvfs *__buf) __asm__("_std_statvfs");
int fstatvfs(int __fd, struct statvfs *__buf) __asm__("_std_fstatvfs");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_STATVFS_H_ */
