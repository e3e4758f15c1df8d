// The file system's interface to the library's other areas: the
// per-process state, path resolution, the Unix attributes kept in
// extended attributes, and the per-volume records.
#pragma once

#include "libc.h"

#include <HalvornLIBC/pathrewrite.h>
#include <sys/fmutex.h>

extern "C" {

// ---- State ---------------------------------------------------------------
// __libc_gfNoUnix (libc.h): paths resolve the OS/2 way, no Unix attributes.
extern char      __libc_gszUnixRoot[260];   // "X:/dir" (or "X:/"), forward slashes
extern unsigned  __libc_gcchUnixRoot;       // its length while confined to it, else 0
extern int       __libc_gfInUnixTree;       // the current directory lies inside the root
extern volatile unsigned __libc_gfsUMask;   // file-creation mask, 0..0777
extern int       __libc_gfHaveLFS;          // the large-file calls exist
extern _fmutex   __libc_gmtxFS;             // "LIBC SYS FS Mutex"

int  __libc_back_fsInit(void);
// The two inheritance bundles for a spawned child, from malloc; NULL and 0
// for a bundle that is not needed.  0, or -1 on mutex or memory failure.
int  __libc_back_fsInheritPack(void **ppvFS, unsigned *pcbFS, void **ppvFS2, unsigned *pcbFS2);
int  __libc_back_fsMutexRequest(void);
void __libc_back_fsMutexRelease(void);
// The current directory of a drive ('A'..'Z' either case, 0 the current
// one); fFlags 1 drops "X:", 2 the leading slash.  Without the mutex.
int  __libc_back_fsDirCurrentGet(char *pszPath, unsigned cbPath, char chDrive, int fFlags);
// The same under the mutex.
int  __libc_Back_fsDirCurrentGet(char *pszPath, unsigned cbPath, char chDrive, int fFlags);
// The current drive as an upper-case letter.
int  __libc_Back_fsDriveDefaultGet(char *pchDrive);

// ---- Resolution ------------------------------------------------------------
#define __LIBC_RESOLVE_FOLLOW_LAST          0x01
#define __LIBC_RESOLVE_NOFOLLOW_LAST        0x02
#define __LIBC_RESOLVE_MAY_CREATE           0x08
#define __LIBC_RESOLVE_DIRECTORY            0x10
#define __LIBC_RESOLVE_DIRECTORY_IF_SLASH   0x80

// The absolute form of a path, textually; fLock 1 takes the file-system
// mutex to read the current directory.  0, or -1 with errno.
int __libc_abspath(char *pszDst, const char *pszSrc, unsigned cbDst, int fLock);

}  // extern "C"
