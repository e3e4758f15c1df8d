/*
 * Waiting for children.
 *
 * The status word: an exit code times 256 (the code as the child gave it
 * to exit, not cut to 8 bits); the signal for a child ended by one, or-ed
 * with 0x80 when it dumped; the signal times 256 plus 0x7f for a stopped
 * child; 19 (SIGCONT) for a continued one.  Resource usage is not kept:
 * wait3 and wait4 give a zeroed record.
 */
#ifndef _SYS_WAIT_H_
#define _SYS_WAIT_H_

#include <sys/types.h>
#include <signal.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WNOHANG         1       /* do not block */
#define WUNTRACED       2       /* report stopped children too */
#define WSTOPPED        WUNTRACED
#define WCONTINUED      4       /* report continued children too */
#define WEXITED         8       /* report ended children (waitid) */
#define WNOWAIT         16      /* leave the status for the next call */

typedef enum {
    P_ALL = 0,
    P_PID = 1,
    P_PGID = 2
} idtype_t;

#define _WSTATUS(x)     ((x) & 0177)
#define _WSTOPPED       0177
#define WCOREFLAG       0200
#define WIFSTOPPED(x)   (_WSTATUS(x) == _WSTOPPED)
#define WSTOPSIG(x)     ((x) >> 8)
#define WIFCONTINUED(x) ((x) == SIGCONT)
#define WIFSIGNALED(x)  (_WSTATUS(x) != _WSTOPPED && _WSTATUS(x) != 0 && (x) != SIGCONT)
#define WTERMSIG(x)     (_WSTATUS(x))
#define WIFEXITED(x)    (_WSTATUS(x) == 0)
#define WEXITSTATUS(x)  ((x) >> 8)
#define WCOREDUMP(x)    ((x) & WCOREFLAG)
#define W_EXITCODE(ret, sig)    ((ret) << 8 | (sig))
#define W_STOPCODE(sig)         ((sig) << 8 | _WSTOPPED)

struct rusage;

pid_t wait(int *__status) __asm__("_std_wait");
pid_t waitpid(pid_t __pid, int *__status, int __options) __asm__("_std_waitpid");
pid_t wait3(int *__status, int __options, struct rusage *__rusage) __asm__("_std_wait3");
pid_t wait4(pid_t __pid, int *__status, int __options, struct rusage *__rusage) __asm__("_std_wait4");
int waitid(idtype_t __idtype, id_t __id, siginfo_t *__info, int __options) __asm__("_std_waitid");

#ifdef __cplusplus
}
#endif

#endif
