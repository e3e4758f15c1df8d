/*
 * Page protection.  OS/2 has no committed page without access: protecting
 * pages with PROT_NONE gives them back, and protecting them again gives
 * fresh zero-filled pages.
 */
#ifndef _SYS_MMAN_H_
#define _SYS_MMAN_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PROT_NONE       0x00
#define PROT_READ       0x01
#define PROT_WRITE      0x02
#define PROT_EXEC       0x04

int mprotect(void *__addr, size_t __len, int __prot) __asm__("_std_mprotect");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_MMAN_H_ */
