/*
 * File control: the open flags, open and creat, and fcntl with its
 * requests and byte-range locks.
 */
#ifndef _FCNTL_H_
#define _FCNTL_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Open flags ------------------------------------------------------------ */
#define O_RDONLY        0x00000000
#define O_WRONLY        0x00000001
#define O_RDWR          0x00000002
#define O_ACCMODE       0x00000003
/* Kept by the descriptor only: reads and writes of files, pipes and
   devices still wait. */
#define O_NONBLOCK      0x00000004
#define O_NDELAY        O_NONBLOCK
/* Every write of a file starts at its end (a seek before the write, not
   atomic against other processes). */
#define O_APPEND        0x00000008
#define O_SYNC          0x00000080  /* written through */
#define O_FSYNC         O_SYNC
/* open fails with EMLINK when the last component is a symbolic link. */
#define O_NOFOLLOW      0x00000100
#define O_CREAT         0x00000200
#define O_TRUNC         0x00000400
/* With O_CREAT: EEXIST when the name exists, also as a symbolic link,
   which is never followed. */
#define O_EXCL          0x00000800
/* There are no controlling terminals: accepted and ignored. */
#define O_NOCTTY        0x00008000
/* Not inherited by spawned children (close-on-exec). */
#define O_NOINHERIT     0x00001000
#define O_CLOEXEC       O_NOINHERIT
#define O_DIRECT        0x00010000  /* no cache */
/* Binary or text mode (text: CR LF becomes LF when reading, LF becomes
   CR LF when writing, a final Ctrl-Z of a file ends its data).  Without
   either, _fmode_bin decides. */
#define O_BINARY        0x00020000
#define O_TEXT          0x00040000
/* An initial size follows the arguments (after the mode with O_CREAT),
   as a 64-bit off_t. */
#define O_SIZE          0x00080000

/* ---- fcntl ---------------------------------------------------------------- */
#define F_DUPFD         0   /* the lowest free descriptor at or above the argument (0 to 9999) */
#define F_GETFD         1
#define F_SETFD         2
#define F_GETFL         3   /* access mode, O_NONBLOCK, O_APPEND, O_SYNC, O_NOINHERIT, O_DIRECT, O_BINARY, O_TEXT */
#define F_SETFL         4   /* O_NONBLOCK, O_APPEND, O_SYNC, O_DIRECT, O_BINARY, O_TEXT */
#define F_GETLK         7   /* not supported: EINVAL */
#define F_SETLK         8
#define F_SETLKW        9

#define FD_CLOEXEC      1

/* Byte-range locks are the system's: held per descriptor over exact
   ranges, neither merged nor split; an unlock must name a range held. */
#define F_RDLCK         1
#define F_UNLCK         2
#define F_WRLCK         3

struct flock {
    off_t l_start;
    off_t l_len;        /* 0: up to the largest offset */
    pid_t l_pid;
    short l_type;
    short l_whence;     /* SEEK_SET, SEEK_CUR or SEEK_END */
};

/* The descriptor, or -1 with errno.  A directory opened for reading gives a
   directory descriptor (getdents, fchdir). */
int open(const char *__path, int __flags, ...) __asm__("_std_open");
int creat(const char *__path, mode_t __mode) __asm__("_std_creat");
int fcntl(int __fd, int __cmd, ...) __asm__("_std_fcntl");

/* 0: descriptors opened without O_BINARY or O_TEXT are text; else binary. */
extern int _fmode_bin;

#ifdef __cplusplus
}
#endif

#endif /* _FCNTL_H_ */
