// The per-descriptor record and its lookup, shared by the descriptor and
// file-system areas.
#pragma once

#include "backfs.h"

extern "C" {

// The kind of a descriptor, bits 24 to 27 of fFlags.
#define __LIBC_FH_TYPEMASK      0x0f000000
#define __LIBC_FH_TYPE_FILE     0x01000000
#define __LIBC_FH_TYPE_DEV      0x02000000
#define __LIBC_FH_TYPE_PIPE     0x03000000
#define __LIBC_FH_TYPE_SOCKET   0x04000000
#define __LIBC_FH_TYPE_DIRECTORY 0x05000000
// The access bits of the open flags.
#define __LIBC_FH_ACCMODE       0x00000003
#define __LIBC_FH_RDONLY        0x00000000

struct __libc_FileHandleOperations;

typedef struct __libc_FileHandle {
    unsigned                                  fFlags;
    int                                       iLookAhead;
    const struct __libc_FileHandleOperations *pOps;     // NULL: the OS/2 handle directly
    unsigned                                  Dev;
    unsigned long long                        Inode;
    __LIBC_PFILESYSTEMINFO                    pFsInfo;
    char                                     *pszNativePath;
} __LIBC_FILEHANDLE, *__LIBC_PFILEHANDLE;

// The record of a descriptor (its number is the OS/2 handle): 0, or a
// negated errno (EBADF).  errno is left alone.
int __libc_FHEx(int fh, __LIBC_PFILEHANDLE *ppFH);
// The native path of a descriptor into the buffer: 0, or a negated errno.
int __libc_Back_ioFHToPath(int fh, char *pszPath, unsigned cbPath);

}  // extern "C"
