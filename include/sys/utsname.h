/*
 * The name of the system: uname.
 */
#ifndef _SYS_UTSNAME_H_
#define _SYS_UTSNAME_H_

#ifdef __cplusplus
extern "C" {
#endif

#define _SYS_NMLN       16

/* Each field holds at most 15 characters and its NUL. */
struct utsname {
    char sysname[_SYS_NMLN];    /* "OS/2" */
    char nodename[_SYS_NMLN];   /* HOSTNAME, else "standalone" (cut to 15 characters) */
    char release[_SYS_NMLN];    /* "1" */
    char version[_SYS_NMLN];    /* the system's version: "2.45" for 20.45 */
    char machine[_SYS_NMLN];    /* "i386" */
};

/* 0, or -1 with EFAULT for a null record. */
int uname(struct utsname *__name) __asm__("_std_uname");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_UTSNAME_H_ */
