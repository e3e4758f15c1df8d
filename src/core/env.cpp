// Reading the environment: getenv and the numeric forms.
#include "startup.h"

extern "C" {

constinit char **_std_environ = nullptr;
constinit char **_org_environ = nullptr;

char *_std_getenv(const char *pszName)
{
    if (!pszName || !_std_environ)
        return nullptr;
    unsigned cch = __libc_startup_strlen(pszName);
    for (char **ppsz = _std_environ; *ppsz; ppsz++) {
        const char *psz = *ppsz;
        unsigned i = 0;
        while (i < cch && psz[i] == pszName[i])
            i++;
        if (i == cch && psz[cch] == '=')
            return (char *)psz + cch + 1;
    }
    return nullptr;
}

// A number in base 0, optionally followed by one of K, M, G, T (either
// case) for 2^10, 2^20, 2^30, 2^40.  A value that does not fit in 64 bits
// after the suffix is not a number either.
int _getenv_longlong(const char *pszName, long long *pll)
{
    const char *pszValue = _std_getenv(pszName);
    if (!pszValue)
        return -1;
    char *pszEnd = nullptr;
    long long ll = _std_strtoll(pszValue, &pszEnd, 0);
    if (pszEnd == pszValue)
        return -1;
    if (*pszEnd) {
        unsigned cShift;
        switch (*pszEnd) {
        case 'k': case 'K': cShift = 10; break;
        case 'm': case 'M': cShift = 20; break;
        case 'g': case 'G': cShift = 30; break;
        case 't': case 'T': cShift = 40; break;
        default: return -1;
        }
        if (pszEnd[1])
            return -1;
        if (__builtin_mul_overflow(ll, 1ll << cShift, &ll))
            return -1;
    }
    *pll = ll;
    return 0;
}

int _getenv_long(const char *pszName, long *pl)
{
    long long ll;
    if (_getenv_longlong(pszName, &ll) != 0)
        return -1;
    *pl = (long)ll;
    return 0;
}

int _getenv_int(const char *pszName, int *pi)
{
    long long ll;
    if (_getenv_longlong(pszName, &ll) != 0)
        return -1;
    *pi = (int)ll;
    return 0;
}

}  // extern "C"
