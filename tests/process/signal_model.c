/* Signals within one process: delivery, masks, queues, dispositions and the
   tables.  A child run of this program checks the default actions. */
#include "harness.h"
#include "../core/spawn_self.h"
#include <signal.h>
#include <string.h>
#include <errno.h>
#include <unistd.h>

/* The handlers log into these and the tests read them back. A test sets g_cOrder to 0 before it
   raises anything; the array entries are not cleared, so only those below g_cOrder belong to the
   current step. The count goes on past 16 while the index wraps. */
static volatile int g_aiOrder[16], g_cOrder;
static volatile int g_aiValue[16];
static volatile int g_iSeenMaskHasSelf;

static void record(int iSig)
{
    g_aiOrder[g_cOrder++ & 15] = iSig;
}

static void onInfo(int iSig, siginfo_t *pInfo, void *pvCtx)
{
    /* The value must be stored before record() advances g_cOrder, so that g_aiValue[n] and
       g_aiOrder[n] describe the same delivery. */
    g_aiValue[g_cOrder & 15] = pInfo->si_value.sival_int;
    record(iSig);
}

static void onMask(int iSig)
{
    sigset_t cur;
    /* With a NULL set the call changes nothing and only reads the mask in force while the handler
       runs. */
    sigprocmask(SIG_BLOCK, NULL, &cur);
    g_iSeenMaskHasSelf = sigismember(&cur, iSig);
    record(iSig);
}

/* The cleared structure leaves sa_mask empty, so during the handler nothing is blocked beyond the
   signal itself, and with SA_NODEFER not even that. */
static void install(int iSig, void (*pfn)(int), int fFlags)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = pfn;
    sa.sa_flags = fFlags;
    CHECK_EQ(sigaction(iSig, &sa, NULL), 0);
}

static void block(int iHow, int iSig)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, iSig);
    CHECK_EQ(sigprocmask(iHow, &set, NULL), 0);
}

static void test_tables(void)
{
    CHECK_EQ(sys_nsig, 64);
    CHECK_STR(sys_siglist[32], "Ctrl-Break");
    CHECK_STR(sys_signame[29], "info");
    CHECK_STR(sys_siglist[11], "Segmentation fault");
    CHECK_STR(sys_signame[63], "rt30");
    CHECK_EQ(sizeof(siginfo_t), 80);
}

static void test_sets(void)
{
    /* Valid signals are 1 to 63; 0 and 64 are the first values outside on either side. */
    static const int aiBad[] = {0, 64, -1, 100};
    sigset_t set;
    unsigned i;
    sigfillset(&set);
    /* All 32 bits are expected, including the top one, which would stand for signal 64, a number
       sigaddset refuses. */
    CHECK_EQ(set.__bitmap[1], 0xffffffff);
    sigemptyset(&set);
    CHECK_EQ(sigaddset(&set, 63), 0);
    /* Signal n has bit n - 1: 63 gives bit 62, which is bit 30 of word 1, hence 0x40000000. */
    CHECK_EQ(set.__bitmap[1], 0x40000000);
    CHECK_EQ(sigismember(&set, 63), 1);
    CHECK_EQ(sigismember(&set, 62), 0);
    for (i = 0; i < sizeof(aiBad) / sizeof(aiBad[0]); i++) {
        errno = 0;
        CHECK_EQ(sigaddset(&set, aiBad[i]), -1);
        CHECK_EQ(errno, EINVAL);
        CHECK_EQ(sigismember(&set, aiBad[i]), -1);
    }
}

static void test_bad_actions(void)
{
    /* Rows one to four vary the signal, the next three the handler value and the last two the
       flags. SIGSTOP is refused even when the request is for the default action. */
    static const struct { int iSig; void (*pfn)(int); int fFlags; } aBad[] = {
        {SIGKILL, SIG_IGN, 0}, {SIGSTOP, SIG_DFL, 0}, {0, SIG_IGN, 0}, {64, SIG_IGN, 0},
        {SIGUSR1, SIG_HOLD, 0}, {SIGUSR1, SIG_ERR, 0}, {SIGUSR1, SIG_ACKNOWLEDGE, 0},
        {SIGUSR1, SIG_IGN, 0x80}, {SIGUSR1, SIG_IGN, 0x20000000},
    };
    unsigned i;
    for (i = 0; i < sizeof(aBad) / sizeof(aBad[0]); i++) {
        struct sigaction sa;
        memset(&sa, 0, sizeof(sa));
        sa.sa_handler = aBad[i].pfn;
        sa.sa_flags = aBad[i].fFlags;
        /* Cleared for each row, so that an EINVAL left by the row before cannot satisfy the check. */
        errno = 0;
        CHECK_EQ(sigaction(aBad[i].iSig, &sa, NULL), -1);
        CHECK_EQ(errno, EINVAL);
    }
    errno = 0;
    CHECK(signal(SIGUSR1, SIG_HOLD) == SIG_ERR && errno == EINVAL);
    CHECK_EQ(kill(getpid(), 64), -1);
    CHECK_EQ(kill(-1, SIGUSR1), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(sigprocmask(7, NULL, NULL), 0);         /* no set: how says nothing */
    {
        sigset_t set;
        sigemptyset(&set);
        /* Blocking or unblocking an empty set would change nothing, yet once a set is given, how
           must be valid. */
        CHECK_EQ(sigprocmask(7, &set, NULL), -1);
        CHECK_EQ(errno, EINVAL);
    }
}

static void test_delivery(void)
{
    sigset_t pend;
    /* raise runs the handler before it returns, with the signal blocked. */
    install(SIGUSR1, onMask, 0);
    g_cOrder = 0;
    CHECK_EQ(raise(SIGUSR1), 0);
    CHECK_EQ(g_cOrder, 1);
    CHECK_EQ(g_iSeenMaskHasSelf, 1);
    install(SIGUSR1, onMask, SA_NODEFER);
    CHECK_EQ(raise(SIGUSR1), 0);
    CHECK_EQ(g_iSeenMaskHasSelf, 0);

    /* Blocked: pending; a standard signal raised twice is delivered once,
       before sigprocmask returns. */
    install(SIGUSR1, record, 0);
    g_cOrder = 0;
    block(SIG_BLOCK, SIGUSR1);
    raise(SIGUSR1);
    raise(SIGUSR1);
    CHECK_EQ(g_cOrder, 0);
    CHECK_EQ(sigpending(&pend), 0);
    CHECK_EQ(sigismember(&pend, SIGUSR1), 1);
    block(SIG_UNBLOCK, SIGUSR1);
    CHECK_EQ(g_cOrder, 1);

    /* The order of a pending set: real-time first, then TERM, then USR1. */
    install(SIGTERM, record, 0);
    install(SIGRTMIN + 3, record, 0);
    g_cOrder = 0;
    {
        sigset_t set, old;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGUSR1);
        sigaddset(&set, SIGRTMIN + 3);
        /* All three are blocked together and released by one SIG_SETMASK call. They are raised in
           exactly the reverse of the expected order, so delivery in order of arrival would fail
           the checks. */
        sigprocmask(SIG_BLOCK, &set, &old);
        raise(SIGUSR1);
        raise(SIGTERM);
        raise(SIGRTMIN + 3);
        sigprocmask(SIG_SETMASK, &old, NULL);
    }
    CHECK_EQ(g_cOrder, 3);
    CHECK_EQ(g_aiOrder[0], SIGRTMIN + 3);
    CHECK_EQ(g_aiOrder[1], SIGTERM);
    CHECK_EQ(g_aiOrder[2], SIGUSR1);

    /* Real-time instances queue, oldest first, each with its value. */
    {
        struct sigaction sa;
        union sigval v;
        memset(&sa, 0, sizeof(sa));
        /* install() takes only one-argument handlers, so the action is filled in here; SA_SIGINFO
           is what makes the siginfo_t argument available to onInfo. */
        sa.sa_sigaction = onInfo;
        sa.sa_flags = SA_SIGINFO;
        sigaction(SIGRTMIN + 1, &sa, NULL);
        g_cOrder = 0;
        block(SIG_BLOCK, SIGRTMIN + 1);
        v.sival_int = 11;
        CHECK_EQ(sigqueue(getpid(), SIGRTMIN + 1, v), 0);
        v.sival_int = 22;
        CHECK_EQ(sigqueue(getpid(), SIGRTMIN + 1, v), 0);
        block(SIG_UNBLOCK, SIGRTMIN + 1);
        CHECK_EQ(g_cOrder, 2);
        CHECK_EQ(g_aiValue[0], 11);
        CHECK_EQ(g_aiValue[1], 22);
    }

    /* SA_RESETHAND resets USR1 but not ILL. */
    install(SIGUSR2, record, SA_RESETHAND);
    raise(SIGUSR2);
    {
        struct sigaction old;
        sigaction(SIGUSR2, NULL, &old);
        CHECK(old.sa_handler == SIG_DFL);
        install(SIGILL, record, SA_RESETHAND);
        raise(SIGILL);
        sigaction(SIGILL, NULL, &old);
        CHECK(old.sa_handler == record);
        /* The handler is still installed, as just checked, so the default has to be put back by
           hand. */
        install(SIGILL, SIG_DFL, 0);
    }

    /* Ignoring discards what is pending. */
    block(SIG_BLOCK, SIGUSR1);
    raise(SIGUSR1);
    install(SIGUSR1, SIG_IGN, 0);
    /* This has to be read while SIGUSR1 is still blocked: after unblocking, an ignored signal
       would not be pending in any case. */
    sigpending(&pend);
    CHECK_EQ(sigismember(&pend, SIGUSR1), 0);
    block(SIG_UNBLOCK, SIGUSR1);

    /* SIGCHLD by default is discarded at once. */
    raise(SIGCHLD);
    sigpending(&pend);
    CHECK_EQ(sigismember(&pend, SIGCHLD), 0);
}

static void test_waits(void)
{
    sigset_t set, only_kill;
    siginfo_t info;
    struct timespec ts = {0, 200000000};
    int iSig = 0;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR2);
    /* SIGUSR2 is back at its default action after the SA_RESETHAND step, so it must be blocked
       before the raise or it would end the program. */
    sigprocmask(SIG_BLOCK, &set, NULL);
    /* Pending already: taken at once. */
    raise(SIGUSR2);
    CHECK_EQ(sigwait(&set, &iSig), 0);
    CHECK_EQ(iSig, SIGUSR2);
    /* Nothing comes: EAGAIN after the timeout. */
    errno = 0;
    CHECK_EQ(sigtimedwait(&set, &info, &ts), -1);
    CHECK_EQ(errno, EAGAIN);
    sigemptyset(&only_kill);
    sigaddset(&only_kill, SIGKILL);
    /* SIGKILL cannot be waited for, which leaves nothing in the set to wait on. The failure is
       expected as -1 with errno set. */
    CHECK_EQ(sigwait(&only_kill, &iSig), -1);
    CHECK_EQ(errno, EINVAL);
    /* The nanoseconds must stay below 1000000000, so this is the smallest value that is too large. */
    ts.tv_nsec = 1000000000;
    CHECK_EQ(sigtimedwait(&set, &info, &ts), -1);
    CHECK_EQ(errno, EINVAL);

    /* sigsuspend delivers at once what its mask lets through. */
    install(SIGUSR2, record, 0);
    /* Raised while blocked, so it stays pending for sigsuspend. Without a pending signal the call
       below would wait indefinitely. */
    raise(SIGUSR2);
    g_cOrder = 0;
    {
        sigset_t none;
        sigemptyset(&none);
        CHECK_EQ(sigsuspend(&none), -1);
        CHECK_EQ(errno, EINTR);
        CHECK_EQ(g_cOrder, 1);
        sigprocmask(SIG_BLOCK, NULL, &none);
        CHECK_EQ(sigismember(&none, SIGUSR2), 1);     /* the old mask is back */
    }
    sigprocmask(SIG_UNBLOCK, &set, NULL);
}

static char g_abAlt[16384];
static volatile int g_fOnAlt;

/* g_fOnAlt stays 1 only if three things hold: a local variable lies inside g_abAlt, the system
   reports SS_ONSTACK, and replacing the stack while running on it fails with EPERM. */
static void onAlt(int iSig)
{
    char b;
    stack_t ss;
    g_fOnAlt = &b >= g_abAlt && &b < g_abAlt + sizeof(g_abAlt);
    sigaltstack(NULL, &ss);
    if (!(ss.ss_flags & SS_ONSTACK))
        g_fOnAlt = 0;
    ss.ss_flags = 0;
    ss.ss_sp = g_abAlt;
    ss.ss_size = sizeof(g_abAlt);
    if (sigaltstack(&ss, NULL) != -1 || errno != EPERM)
        g_fOnAlt = 0;
}

static void test_altstack(void)
{
    stack_t ss, old;
    ss.ss_sp = g_abAlt;
    ss.ss_size = 2047;
    ss.ss_flags = 0;
    CHECK_EQ(sigaltstack(&ss, NULL), -1);
    CHECK_EQ(errno, EINVAL);
    ss.ss_flags = 2;
    /* The size is valid from here on, so only the flags value can make the next call fail. */
    ss.ss_size = sizeof(g_abAlt);
    CHECK_EQ(sigaltstack(&ss, NULL), -1);
    ss.ss_flags = 0;
    CHECK_EQ(sigaltstack(&ss, &old), 0);
    /* SS_DISABLE also shows that neither refused call above left a stack installed. */
    CHECK_EQ(old.ss_flags, SS_DISABLE);
    install(SIGUSR1, onAlt, SA_ONSTACK);
    raise(SIGUSR1);
    CHECK_EQ(g_fOnAlt, 1);
    ss.ss_flags = SS_DISABLE;
    CHECK_EQ(sigaltstack(&ss, &old), 0);
    CHECK(old.ss_sp == g_abAlt);
}

/* siginterrupt's choice must outlast a new signal() call: SA_RESTART is absent at first, and after
   siginterrupt(SIGINT, 0) a fresh signal() sets it. The end of the test puts back the interrupting
   behaviour and the default action. */
static void test_interrupt_flag(void)
{
    struct sigaction sa;
    signal(SIGINT, record);
    sigaction(SIGINT, NULL, &sa);
    CHECK_EQ(sa.sa_flags & SA_RESTART, 0);
    siginterrupt(SIGINT, 0);
    signal(SIGINT, record);
    sigaction(SIGINT, NULL, &sa);
    CHECK_EQ(sa.sa_flags & SA_RESTART, SA_RESTART);
    siginterrupt(SIGINT, 1);
    signal(SIGINT, SIG_DFL);
}

/* Child runs: each ends by a signal's default action or its own exit. */
static void divide_by_zero(void)
{
    /* Divides edx:eax = 1 by ecx = 0. Written in assembly, the division cannot be folded or
       dropped by the compiler, and the processor faults on idivl itself. */
    __asm__ __volatile__("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
}

/* Returns -1 when the argument names no case, which makes this the main run. The 3 is reached only
   if the process survives its signal. */
static int child(void)
{
    if (self_arg_is("usr1"))
        raise(SIGUSR1);
    else if (self_arg_is("segv"))
        *(volatile int *)0 = 1;
    else if (self_arg_is("ignfpe")) {
        /* Returning to the faulting idivl would only fault again, so an ignored SIGFPE must still
           end the process; the blocked case below is the same. */
        signal(SIGFPE, SIG_IGN);
        divide_by_zero();
    } else if (self_arg_is("blkfpe")) {
        block(SIG_BLOCK, SIGFPE);
        divide_by_zero();
    } else
        return -1;
    return 3;
}

static void test_defaults(void)
{
    static const char *const aszCases[] = {"usr1", "segv", "ignfpe", "blkfpe"};
    unsigned i;
    for (i = 0; i < sizeof(aszCases) / sizeof(aszCases[0]); i++) {
        RESULTCODES res;
        PID pid;
        /* The result codes are checked straight after this call with no wait between, so it must
           not return before the child has ended. */
        CHECK_EQ(spawn_self(aszCases[i], NULL, 0, &res, &pid), 0);
        /* Ended by its own kill: no fault loop, no return from main. */
        CHECK_EQ(res.codeTerminate, TC_KILLPROCESS);
    }
}

int main(void)
{
    /* Must come before the tests: a child that went on into them would run the whole suite and
       start children of its own. */
    int rc = child();
    if (rc >= 0)
        return rc;
    test_tables();
    test_sets();
    test_bad_actions();
    test_delivery();
    test_waits();
    test_altstack();
    test_interrupt_flag();
    test_defaults();
    return test_done();
}
