// Stands in until the child-wait thread lands: it does not exist yet, so
// there is none to tell to stop at exit.
extern "C" {

void __libc_back_processWaitNotifyTerm(void)
{
}

}  // extern "C"
