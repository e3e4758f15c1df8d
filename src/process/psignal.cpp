// psignal: a signal's description on standard error.
#include "signals.h"

extern "C" {
int __write(int fd, const void *pv, unsigned cb);
__SIZE_TYPE__ _std_strlen(const char *psz);
}

namespace {

constinit char gszUnknown[40] = "Unknown signal no.";
constexpr unsigned kcchUnknownPrefix = 18;

void put(const char *psz)
{
    __write(2, psz, (unsigned)_std_strlen(psz));
}

}  // namespace

extern "C" void _std_psignal(int iSignalNo, const char *pszText)
{
    const char *pszMsg;
    // The unsigned cast sends negative numbers to the other branch as well, so the table is
    // indexed only with 0 to 63.
    if ((unsigned)iSignalNo < 64)
        pszMsg = sys_siglist[iSignalNo];
    else {
        // The digits overwrite the terminator at index 18, right after the full stop: 99 gives
        // "Unknown signal no.99".
        _std_ltoa(iSignalNo, gszUnknown + kcchUnknownPrefix, 10);
        pszMsg = gszUnknown;
    }
    if (pszText && *pszText) {
        put(pszText);
        put(": ");
    }
    put(pszMsg);
    put("\n");
}
