// Arguments of 16-bit callers: Pascal order (the first argument at the
// highest address) and 16:16 far addresses.
#pragma once

#include "os2.h"
#include <stddef.h>
#include <string.h>

// The first byte of the module's 16-bit code (entry16.h).
extern "C" char __os2_text16[];

namespace layer {

// A 16-bit argument block, read at byte offsets.
inline USHORT arg16(const unsigned char *pb, size_t off)
{
    USHORT us;
    memcpy(&us, pb + off, sizeof(us));
    return us;
}

inline ULONG arg32(const unsigned char *pb, size_t off)
{
    ULONG ul;
    memcpy(&ul, pb + off, sizeof(ul));
    return ul;
}

// The flat address of a record of cb bytes at a far address; NULL for a null
// or untiled address and for a record that would run past its segment's end.
inline void *farRecord(ULONG fp, size_t cb)
{
    if (!fp || (fp & 0xffff) + cb > 0x10000)
        return nullptr;
    return DosSelToFlat(fp);
}

}  // namespace layer
