// The OS/2 system layer: what its modules share inside one process.
//
// The layer is the only code of the system that talks to Linux and the host
// C library.  Everything here is private to the layer's modules; programs and
// the runtime see only the OS/2 interface of os2.h.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <time.h>

#include "os2.h"
#include "sys/os2tls.h"

namespace layer {

// ---------------------------------------------------------------------------
// The address map, identical in every process of a system.
//
//  [0x00010000, 0x07700000)  low private: the executable, then private objects
//  [0x07700000, 0x07800000)  the process block: command line and environment
//  [0x07800000, 0x08000000)  the stack object of thread 1
//  [0x08000000, 0x1a000000)  low shared objects
//  [0x1a000000, 0x1ffe0000)  modules of the toolchain at their fixed bases
//  0x1ffe0000, 0x1fff0000    global and local information segments
//  [0x20000000, 0x38400000)  high private objects
//  [0x38400000, 0x80000000)  high shared objects
//  [0x80000000, 0x81000000)  the system's shared state (layer only)
// The host's own mappings (its loader, libraries, heap) stay above.
// ---------------------------------------------------------------------------
constexpr uintptr_t kLowPrivateBase   = 0x00010000;
constexpr uintptr_t kThread1StackBase = 0x07800000;
constexpr uintptr_t kThread1StackEnd  = 0x08000000;
constexpr uintptr_t kProcBlockBase    = 0x07700000;
constexpr uintptr_t kLowPrivateEnd    = kProcBlockBase;
constexpr uintptr_t kLowSharedBase    = 0x08000000;
constexpr uintptr_t kLowSharedEnd     = 0x1a000000;
constexpr uintptr_t kModulesBase      = 0x1a000000;
constexpr uintptr_t kLayerModulesBase = 0x1d000000;   // the layer's own modules from here to kModulesEnd
constexpr uintptr_t kModulesEnd       = 0x1ffe0000;
constexpr uintptr_t kGisAddr          = 0x1ffe0000;
constexpr uintptr_t kLisAddr          = 0x1fff0000;
constexpr uintptr_t kLine512MB        = 0x20000000;
constexpr uintptr_t kHighPrivateBase  = 0x20000000;
constexpr uintptr_t kHighPrivateEnd   = 0x38400000;
constexpr uintptr_t kHighSharedBase   = 0x38400000;
constexpr uintptr_t kHighSharedEnd    = 0x80000000;
constexpr uintptr_t kSystemStateBase  = 0x80000000;
constexpr size_t    kSystemStateSize  = 0x01000000;
constexpr uintptr_t kTlmBase          = __OS2_TLM_BASE;
constexpr unsigned  kTlmWords         = __OS2_TLM_WORDS;
constexpr size_t    kPage             = 4096;
constexpr size_t    k64K              = 0x10000;

// A table of the system's shared state whose entries are taken lowest
// free first.  Walks (range-for) cover only the entries up to the highest
// ever used: every page of the state that a process touches costs it a
// page fault, and the tables of a small system then lie in few pages.
// Whoever takes an entry tells the table (note), under the system lock.
template <class T, unsigned N>
struct Slots {
    uint32_t cUsed;             // entries [0, cUsed) have been used
    T        at[N];

    T *begin() { return at; }
    T *end() { return at + cUsed; }
    const T *begin() const { return at; }
    const T *end() const { return at + cUsed; }
    operator T *() { return at; }
    operator const T *() const { return at; }
    // The first entry the predicate accepts, looked for among the used
    // ones and then in the next unused one; NULL when the table is full.
    template <class F> T *firstFree(F fnFree)
    {
        for (T &e : *this)
            if (fnFree(e))
                return &e;
        return cUsed < N ? &at[cUsed] : nullptr;
    }
    void note(const T *p)
    {
        uint32_t c = uint32_t(p - at) + 1;
        if (c > cUsed)
            __atomic_store_n(&cUsed, c, __ATOMIC_RELEASE);
    }
};

// Selectors of the information segments: (sel * 8192) & 0x1fff0000 is the
// segment's flat address (the tiled mapping), and the low bits say LDT, ring 3.
constexpr uint32_t kGisSelector = uint32_t(kGisAddr >> 13) | 7;
constexpr uint32_t kLisSelector = uint32_t(kLisAddr >> 13) | 7;

// Host descriptors the layer keeps for itself are moved to this number and
// above, out of the range of OS/2 handles that programs see.
constexpr int kLayerFdBase = 900;

// ---------------------------------------------------------------------------
// Threads.  FS of every OS/2 thread is based at its LayerThread, whose start
// is the OS/2 thread information block.
// ---------------------------------------------------------------------------
constexpr unsigned kMaxThreads = 4096;   // tids 1 .. kMaxThreads - 1

struct LayerThread {
    TIB          tib;                       // FS:0x00
    uint32_t     aulPad0[(0x3c - sizeof(TIB)) / 4];
    LayerThread *pSelf;                     // FS:0x3c
    ULONG        aulTlm[kTlmWords];         // FS:0x40, thread-local memory
    TIB2         tib2;                      // FS:0xc0
    uint32_t     aulPad1[(0xf8 - 0xc0 - sizeof(TIB2)) / 4];
    // FS:0xf8: the far address (offset, code selector) by which 16-bit code
    // enters the layer, and the flat data selector (ldt.cpp).
    uint32_t     offGate16;
    uint16_t     selGate16;
    uint16_t     selFlatData;

    // Layer-private from here on.
    ULONG        tid;                       // OS/2 thread id
    pid_t        linuxTid;
    pid_t        linuxTidMade;              // the same, known to its creator before it runs (priority.cpp)
    pthread_t    hThread;
    PFNTHREAD    pfnStart;
    ULONG        ulParam;
    void        *pvStack;                   // the thread's stack object
    size_t       cbStack;
    void        *pvAltStack;                // host signal stack
    size_t       cbAltStack;
    volatile int fState;                    // ThreadState
    volatile int fPoked;                    // a poke interrupted a blocking call of the thread
    const void  *pvSleepCore;               // the event whose word the thread waits on (sem.cpp)
    volatile uint32_t cSuspend;             // DosSuspendThread count (futex word)
    volatile uint32_t fStopped;             // sits in its suspension (futex word)
    volatile uint32_t uExitSeq;             // futex word: changes when the thread ends
    volatile int fPokeReq;                  // DosKillThread asked, not yet delivered
    ULONG        tidPoker;                  // who asked
    volatile int iSignalReq;                // bit n: XCPT_SIGNAL_* n to deliver on this thread
    void        *pvResume;                  // context the resume signal loads (xcpt.cpp)
    void        *pvDispatch;                // innermost exception dispatch running (xcpt.cpp)
    timer_t      hRetryTimer;               // re-delivers an asynchronous exception
    bool         fRetryTimer;
    uint32_t     nsRetry;                   // its next delay (xcpt.cpp)
    sigset_t     maskStart;                 // creator's signal mask, for the new thread
    LayerThread *pReapNext;                 // ended, waiting to be freed (thread.cpp)
    ULONG        cMustComplete;             // nesting of must-complete sections
    volatile int fMustCompleteDeferred;     // host signal held back inside one (sem_mustcomplete.cpp)
    sigjmp_buf   jbExit;                    // DosExit(EXIT_THREAD) returns here
    ULONG        ulExitCode;
};
static_assert(offsetof(LayerThread, tib) == 0);
static_assert(offsetof(LayerThread, pSelf) == 0x3c);
static_assert(offsetof(LayerThread, aulTlm) == __OS2_TLM_FSOFF);
static_assert(offsetof(LayerThread, tib2) == 0xc0);
static_assert(offsetof(LayerThread, offGate16) == 0xf8 && offsetof(LayerThread, tid) == 0x100);
static_assert(offsetof(LayerThread, selGate16) == __OS2_TIB_SELFLATCODE
              && offsetof(LayerThread, selFlatData) == __OS2_TIB_SELFLATDATA);
static_assert(offsetof(TIB, tib_ptib2) == __OS2_TIB_PTIB2);

enum ThreadState : int { kThreadFree = 0, kThreadStarting, kThreadRunning, kThreadEnded };

// The calling thread's block (NULL on a host thread the layer did not adopt).
static inline LayerThread *self()
{
    LayerThread *p;
    __asm__ __volatile__("movl %%fs:0x3c, %0" : "=r"(p));
    return p;
}
bool haveSelf();                            // FS holds the layer's selector

LayerThread *threadByTid(ULONG tid);        // NULL when no such live thread
bool threadEnding(ULONG tid);               // ended, its tid not yet free
void threadSetupFs(LayerThread *pThrd);     // loads FS with the TIB selector
uint16_t tibSelector();
// 16-bit addresses (ldt.cpp): the tiled far address of a flat one below
// 512 MB (its descriptor made), 0 above; the thread block's entry for
// 16-bit code.
uint32_t flatToSel(uintptr_t uAddr);
void gate16Setup(LayerThread *pThrd);

// ---------------------------------------------------------------------------
// The process.
// ---------------------------------------------------------------------------
struct LayerProcess {
    ULONG     pid;              // OS/2 pid (16-bit)
    ULONG     ppid;             // OS/2 parent pid, 0 when started from Linux
    pid_t     linuxPid;
    PIB       pib;
    char     *pchCmd;           // "program\0arguments\0" as received
    size_t    cbCmd;
    char     *pchEnv;           // writable environment block
    size_t    cbEnv;
    char      szExePath[512];   // host path of the executable file
    char      szExeName[260];   // its OS/2 name (as given to DosExecPgm)
    HMODULE   hmodExe;
    volatile int fExiting;      // exit lists are running or have run
};
extern LayerProcess g_proc;

GINFOSEG *gis();
LINFOSEG *lis();

// ---------------------------------------------------------------------------
// Layer configuration: the knobs of the system (from its config file), not
// the program's environment.
// ---------------------------------------------------------------------------
// One drive of the system (knobs drive.x=DIR, drive.x.kind, .label,
// .serial, .attach, .eas).
struct DriveKnob {
    char     szDir[256];        // host directory ("" = no drive)
    char     szKind[16];        // file-system name: JFS, HPFS, FAT, RAMFS, LAN or another
    char     szLabel[12];       // volume label, "" = none
    char     szAttach[128];     // attach data of a remote drive ("\\SERVER\SHARE")
    uint32_t ulSerial;          // volume serial number, 0 = made from the letter and directory
    int32_t  iEAs;              // extended attributes: -1 as the kind has them, 0 none, 1 kept
};

struct Knobs {
    uint32_t uOsMajor;          // reported OS version (default 20.45)
    uint32_t uOsMinor;
    uint32_t uVaLimitMB;        // reported virtual address limit (MB)
    uint32_t cbLowPrivateCap;   // caps on the arenas, 0 = the whole range
    uint32_t cbHighPrivateCap;
    uint32_t cbLowSharedCap;
    uint32_t cbHighSharedCap;
    uint32_t fStrictHighMem;    // refuse pointers above 512 MB where OS/2 does
    char     szAbsentModules[256];  // blank-separated module names that do not exist
    uint32_t uFailNthOpen;      // DosOpen number n fails (0 = never)
    uint32_t uShortWrite;       // writes return at most this many bytes (0 = off)
    uint32_t fInterruptRead;    // the next read returns ERROR_INTERRUPT
    uint32_t uFpuControl;       // DosRead and DosWrite load this x87 control word (0 = off)
    uint32_t fFailLargeLocks;   // DosSetFileLocksL answers ERROR_INVALID_PARAMETER
    uint32_t uBootDrive;        // 1 = A: ... 26 = Z: (default C:)
    uint32_t fHideLargeFiles;   // DOSCALLS does not show its 64-bit file calls by ordinal
    uint32_t fNoWatch;          // the name cache asks the host every time (no directory watches)
    char     szTraceWrite[256]; // host file that gets "HANDLE BYTES" for each DosWrite ("" = off)
    uint32_t uDriveGen;         // changes with every change of a drive knob
    DriveKnob aDrive[26];       // the drive table
    uint32_t uCodePage;         // the processes' code page (default 850)
    uint32_t uCountry;          // the system's country (default 1)
    uint32_t uGisTickMs;        // the information segment's clock ticks this often (0 = every ms)
};
const Knobs &knobs();
// Reads and sets a knob by name; used by the test hook of the layer.
bool knobSet(const char *pszName, const char *pszValue);

// ---------------------------------------------------------------------------
// Helpers.
// ---------------------------------------------------------------------------
[[noreturn]] void fatal(const char *pszFmt, ...) __attribute__((format(printf, 1, 2)));
void trace(const char *pszFmt, ...) __attribute__((format(printf, 1, 2)));
// A character device has no file position (the host's null device has one).
bool isCharDevice(int fd);
// A handle that has no file position: a character device.
bool hasNoPosition(HFILE hFile);
// A regular file DosOpen opened: it has a position without asking the host.
bool openedFile(HFILE hFile);

// Milliseconds and nanoseconds of the monotonic clock.
uint64_t monoNs();
uint32_t monoMs();
// Local time in nanoseconds since 1970: host UTC plus the system's offset.
int64_t localNs();
// Calendar dates and days since 1970 (no 2038 limit: time_t has 32 bits here).
struct Civil {
    int      iYear;
    unsigned uMonth, uDay;          // 1-12, 1-31
    unsigned uHour, uMinute, uSecond;
    unsigned uWeekday;              // 0 = Sunday
};
int64_t secondsFromCivil(const Civil &c);
Civil civilFromSeconds(int64_t s);

// futex helpers (shared = across processes).
int futexWait(volatile uint32_t *pu, uint32_t uExpected, int64_t nsTimeout, bool fShared);
int futexWake(volatile uint32_t *pu, int cWake, bool fShared);

// Interruptible wait: returns 0 when woken or the value changed,
// ERROR_TIMEOUT, or ERROR_INTERRUPT when the calling thread was poked.
APIRET waitOn(volatile uint32_t *pu, uint32_t uExpected, ULONG ulTimeoutMs, bool fShared);

// OS/2 paths and host paths.  Drives map to host directories (knobs
// drive.c=/dir; C: is the host root unless configured); names are found
// without regard to case, relative ones from the process's current drive
// and directory.  Both return false when the name cannot be mapped (no
// such drive, too long, a directory on the way missing).
bool hostPath(const char *pszOs2, char *pszHost, size_t cbHost);
bool os2Path(const char *pszHost, char *pszOs2, size_t cbOs2);

// Case-insensitive ASCII comparison of OS/2 names.
int nameCmp(const char *psz1, const char *psz2);

// Start-up steps of the layer's areas, called once by the process start-up
// in this order (each in the file of its area).
void memInit();         // reserves the arenas, sets up private memory
// Ranges a process has without DosAllocMem (the loadable segments of the
// executable and of modules, thread 1's stack object) are memory objects
// too, so that DosQueryMem and DosSetMem answer for them from the layer's
// own map: [uLo, uHi) page-aligned, committed with fPage's access.  Pages
// already inside an object stay as they are.  DosFreeMem refuses them.
void memAddFixed(uintptr_t uLo, uintptr_t uHi, uint32_t fPage);
void memRemoveFixed(uintptr_t uLo, uintptr_t uHi);   // the fixed objects inside
void infoSegMap();      // maps the information segments, makes their clock (stopped)
void infoSegInit();     // fills them, starts their clock
void gisUpdate(GINFOSEG *pGis);     // the global segment's clock fields from the clock now
void gisCatchUp();                  // the same when its millisecond counter lags the clock
void semInit();
// A thread ends: mutexes it holds pass to their next requester, who gets
// ERROR_SEM_OWNER_DIED.  Called by the thread code on the ending thread's
// way out (any thread may call it for tid).
void semThreadEnded(ULONG tid);
void modPrepare();      // the modules already loaded: their memory objects and paths
void modInit();         // registers them (handles)
void xcptPrepare();     // the layer's code ranges, the 16-bit tiles every start needs
void xcptInit();        // host signal handlers: faults become OS/2 exceptions
void procInit();        // enters the process in the system's process table
void fsInit();          // the current drive and directories, inherited or from the host's
void procStopOtherThreads();                    // parks every thread but the caller
void procRecordEnd(ULONG ulTermCode, ULONG ulResult);
// The thread code reports each OS/2 thread's start and end (on that thread
// or for it), so that DosVerifyPidTid can answer for threads of other
// processes from the system's process table.
void procThreadStarted(ULONG tid);
void procThreadEnded(ULONG tid);
// A safe point on thread 1 outside any lock of the layer: ends the process
// now when a DosKillProcess is waiting to be acted on.  Blocking calls call
// it when their wait was interrupted.
void procKillPoint();

// Thread blocks.  threadMainInit makes the calling (first) thread OS/2
// thread 1; threadAdopt gives a new host thread its block and FS.
LayerThread *threadAlloc();            // lowest free tid; NULL when none
void threadFree(LayerThread *pThrd);
void threadMainInit();
void threadAdopt(LayerThread *pThrd);
void threadAltStack(LayerThread *pThrd);
// The thread ends: its tid becomes free at once; the block itself is freed
// later with threadFree, once the host thread is gone.
void threadRetire(LayerThread *pThrd);
// Calls pfn for every live thread of the process; usable in a signal
// handler (no block is freed while a walk runs).
void threadForEach(void (*pfn)(LayerThread *, void *), void *pv);
// Futex word of a tid (below kMaxThreads): changes whenever the tid is freed.
volatile uint32_t *threadTidGen(ULONG tid);
// Host signal handlers of the thread code (suspension), set up by xcptInit.
void threadSignalsInit();

// Host signals of the layer: a parked thread sleeps until the process ends;
// a poke interrupts a wait (DosKillThread).
constexpr int kSigPark = 40;
constexpr int kSigPoke = 41;
constexpr int kSigKill = 42;         // DosKillProcess from another process
constexpr int kSigSuspend = 43;      // DosSuspendThread: the thread stops in its handler
constexpr int kSigResume = 44;       // self-directed: loads a continued exception's context
constexpr int kSigPriority = 45;     // DosSetPriority from another process (priority.cpp)
constexpr int kSigConsole = 46;      // DosSendSignalException from another process (consig.cpp)
// Console signals (consig.cpp): raises XCPT_SIGNAL of the kind on thread 1
// unless one of that kind is outstanding (then it waits for the
// acknowledgement); fFocus: a key of the terminal, for the focus process only.
void consoleSignal(ULONG ulKind, bool fFocus);
void consoleInit();
// Process flags (flag.cpp), acted on by thread 1 at a safe point (xcpt.cpp):
// the first flag raised and not yet taken (-1: none); taking it (false
// when another took it); giving it back for a later safe point; calling
// the process's handler for a taken flag.
void flagInit();
int flagRaised();
bool flagTake(unsigned iFlag, USHORT *pusArg);
void flagGiveBack(unsigned iFlag);
void flagDeliver(unsigned iFlag, USHORT usArg);
struct ProcEntry;
ProcEntry *procFind(ULONG pid);       // with the system lock held
ProcEntry *procSelfEntry();           // this process's entry, NULL before it entered the table

// Priorities (priority.cpp).  A thread's OS/2 priority is its TIB2's
// tib2_ulpri; the host scheduler carries it out where the host allows.
// Host real-time priority of the information segments' clock, above the
// host priorities of all time-critical levels.
constexpr int kClockHostPriority = 40;
// Called by procInit before the process is entered as alive: takes over
// the priority a parent gave while the process was starting (0 = none) and
// installs the handler of kSigPriority.
void priorityInit(ULONG ulPrtyStart);
// A new thread: its host priority follows the priority it inherited.
void priorityThreadStart(LayerThread *pThrd);
// The priority word (class * 256 + level) after OS/2's change by class and delta.
ULONG priorityChanged(ULONG ulOld, ULONG ulClass, LONG lDelta);

// Called before the process ends however it ends: runs the exit lists once.
void runExitLists(ULONG ulTermCode);
// Ends the process after the exit lists with the OS/2 termination code and
// result, recording both in the system's process table.
[[noreturn]] void endProcess(ULONG ulTermCode, ULONG ulResult);

}  // namespace layer
