// What the user and group lookups share: a lock held for each dispatch
// (their sources keep process-wide state), and the static result of the
// non-reentrant forms, whose buffer doubles as needed up to 1 MB.
#pragma once

#include "libc.h"
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/fmutex.h>

namespace nss {

class Lock {
public:
    explicit Lock(_fmutex *pmtx) : m_pmtx(pmtx) { _fmutex_request(m_pmtx, _FMR_IGNINT); }
    ~Lock() { _fmutex_release(m_pmtx); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    _fmutex *m_pmtx;
};

void *mdata(int i);

// The method data of a dispatch table entry: a small number.
inline void *methodData(int i)
{
    return reinterpret_cast<void *>(__INTPTR_TYPE__(i));
}

// An unsigned decimal id at p (before pEnd): its end, or null when it has
// no digit or does not fit in 32 bits.
inline const char *scanId(const char *p, const char *pEnd, uint32_t *pu)
{
    uint64_t u = 0;
    const char *q = p;
    for (; q < pEnd && *q >= '0' && *q <= '9'; q++)
        if ((u = u * 10 + uint64_t(*q - '0')) > 0xffffffffu)
            return nullptr;
    *pu = uint32_t(u);
    return q > p ? q : nullptr;
}

struct StaticBuf {
    char *pb;
    size_t cb;
};

// Calls fn(buffer, size, &result) with the static buffer, doubling it
// while the answer is ERANGE; sets errno from a non-zero code.
template <typename Rec, typename Fn>
Rec *withStatic(StaticBuf &sb, Fn fn)
{
    constexpr size_t kFirst = 1024, kMax = 1048576;
    if (!sb.pb) {
        if (!(sb.pb = static_cast<char *>(malloc(kFirst))))
            return nullptr;
        sb.cb = kFirst;
    }
    Rec *res;
    int rc;
    while ((rc = fn(sb.pb, sb.cb, &res)) == ERANGE && !res) {
        char *pb = sb.cb * 2 <= kMax ? static_cast<char *>(realloc(sb.pb, sb.cb * 2)) : nullptr;
        if (!pb) {
            free(sb.pb);
            sb.pb = nullptr;
            sb.cb = 0;
            errno = ERANGE;
            return nullptr;
        }
        sb.pb = pb;
        sb.cb *= 2;
    }
    if (rc)
        errno = rc;
    return rc ? nullptr : res;
}

}  // namespace nss
