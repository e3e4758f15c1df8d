// Keys of the access methods compared as bytes, inline: the keys of a
// lookup are mostly short, and a call of memcmp for each key on a page cost
// more than the bytes compared.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace dbkey {

// The default order of the B-tree: bytes compared as unsigned, the first
// that differs gives the difference; a key that is the start of the other
// sorts first.
inline int compareBytes(const void *pv1, size_t cb1, const void *pv2, size_t cb2)
{
    const unsigned char *p1 = static_cast<const unsigned char *>(pv1), *p2 = static_cast<const unsigned char *>(pv2);
    size_t cb = cb1 < cb2 ? cb1 : cb2, i = 0;
    for (; i + 4 <= cb; i += 4) {
        uint32_t u1, u2;
        __builtin_memcpy(&u1, p1 + i, 4);
        __builtin_memcpy(&u2, p2 + i, 4);
        if (u1 != u2) {
            // Little-endian words: the lowest set bit of the difference
            // lies in the first byte that differs.
            i += unsigned(__builtin_ctz(u1 ^ u2)) / 8;
            return p1[i] - p2[i];
        }
    }
    for (; i < cb; i++)
        if (p1[i] != p2[i])
            return p1[i] - p2[i];
    return cb1 < cb2 ? -1 : cb1 > cb2;
}

}  // namespace dbkey
