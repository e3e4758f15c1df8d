/*
 * posix_spawn.
 *
 * The file actions run on the caller's own descriptor table just before the
 * child starts (it inherits the table) and are undone right after, so other
 * threads of the caller see them meanwhile; a program that cannot start
 * leaves the table as it was.  Of the attributes, POSIX_SPAWN_SETSIGDEF
 * (the signals given their default action in the child) and
 * POSIX_SPAWN_RESETIDS (the child's effective ids are its real ones) are
 * carried out; POSIX_SPAWN_SETSIGMASK only with an empty mask (a child
 * starts with no signal blocked), POSIX_SPAWN_SETPGROUP only with the
 * caller's own group; any other use, and the scheduling flags, fail with
 * ENOTSUP.  Unknown flags fail with EINVAL.
 */
#ifndef _SPAWN_H_
#define _SPAWN_H_

#include <sys/types.h>
#include <signal.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef _SCHED_PARAM_DECLARED
#define _SCHED_PARAM_DECLARED
struct sched_param {
    int sched_priority;
};
#endif

struct __spawn_action;

typedef struct {
    int                    __allocated;
    int                    __used;
    struct __spawn_action *__actions;
    int                    __pad[16];
} posix_spawn_file_actions_t;

typedef struct {
    short              __flags;
    pid_t              __pgrp;
    sigset_t           __sd;
    sigset_t           __ss;
    struct sched_param __sp;
    int                __policy;
    int                __pad[16];
} posix_spawnattr_t;

#define POSIX_SPAWN_RESETIDS        0x01
#define POSIX_SPAWN_SETPGROUP       0x02
#define POSIX_SPAWN_SETSIGDEF       0x04
#define POSIX_SPAWN_SETSIGMASK      0x08
#define POSIX_SPAWN_SETSCHEDPARAM   0x10
#define POSIX_SPAWN_SETSCHEDULER    0x20

int posix_spawn(pid_t *__pid, const char *__path, const posix_spawn_file_actions_t *__acts,
                const posix_spawnattr_t *__attr, char *const __argv[], char *const __envp[])
    __asm__("posix_spawn");
int posix_spawnp(pid_t *__pid, const char *__file, const posix_spawn_file_actions_t *__acts,
                 const posix_spawnattr_t *__attr, char *const __argv[], char *const __envp[])
    __asm__("posix_spawnp");

int posix_spawn_file_actions_init(posix_spawn_file_actions_t *__acts) __asm__("posix_spawn_file_actions_init");
int posix_spawn_file_actions_destroy(posix_spawn_file_actions_t *__acts) __asm__("posix_spawn_file_actions_destroy");
int posix_spawn_file_actions_addclose(posix_spawn_file_actions_t *__acts, int __fd)
    __asm__("posix_spawn_file_actions_addclose");
int posix_spawn_file_actions_adddup2(posix_spawn_file_actions_t *__acts, int __fd, int __newfd)
    __asm__("posix_spawn_file_actions_adddup2");
int posix_spawn_file_actions_addopen(posix_spawn_file_actions_t *__acts, int __fd, const char *__path,
                                     int __oflag, mode_t __mode) __asm__("posix_spawn_file_actions_addopen");

int posix_spawnattr_init(posix_spawnattr_t *__attr) __asm__("posix_spawnattr_init");
int posix_spawnattr_destroy(posix_spawnattr_t *__attr) __asm__("posix_spawnattr_destroy");
int posix_spawnattr_getflags(const posix_spawnattr_t *__attr, short *__flags) __asm__("posix_spawnattr_getflags");
int posix_spawnattr_setflags(posix_spawnattr_t *__attr, short __flags) __asm__("posix_spawnattr_setflags");
int posix_spawnattr_getpgroup(const posix_spawnattr_t *__attr, pid_t *__pgrp) __asm__("posix_spawnattr_getpgroup");
int posix_spawnattr_setpgroup(posix_spawnattr_t *__attr, pid_t __pgrp) __asm__("posix_spawnattr_setpgroup");
int posix_spawnattr_getsigdefault(const posix_spawnattr_t *__attr, sigset_t *__set)
    __asm__("posix_spawnattr_getsigdefault");
int posix_spawnattr_setsigdefault(posix_spawnattr_t *__attr, const sigset_t *__set)
    __asm__("posix_spawnattr_setsigdefault");
int posix_spawnattr_getsigmask(const posix_spawnattr_t *__attr, sigset_t *__set) __asm__("posix_spawnattr_getsigmask");
int posix_spawnattr_setsigmask(posix_spawnattr_t *__attr, const sigset_t *__set) __asm__("posix_spawnattr_setsigmask");
int posix_spawnattr_getschedparam(const posix_spawnattr_t *__attr, struct sched_param *__param)
    __asm__("posix_spawnattr_getschedparam");
int posix_spawnattr_setschedparam(posix_spawnattr_t *__attr, const struct sched_param *__param)
    __asm__("posix_spawnattr_setschedparam");
int posix_spawnattr_getschedpolicy(const posix_spawnattr_t *__attr, int *__policy)
    __asm__("posix_spawnattr_getschedpolicy");
int posix_spawnattr_setschedpolicy(posix_spawnattr_t *__attr, int __policy) __asm__("posix_spawnattr_setschedpolicy");

#ifdef __cplusplus
}
#endif

#endif
