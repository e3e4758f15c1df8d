// A stream at the start of an executable moves to the data bound behind
// its DOS header: the header's size in paragraphs at bytes 8-9, then a
// record starting "vaq" whose bytes 18-21 give the data's offset.
#include "stdio_impl.h"

#include <string.h>

namespace {

unsigned littleEndian(const unsigned char *pb, unsigned cb)
{
    unsigned u = 0;
    while (cb--)
        u = (u << 8) | pb[cb];
    return u;
}

}  // namespace

extern "C" int _fseek_hdr(FILE *pStream)
{
    long offStart = ftell(pStream);
    unsigned char abDos[10];
    if (offStart != -1 && fread(abDos, sizeof(abDos), 1, pStream) == 1) {
        if (abDos[0] != 'M' || abDos[1] != 'Z')
            return fseek(pStream, offStart, SEEK_SET);
        unsigned char abBound[22];
        if (fseek(pStream, offStart + 16 * long(littleEndian(abDos + 8, 2)), SEEK_SET) == 0
            && fread(abBound, sizeof(abBound), 1, pStream) == 1 && memcmp(abBound, "vaq", 3) == 0
            && fseek(pStream, offStart + long(littleEndian(abBound + 18, 4)), SEEK_SET) == 0)
            return 0;
    }
    stdio::KeepErrno keep;
    if (offStart != -1)
        fseek(pStream, offStart, SEEK_SET);
    keep.restore();
    return -1;
}
