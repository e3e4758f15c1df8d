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
// A path to its native form (pszNativePath: 260 bytes); *pfInUnixTree
// (may be NULL) tells whether it lies inside the Unix root.  0 or a
// negated errno.
int __libc_back_fsResolve(const char *pszPath, unsigned fFlags, char *pszNativePath, int *pfInUnixTree);
// Resolution for realpath and its kin: fFlags 0x01 the last component may
// be missing, 0x10 keep the Unix root, 0x8000 straight into pszBuf (at
// least 260 bytes).
int __libc_Back_fsPathResolve(const char *pszPath, char *pszBuf, unsigned cbBuf, unsigned fFlags);

// ---- Volumes -----------------------------------------------------------------
// The facts of one drive's file system, shared by everything on it; one
// record per drive letter, reference-counted, never freed.
typedef struct __libc_FileSystemInfo {
    volatile int cRefs;
    unsigned     fZeroNewBytes : 1;     // space added to a file reads as zeros
    unsigned     fUnixEAs : 1;          // the volume keeps the Unix attributes
    unsigned     fChOwnRestricted : 1;
    unsigned     fNoNameTrunc : 1;      // over-long names are refused
    unsigned     cFileSizeBits : 7;
    unsigned short cchMaxPath;
    unsigned short cchMaxName;
    unsigned short cchMaxSymlink;
    unsigned short cMaxLinks;
    unsigned short cchMaxTermCanon;
    unsigned short cchMaxTermInput;
    unsigned     cbPipeBuf;
    unsigned     cbBlock;
    unsigned short uXferAlign;
    unsigned short cbXferIncr;
    unsigned     cbXferMax;
    unsigned     cbXferMin;
    unsigned     Dev;                   // 0x5600 plus the drive letter
    char         szName[16];            // the file-system driver's name
    char         szMountpoint[4];       // "X:"
} __LIBC_FILESYSTEMINFO, *__LIBC_PFILESYSTEMINFO;

__LIBC_PFILESYSTEMINFO __libc_back_fsInfoObjByDev(unsigned Dev);
__LIBC_PFILESYSTEMINFO __libc_back_fsInfoObjByPath(const char *pszNativePath);
__LIBC_PFILESYSTEMINFO __libc_back_fsInfoObjByPathCached(const char *pszNativePath, __LIBC_PFILESYSTEMINFO pCached);
__LIBC_PFILESYSTEMINFO __libc_back_fsInfoObjAddRef(__LIBC_PFILESYSTEMINFO pFsInfo);
void __libc_back_fsInfoObjRelease(__LIBC_PFILESYSTEMINFO pFsInfo);
int  __libc_back_fsInfoSupportUnixEAs(const char *pszNativePath);
int  __libc_back_fsInfoPathConf(__LIBC_PFILESYSTEMINFO pFsInfo, int iName, long *plValue);
long _std_pathconf(const char *pszPath, int iName);
long _std_fpathconf(int fh, int iName);
int  _getdrive(void);

}  // extern "C"
