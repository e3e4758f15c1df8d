// Thread information blocks and the FS selector.
//
// Every OS/2 thread has a LayerThread block whose first bytes are its TIB.
// One TLS descriptor of the host (set_thread_area) serves as the TIB
// selector: each thread gives it its own base under the same selector value,
// so FS:0 is the calling thread's exception chain head in every thread.
#include "system.h"

#include <asm/ldt.h>
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace layer {

namespace {

int g_iTlsEntry = -1;               // GDT TLS entry of the TIB selector
pthread_mutex_t g_mtxThreads = PTHREAD_MUTEX_INITIALIZER;
LayerThread *g_apThreads[kMaxThreads];
volatile uint32_t g_auTidGen[kMaxThreads];  // futex words: bumped when a tid is freed

void setBase(LayerThread *pThrd)
{
    struct user_desc desc;
    memset(&desc, 0, sizeof(desc));
    desc.entry_number = unsigned(g_iTlsEntry);
    desc.base_addr = unsigned(reinterpret_cast<uintptr_t>(pThrd));
    desc.limit = 0xfffff;
    desc.seg_32bit = 1;
    desc.limit_in_pages = 1;
    desc.useable = 1;
    if (syscall(SYS_set_thread_area, &desc) != 0)
        fatal("set_thread_area failed: %s", strerror(errno));
    g_iTlsEntry = int(desc.entry_number);
    uint16_t sel = tibSelector();
    __asm__ __volatile__("movw %0, %%fs" : : "r"(sel) : "memory");
}

}  // namespace

uint16_t tibSelector()
{
    return uint16_t((g_iTlsEntry << 3) | 3);
}

bool haveSelf()
{
    if (g_iTlsEntry < 0)
        return false;
    uint16_t sel;
    __asm__ __volatile__("movw %%fs, %0" : "=r"(sel));
    return sel == tibSelector();
}

void threadSetupFs(LayerThread *pThrd)
{
    setBase(pThrd);
}

LayerThread *threadByTid(ULONG tid)
{
    if (tid == 0 || tid >= kMaxThreads)
        return nullptr;
    LayerThread *pThrd = __atomic_load_n(&g_apThreads[tid], __ATOMIC_ACQUIRE);
    if (pThrd && (pThrd->fState == kThreadStarting || pThrd->fState == kThreadRunning))
        return pThrd;
    return nullptr;
}

bool threadEnding(ULONG tid)
{
    if (tid == 0 || tid >= kMaxThreads)
        return false;
    LayerThread *pThrd = __atomic_load_n(&g_apThreads[tid], __ATOMIC_ACQUIRE);
    return pThrd && pThrd->fState == kThreadEnded;
}

LayerThread *threadAlloc()
{
    pthread_mutex_lock(&g_mtxThreads);
    ULONG tid = 1;
    while (tid < kMaxThreads && g_apThreads[tid])
        tid++;
    if (tid >= kMaxThreads) {
        pthread_mutex_unlock(&g_mtxThreads);
        return nullptr;
    }
    size_t cb = (sizeof(LayerThread) + kPage - 1) & ~(kPage - 1);
    void *pv = mmap(nullptr, cb, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pv == MAP_FAILED) {
        pthread_mutex_unlock(&g_mtxThreads);
        return nullptr;
    }
    LayerThread *pThrd = static_cast<LayerThread *>(pv);
    pThrd->pSelf = pThrd;
    pThrd->tid = tid;
    pThrd->tib.tib_pexchain = END_OF_CHAIN;
    pThrd->tib.tib_ptib2 = &pThrd->tib2;
    pThrd->tib.tib_version = 0x14;
    pThrd->tib.tib_ordinal = tid;
    pThrd->tib2.tib2_ultid = tid;
    pThrd->tib2.tib2_ulpri = 0x200;         // regular class, level 0
    pThrd->tib2.tib2_version = 0x14;
    gate16Setup(pThrd);
    pThrd->fState = kThreadStarting;
    __atomic_store_n(&g_apThreads[tid], pThrd, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&g_mtxThreads);
    return pThrd;
}

volatile uint32_t *threadTidGen(ULONG tid)
{
    return &g_auTidGen[tid];
}

void threadRetire(LayerThread *pThrd)
{
    pthread_mutex_lock(&g_mtxThreads);
    // Bumped under the lock that hands tids out: the tid's next thread
    // cannot exist before the generation that counts this one's end, so a
    // waiter for that next thread is never woken by this end.
    if (g_apThreads[pThrd->tid] == pThrd) {
        g_apThreads[pThrd->tid] = nullptr;
        __atomic_add_fetch(&g_auTidGen[pThrd->tid], 1, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&g_mtxThreads);
}

void threadFree(LayerThread *pThrd)
{
    threadRetire(pThrd);
    if (pThrd->fRetryTimer)
        timer_delete(pThrd->hRetryTimer);
    if (pThrd->pvAltStack)
        munmap(pThrd->pvAltStack, pThrd->cbAltStack);
    munmap(pThrd, (sizeof(LayerThread) + kPage - 1) & ~(kPage - 1));
}

void threadAltStack(LayerThread *pThrd)
{
    // Host signals always run on a stack of their own: a signal may arrive
    // while the thread's stack is a 16-bit segment or nearly exhausted.
    pThrd->cbAltStack = 256 * 1024;
    pThrd->pvAltStack = mmap(nullptr, pThrd->cbAltStack, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pThrd->pvAltStack == MAP_FAILED)
        fatal("no memory for a signal stack");
    stack_t ss;
    ss.ss_sp = pThrd->pvAltStack;
    ss.ss_size = pThrd->cbAltStack;
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);
}

void threadAdopt(LayerThread *pThrd)
{
    pThrd->linuxTid = pid_t(syscall(SYS_gettid));
    pThrd->hThread = pthread_self();
    setBase(pThrd);
    threadAltStack(pThrd);
    // The timer that offers an asynchronous exception again when it arrived
    // while the thread ran inside the layer (xcpt.cpp).
    struct sigevent sev;
    memset(&sev, 0, sizeof(sev));
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = kSigPoke;
    sev._sigev_un._tid = pThrd->linuxTid;
    pThrd->fRetryTimer = timer_create(CLOCK_MONOTONIC, &sev, &pThrd->hRetryTimer) == 0;
    pThrd->fState = kThreadRunning;
}

void threadMainInit()
{
    LayerThread *pThrd = threadAlloc();
    if (!pThrd || pThrd->tid != 1)
        fatal("cannot set up thread 1");
    // Thread 1 runs on the stack object of the layer (mapped by the process
    // start-up); record it now, the switch happens when the program starts.
    pThrd->pvStack = reinterpret_cast<void *>(kThread1StackBase);
    pThrd->cbStack = kThread1StackEnd - kThread1StackBase;
    pThrd->tib.tib_pstack = pThrd->pvStack;
    pThrd->tib.tib_pstacklimit = reinterpret_cast<void *>(kThread1StackEnd);
    threadAdopt(pThrd);
}

}  // namespace layer
