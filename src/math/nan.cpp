// nan, nanf, nanl: the quiet NaN that strtod, strtof and strtold give for
// "NAN(tag)".  The tag is read where it lies, not copied behind "NAN(",
// so a tag of any length costs no stack.
#include "../conv/d2a.h"

extern "C" {
double _std_strtod(const char *s, char **endp);
float _std_strtof(const char *s, char **endp);
long double _std_strtold(const char *s, char **endp);
}

using namespace d2a;

namespace {

// The value for a null tag, computed by the first such call and kept;
// racing first calls store the same bytes.
template <typename T>
struct Cache {
    ULong au[(sizeof(T) + 3) / 4];
    int fSet;

    bool get(T *p) const
    {
        if (!__atomic_load_n(&fSet, __ATOMIC_ACQUIRE))
            return false;
        ULong a[sizeof(au) / 4];
        for (unsigned i = 0; i < sizeof(au) / 4; i++)
            a[i] = __atomic_load_n(&au[i], __ATOMIC_RELAXED);
        __builtin_memcpy(p, a, sizeof(T));
        return true;
    }
    void set(T v)
    {
        ULong a[sizeof(au) / 4] = {};
        __builtin_memcpy(a, &v, sizeof(T));
        for (unsigned i = 0; i < sizeof(au) / 4; i++)
            __atomic_store_n(&au[i], a[i], __ATOMIC_RELAXED);
        __atomic_store_n(&fSet, 1, __ATOMIC_RELEASE);
    }
};

constinit Cache<double> g_cacheD = {};
constinit Cache<float> g_cacheF = {};
constinit Cache<long double> g_cacheL = {};

template <typename T, T (*Parse)(const char *, char **)>
bool cached(const char *pszTag, Cache<T> &cache, T *p)
{
    if (pszTag)
        return false;
    if (!cache.get(p)) {
        *p = Parse("NAN", nullptr);
        cache.set(*p);
    }
    return true;
}

}  // namespace

extern "C" {

double _std_nan(const char *pszTag)
{
    double d;
    if (cached<double, _std_strtod>(pszTag, g_cacheD, &d))
        return d;
    ULong x[2];
    const char *pClose;
    return doubleOf(doubleNaN(nanPayload(pszTag, 52, x, &pClose), x));
}

float _std_nanf(const char *pszTag)
{
    float f;
    if (cached<float, _std_strtof>(pszTag, g_cacheF, &f))
        return f;
    ULong x[1], u;
    const char *pClose;
    __ULtof_D2A(&u, x, kFpiFloat.emax + 1, nanPayload(pszTag, kFpiFloat.nbits, x, &pClose));
    __builtin_memcpy(&f, &u, sizeof(f));
    return f;
}

long double _std_nanl(const char *pszTag)
{
    long double ld;
    if (cached<long double, _std_strtold>(pszTag, g_cacheL, &ld))
        return ld;
    ULong x[2];
    const char *pClose;
    union {
        long double ld;
        unsigned short a[6];
    } u = {};
    __ULtox_D2A(u.a, x, kFpiX87.emax + 1, nanPayload(pszTag, kFpiX87.nbits, x, &pClose));
    return u.ld;
}

}  // extern "C"
