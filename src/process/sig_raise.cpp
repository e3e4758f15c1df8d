// Raising and scheduling: which thread takes a signal, whether it gets a
// node of its own, and moving what the shared and the process queues hold
// to threads.
#include "signals.h"
#include <errno.h>

extern "C" {
void *_std_memset(void *pv, int ch, __SIZE_TYPE__ cb);
void *_std_memcpy(void *pvDst, const void *pvSrc, __SIZE_TYPE__ cb);
}

namespace {

// Written with an explicit length, so the closing null is left out of the count that the assertion
// pins at 59.
constexpr char kszDead[] = "\r\nLIBC: internal error!! signal sem is dead/deadlocked!!!\n\r";
static_assert(sizeof(kszDead) - 1 == 59);

bool inSigwaitFor(__LIBC_PTHREAD pThrd, int iSignalNo)
{
    // The status is tested first, so u.pSigWait is read only for a thread that is in sigwait.
    return pThrd->enmStatus == enmLIBCThreadStatus_sigwait && pThrd->u.pSigWait
           && sig::member(pThrd->u.pSigWait->SigSetWait, iSignalNo);
}

// Tells whether instances of the signal are still queued on the thread, which decides if its
// pending bit may be cleared.
bool hasNodeOf(__LIBC_PTHREAD pThrd, int iSignalNo)
{
    for (PSIGQUEUED p = sig::queueHead(pThrd); p; p = p->pNext)
        if (p->SigInfo.si_signo == iSignalNo)
            return true;
    return false;
}

// Keeps arrival order. Head and tail come by reference, so the same code serves a thread's queue
// and the process queue. The node must not be on another queue, because its links are overwritten.
void linkTail(PSIGQUEUED &pHead, PSIGQUEUED &pTail, PSIGQUEUED pSig)
{
    pSig->pNext = nullptr;
    pSig->pPrev = pTail;
    if (pTail)
        pTail->pNext = pSig;
    else
        pHead = pSig;
    pTail = pSig;
}

void linkHead(PSIGQUEUED &pHead, PSIGQUEUED &pTail, PSIGQUEUED pSig)
{
    pSig->pPrev = nullptr;
    pSig->pNext = pHead;
    if (pHead)
        pHead->pPrev = pSig;
    else
        pTail = pSig;
    pHead = pSig;
}

// The node's own links are cleared as well, so a loop that unlinks while it walks has to fetch
// pNext beforehand.
void unlinkNode(PSIGQUEUED &pHead, PSIGQUEUED &pTail, PSIGQUEUED pSig)
{
    if (pSig->pPrev)
        pSig->pPrev->pNext = pSig->pNext;
    else
        pHead = pSig->pNext;
    if (pSig->pNext)
        pSig->pNext->pPrev = pSig->pPrev;
    else
        pTail = pSig->pPrev;
    pSig->pNext = pSig->pPrev = nullptr;
}

// Ends the use of a node, and null is accepted. A heap node is freed once the free list holds 128
// or more; below that it joins the list, as a node of another kind does at any length. The caller
// must have copied what it needs from SigInfo.
void giveBack(PSIGQUEUED pSig)
{
    if (!pSig)
        return;
    if (pSig->enmHowFree == enmHowFree_HeapFree && gcSigQueuedFree >= 128)
        _std_free(pSig);
    else
        __libc_back_signalNodeFree(pSig);
}

struct ChooseArgs {
    int            iSignalNo;
    __LIBC_PTHREAD pCur;
};

// Ranks the threads for one signal. A thread waiting for it in sigwait comes first, then one that
// does not block it, and internal threads are left out. Among threads that merely leave it
// unblocked the current one is preferred: once pBest is pCur, or is a waiter, another such thread
// answers 0 and changes nothing.
int chooseCallback(__LIBC_PTHREAD pThrd, __LIBC_PTHREAD pBest, void *pvUser)
{
    const ChooseArgs *pArgs = (const ChooseArgs *)pvUser;
    if (pThrd->fInternalThread)
        return 0;
    if (inSigwaitFor(pThrd, pArgs->iSignalNo))
        return pThrd == pArgs->pCur ? 2 : 1;
    if (!sig::member(sig::blocked(pThrd), pArgs->iSignalNo)) {
        if (pBest && (pBest == pArgs->pCur || inSigwaitFor(pBest, pArgs->iSignalNo)))
            return 0;
        return 1;
    }
    return 0;
}

// The thread that takes a process-directed signal, with a reference, or NULL.
__LIBC_PTHREAD scheduleThread(int iSignalNo, __LIBC_PTHREAD pCur)
{
    // The current thread needs no search when it waits for the signal itself. The reference is
    // counted by hand so that callers can drop one whichever way the thread was found.
    if (pCur && inSigwaitFor(pCur, iSignalNo)) {
        pCur->cRefs++;
        return pCur;
    }
    ChooseArgs Args = {iSignalNo, pCur};
    return __libc_threadLookup2(chooseCallback, &Args);
}

// Hands a signal (and its node) to the chosen thread.
void scheduleToThread(__LIBC_PTHREAD pCur, __LIBC_PTHREAD pThrd, int iSignalNo, PSIGQUEUED pSig)
{
    // A waiter takes the information straight into its wait block, so no node is queued and no
    // pending bit is set here. The node goes back only after the copy. Either way the node no
    // longer belongs to the caller.
    if (inSigwaitFor(pThrd, iSignalNo)) {
        __libc_back_signalEndSigwait(pThrd, pCur, iSignalNo, pSig ? &pSig->SigInfo : nullptr);
        giveBack(pSig);
        return;
    }
    if (pSig)
        linkTail(sig::queueHead(pThrd), sig::queueTail(pThrd), pSig);
    sig::add(sig::pending(pThrd), iSignalNo);
    // The current thread is not poked, since it delivers its own signals once scheduling is done.
    if (pThrd != pCur)
        __libc_back_signalPokeThread(pThrd);
}

// Schedules one signal on behalf of pCur (the mutex is held).
int signalSchedule(__LIBC_PTHREAD pCur, int iSignalNo, const siginfo_t *pSigInfo, unsigned fFlags, PSIGQUEUED pSig)
{
    const unsigned fProps = gafSignalProperties[iSignalNo];
    // Dropped before a thread is chosen, and reported as success. Besides ignored signals this
    // covers word of a stopped or continued child when SIGCHLD is set up with SA_NOCLDSTOP; word
    // of a child that ended still passes.
    if (sig::ignored(iSignalNo)
        || (iSignalNo == SIGCHLD && pSigInfo && (pSigInfo->si_flags & SI_FLAGS_CHILD)
            && (pSigInfo->si_code == CLD_STOPPED || pSigInfo->si_code == CLD_CONTINUED)
            && (gaSignalActions[SIGCHLD].sa_flags & SA_NOCLDSTOP))) {
        giveBack(pSig);
        return 0;
    }
    __LIBC_PTHREAD pThrd;
    bool fRef = false;
    // Signals bound to the raising thread. No reference is taken for pCur, and fRef keeps the end
    // of the function from dropping one.
    if ((fFlags & (__LIBC_BSRF_THREAD | __LIBC_BSRF_HARDWARE)) || !(fProps & SPP_ANYTHRD))
        pThrd = pCur;
    else {
        // No thread found is not an error: the signal then goes to the process queue and pending
        // set, and scheduleProcess tries again on a later pass.
        pThrd = (fProps & SPP_THREAD1) ? __libc_threadLookup(1) : scheduleThread(iSignalNo, pCur);
        fRef = pThrd != nullptr;
    }
    int rc = 0;
    if (pThrd && inSigwaitFor(pThrd, iSignalNo)) {
        // pSigInfo may point into pSig itself, so the information is copied to the waiter before
        // the node is given back.
        __libc_back_signalEndSigwait(pThrd, pCur, iSignalNo, pSigInfo);
        giveBack(pSig);
    } else {
        const bool fQueued = (fFlags & __LIBC_BSRF_QUEUED) || (fProps & SPP_QUEUED);
        // A standard signal already pending stays one instance.
        const bool fCoalesce = !fQueued
                               && (pThrd ? sig::member(sig::pending(pThrd), iSignalNo)
                                         : sig::member(__libc_gSignalPending, iSignalNo));
        // Only the node is dropped. The code below still sets the pending bit, which is already
        // set, and pokes another thread again, so two raises of an unqueued signal before delivery
        // end as one instance.
        if (fCoalesce) {
            giveBack(pSig);
            pSig = nullptr;
        } else if (pSigInfo || fQueued) {
            // A caller such as the sigqueue path brings its own node; otherwise one comes from the
            // node allocator. Without a node a standard signal still becomes pending and loses
            // just its details, while a queued one fails with -EAGAIN because each of its
            // instances needs a node.
            if (!pSig)
                pSig = __libc_back_signalNodeAlloc();
            if (pSig) {
                if (pSigInfo) {
                    // The caller may pass the information that already sits in the node, and
                    // memcpy must not be given overlapping areas.
                    if (&pSig->SigInfo != pSigInfo)
                        _std_memcpy(&pSig->SigInfo, pSigInfo, sizeof(pSig->SigInfo));
                } else {
                    _std_memset(&pSig->SigInfo, 0, sizeof(pSig->SigInfo));
                    pSig->SigInfo.si_signo = iSignalNo;
                    pSig->SigInfo.si_code = SI_USER;
                }
                // A hardware exception belongs to the instruction that just failed and SIGKILL
                // must not wait, so both go ahead of older nodes. The others keep arrival order.
                if (pThrd && ((fFlags & __LIBC_BSRF_HARDWARE) || iSignalNo == SIGKILL))
                    linkHead(sig::queueHead(pThrd), sig::queueTail(pThrd), pSig);
                else if (pThrd)
                    linkTail(sig::queueHead(pThrd), sig::queueTail(pThrd), pSig);
                else
                    linkTail(gpSigQueueHead, gpSigQueueTail, pSig);
            } else if (fQueued)
                rc = -EAGAIN;
        }
        if (!rc) {
            if (pThrd) {
                sig::add(sig::pending(pThrd), iSignalNo);
                if (pThrd != pCur)
                    __libc_back_signalPokeThread(pThrd);
            } else
                sig::add(__libc_gSignalPending, iSignalNo);
        }
    }
    // Dropped only after the last use of pThrd, the poke included.
    if (fRef)
        __libc_threadDereference(pThrd);
    return rc;
}

// The shared queue of this process (the mutex is held).
// The set and count of the entries of the shared queue.  Entries arrive
// with a flag, which brings the target here: an empty head needs no look
// under the manager's lock.
int sharedQueue(sigset_t *pSet)
{
    // The set is emptied first, so the early return, and a count of zero or less, leave the caller
    // with a valid empty set.
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    *pSet = sigset_t{{0, 0}};
    if (!pSelf || !__atomic_load_n(&pSelf->pSigHead, __ATOMIC_ACQUIRE))
        return 0;
    unsigned au[2];
    int c = __libc_spmSigPending(au);
    if (c > 0)
        *pSet = sigset_t{{au[0], au[1]}};
    return c;
}

// Moves entries from the shared queue to threads, signal by signal. The count c falls with each
// entry taken, so the loop ends early once the queue is used up: with 2 entries, both for signal
// 10, numbers above 10 are not looked at.
void scheduleSPM(__LIBC_PTHREAD pCur)
{
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    sigset_t Set;
    int c = sharedQueue(&Set);
    for (int iSignalNo = 1; iSignalNo < 64 && c > 0; iSignalNo++) {
        if (!sig::member(Set, iSignalNo))
            continue;
        // Asks first whether some thread could take the signal, and leaves the entry in the shared
        // queue if none can. Ignored signals skip the question because signalSchedule drops them,
        // and SIGCHLD skips it because the wait calls need its news even while it is blocked.
        if (!sig::ignored(iSignalNo) && iSignalNo != SIGCHLD) {
            const unsigned fProps = gafSignalProperties[iSignalNo];
            __LIBC_PTHREAD pThrd = !(fProps & SPP_ANYTHRD) ? (pCur->fInternalThread ? nullptr : pCur)
                                   : (fProps & SPP_THREAD1) ? __libc_threadLookup(1)
                                                            : scheduleThread(iSignalNo, pCur);
            if (!pThrd)
                continue;
            if (pThrd != pCur || (fProps & (SPP_ANYTHRD | SPP_THREAD1)))
                __libc_threadDereference(pThrd);
        }
        // An entry leaves the shared queue only with a free node to take
        // it: one put back would go behind later instances of its signal.
        // The rest waits there, in order, until a delivery frees a node.
        siginfo_t SigInfo;
        while (gpSigQueuedFree
               && __libc_spmSigDequeue(iSignalNo, (struct __siginfo *)&SigInfo, 1, sizeof(SigInfo)) == 1) {
            c--;
            // Has to happen before scheduling, which may drop the signal as ignored. Entries that
            // carry SI_FLAGS_WAIT are left out.
            if (iSignalNo == SIGCHLD && (SigInfo.si_flags & (SI_FLAGS_CHILD | SI_FLAGS_WAIT)) == SI_FLAGS_CHILD)
                __libc_back_processWaitNotifyChild(&SigInfo);
            unsigned fFlags = __LIBC_BSRF_EXTERNAL | ((SigInfo.si_flags & SI_FLAGS_QUEUED) ? __LIBC_BSRF_QUEUED : 0);
            if (signalSchedule(pCur, iSignalNo, &SigInfo, fFlags, nullptr) < 0) {
                __libc_spmSigQueue(iSignalNo, (struct __siginfo *)&SigInfo, pSelf->pid,
                                   (SigInfo.si_flags & SI_FLAGS_QUEUED) != 0);
                break;
            }
        }
    }
}

// The process queue and pending set (the mutex is held).
void scheduleProcess(__LIBC_PTHREAD pCur)
{
    // Signals for which no thread was found in this pass. Later nodes of the same signal are then
    // skipped, which saves the search and keeps them in order.
    sigset_t Failed = {{0, 0}};
    for (PSIGQUEUED pSig = gpSigQueueHead; pSig;) {
        // Fetched now because unlinking clears the link and the node may be freed.
        PSIGQUEUED pNext = pSig->pNext;
        const int iSignalNo = pSig->SigInfo.si_signo;
        if (!sig::member(Failed, iSignalNo)) {
            __LIBC_PTHREAD pThrd = scheduleThread(iSignalNo, pCur);
            if (pThrd) {
                unlinkNode(gpSigQueueHead, gpSigQueueTail, pSig);
                scheduleToThread(pCur, pThrd, iSignalNo, pSig);
                sig::del(__libc_gSignalPending, iSignalNo);
                __libc_threadDereference(pThrd);
            } else
                sig::add(Failed, iSignalNo);
        }
        pSig = pNext;
    }
    // The second round is for signals that are pending without a node, as when they were raised
    // without information. A signal handed over above has lost its bit and is not given out twice.
    for (int iSignalNo = 1; iSignalNo < 64; iSignalNo++) {
        if (!sig::member(__libc_gSignalPending, iSignalNo) || sig::member(Failed, iSignalNo))
            continue;
        if (__LIBC_PTHREAD pThrd = scheduleThread(iSignalNo, pCur)) {
            scheduleToThread(pCur, pThrd, iSignalNo, nullptr);
            sig::del(__libc_gSignalPending, iSignalNo);
            __libc_threadDereference(pThrd);
        }
    }
}

// Sets the pending bit for every node on the thread's queue, so a queued instance cannot be
// overlooked. It then pokes the thread if something unblocked is pending. The thread doing the
// scheduling is passed over because it delivers by itself, and so is one with a poke still under
// way.
int kickCallback(__LIBC_PTHREAD pThrd, void *pvUser)
{
    if (pThrd->fInternalThread)
        return 0;
    for (PSIGQUEUED p = sig::queueHead(pThrd); p; p = p->pNext)
        sig::add(sig::pending(pThrd), p->SigInfo.si_signo);
    if (pThrd != (__LIBC_PTHREAD)pvUser && !pThrd->fSigBeingPoked
        && !sig::empty(sig::andNot(sig::pending(pThrd), sig::blocked(pThrd))))
        __libc_back_signalPokeThread(pThrd);
    return 0;
}

// Signals after which resuming at the same instruction would normally fail again, so they cannot
// be left undelivered.
bool isFault(int iSignalNo)
{
    return iSignalNo == SIGSEGV || iSignalNo == SIGFPE || iSignalNo == SIGILL || iSignalNo == SIGBUS;
}

}  // namespace

namespace sig {

// Looks without taking anything out, for the mask and pending calls. The mutex must be held.
sigset_t sharedPending()
{
    sigset_t Set;
    sharedQueue(&Set);
    return Set;
}

}  // namespace sig

extern "C" {

// The mutex must be held. The shared queue goes first, since a SIGCHLD taken from it without a
// willing thread lands in the process queue that the next step goes through. The kick comes last,
// when the pending sets are up to date.
void __libc_back_signalScheduleQueues(__LIBC_PTHREAD pThrd)
{
    scheduleSPM(pThrd);
    scheduleProcess(pThrd);
    __libc_threadEnum(kickCallback, pThrd);
}

// Completes a sigwait with one signal. The thread must be in sigwait, and pSigInfo is copied, so
// the caller keeps its node.
void __libc_back_signalEndSigwait(__LIBC_PTHREAD pThrd, __LIBC_PTHREAD pCur, int iSignalNo, const siginfo_t *pSigInfo)
{
    __libc_thread_sigwait *pWait = pThrd->u.pSigWait;
    if (pSigInfo)
        _std_memcpy(&pWait->SigInfo, pSigInfo, sizeof(pWait->SigInfo));
    else {
        _std_memset(&pWait->SigInfo, 0, sizeof(pWait->SigInfo));
        pWait->SigInfo.si_code = SI_USER;
    }
    pWait->SigInfo.si_signo = iSignalNo;
    pWait->fDone = 1;
    // Leaving the sigwait status makes inSigwaitFor false from here on, so a second signal cannot
    // overwrite the result of this wait.
    pThrd->enmStatus = enmLIBCThreadStatus_unknown;
    // The waiter used up one instance. The bit stays if further nodes of the same signal are
    // queued on the thread, and is cleared otherwise.
    if (hasNodeOf(pThrd, iSignalNo))
        sig::add(sig::pending(pThrd), iSignalNo);
    else
        sig::del(sig::pending(pThrd), iSignalNo);
    if (pThrd != pCur)
        __libc_back_signalPokeThread(pThrd);
    else
        __libc_back_signalWakeSleeper(pThrd);
}

int __libc_Back_signalRaise(int iSignalNo, const siginfo_t *pSigInfo, void *pvXcptOrQueued, unsigned fFlags)
{
    if (!sig::valid(iSignalNo))
        return -EINVAL;
    __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
    // A thread the library does not know gets no structure for an external or hardware event,
    // which is passed on instead. For a call from the program one is created.
    if (!pThrd) {
        if (fFlags & (__LIBC_BSRF_EXTERNAL | __LIBC_BSRF_HARDWARE))
            return __LIBC_BSRR_PASSITON;
        pThrd = __libc_threadCurrentSlow();
        if (!pThrd)
            return -ENOMEM;
    }
    pThrd->ulSigLastTS = sig::msNow();
    siginfo_t SigInfo;
    // The caller's structure is const, so gaps are filled in a local copy. Time, process and
    // thread are set only where they are 0, which keeps the sender's details of a forwarded
    // signal.
    if (pSigInfo) {
        _std_memcpy(&SigInfo, pSigInfo, sizeof(SigInfo));
        if (!SigInfo.si_timestamp)
            SigInfo.si_timestamp = pThrd->ulSigLastTS;
        if (fFlags & __LIBC_BSRF_QUEUED)
            SigInfo.si_flags |= SI_FLAGS_QUEUED;
        if (!SigInfo.si_pid)
            SigInfo.si_pid = (pid_t)_sys_pid;
        if (!SigInfo.si_tid)
            SigInfo.si_tid = (int)pThrd->tid;
        pSigInfo = &SigInfo;
    }
    // One parameter has two meanings: with __LIBC_BSRF_QUEUED it is the node to use, without it
    // the exception data.
    PSIGQUEUED pSig = (fFlags & __LIBC_BSRF_QUEUED) ? (PSIGQUEUED)pvXcptOrQueued : nullptr;
    void *pvXcpt = (fFlags & __LIBC_BSRF_QUEUED) ? nullptr : pvXcptOrQueued;
    if (__libc_back_signalSemRequest() != 0) {
        ULONG cb;
        DosWrite(2, (PVOID)kszDead, sizeof(kszDead) - 1, &cb);
        __libc_back_signalTerminateAbnormal(iSignalNo, pvXcpt);
    }
    if (pThrd->pfnSigCallback)
        pThrd->pfnSigCallback(iSignalNo, pThrd, pThrd->pvSigCallbackUser);
    // A fault the program ignores or blocks would only fault again when
    // execution continues: its default action ends the process, as the
    // host's kernel does.
    if ((fFlags & __LIBC_BSRF_HARDWARE) && isFault(iSignalNo)
        && (gaSignalActions[iSignalNo].sa_handler == SIG_IGN || sig::member(sig::blocked(pThrd), iSignalNo)))
        __libc_back_signalTerminateAbnormal(iSignalNo, pvXcpt);
    int rc = signalSchedule(pThrd, iSignalNo, pSigInfo, fFlags, pSig);
    // On this path nothing is delivered, so the mutex is released here; on success that is left to
    // the delivery. A fault still ends the process, because returning would run into it again.
    if (rc < 0) {
        __libc_back_signalSemRelease();
        if ((fFlags & __LIBC_BSRF_HARDWARE) && isFault(iSignalNo))
            __libc_back_signalTerminateAbnormal(iSignalNo, pvXcpt);
        return rc;
    }
    __libc_back_signalScheduleQueues(pThrd);
    __libc_back_signalDeliver(pThrd, (fFlags & __LIBC_BSRF_HARDWARE) ? iSignalNo : 0, pvXcpt);
    return 0;
}

// For callers that already hold the mutex. It schedules but does not deliver, so the caller must
// follow with a delivery, as the flag-A handler does.
int __libc_back_signalRaiseInternal(__LIBC_PTHREAD pThrd, int iSignalNo, const siginfo_t *pSigInfo,
                                    PSIGQUEUED pSigQueued, unsigned fFlags)
{
    if (!sig::valid(iSignalNo))
        return -EINVAL;
    int rc = signalSchedule(pThrd, iSignalNo, pSigInfo, fFlags, pSigQueued);
    if (rc == 0)
        __libc_back_signalScheduleQueues(pThrd);
    return rc;
}

// Enter with the mutex held and treat it as given up afterwards, since the delivery ends the hold.
int __libc_back_signalReschedule(__LIBC_PTHREAD pThrd)
{
    __libc_back_signalScheduleQueues(pThrd);
    return __libc_back_signalDeliver(pThrd, 0, nullptr);
}

int __libc_back_signalAccept(__LIBC_PTHREAD pThrd, int iSignalNo, const sigset_t *pSigSet, siginfo_t *pSigInfo)
{
    // Signal 0 asks for the best candidate in pSigSet among what is pending on the thread or the
    // process. Real-time signals come first, lowest number first, then the short list below, then
    // the rest in ascending order. With a given number pSigSet is not looked at.
    if (!iSignalNo) {
        sigset_t Cand = sig::pending(pThrd);
        Cand.__bitmap[0] |= __libc_gSignalPending.__bitmap[0];
        Cand.__bitmap[1] |= __libc_gSignalPending.__bitmap[1];
        Cand.__bitmap[0] &= pSigSet->__bitmap[0];
        Cand.__bitmap[1] &= pSigSet->__bitmap[1];
        for (int i = SIGRTMIN; i <= SIGRTMAX && !iSignalNo; i++)
            if (sig::member(Cand, i))
                iSignalNo = i;
        static constexpr int s_aiFirst[] = {SIGKILL, SIGTERM, SIGABRT, SIGCHLD, SIGCONT};
        for (int i : s_aiFirst)
            if (!iSignalNo && sig::member(Cand, i))
                iSignalNo = i;
        for (int i = 1; i <= 32 && !iSignalNo; i++)
            if (sig::member(Cand, i))
                iSignalNo = i;
        if (!iSignalNo)
            return -EINVAL;
    }
    PSIGQUEUED *ppHead, *ppTail;
    sigset_t *pPending;
    // The thread's own instance is taken before one of the process. If both are pending, the
    // process keeps its instance for a later call.
    if (sig::member(sig::pending(pThrd), iSignalNo)) {
        ppHead = &sig::queueHead(pThrd);
        ppTail = &sig::queueTail(pThrd);
        pPending = &sig::pending(pThrd);
    } else if (sig::member(__libc_gSignalPending, iSignalNo)) {
        ppHead = &gpSigQueueHead;
        ppTail = &gpSigQueueTail;
        pPending = &__libc_gSignalPending;
    } else
        return -EINVAL;
    PSIGQUEUED pSig = *ppHead;
    while (pSig && pSig->SigInfo.si_signo != iSignalNo)
        pSig = pSig->pNext;
    if (pSig) {
        unlinkNode(*ppHead, *ppTail, pSig);
        _std_memcpy(pSigInfo, &pSig->SigInfo, sizeof(*pSigInfo));
        giveBack(pSig);
        // The pending bit must outlive the node just taken if another of the same signal is
        // queued. With two nodes the first call leaves the bit set and the second clears it.
        PSIGQUEUED pMore = *ppHead;
        while (pMore && pMore->SigInfo.si_signo != iSignalNo)
            pMore = pMore->pNext;
        if (!pMore)
            sig::del(*pPending, iSignalNo);
    } else {
        // Pending without a node means no details were kept, so plain ones are made up.
        _std_memset(pSigInfo, 0, sizeof(*pSigInfo));
        pSigInfo->si_signo = iSignalNo;
        pSigInfo->si_code = SI_USER;
        sig::del(*pPending, iSignalNo);
    }
    return iSignalNo;
}

}  // extern "C"
