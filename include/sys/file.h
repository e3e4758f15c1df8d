/*
 * Whole-file locks, over the system's byte-range locks.
 */
#ifndef _SYS_FILE_H_
#define _SYS_FILE_H_

#include <fcntl.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOCK_SH         1   /* shared */
#define LOCK_EX         2   /* exclusive */
#define LOCK_NB         4   /* fail with EACCES instead of waiting */
#define LOCK_UN         8   /* unlock */

int flock(int __fd, int __operation) __asm__("_std_flock");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_FILE_H_ */
