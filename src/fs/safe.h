// The high-memory-safe OS/2 calls: what their files share.
//
// OS/2 hands many of its services' arguments to 16-bit code, which reaches
// only the memory below 512 MB.  The wrappers move an argument above the
// line into a block of the low heap (strings and buffers) or into a local
// on the stack (small values; the stack always lies below the line), call
// the service with that, and copy the results back.
#pragma once

#include "libc.h"

#include <string.h>

namespace safe {

constexpr unsigned long kLine512MB = 0x20000000;

inline bool isHigh(const volatile void *pv)
{
    return reinterpret_cast<unsigned long>(pv) >= kLine512MB;
}

// A string or buffer: a low copy when it lies above the line, freed when
// the wrapper returns.  take() is false when the low heap has no room.
class Bounce {
public:
    Bounce() = default;
    Bounce(const Bounce &) = delete;
    Bounce &operator=(const Bounce &) = delete;
    ~Bounce()
    {
        if (m_pvLow)
            _std_free(m_pvLow);
    }

    bool take(const void *pv, unsigned long cb)
    {
        m_pvUser = const_cast<void *>(pv);
        m_cb = cb;
        if (!pv || !isHigh(pv))
            return true;
        // Even an empty buffer gets a low address: the service must see none above the line.
        m_pvLow = _lmalloc(cb ? cb : 1);
        if (!m_pvLow)
            return false;
        memcpy(m_pvLow, pv, cb);
        return true;
    }
    bool takeString(PCSZ psz) { return take(psz, psz && isHigh(psz) ? strlen(psz) + 1 : 0); }

    template <typename T = void>
    T *get() const
    {
        return static_cast<T *>(m_pvLow ? m_pvLow : m_pvUser);
    }
    void copyBack() const
    {
        if (m_pvLow)
            memcpy(m_pvUser, m_pvLow, m_cb);
    }

private:
    void *m_pvUser = nullptr;
    void *m_pvLow = nullptr;
    unsigned long m_cb = 0;
};

// A small value behind an in/out or output pointer, on the stack: always
// (fOnlyHigh false) or only when the pointer lies above the line.  A null
// pointer stays null.  The value goes back to the caller on return.
template <typename T, bool fOnlyHigh = false>
class Local {
public:
    explicit Local(T *p) : m_pUser(p), m_fCopy(p && (!fOnlyHigh || isHigh(p)))
    {
        if (m_fCopy)
            m_val = *p;
    }
    Local(const Local &) = delete;
    Local &operator=(const Local &) = delete;
    ~Local()
    {
        if (m_fCopy)
            *m_pUser = m_val;
    }
    T *get() { return m_fCopy ? &m_val : m_pUser; }

private:
    T *m_pUser;
    bool m_fCopy;
    T m_val{};
};

template <typename T>
using LocalIfHigh = Local<T, true>;

}  // namespace safe
