// Stands in until signals land: no signal can be pending yet, so a lost
// poke has nothing to deliver, and the exception handler of library
// threads passes every exception on.
#include "thread.h"

extern "C" {

int __libc_Back_signalLostPoke(void)
{
    return 0;
}

ULONG __libc_Back_exceptionHandler(PEXCEPTIONREPORTRECORD pXcptRepRec, PEXCEPTIONREGISTRATIONRECORD pXcptRegRec,
                                   PCONTEXTRECORD pCtxRec, PVOID pvWhatEver)
{
    return XCPT_CONTINUE_SEARCH;
}

}  // extern "C"

// ---- Start-up and the calls of abort (signal area placeholders) ------------
#include "../core/startup.h"
#include <errno.h>

namespace {

constexpr int kMaxSignal = 64;

constinit struct __libc_sigaction g_aActions[kMaxSignal + 1] = {};
constinit __libc_sigset_t g_Blocked = {{0, 0}};
constinit __libc_sigset_t g_Pending = {{0, 0}};

bool member(const __libc_sigset_t &Set, int iSignal)
{
    return (Set.__bitmap[(iSignal - 1) / 32] >> ((iSignal - 1) % 32)) & 1;
}

void change(__libc_sigset_t &Set, int iSignal, bool fOn)
{
    unsigned long ulBit = 1ul << ((iSignal - 1) % 32);
    if (fOn)
        Set.__bitmap[(iSignal - 1) / 32] |= ulBit;
    else
        Set.__bitmap[(iSignal - 1) / 32] &= ~ulBit;
}

// Signals whose default action is to be ignored: SIGURG, SIGCONT, SIGCHLD,
// SIGWINCH, SIGINFO.
bool ignoredByDefault(int iSignal)
{
    return iSignal == 16 || iSignal == 19 || iSignal == 20 || iSignal == 28 || iSignal == 29;
}

void deliver(int iSignal)
{
    void (*pfn)(int) = g_aActions[iSignal].sa_handler;
    if (pfn == __LIBC_SIG_IGN || (pfn == __LIBC_SIG_DFL && ignoredByDefault(iSignal)))
        return;
    if (pfn == __LIBC_SIG_DFL) {
        __libc_spmTerm(__LIBC_EXIT_REASON_SIGNAL_BASE + iSignal, 127);
        __libc_Back_panic(__LIBC_PANIC_NO_SPM_TERM, nullptr, "Killed by signal %d\n", iSignal);
    }
    __libc_sigset_t Saved = g_Blocked;
    for (unsigned i = 0; i < 2; i++)
        g_Blocked.__bitmap[i] |= g_aActions[iSignal].sa_mask.__bitmap[i];
    change(g_Blocked, iSignal, true);
    pfn(iSignal);
    g_Blocked = Saved;
}

void deliverPending()
{
    for (int i = 1; i <= kMaxSignal; i++)
        if (member(g_Pending, i) && !member(g_Blocked, i)) {
            change(g_Pending, i, false);
            deliver(i);
        }
}

}  // namespace

extern "C" {

int __libc_back_signalInit(void)
{
    return 0;
}

// The main thread's exception registration record lies in the argument
// block; it heads the thread's exception chain.
int __libc_back_signalInitExe(PEXCEPTIONREGISTRATIONRECORD pRegRec)
{
    pRegRec->ExceptionHandler = __libc_Back_exceptionHandler;
    return DosSetExceptionHandler(pRegRec) == NO_ERROR ? 0 : -1;
}

int _std_sigaction(int iSignal, const struct __libc_sigaction *pAct, struct __libc_sigaction *pOld)
{
    if (iSignal < 1 || iSignal > kMaxSignal || (pAct && (iSignal == 9 || iSignal == 17))) {
        errno = EINVAL;
        return -1;
    }
    if (pOld)
        *pOld = g_aActions[iSignal];
    if (pAct)
        g_aActions[iSignal] = *pAct;
    return 0;
}

int _std_sigprocmask(int iHow, const __libc_sigset_t *pSet, __libc_sigset_t *pOld)
{
    if (pOld)
        *pOld = g_Blocked;
    if (!pSet)
        return 0;
    for (unsigned i = 0; i < 2; i++)
        switch (iHow) {
        case __LIBC_SIG_BLOCK: g_Blocked.__bitmap[i] |= pSet->__bitmap[i]; break;
        case __LIBC_SIG_UNBLOCK: g_Blocked.__bitmap[i] &= ~pSet->__bitmap[i]; break;
        case __LIBC_SIG_SETMASK: g_Blocked.__bitmap[i] = pSet->__bitmap[i]; break;
        default: errno = EINVAL; return -1;
        }
    deliverPending();
    return 0;
}

int _std_raise(int iSignal)
{
    if (iSignal < 1 || iSignal > kMaxSignal) {
        errno = EINVAL;
        return -1;
    }
    if (member(g_Blocked, iSignal))
        change(g_Pending, iSignal, true);
    else
        deliver(iSignal);
    return 0;
}

}  // extern "C"
