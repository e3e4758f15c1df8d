/*
 * times: clock ticks of the process (OS/2 keeps no processor time per
 * process: tms_utime is the wall time since the runtime started).
 */
#ifndef _SYS_TIMES_H_
#define _SYS_TIMES_H_

#ifndef _CLOCK_T_DECLARED
#define _CLOCK_T_DECLARED
typedef long clock_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct tms {
    clock_t tms_utime;
    clock_t tms_stime;
    clock_t tms_cutime;
    clock_t tms_cstime;
};

/* The wall time in hundredths of a second since 1970 (wrapping at 32 bits). */
clock_t times(struct tms *__ptms) __asm__("_std_times");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_TIMES_H_ */
