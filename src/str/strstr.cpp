// strstr and strnstr.
#include "search.h"

namespace {

struct Narrow {
    using Char = char;
    static unsigned at(const char *p) { return (unsigned char)*p; }
    static size_t span(const char *p, size_t cchMax) { return __strnlen(p, cchMax); }
    static const char *chr(const char *p, unsigned u) { return _std_strchr(p, (int)u); }
    static const char *mchr(const char *p, unsigned u, size_t cch)
    {
        return (const char *)_std_memchr(p, (int)u, cch);
    }
};

}  // namespace

extern "C" {

char *_std_strstr(const char *psz, const char *pszFind)
{
    return (char *)str::search::find<Narrow>(psz, str::search::kcchUnbounded, pszFind, _std_strlen(pszFind));
}

// Only the first cch bytes of psz, up to its NUL, are searched.
char *strnstr(const char *psz, const char *pszFind, size_t cch)
{
    return (char *)str::search::find<Narrow>(psz, cch, pszFind, _std_strlen(pszFind));
}

}  // extern "C"
