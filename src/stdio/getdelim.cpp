// getdelim and getline: a line into a block of the heap that grows as
// needed, doubling but by at most 1 MB at a time.
#include "stdio_impl.h"

#include <stdlib.h>

namespace {

using namespace stdio;

constexpr size_t kcbFirst = 128;
constexpr size_t kcbMaxStep = 0x100000;

}  // namespace

extern "C" {

// The block stays the caller's to free, also after -1. It must come from malloc, since realloc may
// be given it and may move it.
ssize_t _std_getdelim(char **ppchLine, size_t *pcbLine, int iDelim, FILE *pStream)
{
    if (!ppchLine || !pcbLine) {
        setErrno(EINVAL);
        return -1;
    }
    if (!*ppchLine || !*pcbLine) {
        char *pch = static_cast<char *>(malloc(kcbFirst));
        if (!pch)
            return -1;
        *ppchLine = pch;
        *pcbLine = kcbFirst;
    }
    ssize_t cbResult = 0;
    size_t cb = 0;
    {
        Lock lock(pStream);
        for (;;) {
            int c = getcInline(pStream);
            if (c == EOF) {
                // An end after some bytes still returns them as a line; an end before the first
                // byte gives -1.
                if (!cb)
                    cbResult = -1;
                break;
            }
            // Keeps room for c and the '\0': a block of 128 grows when cb is 127, as c takes index
            // 127 and the '\0' index 128.
            if (cb + 1 >= *pcbLine) {
                size_t cbStep = *pcbLine < kcbMaxStep ? *pcbLine : kcbMaxStep;
                size_t cbNew = *pcbLine + cbStep;
                char *pch = cbNew > *pcbLine && cbNew <= 0x7fffffff
                                ? static_cast<char *>(realloc(*ppchLine, cbNew)) : nullptr;
                // After a failed realloc the old block is still valid, so it is terminated below
                // and stays with the caller.
                if (!pch) {
                    if (cbNew <= *pcbLine || cbNew > 0x7fffffff)
                        setErrno(EOVERFLOW);
                    cbResult = -1;
                    break;
                }
                *ppchLine = pch;
                *pcbLine = cbNew;
            }
            (*ppchLine)[cb++] = char(c);
            // Tested after storing, so the delimiter is part of the line and of its length: "ab\n"
            // returns 3.
            if ((unsigned char)c == (unsigned char)iDelim)
                break;
        }
    }
    (*ppchLine)[cb] = '\0';
    return cbResult == -1 ? -1 : ssize_t(cb);
}

ssize_t _std_getline(char **ppchLine, size_t *pcbLine, FILE *pStream)
{
    return _std_getdelim(ppchLine, pcbLine, '\n', pStream);
}

}  // extern "C"
