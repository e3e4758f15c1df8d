// What System V semaphores and shared memory share: limits from the
// environment, access checks and the caller's identity.
#include "sysv_ipc.h"
#include <errno.h>
#include <sys/stat.h>

namespace sysv {

void limitFromEnv(const char *pszName, int *pi, int iMin, int iMax)
{
    int i;
    if (_getenv_int(pszName, &i) == 0 && i >= iMin && i <= iMax)
        *pi = i;
}

int canIPC(struct ipc_perm *pPerm, unsigned fMode)
{
    if (__libc_spmCanIPC(pPerm, fMode) == 0)
        return 0;
    return fMode & IPC_M ? -EPERM : -EACCES;
}

int selfPid()
{
    return int(_sys_pid);
}

unsigned selfEUid()
{
    __LIBC_PSPMPROCESS p = __libc_spmSelf();
    return p ? p->euid : 0;
}

unsigned selfEGid()
{
    __LIBC_PSPMPROCESS p = __libc_spmSelf();
    return p ? p->egid : 0;
}

}  // namespace sysv

extern "C" key_t _std_ftok(const char *pszPath, int id)
{
    struct stat st;
    if (stat(pszPath, &st) != 0)
        return (key_t)-1;
    return (key_t)((unsigned(id) & 0xff) << 24 | (unsigned(st.st_dev) & 0xff) << 16 | (unsigned(st.st_ino) & 0xffff));
}
