// abort: the program's SIGABRT handler first, then the default action.
#include "startup.h"

namespace {

// Calls of abort: the exit set runs at most once from here.
constinit volatile unsigned g_cAborts = 0;

// Signal numbers start at 1 and bits at 0, hence the minus one: signal 6 is bit 5 of word 0,
// signal 33 is bit 0 of word 1.
bool isMember(const __libc_sigset_t &Set, int iSignal)
{
    return (Set.__bitmap[(iSignal - 1) / 32] >> ((iSignal - 1) % 32)) & 1;
}

__libc_sigset_t setOf(int iSignal)
{
    __libc_sigset_t Set = {{0, 0}};
    Set.__bitmap[(iSignal - 1) / 32] = 1ul << ((iSignal - 1) % 32);
    return Set;
}

}  // namespace

extern "C" void _std_abort(void)
{
    if (_std_getenv("LIBC_BREAKPOINT_ABORT"))
        __asm__ __volatile__("int3");

    struct __libc_sigaction Act;
    if (_std_sigaction(__LIBC_SIGABRT, nullptr, &Act) == 0 && Act.sa_handler != __LIBC_SIG_DFL
        && Act.sa_handler != __LIBC_SIG_IGN) {
        __libc_sigset_t Mask;
        // Raising a blocked signal would only leave it pending, so the handler is passed over in
        // that case.
        if (_std_sigprocmask(__LIBC_SIG_BLOCK, nullptr, &Mask) == 0 && !isMember(Mask, __LIBC_SIGABRT))
            _std_raise(__LIBC_SIGABRT);
    }

    struct __libc_sigaction Dfl = {__LIBC_SIG_DFL, {{0, 0}}, 0};
    // A handler that returns must not be entered again, so the default action is in place before
    // the second raise.
    _std_sigaction(__LIBC_SIGABRT, &Dfl, nullptr);

    if (__atomic_fetch_add(&g_cAborts, 1, __ATOMIC_SEQ_CST) == 0)
        _CRT_term();

    // The default action cannot take effect while the signal is blocked.
    __libc_sigset_t Unblock = setOf(__LIBC_SIGABRT);
    _std_sigprocmask(__LIBC_SIG_UNBLOCK, &Unblock, nullptr);
    _std_raise(__LIBC_SIGABRT);
    // Reached only when the raise came back.
    _std_exit(3);
}
