// Stands in until the wait machinery for children lands: nothing waits for
// children yet, so a child's report and the no-wait setting of SIGCHLD have
// nobody to tell.
#include "signals.h"

extern "C" {

void __libc_back_processWaitNotifyChild(const siginfo_t *)
{
}

void __libc_back_processWaitNotifyNoWait(int)
{
}

}  // extern "C"
