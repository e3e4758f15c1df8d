// The screen's size, from the video service's mode record.
#include "libc.h"
#include "thunk16.h"

extern "C" {

// 80 by 25 when the mode cannot be had.
void _scrsize(int *paiSize)
{
    // The 16-bit service wants a record that does not cross a 64 KB
    // boundary: of two places, one does not.
    union {
        VIOMODEINFO aMode[2];
        char        ach[2 * sizeof(VIOMODEINFO)];
    } u;
    VIOMODEINFO *pMode = &u.aMode[0];
    if (((ULONG)pMode & 0xffff) > 0x10000 - sizeof(VIOMODEINFO))
        pMode = &u.aMode[1];
    pMode->cb = sizeof(VIOMODEINFO);
    if (VioGetMode(pMode, 0) == NO_ERROR) {
        paiSize[0] = pMode->col;
        paiSize[1] = pMode->row;
    } else {
        paiSize[0] = 80;
        paiSize[1] = 25;
    }
}

}  // extern "C"
