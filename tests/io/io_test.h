/* What the descriptor tests share: the table's interface as the library exports it, its record, and
   running this program again as a child that inherits a package of descriptor bundles. */
#ifndef IO_TEST_H
#define IO_TEST_H

#include <os2.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"
#include "core/spawn_self.h"

/* The record of a descriptor (the library's layout). */
typedef struct FH {
    volatile unsigned fFlags;
    volatile int iLookAhead;
    const struct FHOPS *pOps;
    unsigned Dev;
    unsigned long long Inode;
    void *pFsInfo;
    char *pszNativePath;
    volatile unsigned cRefs;
} FH;

typedef struct FHOPS {
    int enmType;
    int (*pfnClose)(FH *pFH, int fh);
    int (*pfnRead)(FH *pFH, int fh, void *pv, size_t cb, size_t *pcb);
    int (*pfnWrite)(FH *pFH, int fh, const void *pv, size_t cb, size_t *pcb);
    int (*pfnDuplicate)(FH *pFH, int fh, int *pfhNew);
    int (*pfnFileControl)(FH *pFH, int fh, int iRequest, int iArg, int *prc);
    int (*pfnIOControl)(FH *pFH, int fh, unsigned long ulReq, int iArg, int *prc);
    int (*pfnSelect)(int cFHs, void *pRead, void *pWrite, void *pExcept, void *pTimeout, int *prc);
    int (*pfnForkParent)(FH *pFH, int fh, void *pForkHandle, int enmOperation);
    int (*pfnForkChild)(FH *pFH, int fh, void *pForkHandle, int enmOperation);
    void (*pfnDestroy)(FH *pFH);
} FHOPS;

/* fFlags: the kinds and the library's state bits. */
#define K_MASK      0x0f000000
#define K_FILE      0x01000000
#define K_DEV       0x02000000
#define K_PIPE      0x03000000
#define K_SOCKET    0x04000000
#define K_DIR       0x05000000
#define F_CLOEXEC_BIT 0x10000000
#define F_NOINHERIT_BIT 0x1000
#define F_CTRLZ     0x00100000
#define F_TERMIOS   0x00200000
#define F_CRPENDING 0x00400000
#define F_TRANSLATED 0x00800000

FH *__libc_FH(int fh);
int __libc_FHEx(int fh, FH **ppFH);
int __libc_FHAllocate(int fh, unsigned fFlags, int cb, const FHOPS *pOps, FH **ppFH, int *pfh);
int __libc_FHClose(int fh);
int __libc_FHSetFlags(FH *pFH, int fh, unsigned fFlags);
int __libc_FHEnsureHandles(int fh);
int __libc_FHMoreHandles(void);
void *__libc_fhInheritPack(size_t *pcb, char **ppszStrings, size_t *pcbStrings);
void __libc_fhInheritDone(void);
int __libc_Back_ioFHToPath(int fh, char *pszPath, unsigned cbPath);
extern int _sys_ino;

/* ---- The package a spawning parent leaves for its child ------------------------- */
typedef struct SPMREGREC {
    EXCEPTIONREGISTRATIONRECORD Core;
    unsigned u0, u1;
} SPMREGREC;
int   __libc_spmLock(SPMREGREC *pRegRec, void **ppHdr);
int   __libc_spmUnlock(SPMREGREC *pRegRec);
void *__libc_spmAlloc(unsigned cb);
void *__libc_spmCreateEmbryo(int pidParent);
#define P_INHERIT 228   /* the process record's package */

/* Runs this program with pszArg, its child process record holding a package of the bundles
   (cbBundles bytes) and the string area (cbStrings bytes; may be 0); the child's exit code. */
static int spawn_with_bundles(const void *pvBundles, size_t cbBundles, const char *pszStrings, size_t cbStrings,
                              const char *pszArg)
{
    char *pPkg = (char *)__libc_spmAlloc((unsigned)(24 + cbBundles + cbStrings + 1));
    char *pEmbryo = (char *)__libc_spmCreateEmbryo(getpid());
    void *apv[6], *pvHdr;
    SPMREGREC RegRec;
    RESULTCODES res;
    PID pid;
    if (!pPkg || !pEmbryo)
        return -1;
    apv[0] = (void *)24;
    apv[1] = pPkg + 24;
    apv[2] = apv[3] = apv[5] = 0;
    apv[4] = pPkg + 24 + cbBundles;
    memcpy(pPkg, apv, sizeof(apv));
    memcpy(pPkg + 24, pvBundles, cbBundles);
    pPkg[24 + cbBundles] = '\0';
    if (cbStrings)
        memcpy(pPkg + 24 + cbBundles, pszStrings, cbStrings);
    if (__libc_spmLock(&RegRec, &pvHdr) != 0)
        return -1;
    memcpy(pEmbryo + P_INHERIT, &pPkg, sizeof(pPkg));
    __libc_spmUnlock(&RegRec);
    if (spawn_self(pszArg, 0, 0, &res, &pid) != NO_ERROR)
        return -1;
    return (int)res.codeResult;
}

/* The n-th word of the argument string (0 the first), as a number. */
static long arg_num(int n)
{
    const char *psz = self_arg();
    long l = 0;
    int fNeg = 0;
    while (n-- > 0) {
        while (*psz && *psz != ' ')
            psz++;
        while (*psz == ' ')
            psz++;
    }
    if (*psz == '-')
        fNeg = 1, psz++;
    while (*psz >= '0' && *psz <= '9')
        l = l * 10 + (*psz++ - '0');
    return fNeg ? -l : l;
}

/* A number into text. */
static char *num_text(char *psz, long l)
{
    char sz[16];
    int i = 0;
    if (l < 0)
        *psz++ = '-', l = -l;
    do
        sz[i++] = (char)('0' + l % 10);
    while (l /= 10);
    while (i)
        *psz++ = sz[--i];
    *psz = '\0';
    return psz;
}

#endif
