// The shared process manager: the records every process of this runtime
// shares through one named block, and the services other areas call.
//
// The records are a binary format shared between processes and releases:
// their sizes and offsets are fixed, and every pointer in the block is an
// absolute address (a shared object has one address in every process).
#pragma once

#include <os2.h>

extern "C" {

#define __LIBC_SPM_VERSION              0x00010003

// States of a process record; also the index of its list in the header.
#define __LIBC_PROCSTATE_FREE           0
#define __LIBC_PROCSTATE_EMBRYO         1
#define __LIBC_PROCSTATE_ALIVE          2
#define __LIBC_PROCSTATE_ZOMBIE         3
#define __LIBC_PROCSTATE_RESERVED       4
#define __LIBC_PROCSTATE_MAX            5

// How a process ended.
#define __LIBC_EXIT_REASON_NONE         0
#define __LIBC_EXIT_REASON_EXIT         1
#define __LIBC_EXIT_REASON_HARDERROR    2
#define __LIBC_EXIT_REASON_TRAP         3
#define __LIBC_EXIT_REASON_KILL         4
#define __LIBC_EXIT_REASON_XCPT         5
#define __LIBC_EXIT_REASON_SIGNAL_BASE  32
#define __LIBC_EXIT_REASON_SIGNAL_MAX   256

// Indexes of __libc_spmGetId.
#define __LIBC_SPMID_PID                0
#define __LIBC_SPMID_PPID               1
#define __LIBC_SPMID_SID                2
#define __LIBC_SPMID_PGRP               3
#define __LIBC_SPMID_UID                4
#define __LIBC_SPMID_EUID               5
#define __LIBC_SPMID_SVUID              6
#define __LIBC_SPMID_GID                7
#define __LIBC_SPMID_EGID               8
#define __LIBC_SPMID_SVGID              9

#define __LIBC_SPM_GROUPS               16
#define __LIBC_SPM_TERM_SLOTS           4

struct __siginfo;
struct ipc_perm;
struct __libc_ForkHandle;
struct __libc_SPMSignal;
struct __libc_SPMTcpIp;

// A child's exit record (24 bytes).
typedef struct __libc_SPMChildNotify {
    struct __libc_SPMChildNotify *pNext;
    unsigned                      cb;
    int                           pid;
    int                           pgrp;
    int                           iExitCode;
    int                           enmDeathReason;
} __LIBC_SPMCHILDNOTIFY, *__LIBC_PSPMCHILDNOTIFY;

// A parent's inheritance package for its child (the container, 24 bytes;
// the parts follow it in the same pool chunk).
typedef struct __libc_SPMInherit {
    unsigned  cb;
    void     *pFHBundles;
    void     *pFS;
    void     *pSig;
    char     *pszStrings;
    void     *pFS2;
} __LIBC_SPMINHERIT, *__LIBC_PSPMINHERIT;

// The system-wide load average (16 bytes).
typedef struct __libc_SPMLoadAvg {
    unsigned u32Samples[3];
    unsigned uTimestamp;
} __LIBC_SPMLOADAVG, *__LIBC_PSPMLOADAVG;

// One record per process of this runtime (236 bytes used, 256 allocated).
typedef struct __libc_SPMProcess {
    struct __libc_SPMProcess *pNext;
    struct __libc_SPMProcess *pPrev;
    unsigned                  uVersion;
    unsigned                  cReferences;
    volatile int              enmState;
    volatile int              pid;
    int                       pidParent;
    unsigned                  uid;
    unsigned                  euid;
    unsigned                  svuid;
    unsigned                  gid;
    unsigned                  egid;
    unsigned                  svgid;
    unsigned                  agidGroups[__LIBC_SPM_GROUPS];
    unsigned                  uTimestamp;
    unsigned                  cSPMOpens;
    volatile unsigned         fExeInited;
    unsigned                  uMiscReserved;
    void                     *pvModuleHead;
    void                    **ppvModuleTail;
    struct __libc_ForkHandle *volatile pvForkHandle;
    struct __libc_SPMSignal  *pSigHead;
    unsigned                  cSigsSent;
    int                       sid;
    int                       pgrp;
    unsigned                  uSigReserved1;
    unsigned                  uSigReserved2;
    __LIBC_PSPMCHILDNOTIFY    pTerm;
    __LIBC_PSPMCHILDNOTIFY    pChildNotifyHead;
    __LIBC_PSPMCHILDNOTIFY   *ppChildNotifyTail;
    unsigned short           *pacTcpipRefs;
    int                       iNice;
    unsigned                  auReserved[9];
    unsigned                  cPoolPointers;
    __LIBC_PSPMINHERIT volatile pInherit;
    __LIBC_PSPMINHERIT volatile pInheritLocked;
} __LIBC_SPMPROCESS, *__LIBC_PSPMPROCESS;

// The block's header (128 bytes used, 256 reserved).
typedef struct __libc_SPMHeader {
    unsigned                        uVersion;
    unsigned                        cb;
    unsigned                        cbFree;
    struct __libc_SPMPoolChunk     *pPoolHead;
    struct __libc_SPMPoolChunk     *pPoolTail;
    struct __libc_SPMPoolChunkFree *pPoolFreeHead;
    struct __libc_SPMPoolChunkFree *pPoolFreeTail;
    unsigned                        cbProcess;
    __LIBC_PSPMPROCESS              apHeads[__LIBC_PROCSTATE_MAX];
    __LIBC_PSPMCHILDNOTIFY          pChildNotifyFreeHead;
    struct __libc_SPMTcpIp         *pTcpip;
    int                             pidCreate;
    union {
        DATETIME                    dtCreate;
        char                        ach[16];
    };
    __LIBC_SPMLOADAVG               LoadAvg;
    struct __libc_SPMSignal        *pSigFreeHead;
    unsigned                        cSigFree;
    unsigned                        cSigActive;
    unsigned                        cSigMaxActive;
    HEV                             hevNotify;
    void                           *pSysVSem;
    void                           *pSysVShm;
    void                           *pSysVMsg;
} __LIBC_SPMHEADER, *__LIBC_PSPMHEADER;

// The exception registration record every caller that takes the mutex
// supplies on its stack.
typedef struct __libc_SPMXcptRegRec {
    EXCEPTIONREGISTRATIONRECORD Core;
    unsigned                    uFutureStuff0;
    unsigned                    uFutureStuff1;
} __LIBC_SPMXCPTREGREC, *__LIBC_PSPMXCPTREGREC;

// ---- The mutex, the pool, the process records ------------------------------
int  __libc_spmLock(__LIBC_PSPMXCPTREGREC pRegRec, __LIBC_PSPMHEADER *ppHdr);
int  __libc_spmUnlock(__LIBC_PSPMXCPTREGREC pRegRec);
void *__libc_spmAlloc(unsigned cb);
int  __libc_spmFree(void *pv);
void *__libc_spmAllocLocked(unsigned cb);
int  __libc_spmFreeLocked(void *pv);

__LIBC_PSPMPROCESS __libc_spmSelf(void);
__LIBC_PSPMPROCESS __libc_spmCreateEmbryo(int pidParent);
int  __libc_spmWaitForChildToBecomeAlive(__LIBC_PSPMPROCESS pEmbryo);
__LIBC_PSPMPROCESS __libc_spmQueryProcess(int pid);
__LIBC_PSPMPROCESS __libc_spmQueryProcessInState(int pid, int enmState);
int  __libc_spmRelease(__LIBC_PSPMPROCESS pProcess);
void __libc_spmTerm(int enmDeathReason, int iExitCode);
void __libc_spmExeInited(void);
int  __libc_SpmCheck(int fBreakpoint, int fVerbose);

// ---- Signals between processes ----------------------------------------------
int  __libc_spmSigQueue(int iSignalNo, const struct __siginfo *pSigInfo, int pid, int fQueued);
int  __libc_spmSigQueuePGrp(int iSignalNo, const struct __siginfo *pSigInfo, int pgrp, int fQueued,
                            int (*pfnCallback)(int iSignalNo, __LIBC_PSPMPROCESS pProcess, void *pvUser),
                            void *pvUser);
int  __libc_spmSigPending(unsigned *pau32Set);
int  __libc_spmSigDequeue(int iSignalNo, struct __siginfo *paSigInfo, unsigned cSigInfo, unsigned cbSigInfo);

// ---- Children and inheritance -------------------------------------------------
int  __libc_spmQueryChildNotification(int pid, __LIBC_PSPMCHILDNOTIFY pNotify);
__LIBC_PSPMINHERIT __libc_spmInheritRequest(void);
int  __libc_spmInheritRelease(void);
void __libc_spmInheritFree(void);

// ---- Groups, ids and rights ---------------------------------------------------
int  __libc_spmValidPGrp(int pgrp, int fOnlyChildren);
int  __libc_spmEnumProcessesByPGrp(int pgrp, int (*pfnCallback)(__LIBC_PSPMPROCESS pProcess, void *pvUser),
                                   void *pvUser);
int  __libc_spmEnumProcessesByUser(unsigned euid, int (*pfnCallback)(__LIBC_PSPMPROCESS pProcess, void *pvUser),
                                   void *pvUser);
int  __libc_spmGetId(int iIndex);
int  __libc_spmSetUid(unsigned uid);
int  __libc_spmSetGid(unsigned gid);
int  __libc_spmSetUidAll(int uid, int euid, int svuid);
int  __libc_spmSetGidAll(int gid, int egid, int svgid);
int  __libc_spmIsSuperUser(void);
int  __libc_spmCanModify(__LIBC_PSPMPROCESS pProcess);
int  __libc_spmIsGroupMember(unsigned gid);
int  __libc_spmCanIPC(struct ipc_perm *pPerm, unsigned fMode);
int  __libc_spmCanSee(__LIBC_PSPMPROCESS pProcess);

// ---- Sockets, load average, termination callbacks ------------------------------
int  __libc_spmSocketNew(int iSocket);
int  __libc_spmSocketRef(int iSocket);
int  __libc_spmSocketDeref(int iSocket);
int  __libc_spmGetLoadAvg(__LIBC_PSPMLOADAVG pLoadAvg, unsigned *puTimestamp);
int  __libc_spmSetLoadAvg(const __LIBC_SPMLOADAVG *pLoadAvg);
void __libc_spmRegTerm(void (*pfnTerm)(void));

}  // extern "C"
