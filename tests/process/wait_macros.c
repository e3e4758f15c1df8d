/* The status macros of <sys/wait.h>, built against this library and against
   the host's: the same words read the same (exit codes up to 255, signals
   with and without a core, stops; a continued child is 19 here, which the
   host spells otherwise, so it is left out). */
#include <sys/wait.h>
#include "compare.h"

static void show(int iStatus)
{
    out_hex((unsigned)iStatus);
    out_str(" exited ");
    out_int(WIFEXITED(iStatus) != 0);
    if (WIFEXITED(iStatus)) {
        out_str(" code ");
        out_int(WEXITSTATUS(iStatus));
    }
    out_str(" signaled ");
    out_int(WIFSIGNALED(iStatus) != 0);
    if (WIFSIGNALED(iStatus)) {
        out_str(" signal ");
        out_int(WTERMSIG(iStatus));
        out_str(" core ");
        out_int(WCOREDUMP(iStatus) != 0);
    }
    out_str(" stopped ");
    out_int(WIFSTOPPED(iStatus) != 0);
    if (WIFSTOPPED(iStatus)) {
        out_str(" by ");
        out_int(WSTOPSIG(iStatus));
    }
    out_nl();
}

int main(void)
{
    static const int s_aiCodes[] = {0, 1, 3, 127, 128, 255};
    for (unsigned i = 0; i < sizeof(s_aiCodes) / sizeof(s_aiCodes[0]); i++)
        show(s_aiCodes[i] << 8);
    for (int iSignal = 1; iSignal < 32; iSignal++) {
        if (iSignal == 19)
            continue;               /* the continued value here */
        show(iSignal);
        show(iSignal | 0x80);
        show(iSignal << 8 | 0x7f);
    }
    return 0;
}
