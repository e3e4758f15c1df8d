/*
 * System V shared memory.  A segment lies at one address in every process
 * and is attached only there; it lives while its creator lives or some
 * process has it attached.  LIBC_kern.ipc.shmmni, shmmin, shmseg and
 * shmmaxpgs of the process that first uses them override the limits.
 */
#ifndef _SYS_SHM_H_
#define _SYS_SHM_H_

#include <sys/ipc.h>

#ifdef __cplusplus
extern "C" {
#endif

struct shmid_ds {
    struct ipc_perm shm_perm;
    size_t          shm_segsz;  /* bytes, a multiple of 4096 */
    pid_t           shm_lpid;   /* last shmat or shmdt */
    pid_t           shm_cpid;   /* creator */
    unsigned int    shm_nattch;
    time_t          shm_atime;
    time_t          shm_dtime;
    time_t          shm_ctime;
    void           *shm_internal;   /* the segment's address */
};

struct shminfo {
    int shmmax;     /* largest segment in bytes */
    int shmmin;
    int shmmni;     /* segments in all */
    int shmseg;     /* attachments per process */
    int shmall;     /* 4 KB pages in all segments */
};

struct shm_info {
    int used_ids;
    int __reserved[5];
};

#define SHM_RDONLY      010000
#define SHM_RND         020000
#define SHMLBA          0x10000

#define SHM_R           IPC_R
#define SHM_W           IPC_W

#define SHM_STAT        13
#define SHM_INFO        14

int shmget(key_t __key, size_t __size, int __flags) __asm__("_std_shmget");
void *shmat(int __shmid, const void *__addr, int __flags) __asm__("_std_shmat");
int shmdt(const void *__addr) __asm__("_std_shmdt");
int shmctl(int __shmid, int __cmd, struct shmid_ds *__buf) __asm__("_std_shmctl");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_SHM_H_ */
