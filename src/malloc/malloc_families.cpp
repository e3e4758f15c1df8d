// The high (_h), low (_l) and tiled (_t) allocation families.  They choose
// the heap of new blocks only: any block may be resized or freed by any of
// them.
#include "heap.h"

extern "C" {

void *_hmalloc(size_t size)
{
    return _umalloc(_um_high(), size);
}

void *_hcalloc(size_t count, size_t size)
{
    return _ucalloc(_um_high(), count, size);
}

void *_hrealloc(void *block, size_t size)
{
    if (!block)
        return _hmalloc(size);
    return _um_realloc(block, size, _um_default_align(size), 0);
}

char *_hstrdup(const char *psz)
{
    if (!psz)
        return nullptr;
    size_t cb = strlen(psz) + 1;
    char *pszCopy = (char *)_hmalloc(cb);
    if (pszCopy)
        memcpy(pszCopy, psz, cb);
    return pszCopy;
}

void *_lmalloc(size_t size)
{
    return _umalloc(_um_low(), size);
}

void *_lcalloc(size_t count, size_t size)
{
    return _ucalloc(_um_low(), count, size);
}

void *_lrealloc(void *block, size_t size)
{
    if (!block)
        return _lmalloc(size);
    return _um_realloc(block, size, _um_default_align(size), 0);
}

void *_tmalloc(size_t size)
{
    return _utmalloc(_um_tiled(), size);
}

void *_tcalloc(size_t count, size_t size)
{
    return _utcalloc(_um_tiled(), count, size);
}

void *_trealloc(void *block, size_t size)
{
    _um_tiled();
    if (!block)
        return _tmalloc(size);
    return _um_realloc(block, size, 4, _UMFI_TILED);
}

void _tfree(void *block)
{
    _um_free_maybe_lock(block, 1);
}

int _theapmin(void)
{
    return _uheapmin(_um_tiled());
}

}  // extern "C"
