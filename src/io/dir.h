// Directory descriptors: the record of the kind, shared by its
// operations, open, inheritance and fchdir.
#pragma once

#include "desc.h"

extern "C" {

typedef struct __LIBC_FHDIR {
    __LIBC_FILEHANDLE Core;     // kind 5, O_BINARY, pszNativePath the directory
    HDIR          hDir;         // the OS/2 search, (HDIR)-1 when none
    unsigned      fInUnixTree;  // reached through the Unix root
    unsigned      fType;        // search level: FIL_QUERYEASIZEL or FIL_QUERYEASIZE
    unsigned char *uBuf;        // the search buffer, low heap
    unsigned      cbBuf;
    unsigned char *uCur;        // the next unread entry in the buffer
    unsigned      cFiles;       // entries left in the buffer
    unsigned      uCurEntry;    // the read position carried through inheritance: 0
} __LIBC_FHDIR, *__LIBC_PFHDIR;

extern const __LIBC_FILEHANDLEOPERATIONS gDirOps;

struct stat;
int __libc_Back_dirOpenNative(char *pszNativePath, unsigned fInUnixTree, unsigned fFlags, const struct stat *pStat);

}  // extern "C"
