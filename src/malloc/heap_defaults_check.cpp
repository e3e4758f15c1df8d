// Checking, walking, filling and trimming the calling thread's default
// heaps.
#include "heap.h"

namespace {

// The regular heap's result stands unless the tiled heap is another heap
// and has something to say; fOneIsOk: a result of 1 (empty) also goes on
// to the tiled heap and gives way to its result unless that is 1.
template <typename Fn>
int bothHeaps(Fn fn, bool fOneIsOk)
{
    struct _uheap *hRegular = _um_regular();
    int rc = fn(hRegular);
    if (rc != 0 && !(fOneIsOk && rc == 1))
        return rc;
    struct _uheap *hTiled = _um_tiled();
    if (hTiled == hRegular)
        return rc;
    int rcTiled = fn(hTiled);
    if (fOneIsOk && rcTiled == 1)
        return rc;
    return rcTiled;
}

}  // namespace

extern "C" {

int _heap_walk(_um_walk1_fn callback)
{
    return bothHeaps([callback](struct _uheap *h) { return _uheap_walk(h, callback); }, false);
}

int _heapchk(void)
{
    return bothHeaps([](struct _uheap *h) { return _uheapchk(h); }, true);
}

int _heapset(unsigned fill)
{
    return bothHeaps([fill](struct _uheap *h) { return _uheapset(h, fill); }, true);
}

int _heapmin(void)
{
    return _uheapmin(_um_regular());
}

}  // extern "C"
