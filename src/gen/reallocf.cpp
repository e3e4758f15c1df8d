// reallocf: realloc that frees the block when it cannot be resized.
#include "libc.h"
#include <stdlib.h>

extern "C" void *reallocf(void *pv, size_t cb)
{
    void *pvNew = realloc(pv, cb);
    // realloc(pv, 0) has freed pv already.
    if (!pvNew && pv && cb)
        free(pv);
    return pvNew;
}
