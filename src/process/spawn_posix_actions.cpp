// posix_spawn's file-action lists and attribute objects.
#include "spawn_posix.h"
#include <errno.h>
#include <string.h>

namespace {

// Builds the file-action lists and attribute objects that __spawni later reads. The add calls
// check their descriptors, fill one record and append it to an array that grows when full;
// __spawni carries the records out in the order they were added. Errors are returned as numbers.
// An attribute setter stores its value, which __spawni heeds when the matching flag is set. Both
// kinds of object must be initialised first, since later calls rely on their counts and pointers.
constexpr int kfdMax = 65535;
constexpr int kcGrow = 8;

// The record is copied into the array. On failure the list is unchanged and the caller still owns
// what the record points to.
int append(posix_spawn_file_actions_t *pActs, const __spawn_action &act)
{
    if (pActs->__used == pActs->__allocated)
        if (int rc = __posix_spawn_file_actions_realloc(pActs))
            return rc;
    pActs->__actions[pActs->__used++] = act;
    return 0;
}

bool validFd(int fd)
{
    return fd >= 0 && fd <= kfdMax;
}

}  // namespace

extern "C" {

// Room grows from 0 to 8, then 16 records. The fields change after the realloc has succeeded, so
// on ENOMEM the old array stays valid and destroy can still free it.
int __posix_spawn_file_actions_realloc(posix_spawn_file_actions_t *pActs)
{
    int cNew = pActs->__allocated + kcGrow;
    void *pv = _std_realloc(pActs->__actions, unsigned(cNew) * sizeof(__spawn_action));
    if (!pv)
        return ENOMEM;
    pActs->__actions = static_cast<__spawn_action *>(pv);
    pActs->__allocated = cNew;
    return 0;
}

int posix_spawn_file_actions_init(posix_spawn_file_actions_t *pActs)
{
    memset(pActs, 0, sizeof(*pActs));
    return 0;
}

int posix_spawn_file_actions_destroy(posix_spawn_file_actions_t *pActs)
{
    // Open records alone own memory. The tag is tested first because path shares its bytes with
    // other members of the union.
    for (int i = 0; i < pActs->__used; i++)
        if (pActs->__actions[i].tag == spawn_do_open)
            _std_free(pActs->__actions[i].action.open_action.path);
    _std_free(pActs->__actions);
    // Leaves the list empty, as after init, so it can be filled again.
    memset(pActs, 0, sizeof(*pActs));
    return 0;
}

int posix_spawn_file_actions_addclose(posix_spawn_file_actions_t *pActs, int fd)
{
    if (!validFd(fd))
        return EBADF;
    __spawn_action act;
    act.tag = spawn_do_close;
    act.action.close_action.fd = fd;
    return append(pActs, act);
}

int posix_spawn_file_actions_adddup2(posix_spawn_file_actions_t *pActs, int fd, int fdNew)
{
    if (!validFd(fd) || !validFd(fdNew))
        return EBADF;
    __spawn_action act;
    act.tag = spawn_do_dup2;
    act.action.dup2_action.fd = fd;
    act.action.dup2_action.newfd = fdNew;
    return append(pActs, act);
}

// The path is copied: the caller's buffer may be freed or used again
// before the spawn.
int posix_spawn_file_actions_addopen(posix_spawn_file_actions_t *pActs, int fd, const char *pszPath, int fOFlag,
                                     mode_t fMode)
{
    if (fd < 0 || fd >= kfdMax)
        return EBADF;
    char *pszCopy = _hstrdup(pszPath);
    if (!pszCopy)
        return ENOMEM;
    __spawn_action act;
    act.tag = spawn_do_open;
    act.action.open_action.fd = fd;
    act.action.open_action.path = pszCopy;
    act.action.open_action.oflag = fOFlag;
    act.action.open_action.mode = fMode;
    int rc = append(pActs, act);
    // The list owns the copy once it is appended; until then it must be freed here.
    if (rc)
        _std_free(pszCopy);
    return rc;
}

int posix_spawnattr_init(posix_spawnattr_t *pAttr)
{
    memset(pAttr, 0, sizeof(*pAttr));
    return 0;
}

int posix_spawnattr_destroy(posix_spawnattr_t *)
{
    return 0;
}

int posix_spawnattr_getflags(const posix_spawnattr_t *pAttr, short *pfFlags)
{
    *pfFlags = pAttr->__flags;
    return 0;
}

int posix_spawnattr_setflags(posix_spawnattr_t *pAttr, short fFlags)
{
    // One unknown flag rejects the whole value and keeps the old flags. __spawni makes the same
    // test again.
    if (fFlags & ~spawnposix::kfKnownFlags)
        return EINVAL;
    pAttr->__flags = fFlags;
    return 0;
}

int posix_spawnattr_getpgroup(const posix_spawnattr_t *pAttr, pid_t *ppgrp)
{
    *ppgrp = pAttr->__pgrp;
    return 0;
}

int posix_spawnattr_setpgroup(posix_spawnattr_t *pAttr, pid_t pgrp)
{
    pAttr->__pgrp = pgrp;
    return 0;
}

int posix_spawnattr_getsigdefault(const posix_spawnattr_t *pAttr, sigset_t *pSet)
{
    *pSet = pAttr->__sd;
    return 0;
}

int posix_spawnattr_setsigdefault(posix_spawnattr_t *pAttr, const sigset_t *pSet)
{
    pAttr->__sd = *pSet;
    return 0;
}

int posix_spawnattr_getsigmask(const posix_spawnattr_t *pAttr, sigset_t *pSet)
{
    *pSet = pAttr->__ss;
    return 0;
}

int posix_spawnattr_setsigmask(posix_spawnattr_t *pAttr, const sigset_t *pSet)
{
    // Any set is stored, but with POSIX_SPAWN_SETSIGMASK a non-empty one makes __spawni return
    // ENOTSUP.
    pAttr->__ss = *pSet;
    return 0;
}

int posix_spawnattr_getschedparam(const posix_spawnattr_t *pAttr, struct sched_param *pParam)
{
    *pParam = pAttr->__sp;
    return 0;
}

int posix_spawnattr_setschedparam(posix_spawnattr_t *pAttr, const struct sched_param *pParam)
{
    pAttr->__sp = *pParam;
    return 0;
}

int posix_spawnattr_getschedpolicy(const posix_spawnattr_t *pAttr, int *piPolicy)
{
    *piPolicy = pAttr->__policy;
    return 0;
}

int posix_spawnattr_setschedpolicy(posix_spawnattr_t *pAttr, int iPolicy)
{
    // After init the policy is 0, so the getter can return a value this range refuses.
    if (iPolicy < 1 || iPolicy > 3)
        return EINVAL;
    pAttr->__policy = iPolicy;
    return 0;
}

}  // extern "C"
