/*
 * ulimit: limits of the process.
 */
#ifndef _ULIMIT_H_
#define _ULIMIT_H_

#define UL_GETFSIZE     1   /* the file size limit in 512-byte blocks */
#define UL_SETFSIZE     2   /* accepted and ignored: returns the new limit */
#define UL_GMEMLIM      3   /* the end address of the process break's top heap object, 0 without one */
#define UL_GDESLIM      4   /* the number of descriptors */

#ifdef __cplusplus
extern "C" {
#endif

/* The answer, or -1 with EINVAL for an unknown command. */
long ulimit(int __cmd, ...) __asm__("_std_ulimit");

#ifdef __cplusplus
}
#endif

#endif /* _ULIMIT_H_ */
