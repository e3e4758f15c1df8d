// The pool of big integers shared by all threads, and the digit strings of
// the binary-to-text conversions, which live in pool blocks.
//
// Blocks of classes 0 to 15 come from a small static arena, then from the
// heap, and are never given back: a freed block waits on the free list of
// its class for the next request of that class.  Larger classes are rare
// (only callers outside the library's conversions ask for them) and go
// straight to the heap and back.
#include "d2a.h"
#include <sys/fmutex.h>

extern "C" {
// Lock 0 guards the free lists and the arena, lock 1 the growth of the
// cache of powers of five.  Initialised statically: each semaphore is
// created once, by the first contention.
constinit _fmutex __libc_gdtoa_locks[2] = {
    _FMUTEX_INITIALIZER_EX(0, "gdtoa lock no.0"),
    _FMUTEX_INITIALIZER_EX(0, "gdtoa lock no.1"),
};
}

namespace d2a {

namespace {

constexpr int kMaxListedK = 15;
constexpr unsigned kArenaUnits = 288;     // 2304 bytes

static_assert(sizeof(Bigint) == 24, "a class 0 block is three units");

alignas(8) constinit double g_aArena[kArenaUnits];
constinit unsigned g_iArenaNext = 0;
constinit Bigint *g_apFree[kMaxListedK + 1];

// Units of 8 bytes of a block of class k.
constexpr unsigned unitsOf(int k)
{
    return (24 + 4 * ((1u << k) - 1) + 7) / 8;
}

}  // namespace

PoolLock::PoolLock(int iLock) : m_pmtx(&__libc_gdtoa_locks[iLock])
{
    _fmutex_checked_request(m_pmtx, _FMR_IGNINT);
}

PoolLock::~PoolLock()
{
    _fmutex_checked_release(m_pmtx);
}

[[noreturn]] void bug(const char *pszMsg)
{
    _std_fprintf(__stderrp, "%s\n", pszMsg);
    _std_exit(1);
}

}  // namespace d2a

using namespace d2a;

extern "C" {

Bigint *__Balloc_D2A(int k)
{
    if (k < 0 || k > 28)
        return nullptr;
    Bigint *rv = nullptr;
    if (k <= kMaxListedK) {
        unsigned cUnits = unitsOf(k);
        {
            PoolLock lock(0);
            if ((rv = g_apFree[k]) != nullptr)
                g_apFree[k] = rv->next;
            else if (g_iArenaNext + cUnits <= kArenaUnits) {
                rv = reinterpret_cast<Bigint *>(&g_aArena[g_iArenaNext]);
                g_iArenaNext += cUnits;
            }
        }
        if (!rv)
            rv = static_cast<Bigint *>(_std_malloc(cUnits * 8));
    } else
        rv = static_cast<Bigint *>(_std_malloc(24 + 4 * ((1u << k) - 1)));
    if (!rv)
        return nullptr;
    rv->next = nullptr;
    rv->k = k;
    rv->maxwds = 1 << k;
    rv->sign = rv->wds = 0;
    return rv;
}

void __Bfree_D2A(Bigint *v)
{
    if (!v)
        return;
    if (v->k > kMaxListedK) {
        _std_free(v);
        return;
    }
    PoolLock lock(0);
    v->next = g_apFree[v->k];
    g_apFree[v->k] = v;
}

char *__rv_alloc_D2A(int i)
{
    int k = 0;
    for (unsigned j = 4; 16 + j <= (unsigned)i; j <<= 1)
        k++;
    int *r = reinterpret_cast<int *>(__Balloc_D2A(k));
    if (!r)
        return nullptr;
    *r = k;
    return reinterpret_cast<char *>(r + 1);
}

char *__nrv_alloc_D2A(const char *s, char **rve, int n)
{
    char *rv = __rv_alloc_D2A(n);
    if (!rv)
        return nullptr;
    char *t = __strcp_D2A(rv, s);
    if (rve)
        *rve = t;
    return rv;
}

void __freedtoa(char *s)
{
    if (!s)
        return;
    Bigint *b = reinterpret_cast<Bigint *>(reinterpret_cast<int *>(s) - 1);
    b->k = *reinterpret_cast<int *>(b);
    b->maxwds = 1 << b->k;
    __Bfree_D2A(b);
}

char *__strcp_D2A(char *a, const char *b)
{
    while ((*a = *b++) != '\0')
        a++;
    return a;
}

}  // extern "C"
