/*
 * POSIX system interface: the process break, the environment, the
 * immediate exit and swab.
 */
#ifndef _UNISTD_H_
#define _UNISTD_H_

#include <stddef.h>   /* size_t, NULL */
#include <sys/types.h>

#ifndef _INTPTR_T_DECLARED
#define _INTPTR_T_DECLARED
typedef int intptr_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The environment as "NAME=value" strings, ended by NULL. */
extern char **environ __asm__("_std_environ");

/* Ends the process at once with the status, running no atexit handlers. */
void _exit(int __status) __asm__("_exit") __attribute__((__noreturn__));

/* Replaces the program: the new program runs as a child and, once it has
   ended, the caller ends with its status (see <process.h>); -1 with errno
   when it cannot start.  The p forms search PATH with the extension ".exe";
   the e forms take the environment (NULL: environ). */
int execl(const char *__path, const char *__arg0, ...) __asm__("_std_execl");
int execle(const char *__path, const char *__arg0, ...) __asm__("_std_execle");
int execlp(const char *__name, const char *__arg0, ...) __asm__("_std_execlp");
int execlpe(const char *__name, const char *__arg0, ...) __asm__("_std_execlpe");
int execv(const char *__path, char *const __argv[]) __asm__("_std_execv");
int execve(const char *__path, char *const __argv[], char *const __envp[]) __asm__("_std_execve");
int execvp(const char *__name, char *const __argv[]) __asm__("_std_execvp");
int execvpe(const char *__name, char *const __argv[], char *const __envp[]) __asm__("_std_execvpe");

/* The process break moves through up to 16 reserved heap objects.  sbrk
   returns where the new memory starts (the old break when shrinking), or
   (void *)-1 with ENOMEM; brk returns 0, or -1 with ENOMEM. */
void *sbrk(intptr_t __incr) __asm__("_std_sbrk");
int brk(void *__addr) __asm__("_std_brk");

/* Sleeping and alarms (SIGALRM through the interval timer, 16 ms steps). */
unsigned int sleep(unsigned int __secs) __asm__("_std_sleep");
int usleep(unsigned int __usecs) __asm__("_std_usleep");
unsigned int alarm(unsigned int __secs) __asm__("_std_alarm");
unsigned int ualarm(unsigned int __usecs, unsigned int __interval) __asm__("_std_ualarm");
int pause(void) __asm__("_std_pause");

/* A copy of the calling process: the child's pid in the parent, 0 in the
   child, -1 with errno when no child could be made.  The child runs the
   same executable again and receives the parent's data, heaps, tracked
   memory and resources and the calling thread's stack; only the calling
   thread lives on in it. */
int fork(void) __asm__("_std_fork");

/* Process ids and credentials.  Process groups and sessions are read-only:
   setpgid fails with ENOSYS, setsid with EPERM. */
int getpid(void) __asm__("_std_getpid");
int getppid(void) __asm__("_std_getppid");
int getpgrp(void) __asm__("_std_getpgrp");
int getpgid(int __pid) __asm__("_std_getpgid");
int getsid(int __pid) __asm__("_std_getsid");
int setpgid(int __pid, int __pgrp) __asm__("_std_setpgid");
int setsid(void) __asm__("_std_setsid");
unsigned int getuid(void) __asm__("_std_getuid");
unsigned int geteuid(void) __asm__("_std_geteuid");
unsigned int getgid(void) __asm__("_std_getgid");
unsigned int getegid(void) __asm__("_std_getegid");
int setuid(unsigned int __uid) __asm__("_std_setuid");
int setgid(unsigned int __gid) __asm__("_std_setgid");
int seteuid(unsigned int __euid) __asm__("_std_seteuid");
int setegid(unsigned int __egid) __asm__("_std_setegid");
int setruid(unsigned int __ruid) __asm__("_std_setruid");
int setrgid(unsigned int __rgid) __asm__("_std_setrgid");
int setreuid(unsigned int __ruid, unsigned int __euid) __asm__("_std_setreuid");
int setregid(unsigned int __rgid, unsigned int __egid) __asm__("_std_setregid");
int setresuid(unsigned int __ruid, unsigned int __euid, unsigned int __suid) __asm__("_std_setresuid");
int setresgid(unsigned int __rgid, unsigned int __egid, unsigned int __sgid) __asm__("_std_setresgid");
int getresuid(unsigned int *__ruid, unsigned int *__euid, unsigned int *__suid) __asm__("_std_getresuid");
int getresgid(unsigned int *__rgid, unsigned int *__egid, unsigned int *__sgid) __asm__("_std_getresgid");
/* The supplementary groups of this process (not inherited); only the
   superuser may set them. */
int getgroups(int __size, unsigned int *__list) __asm__("_std_getgroups");
int setgroups(int __count, const unsigned int *__list) __asm__("_std_setgroups");
/* LOGNAME, else USER; "root" without either only for the superuser. */
char *getlogin(void) __asm__("_std_getlogin");
int getlogin_r(char *__buf, int __size) __asm__("_std_getlogin_r");
int issetugid(void) __asm__("issetugid");

/* Swaps each pair of bytes; a negative count or an odd last byte is ignored. */
void swab(const void *__from, void *__to, int __cb) __asm__("_std_swab");

/* ---- Limits of files and paths (pathconf) ---------------------------------- */

#define _PC_LINK_MAX            1
#define _PC_MAX_CANON           2
#define _PC_MAX_INPUT           3
#define _PC_NAME_MAX            4
#define _PC_PATH_MAX            5
#define _PC_PIPE_BUF            6
#define _PC_CHOWN_RESTRICTED    7
#define _PC_NO_TRUNC            8
#define _PC_VDISABLE            9
#define _PC_ALLOC_SIZE_MIN      10
#define _PC_FILESIZEBITS        12
#define _PC_REC_INCR_XFER_SIZE  14
#define _PC_REC_MAX_XFER_SIZE   15
#define _PC_REC_MIN_XFER_SIZE   16
#define _PC_REC_XFER_ALIGN      17
#define _PC_SYMLINK_MAX         18
#define _PC_CAP_PRESENT         61
#define _PC_INF_PRESENT         62
#define _PC_MAC_PRESENT         63

/* A limit of the path's (descriptor's) volume, -1 with EINVAL for an unknown
   name.  Server paths, devices, pipes and sockets have no volume record and
   answer the least limits (_PC_NAME_MAX 14). */
long pathconf(const char *__path, int __name) __asm__("_std_pathconf");
long fpathconf(int __fd, int __name) __asm__("_std_fpathconf");

/* ---- The current directory ------------------------------------------------ */

/* The current directory with its drive, forward slashes (relative to the
   Unix root while the process is confined inside it).  buf NULL: a new block
   of size bytes, or just the result's when size is 0.  NULL with ERANGE
   when it does not fit, EINVAL for a buffer of size 0. */
char *getcwd(char *__buf, size_t __size) __asm__("_std_getcwd");
/* getcwd into 260 bytes; on failure the error's text is left in buf. */
char *getwd(char *__buf) __asm__("_std_getwd");
/* A copy of PWD when it names the current directory, else getcwd(NULL, 0). */
char *get_current_dir_name(void) __asm__("_std_get_current_dir_name");

/* ---- Files and directories ------------------------------------------------ */

/* 0, or -1 with errno. */
int chdir(const char *__path) __asm__("_std_chdir");
/* Confines the process to a new Unix root: absolute paths without a drive
   lie below it from then on.  Drive-letter paths still reach everything:
   this is a convenience, no protection, and needs no privilege. */
int chroot(const char *__path) __asm__("_std_chroot");
int rmdir(const char *__path) __asm__("_std_rmdir");
/* Removes a file or a symbolic link (not what it points to); a read-only
   file too. */
int unlink(const char *__path) __asm__("_std_unlink");
/* A link is a small file holding the text, also in its "SYMLINK" extended
   attribute; text of at most 259 characters. */
int symlink(const char *__target, const char *__path) __asm__("_std_symlink");
/* The link text, cut to size, without a NUL; the number of bytes placed. */
ssize_t readlink(const char *__path, char *__buf, size_t __size) __asm__("_std_readlink");
/* Hard links do not exist: EEXIST when the new name exists, else ENOSYS. */
int link(const char *__old, const char *__new) __asm__("_std_link");
/* Owner and group (-1: unchanged) in the Unix attributes; a caller whose
   effective user is not 0 may only hand its own files to its own groups. */
int chown(const char *__path, uid_t __owner, gid_t __group) __asm__("_std_chown");
int lchown(const char *__path, uid_t __owner, gid_t __group) __asm__("_std_lchown");


/* ---- Descriptors ------------------------------------------------------------ */

#define STDIN_FILENO    0
#define STDOUT_FILENO   1
#define STDERR_FILENO   2

#ifndef SEEK_SET
#define SEEK_SET        0
#define SEEK_CUR        1
#define SEEK_END        2
#endif

#define F_OK            0
#define X_OK            1
#define W_OK            2
#define R_OK            4

/* lockf: from the current position over the length (0: to the end). */
#define F_ULOCK         0
#define F_LOCK          1
#define F_TLOCK         2
#define F_TEST          3   /* not supported: EINVAL */

/* Text-mode descriptors (O_TEXT) read CR LF as LF and write LF as CR LF;
   a final Ctrl-Z of a file ends its data. */
ssize_t read(int __fd, void *__buf, size_t __count) __asm__("_std_read");
ssize_t write(int __fd, const void *__buf, size_t __count) __asm__("_std_write");
/* At the offset, leaving the position as it was (by seeking there and
   back: not atomic against other threads). */
ssize_t pread(int __fd, void *__buf, size_t __count, off_t __offset) __asm__("_std_pread");
ssize_t pwrite(int __fd, const void *__buf, size_t __count, off_t __offset) __asm__("_std_pwrite");
int close(int __fd) __asm__("_std_close");
int dup(int __fd) __asm__("_std_dup");
int dup2(int __fd, int __fd2) __asm__("_std_dup2");
/* Buffers of _pipe_size bytes (8192 when 0); text mode when _fmode_bin is 0. */
int pipe(int __fds[2]) __asm__("_std_pipe");
extern int _pipe_size;
off_t lseek(int __fd, off_t __offset, int __whence) __asm__("_std_lseek");
/* New space reads as zeros. */
int ftruncate(int __fd, off_t __length) __asm__("_std_ftruncate");
int truncate(const char *__path, off_t __length) __asm__("_std_truncate");
int fsync(int __fd) __asm__("_std_fsync");
void sync(void) __asm__("_std_sync");
/* By the OS/2 attributes: an existing object can always be read and run;
   writing needs it not to be read-only. */
int access(const char *__path, int __mode) __asm__("_std_access");
int eaccess(const char *__path, int __mode) __asm__("eaccess");
/* 1 for a character device (the null device too), else 0. */
int isatty(int __fd) __asm__("_std_isatty");
int lockf(int __fd, int __cmd, off_t __len) __asm__("_std_lockf");
/* A directory descriptor becomes the current directory, its drive the
   current drive. */
int fchdir(int __fd) __asm__("_std_fchdir");
int fchown(int __fd, uid_t __owner, gid_t __group) __asm__("_std_fchown");

/* ---- The console ------------------------------------------------------------ */

/* Reads a secret from the keyboard without echo, after writing the prompt
   to stderr: Backspace takes back a character, Ctrl-U or ESC all of them,
   Enter ends it.  At most 128 characters are kept, in one buffer of the
   process that the next call reuses. */
char *getpass(const char *__prompt) __asm__("_std_getpass");
/* Terminal names are not known: a message through perror, and NULL. */
char *ttyname(int __fd) __asm__("_std_ttyname");

/* The predecessor runtime's option parser.  An argument starting with a
   character of _vaq_optswchar ("-" at first) holds options; two of the same
   switch character end them.  _vaq_optmode says what happens at another
   argument: 0 ends the options there, 1 steps over it and, once the
   arguments are used up, moves the options (and their arguments) in front
   of the others in argv, any other value returns 0 with the argument in
   _vaq_optarg.  '?' for an unknown option, ':' for a missing argument
   when the option string starts with ':' (which also silences the
   messages, as _vaq_opterr = 0 does), -1 at the end. */
int _vaq_getopt(int __argc, char **__argv, const char *__opts) __asm__("_vaq_getopt");
extern char *_vaq_optarg __asm__("_vaq_optarg");
extern int _vaq_optind __asm__("_vaq_optind");
extern int _vaq_opterr __asm__("_vaq_opterr");
extern int _vaq_optopt __asm__("_vaq_optopt");
extern char *_vaq_optswchar __asm__("_vaq_optswchar");
extern int _vaq_optmode __asm__("_vaq_optmode");

/* A symbolic ("u+x,go-w", "a=rX") or octal ("755") mode compiled into a
   block for getmode (free it with free), or NULL for a bad text; getmode
   applies it to a mode.  The umask is read for clauses that name no one,
   with every signal held off meanwhile: one thread at a time. */
void *bsd_setmode(const char *__mode) __asm__("bsd_setmode");
mode_t getmode(const void *__set, mode_t __mode) __asm__("getmode");

/* ---- Limits and facts of the system (sysconf) ------------------------------ */

#define _SC_ARG_MAX             1   /* 32736 */
#define _SC_CHILD_MAX           2   /* 25 */
#define _SC_CLK_TCK             3   /* 100 */
#define _SC_NGROUPS_MAX         4   /* 8 */
#define _SC_OPEN_MAX            5   /* 65520 */
#define _SC_JOB_CONTROL         6   /* -1: not supported (errno unchanged) */
#define _SC_SAVED_IDS           7   /* -1: not supported (errno unchanged) */
#define _SC_VERSION             8   /* 200112 */
#define _SC_STREAM_MAX          26  /* 8 */
#define _SC_TZNAME_MAX          27  /* 6 */
#define _SC_PAGESIZE            47  /* 4096 */
#define _SC_PAGE_SIZE           _SC_PAGESIZE
#define _SC_NPROCESSORS_CONF    57
#define _SC_NPROCESSORS_ONLN    58
#define _SC_PHYS_PAGES          121 /* pages of physical memory */
#define _SC_AVPHYS_PAGES        123 /* pages of memory available now */

/* The value, or -1 with EINVAL for an unknown name. */
long sysconf(int __name) __asm__("_std_sysconf");
/* sysconf(_SC_OPEN_MAX) and sysconf(_SC_PAGESIZE). */
int getdtablesize(void) __asm__("_std_getdtablesize");
int getpagesize(void) __asm__("_std_getpagesize");

/* Adds the increment to the process's nice value (kept within -20 to 20)
   and returns the new value, -1 with errno on failure (-1 is also a value:
   clear errno first).  A lower value needs the superuser. */
int nice(int __incr) __asm__("_std_nice");

/* The option parser (getopt.h has the long forms): optarg, optind, opterr,
   optopt as usual; optreset set to 1 restarts the scan of a vector. */
int getopt(int __argc, char *const *__argv, const char *__shortopts) __asm__("_std_getopt");
extern char *optarg;
extern int optind;
extern int opterr;
extern int optopt;
extern int optreset;

/* The traditional password hash and the DES block cipher (crypt.h has
   the reentrant forms): encrypt en- (flag 0) or decrypts 64 bytes of 0 and
   1 in place with the key given to setkey. */
char *crypt(const char *__key, const char *__salt) __asm__("_std_crypt");
void encrypt(char *__block, int __edflag) __asm__("_std_encrypt");

/* The login shells of /@unixroot/etc/shells, one at a time. */
char *getusershell(void);
void setusershell(void);
void endusershell(void);

#ifdef __cplusplus
}
#endif

#endif /* _UNISTD_H_ */
