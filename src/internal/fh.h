// The per-descriptor record, the operations of the kinds OS/2 does not know
// as handles, and the table's interface, shared by the descriptor,
// file-system and socket areas.
#pragma once

#include "backfs.h"

extern "C" {

// ---- fFlags ------------------------------------------------------------------
// The open flags as the descriptor calls pass them.
#define __LIBC_FH_ACCMODE       0x00000003
#define __LIBC_FH_RDONLY        0x00000000
#define __LIBC_FH_WRONLY        0x00000001
#define __LIBC_FH_RDWR          0x00000002
#define __LIBC_FH_NONBLOCK      0x00000004
#define __LIBC_FH_APPEND        0x00000008
#define __LIBC_FH_SYNC          0x00000080
#define __LIBC_FH_NOFOLLOW      0x00000100
#define __LIBC_FH_CREAT         0x00000200
#define __LIBC_FH_TRUNC         0x00000400
#define __LIBC_FH_EXCL          0x00000800
#define __LIBC_FH_NOINHERIT     0x00001000
#define __LIBC_FH_DIRECT        0x00010000
#define __LIBC_FH_BINARY        0x00020000
#define __LIBC_FH_TEXT          0x00040000
#define __LIBC_FH_SIZE          0x00080000
// The library's own state bits.
#define __LIBC_FH_CTRLZ         0x00100000  // a text read met the file's final Ctrl-Z
#define __LIBC_FH_TERMIOS       0x00200000  // terminal settings apply: no text translation on read
#define __LIBC_FH_CRPENDING     0x00400000  // the CR of an LF went out, the LF not yet
#define __LIBC_FH_TRANSLATED    0x00800000  // the last read collapsed CR LF pairs
// The kind of a descriptor, bits 24 to 27.
#define __LIBC_FH_TYPEMASK      0x0f000000
#define __LIBC_FH_TYPE_FILE     0x01000000
#define __LIBC_FH_TYPE_DEV      0x02000000
#define __LIBC_FH_TYPE_PIPE     0x03000000
#define __LIBC_FH_TYPE_SOCKET   0x04000000
#define __LIBC_FH_TYPE_DIRECTORY 0x05000000
// Close-on-exec; always together with __LIBC_FH_NOINHERIT.
#define __LIBC_FH_CLOEXEC       0x10000000
#define __LIBC_FH_NOINHERIT_BOTH (__LIBC_FH_NOINHERIT | __LIBC_FH_CLOEXEC)

// Device numbers of descriptors that are no file.
#define __LIBC_FH_DEV_CHAR      0x6300      // or-ed with the class: 1 stdin, 2 stdout, 4 NUL, 8 clock
#define __LIBC_FH_DEV_PIPE      0x7000

struct __libc_FileHandleOperations;
struct __libc_ForkHandle;

// The record of one descriptor.  Kinds with more state embed it as their
// first member.
typedef struct __libc_FileHandle {
    volatile unsigned                         fFlags;
    volatile int                              iLookAhead;   // a byte held back by text reading, -1: none
    const struct __libc_FileHandleOperations *pOps;         // NULL: the OS/2 handle directly
    unsigned                                  Dev;
    unsigned long long                        Inode;
    __LIBC_PFILESYSTEMINFO                    pFsInfo;      // one reference held, or NULL
    char                                     *pszNativePath;// owned, or NULL
    // The users of the record: one for the table's slot, one for each
    // call between __libc_FHAcquire and __libc_FHRelease.  The record is
    // freed when the last of them lets go, so a close in another thread
    // never frees a record that a call is still using.
    volatile unsigned                         cRefs;
} __LIBC_FILEHANDLE, *__LIBC_PFILEHANDLE;

typedef enum __libc_fhtype {
    enmFH_File = 0,
    enmFH_Socket43 = 1,
    enmFH_Socket44 = 2,
    enmFH_Directory = 3
} __LIBC_FHTYPE;

struct fd_set;
struct timeval;

// The operations of one kind.  Each returns 0, a negated errno, or a
// positive OS/2 code for the caller to map; every one but pfnSelect gets
// the record and the descriptor first.  A null slot: no such operation.
typedef struct __libc_FileHandleOperations {
    __LIBC_FHTYPE enmType;
    int (*pfnClose)(__LIBC_PFILEHANDLE pFH, int fh);
    int (*pfnRead)(__LIBC_PFILEHANDLE pFH, int fh, void *pvBuf, __SIZE_TYPE__ cbRead, __SIZE_TYPE__ *pcbRead);
    int (*pfnWrite)(__LIBC_PFILEHANDLE pFH, int fh, const void *pvBuf, __SIZE_TYPE__ cbWrite,
                    __SIZE_TYPE__ *pcbWritten);
    // *pfhNew: -1 on entry for any free number, else the number wanted.
    int (*pfnDuplicate)(__LIBC_PFILEHANDLE pFH, int fh, int *pfhNew);
    int (*pfnFileControl)(__LIBC_PFILEHANDLE pFH, int fh, int iRequest, int iArg, int *prc);
    int (*pfnIOControl)(__LIBC_PFILEHANDLE pFH, int fh, unsigned long ulIOControl, int iArg, int *prc);
    int (*pfnSelect)(int cFHs, struct fd_set *pRead, struct fd_set *pWrite, struct fd_set *pExcept,
                     struct timeval *pTimeout, int *prc);
    int (*pfnForkParent)(__LIBC_PFILEHANDLE pFH, int fh, struct __libc_ForkHandle *pForkHandle, int enmOperation);
    int (*pfnForkChild)(__LIBC_PFILEHANDLE pFH, int fh, struct __libc_ForkHandle *pForkHandle, int enmOperation);
    // Called once the last user has let go of a closed record: frees what
    // the kind's part of the record owns (the core's fields are the
    // table's).  Never fails.
    void (*pfnDestroy)(__LIBC_PFILEHANDLE pFH);
} __LIBC_FILEHANDLEOPERATIONS, *__LIBC_PFILEHANDLEOPERATIONS;

// The record of a socket descriptor (kind 4), as the inheritance bundles
// read it.
typedef struct __libc_SocketHandle {
    __LIBC_FILEHANDLE            core;
    int                          iSocket;   // the stack's socket number
    struct __libc_SocketHandle  *pNext;
    struct __libc_SocketHandle  *pPrev;
} __LIBC_SOCKETHANDLE, *__LIBC_PSOCKETHANDLE;

// ---- The table -----------------------------------------------------------------
int __libc_fhInit(void);
// The record of a descriptor, made on first use for a handle the library
// did not open: NULL with errno EBADF when the number is no handle.  The
// record stays valid only while the descriptor stays open.
__LIBC_PFILEHANDLE __libc_FH(int fh);
// The same without touching errno: 0, or a negated errno.
int __libc_FHEx(int fh, __LIBC_PFILEHANDLE *ppFH);
// The record with a reference of the caller's, kept valid until
// __libc_FHRelease even when another thread closes the descriptor.
int  __libc_FHAcquire(int fh, __LIBC_PFILEHANDLE *ppFH);
void __libc_FHRelease(__LIBC_PFILEHANDLE pFH);
// A record of cb bytes (at least the plain record's) at the descriptor, or
// at a fresh number for -1; a kind with an operations table gets its number
// reserved by a handle on the null device.  0, or the failure's code with
// errno set (and NULL and -1 in the outputs).
int __libc_FHAllocate(int fh, unsigned fFlags, int cb, const __LIBC_FILEHANDLEOPERATIONS *pOps,
                      __LIBC_PFILEHANDLE *ppFH, int *pfh);
// 0, or a non-zero code with errno set; a failed close keeps the descriptor.
int __libc_FHClose(int fh);
// New flags, with the OS/2 no-inherit flag brought in line with
// __LIBC_FH_CLOEXEC: 0 or a negated errno.
int __libc_FHSetFlags(__LIBC_PFILEHANDLE pFH, int fh, unsigned fFlags);
// 0, an OS/2 code, or -1 when the table's mutex cannot be had.
int __libc_FHEnsureHandles(int fh);
int __libc_FHMoreHandles(void);
// The spawn side: the bundles of the inheritable descriptors (8 KB blocks
// of the high heap, the caller frees them; NULL on failure) with the
// native paths appended to the string area (*ppszStrings, *pcbStrings
// bytes used, grown in 4 KB steps with _hrealloc).  The table stays locked
// until __libc_fhInheritDone.
void *__libc_fhInheritPack(__SIZE_TYPE__ *pcb, char **ppszStrings, __SIZE_TYPE__ *pcbStrings);
void __libc_fhInheritDone(void);
// Closes every descriptor that has a record.
void __libc_fhExecDone(void);

extern int _fmode_bin;
extern int _pipe_size;
extern int _sys_ino;

// The native path of a descriptor into the buffer: 0, or a negated errno.
int __libc_Back_ioFHToPath(int fh, char *pszPath, unsigned cbPath);
// Seek, size and the standard control requests of descriptors (the
// socket kinds use the latter for the flags they keep like files).
long long __libc_Back_ioSeek(int fh, long long off, int iMethod);
int __libc_Back_ioFileSizeSet(int fh, long long cbFile, int fZero);
int __libc_Back_ioFileControlStandard(__LIBC_PFILEHANDLE pFH, int fh, int iRequest, int iArg, int *prc);

// The directory records of inheritance (the directory area).
int __libc_back_dirInherit(int fh, const char *pszNativePath, unsigned fInUnixTree, unsigned fFlags,
                           unsigned long long Inode, unsigned Dev, unsigned uCurEntry);
// Whether a directory descriptor's directory lies in the Unix tree.
int __libc_back_dirInUnixTree(const __LIBC_FILEHANDLE *pFH);
// The sockets of the two stacks (the socket area).
int __libc_TcpipAllocFHEx44(int fh, int iSocket, unsigned fFlags, int fNew, int *pfh, __LIBC_PFILEHANDLE *ppFH);
int __libc_TcpipAllocFHEx43(int fh, int iSocket, unsigned fFlags, int fNew, int *pfh, __LIBC_PFILEHANDLE *ppFH);

}  // extern "C"

namespace fh {

// A record held for the length of a scope (__libc_FHAcquire); rc is 0 or
// the lookup's negated errno, pFH null then.
class Use {
public:
    explicit Use(int fh) : rc(__libc_FHAcquire(fh, &pFH)) {}
    ~Use()
    {
        if (pFH)
            __libc_FHRelease(pFH);
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;
    __LIBC_PFILEHANDLE operator->() const { return pFH; }
    __LIBC_PFILEHANDLE pFH = nullptr;
    const int rc;
};

inline unsigned kind(const __LIBC_FILEHANDLE *pFH)
{
    return pFH->fFlags & __LIBC_FH_TYPEMASK;
}

// The state bits change without taking the table: atomically, so that a
// flags change of another thread is never lost.
inline void setBits(__LIBC_PFILEHANDLE pFH, unsigned f)
{
    __atomic_fetch_or(&pFH->fFlags, f, __ATOMIC_RELAXED);
}
inline void clearBits(__LIBC_PFILEHANDLE pFH, unsigned f)
{
    __atomic_fetch_and(&pFH->fFlags, ~f, __ATOMIC_RELAXED);
}

}  // namespace fh
