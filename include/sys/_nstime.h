/* struct timespec, for the headers that need it. */
#ifndef _SYS__NSTIME_H_
#define _SYS__NSTIME_H_

#ifndef _TIME_T_DECLARED
#define _TIME_T_DECLARED
typedef long time_t;
#endif

#ifndef _TIMESPEC_DECLARED
#define _TIMESPEC_DECLARED
struct timespec {
    time_t tv_sec;
    long   tv_nsec;
};
#endif

#endif /* _SYS__NSTIME_H_ */
