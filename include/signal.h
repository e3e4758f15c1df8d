/*
 * Signals.
 *
 * The numbers are BSD's 1 to 31, SIGBREAK (Ctrl-Break) 32 and the real-time
 * signals 33 to 63.  siginfo_t is an 80-byte record of fixed layout: it
 * travels between processes.  Handlers installed with SA_SIGINFO receive a
 * null context pointer.
 */
#ifndef _SIGNAL_H_
#define _SIGNAL_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIGHUP      1
#define SIGINT      2
#define SIGQUIT     3
#define SIGILL      4
#define SIGTRAP     5
#define SIGABRT     6
#define SIGIOT      SIGABRT
#define SIGEMT      7
#define SIGFPE      8
#define SIGKILL     9
#define SIGBUS      10
#define SIGSEGV     11
#define SIGSYS      12
#define SIGPIPE     13
#define SIGALRM     14
#define SIGTERM     15
#define SIGURG      16
#define SIGSTOP     17
#define SIGTSTP     18
#define SIGCONT     19
#define SIGCHLD     20
#define SIGCLD      SIGCHLD
#define SIGTTIN     21
#define SIGTTOU     22
#define SIGIO       23
#define SIGPOLL     SIGIO
#define SIGXCPU     24
#define SIGXFSZ     25
#define SIGVTALRM   26
#define SIGPROF     27
#define SIGWINCH    28
#define SIGINFO     29
#define SIGUSR1     30
#define SIGUSR2     31
#define SIGBREAK    32
#define SIGRTMIN    33          /* SIGRT0 */
#define SIGRTMAX    63          /* SIGRT30 */
#define NSIG        64
#define _NSIG       NSIG
#define RTSIG_MAX   31

typedef int sig_atomic_t;

/* Signal n is bit (n - 1) % 32 of word (n - 1) / 32; bit 31 of word 1
   stands for no signal.  (The runtime's thread record holds the same
   record under the same guard.) */
#ifndef __SIGSET_RECORD
#define __SIGSET_RECORD
struct __sigset {
    unsigned long __bitmap[2];
};
#endif
typedef struct __sigset sigset_t;

union sigval {
    int   sival_int;
    void *sival_ptr;
};

typedef struct __siginfo {
    int          si_signo;
    int          si_errno;
    int          si_code;
    unsigned int si_timestamp;      /* milliseconds since the system started */
    unsigned int si_flags;          /* __SIGINFO_FLAGS_* */
    pid_t        si_pid;            /* sender, or the child for SIGCHLD */
    int          si_pgrp;           /* the child's process group (SIGCHLD) */
    int          si_tid;            /* sending thread */
    uid_t        si_uid;
    int          si_status;         /* the child's exit code or signal */
    void        *si_addr;           /* faulting address or instruction */
    union sigval si_value;          /* sigqueue's value */
    long         si_band;
    int          si_fd;
    unsigned int __auReserved[6];
} siginfo_t;

#define __SIGINFO_FLAGS_QUEUED  0x00000001
#define __SIGINFO_FLAGS_CHILD   0x00000002
#define __SIGINFO_FLAGS_WAIT    0x00000004

/* si_code. */
#define SI_USER         0x00010001  /* kill, killpg, raise */
#define SI_QUEUE        0x00010002  /* sigqueue */
#define SI_TIMER        0x00010003  /* the interval timer */
#define ILL_ILLOPC      ((int)0x80001001)
#define ILL_ILLOPN      ((int)0x80001002)
#define ILL_ILLADR      ((int)0x80001003)
#define ILL_ILLTRP      ((int)0x80001004)
#define ILL_PRVOPC      ((int)0x80001005)
#define ILL_PRVREG      ((int)0x80001006)
#define ILL_COPROC      ((int)0x80001007)
#define ILL_BADSTK      ((int)0x80001008)
#define FPE_INTOVF      1
#define FPE_INTDIV      2
#define FPE_FLTDIV      3
#define FPE_FLTOVF      4
#define FPE_FLTUND      5
#define FPE_FLTRES      6
#define FPE_FLTINV      7
#define FPE_FLTSUB      8
#define SEGV_MAPERR     ((int)0x80003001)
#define SEGV_ACCERR     ((int)0x80003002)
#define BUS_ADRALN      ((int)0x80004001)
#define BUS_ADRERR      ((int)0x80004002)
#define BUS_OBJERR      ((int)0x80004003)
#define TRAP_BRKPT      ((int)0x80005001)
#define TRAP_TRACE      ((int)0x80005002)
#define CLD_EXITED      ((int)0x80006001)
#define CLD_KILLED      ((int)0x80006002)
#define CLD_DUMPED      ((int)0x80006003)
#define CLD_TRAPPED     ((int)0x80006004)
#define CLD_STOPPED     ((int)0x80006005)
#define CLD_CONTINUED   ((int)0x80006006)

typedef void (*__sighandler_t)(int);
typedef __sighandler_t sig_t;
typedef __sighandler_t sighandler_t;

#define SIG_DFL         ((__sighandler_t)0)
#define SIG_IGN         ((__sighandler_t)1)
#define SIG_HOLD        ((__sighandler_t)3)
#define SIG_ACKNOWLEDGE ((__sighandler_t)4)
#define SIG_ERR         ((__sighandler_t)-1)

struct sigaction {
    union {
        void (*__sa_handler)(int);
        void (*__sa_sigaction)(int, siginfo_t *, void *);
    } __sigaction_u;
    sigset_t sa_mask;
    int      sa_flags;
};
#define sa_handler      __sigaction_u.__sa_handler
#define sa_sigaction    __sigaction_u.__sa_sigaction

#define SA_ONSTACK      0x0001
#define SA_RESTART      0x0002
#define SA_RESETHAND    0x0004
#define SA_NOCLDSTOP    0x0008
#define SA_NODEFER      0x0010
#define SA_NOCLDWAIT    0x0020
#define SA_SIGINFO      0x0040
#define SA_ACKNOWLEDGE  0x10000000  /* blocked while its handler runs, until SIG_ACKNOWLEDGE */
#define SA_ONESHOT      SA_RESETHAND
#define SA_NOMASK       SA_NODEFER

#define SIG_BLOCK       1
#define SIG_UNBLOCK     2
#define SIG_SETMASK     3

/* The alternate signal stack. */
typedef struct sigaltstack {
    void  *ss_sp;
    size_t ss_size;
    int    ss_flags;
} stack_t;
#define SS_ONSTACK      1
#define SS_DISABLE      4
#define MINSIGSTKSZ     2048
#define SIGSTKSZ        8192

/* The BSD vector form. */
struct sigvec {
    void (*sv_handler)(int);
    int    sv_mask;
    int    sv_flags;
};
#define SV_ONSTACK      SA_ONSTACK
#define SV_INTERRUPT    SA_RESTART  /* the opposite of SA_RESTART */
#define SV_RESETHAND    SA_RESETHAND
#define sigmask(n)      (1 << ((n) - 1))

#ifndef _TIMESPEC_DECLARED
#include <sys/_nstime.h>
#endif

/* Descriptions and short names ("hup", "int", ...) by signal number. */
extern const char *const sys_siglist[NSIG] __asm__("sys_siglist");
extern const char *const sys_signame[NSIG] __asm__("sys_signame");
extern const int sys_nsig __asm__("sys_nsig");

int sigaction(int __sig, const struct sigaction *__act, struct sigaction *__oact) __asm__("_std_sigaction");
__sighandler_t signal(int __sig, __sighandler_t __handler) __asm__("_std_signal");
__sighandler_t bsd_signal(int __sig, __sighandler_t __handler) __asm__("_std_bsd_signal");
/* signal() that resets the handler on delivery (System V). */
__sighandler_t _signal_sysv(int __sig, __sighandler_t __handler) __asm__("_signal_sysv");
/* The predecessor runtime's signal(): the signal stays blocked after its
   handler until SIG_ACKNOWLEDGE is given for it. */
__sighandler_t _signal_os2(int __sig, __sighandler_t __handler) __asm__("_signal_os2");
__sighandler_t sigset(int __sig, __sighandler_t __disp) __asm__("_std_sigset");
int sigvec(int __sig, struct sigvec *__vec, struct sigvec *__ovec) __asm__("_std_sigvec");
int sigignore(int __sig) __asm__("_std_sigignore");
int siginterrupt(int __sig, int __flag) __asm__("_std_siginterrupt");

int sigprocmask(int __how, const sigset_t *__set, sigset_t *__oset) __asm__("_std_sigprocmask");
int sigblock(int __mask) __asm__("_std_sigblock");
int sigsetmask(int __mask) __asm__("_std_sigsetmask");
int sighold(int __sig) __asm__("_std_sighold");
int sigrelse(int __sig) __asm__("_std_sigrelse");

int sigsuspend(const sigset_t *__set) __asm__("_std_sigsuspend");
/* The XSI form: suspends with the current mask less __sig. */
int sigpause(int __sig) __asm__("_std_sigpause");
/* The BSD form: suspends with __mask as the mask. */
int __sigpause_bsd(int __mask) __asm__("__sigpause_bsd");
int sigpending(sigset_t *__set) __asm__("_std_sigpending");
int sigtimedwait(const sigset_t *__set, siginfo_t *__info, const struct timespec *__timeout)
    __asm__("_std_sigtimedwait");
int sigwaitinfo(const sigset_t *__set, siginfo_t *__info) __asm__("_std_sigwaitinfo");
int sigwait(const sigset_t *__set, int *__sig) __asm__("_std_sigwait");
int sigaltstack(const stack_t *__ss, stack_t *__oss) __asm__("_std_sigaltstack");

int sigemptyset(sigset_t *__set) __asm__("_std_sigemptyset");
int sigfillset(sigset_t *__set) __asm__("_std_sigfillset");
int sigaddset(sigset_t *__set, int __sig) __asm__("_std_sigaddset");
int sigdelset(sigset_t *__set, int __sig) __asm__("_std_sigdelset");
int sigismember(const sigset_t *__set, int __sig) __asm__("_std_sigismember");

int kill(pid_t __pid, int __sig) __asm__("_std_kill");
int killpg(pid_t __pgrp, int __sig) __asm__("_std_killpg");
int raise(int __sig) __asm__("_std_raise");
int sigqueue(pid_t __pid, int __sig, const union sigval __value) __asm__("_std_sigqueue");
/* Writes "text: description\n" to standard error. */
void psignal(int __sig, const char *__text) __asm__("_std_psignal");

#ifdef __cplusplus
}
#endif

#endif /* _SIGNAL_H_ */
