/*
 * Resource limits, resource usage and scheduling priorities.
 */
#ifndef _SYS_RESOURCE_H_
#define _SYS_RESOURCE_H_

#include <sys/types.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

__extension__ typedef unsigned long long rlim_t;

#define RLIM_INFINITY   (~(rlim_t)0)
#define RLIM_SAVED_MAX  RLIM_INFINITY
#define RLIM_SAVED_CUR  RLIM_INFINITY

/* The limits.  getrlimit reports the current and the maximum value alike:
   RLIMIT_FSIZE 2 TB; RLIMIT_DATA the system's private memory; RLIMIT_STACK
   the calling thread's stack; RLIMIT_CORE 0; RLIMIT_NPROC the system's
   process limit; RLIMIT_NOFILE the handle limit, at least 10000;
   RLIMIT_AS the virtual address limit.  RLIMIT_CPU, RLIMIT_MEMLOCK and
   RLIMIT_SBSIZE fail with ENOSYS, RLIMIT_RSS with EINVAL. */
#define RLIMIT_CPU      0
#define RLIMIT_FSIZE    1
#define RLIMIT_DATA     2
#define RLIMIT_STACK    3
#define RLIMIT_CORE     4
#define RLIMIT_RSS      5
#define RLIMIT_MEMLOCK  6
#define RLIMIT_NPROC    7
#define RLIMIT_NOFILE   8
#define RLIMIT_SBSIZE   9
#define RLIMIT_AS       10
#define RLIMIT_VMEM     RLIMIT_AS
#define RLIM_NLIMITS    11

struct rlimit {
    rlim_t rlim_cur;
    rlim_t rlim_max;
};

/* 0, or -1 with errno; setrlimit always fails with ENOSYS. */
int getrlimit(int __resource, struct rlimit *__rlp) __asm__("_std_getrlimit");
int setrlimit(int __resource, const struct rlimit *__rlp) __asm__("_std_setrlimit");

#define RUSAGE_SELF     0
#define RUSAGE_CHILDREN (-1)

/* Only the user and system times are kept (in steps of 10 ms); the other
   fields are 0. */
struct rusage {
    struct timeval ru_utime;
    struct timeval ru_stime;
    long ru_maxrss;
    long ru_ixrss;
    long ru_idrss;
    long ru_isrss;
    long ru_minflt;
    long ru_majflt;
    long ru_nswap;
    long ru_inblock;
    long ru_oublock;
    long ru_msgsnd;
    long ru_msgrcv;
    long ru_nsignals;
    long ru_nvcsw;
    long ru_nivcsw;
};

/* 0, or -1 with EINVAL for another who. */
int getrusage(int __who, struct rusage *__usage) __asm__("_std_getrusage");

/* Priorities are nice values from PRIO_MIN (the highest priority) to
   PRIO_MAX, kept for every process of the runtime so that others can read
   them.  who 0 is the caller (its process, its group, its effective user).
   getpriority gives the lowest value among the processes named (-1 can be
   a value: clear errno first); setpriority sets them all, a lower value
   than a process has needing the superuser (EACCES), and the process being
   the caller's own or its user's (EPERM); a process the runtime does not
   know may only be given a value from 0 up by others than the superuser. */
#define PRIO_MIN        (-20)
#define PRIO_MAX        20
#define PRIO_PROCESS    0
#define PRIO_PGRP       1
#define PRIO_USER       2

int getpriority(int __which, id_t __who) __asm__("_std_getpriority");
int setpriority(int __which, id_t __who, int __prio) __asm__("_std_setpriority");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_RESOURCE_H_ */
