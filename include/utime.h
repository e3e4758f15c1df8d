/* Setting a file's access and modification times in whole seconds. */
#ifndef _UTIME_H_
#define _UTIME_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct utimbuf {
    time_t actime;      /* access time, UTC */
    time_t modtime;     /* modification time, UTC */
};

/* As utimes with whole seconds; NULL: now.  0, or -1 with errno. */
int utime(const char *__path, const struct utimbuf *__times) __asm__("_std_utime");

#ifdef __cplusplus
}
#endif

#endif /* _UTIME_H_ */
