// The string hash of the catalogue format's hash table.
#include "gettext_impl.h"

extern "C" unsigned long __libc_hash_string(const char *psz)
{
    unsigned long h = 0;
    for (const unsigned char *pb = reinterpret_cast<const unsigned char *>(psz); *pb; pb++) {
        h = (h << 4) + *pb;
        if (unsigned long g = h & 0xf0000000ul) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}
