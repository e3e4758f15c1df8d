/*
 * System V interprocess communication: the permission record and the
 * flags and commands shared by semaphores and shared memory.
 */
#ifndef _SYS_IPC_H_
#define _SYS_IPC_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef _KEY_T_DECLARED
#define _KEY_T_DECLARED
typedef long key_t;
#endif

struct ipc_perm {
    uid_t           cuid;       /* creator's user id */
    gid_t           cgid;       /* creator's group id */
    uid_t           uid;        /* owner's user id */
    gid_t           gid;        /* owner's group id */
    mode_t          mode;       /* access bits 0777 and the object's state bits */
    unsigned short  seq;        /* slot use count, part of the id */
    key_t           key;
};

#define IPC_R           000400  /* read */
#define IPC_W           000200  /* write or alter */
#define IPC_M           010000  /* change the control information */

#define IPC_CREAT       001000
#define IPC_EXCL        002000
#define IPC_NOWAIT      004000

#define IPC_PRIVATE     ((key_t)0)

#define IPC_RMID        0
#define IPC_SET         1
#define IPC_STAT        2
#define IPC_INFO        3

key_t ftok(const char *__path, int __id) __asm__("_std_ftok");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_IPC_H_ */
