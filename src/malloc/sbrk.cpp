// The process break: up to 16 heap objects, each reserved whole and
// committed page by page as the break moves through it.
#include "heap.h"

extern "C" {

constinit struct heap_obj _sys_heap_objs[16] = {};
constinit unsigned _sys_heap_obj_count = 0;
constinit struct heap_obj *_sys_top_heap_obj = nullptr;
constinit size_t _sys_heap_size = 0x2000000;
constinit unsigned _sys_uflags = 0;

int _std_fprintf(void *pStream, const char *pszFormat, ...);

}  // extern "C"

namespace {

constexpr unsigned kModelMask = 0xC;
constexpr unsigned kContiguous = 0;
constexpr unsigned kMonotonous = 4;
constexpr unsigned kMaxObjs = 16;
constexpr uintptr_t kPage = 0x1000;

uintptr_t pageUp(uintptr_t u)
{
    return (u + kPage - 1) & ~(kPage - 1);
}

// Reserves cb bytes lying above uLow: a reservation below the bound is
// held while the next one is tried, so the system hands out the next
// higher room.
void *allocAbove(size_t cb, uintptr_t uLow)
{
    void *pv = nullptr;
    if (DosAllocMemEx(&pv, cb, PAG_READ | PAG_WRITE | DOSEX_FLAG_TRACK) != NO_ERROR)
        return nullptr;
    if ((uintptr_t)pv >= uLow)
        return pv;
    void *pvFound = allocAbove(cb, uLow);
    DosFreeMemEx(pv);
    return pvFound;
}

// Reserves an object of cb bytes above uLow, halving the size while that
// fails and the half still holds cbMin bytes.  *pcb is the size reserved.
void *reserveHalving(size_t *pcb, size_t cbMin, uintptr_t uLow)
{
    size_t cb = *pcb;
    void *pv;
    while (!(pv = allocAbove(cb, uLow))) {
        if (cb / 2 < cbMin || cb / 2 == 0)
            return nullptr;
        cb /= 2;
    }
    *pcb = cb;
    return pv;
}

size_t objSize(size_t incr)
{
    size_t cb = _UM_ROUND_UP(incr, (size_t)0x10000);
    if (cb < incr)
        return 0;
    return cb > _sys_heap_size ? cb : _sys_heap_size;
}

}  // namespace

extern "C" {

unsigned _uflags(unsigned mask, unsigned flags)
{
    unsigned uOld = _sys_uflags;
    _sys_uflags = (uOld & ~mask) | (flags & mask);
    return uOld;
}

void *_sys_expand_heap_obj_by(size_t incr)
{
    struct heap_obj *obj = _sys_top_heap_obj;
    uintptr_t uOld = (uintptr_t)obj->brk;
    uintptr_t uNew = uOld + incr;
    if (uNew < uOld || uNew > (uintptr_t)obj->end)
        return nullptr;
    uintptr_t uFrom = pageUp(uOld);
    uintptr_t uTo = pageUp(uNew);
    if (uTo > uFrom && DosSetMem((PVOID)uFrom, uTo - uFrom, PAG_COMMIT | PAG_DEFAULT) != NO_ERROR)
        return nullptr;
    obj->brk = (char *)uNew;
    return (void *)uOld;
}

void *_sys_shrink_heap_obj_by(size_t decr)
{
    struct heap_obj *obj = _sys_top_heap_obj;
    uintptr_t uOld = (uintptr_t)obj->brk;
    uintptr_t uNew = uOld - decr;
    if (uNew > uOld || uNew < (uintptr_t)obj->base)
        return nullptr;
    uintptr_t uFrom = pageUp(uNew);
    uintptr_t uTo = pageUp(uOld);
    if (uTo > uFrom && DosSetMem((PVOID)uFrom, uTo - uFrom, PAG_DECOMMIT) != NO_ERROR)
        return nullptr;
    obj->brk = (char *)uNew;
    return (void *)uOld;
}

void *_sys_expand_heap_by(size_t incr, unsigned sbrk_model)
{
    bool fFirst = false;
    if (!_sys_heap_obj_count) {
        // The first object halves as later ones do: a process whose low
        // address space has no 32 MB left still gets a break.
        size_t cb = objSize(incr);
        size_t cbMin = _UM_ROUND_UP(incr, (size_t)0x10000);
        if (cbMin < 0x10000)
            cbMin = 0x10000;
        void *pv = cb ? reserveHalving(&cb, cbMin, 0) : nullptr;
        if (!pv)
            return nullptr;
        struct heap_obj *obj = &_sys_heap_objs[0];
        obj->base = obj->brk = (char *)pv;
        obj->end = (char *)pv + cb;
        _sys_heap_obj_count = 1;
        _sys_top_heap_obj = obj;
        fFirst = true;
    }
    struct heap_obj *top = _sys_top_heap_obj;
    uintptr_t uBrk = (uintptr_t)top->brk;
    if (uBrk + incr < uBrk) {
        if (fFirst && sbrk_model != kContiguous) {
            DosFreeMemEx(top->base);
            _sys_heap_obj_count = 0;
            _sys_top_heap_obj = nullptr;
        }
        return nullptr;
    }
    if (uBrk + incr > (uintptr_t)top->end) {
        if (sbrk_model == kContiguous || _sys_heap_obj_count >= kMaxObjs)
            return nullptr;
        size_t cb = objSize(incr);
        if (!cb)
            return nullptr;
        uintptr_t uLow = sbrk_model == kMonotonous ? (uintptr_t)top->end : 0;
        void *pv = reserveHalving(&cb, incr, uLow);
        if (!pv)
            return nullptr;
        struct heap_obj *obj = &_sys_heap_objs[_sys_heap_obj_count++];
        obj->base = obj->brk = (char *)pv;
        obj->end = (char *)pv + cb;
        _sys_top_heap_obj = obj;
        void *pvOld = _sys_expand_heap_obj_by(incr);
        if (!pvOld) {
            // Nothing may change on failure: the new object goes again.
            DosFreeMemEx(pv);
            _sys_heap_obj_count--;
            _sys_top_heap_obj = top;
        }
        return pvOld;
    }
    return _sys_expand_heap_obj_by(incr);
}

void *_sys_shrink_heap_to(void *new_brk)
{
    unsigned sbrk_model = _sys_uflags & kModelMask;
    char *pch = (char *)new_brk;
    unsigned i = 0;
    while (i < _sys_heap_obj_count && !(pch >= _sys_heap_objs[i].base && pch <= _sys_heap_objs[i].brk))
        i++;
    if (i == _sys_heap_obj_count)
        return nullptr;
    struct heap_obj *obj = &_sys_heap_objs[i];
    if (obj != _sys_top_heap_obj) {
        if (sbrk_model == kContiguous)
            return nullptr;
        while (_sys_heap_obj_count > i + 1) {
            DosFreeMemEx(_sys_heap_objs[_sys_heap_obj_count - 1].base);
            _sys_heap_obj_count--;
        }
        _sys_top_heap_obj = obj;
    }
    if (pch == obj->base && (i != 0 || sbrk_model != kContiguous)) {
        void *pvOld = obj->brk;
        DosFreeMemEx(obj->base);
        _sys_heap_obj_count--;
        _sys_top_heap_obj = _sys_heap_obj_count ? &_sys_heap_objs[_sys_heap_obj_count - 1] : nullptr;
        return pvOld;
    }
    return _sys_shrink_heap_obj_by((size_t)(obj->brk - pch));
}

void *_sys_shrink_heap_by(size_t decr, unsigned sbrk_model)
{
    struct heap_obj *top = _sys_top_heap_obj;
    if (!top || decr > (size_t)(top->brk - top->base))
        return nullptr;
    // The old break is the top object's: when the new break is also the
    // end of a full object below, the search finds that one first.
    char *pchOld = top->brk;
    return _sys_shrink_heap_to(pchOld - decr) ? pchOld : nullptr;
}

// In sbrk and brk a failure of the heap mutex, taken or released, gives
// -1 and leaves errno alone.
void *_std_sbrk(int incr)
{
    if (_fmutex_request(&_sys_heap_fmutex, _FMR_IGNINT) != 0)
        return (void *)-1;
    unsigned sbrk_model = _sys_uflags & kModelMask;
    void *pv = incr >= 0 ? _sys_expand_heap_by((size_t)incr, sbrk_model)
                         : _sys_shrink_heap_by(0 - (size_t)incr, sbrk_model);
    if (_fmutex_release(&_sys_heap_fmutex) != 0)
        return (void *)-1;
    if (!pv) {
        errno = ENOMEM;
        return (void *)-1;
    }
    return pv;
}

int _std_brk(void *addr)
{
    if (_fmutex_request(&_sys_heap_fmutex, _FMR_IGNINT) != 0)
        return -1;
    struct heap_obj *top = _sys_top_heap_obj;
    char *pch = (char *)addr;
    void *pv;
    if (!top)
        pv = nullptr;
    else if (pch >= top->brk && pch <= top->end)
        pv = _sys_expand_heap_obj_by((size_t)(pch - top->brk));
    else if (pch > top->base && pch < top->brk)
        pv = _sys_shrink_heap_obj_by((size_t)(top->brk - pch));
    else
        pv = _sys_shrink_heap_to(addr);
    if (_fmutex_release(&_sys_heap_fmutex) != 0)
        return -1;
    if (!pv) {
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

void _sys_dump_heap_objs(void *stream)
{
    _std_fprintf(stream, "base     brk      end\n");
    for (unsigned i = 0; i < _sys_heap_obj_count; i++) {
        const struct heap_obj *obj = &_sys_heap_objs[i];
        _std_fprintf(stream, "%.8lx %.8lx %.8lx%s\n", (unsigned long)obj->base, (unsigned long)obj->brk,
                     (unsigned long)obj->end, obj == _sys_top_heap_obj ? " top" : "");
    }
}

}  // extern "C"
