// wcsspn, wcscspn, wcspbrk, wcsstr and wcstok.
#include "wcs.h"
#include "search.h"

using namespace wcs;

namespace {

// The units of a wide string for the substring search.
struct Wide {
    using Char = wchar_t;
    static unsigned at(const wchar_t *p) { return unit(p); }
    static size_t span(const wchar_t *p, size_t cwMax) { return lengthMax(p, cwMax); }
    static const wchar_t *chr(const wchar_t *p, unsigned u) { return _std_wcschr(p, (wchar_t)u); }
    static const wchar_t *mchr(const wchar_t *p, unsigned u, size_t cw) { return _std_wmemchr(p, (wchar_t)u, cw); }
    static const wchar_t *pair(const wchar_t *p, unsigned u0, unsigned u1)
    {
        for (;; p++) {
            p = _std_wcschr(p, (wchar_t)u0);
            if (!p || !unit(p + 1))
                return nullptr;
            if (unit(p + 1) == u1)
                return p;
        }
    }
};

// A set of units: a bitmap when every member is below 256 (the common case
// of ASCII delimiters), else the set string itself, searched per unit.
class UnitSet {
public:
    explicit UnitSet(const wchar_t *pwszSet) : m_pwszSet(pwszSet)
    {
        for (const wchar_t *pw = pwszSet; unit(pw); pw++) {
            uint16_t u = unit(pw);
            if (u >= 256) {
                m_fBitmap = false;
                return;
            }
            m_au32Bits[u >> 5] |= 1u << (u & 31);
        }
    }
    bool has(uint16_t u) const
    {
        if (m_fBitmap)
            return u < 256 && (m_au32Bits[u >> 5] >> (u & 31)) & 1;
        for (const wchar_t *pw = m_pwszSet; unit(pw); pw++)
            if (unit(pw) == u)
                return true;
        return false;
    }

private:
    const wchar_t *m_pwszSet;
    bool m_fBitmap = true;
    uint32_t m_au32Bits[8] = {};
};

// Units from the start that are (fIn) or are not (!fIn) members of the set.
template <bool fIn>
size_t span(const wchar_t *pwsz, const wchar_t *pwszSet)
{
    const UnitSet set(pwszSet);
    const wchar_t *pw = pwsz;
    for (uint16_t u; (u = unit(pw)) != 0 && set.has(u) == fIn; pw++)
        ;
    return (size_t)(pw - pwsz);
}

}  // namespace

extern "C" {

size_t _std_wcsspn(const wchar_t *pwsz, const wchar_t *pwszSet)
{
    return span<true>(pwsz, pwszSet);
}

size_t _std_wcscspn(const wchar_t *pwsz, const wchar_t *pwszSet)
{
    return span<false>(pwsz, pwszSet);
}

wchar_t *_std_wcspbrk(const wchar_t *pwsz, const wchar_t *pwszSet)
{
    const wchar_t *pw = pwsz + span<false>(pwsz, pwszSet);
    return unit(pw) ? (wchar_t *)pw : nullptr;
}

wchar_t *_std_wcsstr(const wchar_t *pwsz, const wchar_t *pwszSub)
{
    return (wchar_t *)str::search::find<Wide>(pwsz, str::search::kcchUnbounded, pwszSub, _std_wcslen(pwszSub));
}

// The position is kept in *ppwszPos: where the next call with pwsz NULL
// goes on, NULL once the string is used up.
wchar_t *_std_wcstok(wchar_t *pwsz, const wchar_t *pwszDelims, wchar_t **ppwszPos)
{
    if (!pwsz)
        pwsz = *ppwszPos;
    if (!pwsz)
        return nullptr;
    pwsz += _std_wcsspn(pwsz, pwszDelims);
    if (!unit(pwsz)) {
        *ppwszPos = nullptr;
        return nullptr;
    }
    wchar_t *pwEnd = pwsz + _std_wcscspn(pwsz, pwszDelims);
    if (unit(pwEnd))
        setUnit(pwEnd++, 0);
    else
        pwEnd = nullptr;
    *ppwszPos = pwEnd;
    return pwsz;
}

}  // extern "C"
