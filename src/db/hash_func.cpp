// The default hash function of the hash access method (hsearch uses it
// too): h = h * 33 + c over the key's bytes, from h = 0.
#include "libc.h"
#include <stddef.h>
#include <stdint.h>

namespace {

uint32_t hash33(const void *pvKey, size_t cbKey)
{
    const unsigned char *pb = static_cast<const unsigned char *>(pvKey);
    uint32_t h = 0;
    while (cbKey--)
        h = h * 33 + *pb++;
    return h;
}

}  // namespace

typedef uint32_t FNHASH(const void *, size_t);
extern "C" FNHASH *const __default_hash = hash33;
