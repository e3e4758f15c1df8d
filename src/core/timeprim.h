// The library's primitive clocks: what their files share.
#pragma once

#include "libc.h"
#include <sys/smutex.h>

namespace timeprim {

// The global information segment, live: every field is read fresh.
inline const volatile GINFOSEG *gis()
{
    return (const volatile GINFOSEG *)OS2_SEL2FLAT(DosGlobalSeg);
}

// Holds a spin mutex for a scope.
class SpinGuard {
public:
    explicit SpinGuard(_smutex &smtx) : m_smtx(smtx) { _smutex_request(&m_smtx); }
    ~SpinGuard() { _smutex_release(&m_smtx); }
    SpinGuard(const SpinGuard &) = delete;
    SpinGuard &operator=(const SpinGuard &) = delete;

private:
    _smutex &m_smtx;
};

}  // namespace timeprim
