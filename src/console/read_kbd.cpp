// Raw keyboard input from the console through the 16-bit keyboard
// services.  A key with a two-byte code gives 0 first and its scan code
// on the next call.  The state is the process's, not safe for several
// threads at once.
#include "libc.h"
#include "thunk16.h"

namespace {

constinit KBDINFO g_info;
constinit KBDKEYINFO g_key;
constinit int g_iPendingScan = -1;

}  // namespace

extern "C" {

int __read_kbd(int fEcho, int fWait, int fSignals)
{
    if (g_iPendingScan != -1) {
        int iScan = g_iPendingScan;
        g_iPendingScan = -1;
        return iScan;
    }
    // The input mode is changed for this call only.
    g_info.cb = sizeof(g_info);
    bool fModeSet = false;
    USHORT fsMaskOld = 0;
    if (KbdGetStatus(&g_info, 0) == NO_ERROR) {
        fsMaskOld = g_info.fsMask;
        g_info.fsMask = USHORT((fsMaskOld & ~0x7f) | (fSignals ? KEYBOARD_ASCII_MODE : KEYBOARD_BINARY_MODE));
        fModeSet = KbdSetStatus(&g_info, 0) == NO_ERROR;
    }
    int iResult = -1;
    for (;;) {
        if (KbdCharIn(&g_key, fWait ? IO_WAIT : IO_NOWAIT, 0) != NO_ERROR)
            break;
        if (g_key.fbStatus & KBDTRF_FINAL_CHAR_IN) {
            UCHAR ch = g_key.chChar;
            if ((ch != 0 && ch != 0xe0) || !(g_key.fbStatus & KBDTRF_EXTENDED_CODE)) {
                iResult = ch;
                if (fEcho) {
                    ULONG cb;
                    DosWrite(1, &ch, 1, &cb);
                }
            } else {
                g_iPendingScan = g_key.chScan;
                iResult = 0;
            }
            break;
        }
        if (!fWait)
            break;
    }
    if (fModeSet) {
        g_info.fsMask = fsMaskOld;
        KbdSetStatus(&g_info, 0);
    }
    return iResult;
}

int _read_kbd(int fEcho, int fWait, int fSignals)
{
    return __read_kbd(fEcho, fWait, fSignals);
}

}  // extern "C"
