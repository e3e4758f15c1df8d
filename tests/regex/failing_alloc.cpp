// The counting allocator of failing_alloc.h: call number g_iFailAt (from 0
// after the test resets g_cCalls) fails; g_cLive counts blocks not freed.
#include <stdlib.h>

#undef malloc
#undef calloc
#undef realloc
#undef free

long g_cCalls, g_iFailAt = -1, g_cLive;

static bool fail_now(void) { return g_iFailAt >= 0 && g_cCalls++ == g_iFailAt; }

extern "C" void *test_malloc(size_t cb)
{
    if (fail_now())
        return nullptr;
    void *pv = malloc(cb);
    g_cLive += pv != nullptr;
    return pv;
}

extern "C" void *test_calloc(size_t c, size_t cb)
{
    if (fail_now())
        return nullptr;
    void *pv = calloc(c, cb);
    g_cLive += pv != nullptr;
    return pv;
}

extern "C" void *test_realloc(void *pv, size_t cb)
{
    if (fail_now())
        return nullptr;
    void *p = realloc(pv, cb);
    g_cLive += pv == nullptr && p != nullptr;
    return p;
}

extern "C" void test_free(void *pv)
{
    g_cLive -= pv != nullptr;
    free(pv);
}
