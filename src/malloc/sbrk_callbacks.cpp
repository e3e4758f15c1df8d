// The growth callbacks of the low heap, over the process break.
#include "heap.h"

namespace {

const uintptr_t kFailed = (uintptr_t)-1;

uintptr_t sbrkBy(size_t cb)
{
    if (cb > 0x7fffffffu)
        return kFailed;
    return (uintptr_t)_std_sbrk((int)cb);
}

uintptr_t currentBreak()
{
    return (uintptr_t)_std_sbrk(0);
}

}  // namespace

extern "C" {

void *_um_default_alloc(struct _uheap *h, size_t *psize, int *pclean)
{
    size_t cbWanted = *psize;
    size_t n = _UM_ROUND_UP(cbWanted, (size_t)0x10000);
    if (n < cbWanted)
        return nullptr;
    int iErrNo = errno;
    long cbLeft = __ulimit(81);
    errno = iErrNo;
    if (cbLeft != -1 && cbLeft != 0 && (size_t)cbLeft < n) {
        if ((size_t)cbLeft >= cbWanted)
            n = cbWanted;
        else if ((size_t)cbLeft >= _UM_MIN_SEG_SIZE) {
            // Take just the rest of the top object; the next call starts a
            // new one.
            uintptr_t u = sbrkBy((size_t)cbLeft);
            if (u == kFailed)
                return nullptr;
            *psize = (size_t)cbLeft;
            *pclean = 0;
            return (void *)u;
        }
        // A smaller rest is left alone: unless it joined a segment, the heap
        // would refuse it and hand it back, and every later growth would be
        // offered the same rest again.  The request below starts a new object.
    }
    uintptr_t u = sbrkBy(n);
    if (u == kFailed) {
        n = cbWanted;
        u = sbrkBy(n);
        if (u == kFailed)
            return nullptr;
    }
    *psize = n;
    *pclean = 0;
    return (void *)u;
}

int _um_default_expand(struct _uheap *h, void *base, size_t old_size, size_t *pnew_size, int *pclean)
{
    uintptr_t uEnd = (uintptr_t)base + old_size;
    if (*pnew_size <= old_size || currentBreak() != uEnd)
        return 0;
    size_t cbDiff = *pnew_size - old_size;
    size_t n = _UM_ROUND_UP(cbDiff, (size_t)0x10000);
    if (n < cbDiff)
        n = cbDiff;
    uintptr_t u = sbrkBy(n);
    if (u == kFailed) {
        // Only the exact difference: report and give back just that much.
        n = cbDiff;
        u = sbrkBy(n);
        if (u == kFailed)
            return 0;
    }
    if (u != uEnd) {
        // A new heap object was started: this is not growth in place.
        _std_sbrk(-(int)n);
        return 0;
    }
    *pnew_size = old_size + n;
    *pclean = 0;
    return 1;
}

void _um_default_release(struct _uheap *h, void *base, size_t size)
{
    if (currentBreak() == (uintptr_t)base + size && size <= 0x7fffffffu)
        _std_sbrk(-(int)size);
}

void _um_default_shrink(struct _uheap *h, void *base, size_t old_size, size_t *pnew_size)
{
    size_t cbNew = *pnew_size;
    if (cbNew < old_size && currentBreak() == (uintptr_t)base + old_size && old_size - cbNew <= 0x7fffffffu
        && _std_sbrk(-(int)(old_size - cbNew)) != (void *)-1)
        return;
    *pnew_size = old_size;
}

}  // extern "C"
