/*
 * System V semaphore sets, shared by every process of the runtime.  The
 * limits are those of the process that first uses them in a system; the
 * variables LIBC_kern.ipc.semmni, semmns, semmnu, semmsl, semopm, semume,
 * semusz, semvmx, semaem and semmap of that process override the defaults.
 */
#ifndef _SYS_SEM_H_
#define _SYS_SEM_H_

#include <sys/ipc.h>

#ifdef __cplusplus
extern "C" {
#endif

struct __sysv_sem;

struct semid_ds {
    struct ipc_perm sem_perm;
    struct __sysv_sem   *sem_base;   /* the set's first semaphore */
    unsigned short  sem_nsems;
    time_t          sem_otime;  /* last semop */
    time_t          sem_ctime;  /* last change */
};

struct sembuf {
    unsigned short  sem_num;
    short           sem_op;
    short           sem_flg;    /* IPC_NOWAIT, SEM_UNDO */
};

#define SEM_UNDO        010000
#define SEM_A           IPC_W
#define SEM_R           IPC_R

#define GETNCNT         3
#define GETPID          4
#define GETVAL          5
#define GETALL          6
#define GETZCNT         7
#define SETVAL          8
#define SETALL          9
#define SEM_STAT        10

/* The fourth argument of semctl. */
union semun {
    int              val;
    struct semid_ds *buf;
    unsigned short  *array;
};

int semget(key_t __key, int __nsems, int __flags) __asm__("_std_semget");
int semctl(int __semid, int __semnum, int __cmd, ...) __asm__("_std_semctl");
int semop(int __semid, struct sembuf *__ops, size_t __nops) __asm__("_std_semop");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_SEM_H_ */
