// Stands in until the child-wait and interval-timer threads land: neither
// thread exists yet, so there is none to tell to stop at exit.
extern "C" {

void __libc_back_processWaitNotifyTerm(void)
{
}

void __libc_back_signalTimerNotifyTerm(void)
{
}

}  // extern "C"
