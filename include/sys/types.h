/*
 * The system's basic types: sizes and offsets, file identities and modes,
 * owners, processes, and the BSD shorthands.
 */
#ifndef _SYS_TYPES_H_
#define _SYS_TYPES_H_

#include <stddef.h>   /* size_t, NULL */

typedef unsigned char  u_char;
typedef unsigned short u_short;
typedef unsigned int   u_int;
typedef unsigned long  u_long;
typedef unsigned short ushort;
typedef unsigned int   uint;
typedef char          *caddr_t;

#ifndef _SSIZE_T_DECLARED
#define _SSIZE_T_DECLARED
typedef int ssize_t;
#endif
#ifndef _OFF_T_DECLARED
#define _OFF_T_DECLARED
__extension__ typedef long long off_t;      /* file positions and sizes */
#endif
#ifndef _TIME_T_DECLARED
#define _TIME_T_DECLARED
typedef long time_t;
#endif

typedef unsigned int dev_t;         /* 0x5600 plus the drive letter; 0x5500 servers and devices */
__extension__ typedef unsigned long long ino_t;
typedef unsigned int mode_t;        /* file type and permission bits */
typedef unsigned short nlink_t;
typedef unsigned int uid_t;
typedef unsigned int gid_t;
typedef unsigned int id_t;
typedef int pid_t;
__extension__ typedef long long blkcnt_t;  /* 512-byte units */
typedef unsigned int blksize_t;
__extension__ typedef unsigned long long fsblkcnt_t;
__extension__ typedef unsigned long long fsfilcnt_t;
typedef long suseconds_t;
typedef unsigned int useconds_t;

#endif /* _SYS_TYPES_H_ */
