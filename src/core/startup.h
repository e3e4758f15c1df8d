// Start-up, exit and environment: what their files share, and the entry
// points of other areas that they call.
#pragma once

#include "libc.h"
#include <sys/fmutex.h>

extern "C" {

// ---- Per-process state of the library entry -------------------------------
extern unsigned char _osmajor, _osminor;
extern _fmutex _sys_heap_fmutex;
extern _fmutex _sys_gmtxHimem;
extern _fmutex __libc_gmtxExec;
void _sys_get_clock(unsigned long *pul);
void __libc_Back_fibDumpAll(void);
int  _DLL_InitTerm(unsigned long hmod, unsigned long fFlag);
unsigned long __libc_DllEntry(unsigned long hmod, unsigned long fFlag);
void __ctordtorInit1(void **papfn);
void __ctordtorTerm1(void **papfn);
void __libc_Back_termDll(unsigned uIgnored, unsigned long hmod);

// ---- Exit list -------------------------------------------------------------
enum __LIBC_ATEXITTYPE {
    // Zero, so that zero-filled memory reads as free entries.
    __LIBC_ATEXITTYPE_FREE = 0,
    __LIBC_ATEXITTYPE_ATEXIT = 1,
    __LIBC_ATEXITTYPE_ONEXIT = 2,
    __LIBC_ATEXITTYPE_TRANS = 3,
    __LIBC_ATEXITTYPE_UNLOADED = 4,
};

// One exit-list entry. enmType tells which arm of the union holds the callback, so it has to be
// looked at before u is used.
typedef struct __libc_AtExit {
    volatile enum __LIBC_ATEXITTYPE enmType;
    unsigned long                   hmod;
    union {
        struct {
            void (*pfnCallback)(void);
        } AtExit;
        struct {
            // Unlike the plain callback, this one receives the exit status and the pointer stored
            // beside it.
            void (*pfnCallback)(int iStatus, void *pvUser);
            void *pvUser;
        } OnExit;
    } u;
} __LIBC_ATEXIT, *__LIBC_PATEXIT;
// Type 4, hmod 4 and the larger union arm with its two pointers 8 make 16 bytes.
static_assert(sizeof(__LIBC_ATEXIT) == 16);

#define __LIBC_ATEXIT_CHUNK_ENTRIES 64
// Entries come in blocks linked through pNext, so the list can grow without moving existing
// entries. A chunk takes 8 + 64 * 16 = 1032 bytes.
typedef struct __libc_AtExitChunk {
    // The volatile applies to the link itself, not to the chunk it points to; the list head is
    // declared the same way.
    struct __libc_AtExitChunk *volatile pNext;
    volatile unsigned                   c;
    __LIBC_ATEXIT                       a[__LIBC_ATEXIT_CHUNK_ENTRIES];
} __LIBC_ATEXITCHUNK, *__LIBC_PATEXITCHUNK;

extern __LIBC_PATEXITCHUNK volatile __libc_gAtExitHead;
__LIBC_PATEXIT __libc_atexit_new(void *pfn);
void __libc_atexit_unload(unsigned long hmod);
int  _std_atexit(void (*pfn)(void));
int  _std_on_exit(void (*pfn)(int, void *), void *pvUser);
void _assert(const char *pszExpr, const char *pszFile, unsigned uLine);

// ---- Environment -----------------------------------------------------------
int _std_setenv(const char *pszName, const char *pszValue, int fOverwrite);
int _std_putenv(char *pszString);
int _std_unsetenv(const char *pszName);

// ---- The shared process manager (its own area) -----------------------------
#define __LIBC_EXIT_REASON_NONE         0
#define __LIBC_EXIT_REASON_EXIT         1
#define __LIBC_EXIT_REASON_KILL         4
#define __LIBC_EXIT_REASON_SIGNAL_BASE  32
// Declared by name only; code that needs the fields must include the manager's own header.
struct __libc_SPMProcess;
struct __libc_SPMProcess *__libc_spmSelf(void);
void __libc_spmTerm(int enmDeathReason, int iExitCode);
void __libc_spmInheritFree(void);
// The last step of __init_block, after the executable's signal set-up has succeeded.
void __libc_spmExeInited(void);

// ---- The fork engine (its own area) ----------------------------------------
// The registration record of a module, a binary interface between modules.
typedef struct __libc_ForkModule {
    unsigned   uVersion;
    int      (*pfnAtFork)(struct __libc_ForkModule *pModule, struct __libc_ForkHandle *pForkHandle,
                          int enmOperation);
    void     **papParent1;
    void     **papChild1;
    void      *pvDataSegBase;
    void      *pvDataSegEnd;
    unsigned   fFlags;
    // The link lies in the record itself, so a record can be on only one such list at a time and
    // must stay in place while it is linked.
    struct __libc_ForkModule *pNext;
    unsigned   auReserved[8];
} __LIBC_FORKMODULE, *__LIBC_PFORKMODULE;
// Eight 4-byte fields and eight reserved words make 64 bytes. As modules share this layout, a new
// field has to come out of auReserved and the existing offsets must not move.
static_assert(sizeof(__LIBC_FORKMODULE) == 64);

// The handle's structure is not defined here, so users of this header can only pass the pointer
// on.
typedef struct __libc_ForkHandle *__LIBC_PFORKHANDLE;

int  __libc_ForkRegisterModule(__LIBC_PFORKMODULE pModule, int fExecutable);
int  __libc_ForkDeregisterModule(__LIBC_PFORKMODULE pModule);
// Has the signature of pfnAtFork, so it can be stored there directly.
int  _atfork_callback(__LIBC_PFORKMODULE pModule, __LIBC_PFORKHANDLE pForkHandle, int enmOperation);

// ---- Other areas' start-up steps -------------------------------------------
int  __libc_back_fsInit(void);
int  __libc_fhInit(void);
int  __libc_back_signalInit(void);
// The caller supplies the registration record, which must outlive the call. __init_block passes
// the one in the argument block on the main thread's stack and ends the process with code 255 if
// the result is not 0.
int  __libc_back_signalInitExe(PEXCEPTIONREGISTRATIONRECORD pRegRec);
int  __libc_back_hooksInit(const char *pszValue, unsigned long hmod);

// Signals as abort uses them (the signal area's interface).
#define __LIBC_SIGABRT      6
// This and the next value are markers, not functions; a handler must be compared with them before
// it is called.
#define __LIBC_SIG_DFL      ((void (*)(int))0)
#define __LIBC_SIG_IGN      ((void (*)(int))1)
#define __LIBC_SIG_BLOCK    1
#define __LIBC_SIG_UNBLOCK  2
#define __LIBC_SIG_SETMASK  3
// Two 32-bit words give one bit for each of 64 signals.
typedef struct __libc_sigset {
    unsigned long __bitmap[2];
} __libc_sigset_t;
struct __libc_sigaction {
    void          (*sa_handler)(int);
    __libc_sigset_t sa_mask;
    int             sa_flags;
};
int _std_sigaction(int iSignal, const struct __libc_sigaction *pAct, struct __libc_sigaction *pOld);
int _std_sigprocmask(int iHow, const __libc_sigset_t *pSet, __libc_sigset_t *pOld);
int _std_raise(int iSignal);

// Streams as the assertion message uses them (the stream area's interface).
extern void *__stderrp;
int _std_fprintf(void *pStream, const char *pszFormat, ...);
int _std_fflush(void *pStream);
void _init_streams(void);
void _init1_tmp(void);
void _exit_streams(void);

// The exception-report module, imported at load time.
APIRET APIENTRY InstallExceptq(PEXCEPTIONREGISTRATIONRECORD pRegRec, PCSZ pszOptions, PCSZ pszTitle);

// ---- Small helpers of this area ---------------------------------------------
static inline unsigned __libc_startup_strlen(const char *psz)
{
    unsigned cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

}  // extern "C"
