// Finding the program header of an executable through its descriptor: a
// DOS header ("MZ") in front leads to the bound-image record ("vaq"),
// which holds the header's offset.
#include "desc.h"

#include <io.h>
#include <string.h>
#include <unistd.h>

namespace {

// Reads exactly cb bytes: 0, or the errno of the failure (ENOEXEC when the
// file ends first).
int readAll(int fh, void *pv, size_t cb)
{
    ssize_t cbRead = read(fh, pv, cb);
    if (cbRead < 0)
        return *_errno();
    return size_t(cbRead) == cb ? 0 : ENOEXEC;
}

}  // namespace

extern "C" int _seek_hdr(int fh)
{
    off_t offStart = tell(fh);
    if (offStart < 0)
        return -1;
    unsigned char abDos[10];
    int iErr = readAll(fh, abDos, sizeof(abDos));
    if (!iErr && (abDos[0] != 'M' || abDos[1] != 'Z'))
        return lseek(fh, offStart, SEEK_SET) < 0 ? -1 : 0;
    unsigned char abBound[22];
    if (!iErr) {
        unsigned cParagraphs = abDos[8] | (unsigned(abDos[9]) << 8);
        if (lseek(fh, offStart + 16 * off_t(cParagraphs), SEEK_SET) < 0)
            iErr = *_errno();
        else
            iErr = readAll(fh, abBound, sizeof(abBound));
    }
    if (!iErr && memcmp(abBound, "vaq", 3))
        iErr = ENOEXEC;
    if (!iErr) {
        unsigned long off = abBound[18] | (unsigned(abBound[19]) << 8) | (unsigned long)abBound[20] << 16
                            | (unsigned long)abBound[21] << 24;
        if (lseek(fh, offStart + off_t(off), SEEK_SET) >= 0)
            return 0;
        iErr = *_errno();
    }
    lseek(fh, offStart, SEEK_SET);
    *_errno() = iErr;
    return -1;
}
