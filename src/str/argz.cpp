// argz_create, argz_create_sep, argz_count, argz_extract, argz_next and
// argz_stringify.
#include "argz.h"

using namespace argz;

// fInEntry is true while the entry being written still lacks its NUL, so leading, repeated and
// trailing separators write nothing: "::a::b:" split at ':' gives "a\0b\0", 4 bytes. A chSep of 0
// never matches, leaving the string as one entry.
size_t argz::splitInto(char *pchOut, const char *psz, char chSep)
{
    char *pch = pchOut;
    bool fInEntry = false;
    for (; *psz; psz++) {
        if (*psz == chSep) {
            if (fInEntry)
                *pch++ = '\0';
            fInEntry = false;
        } else {
            *pch++ = *psz;
            fInEntry = true;
        }
    }
    if (fInEntry)
        *pch++ = '\0';
    return (size_t)(pch - pchOut);
}

extern "C" {

int __argz_create(char *const *papszArgv, char **ppchArgz, size_t *pcbArgz)
{
    if (!papszArgv)
        return kEINVAL;
    // The first pass measures and the second copies, NULs included: "ab" and "c" take 5 bytes. An
    // empty array gives a null vector of length 0, and on failure the outputs are untouched.
    size_t cb = 0;
    for (char *const *ppsz = papszArgv; *ppsz; ppsz++)
        cb += _std_strlen(*ppsz) + 1;
    char *pchArgz = nullptr;
    if (cb) {
        pchArgz = (char *)_std_malloc(cb);
        if (!pchArgz)
            return kENOMEM;
        char *pch = pchArgz;
        for (char *const *ppsz = papszArgv; *ppsz; ppsz++) {
            size_t cbEntry = _std_strlen(*ppsz) + 1;
            _std_memcpy(pch, *ppsz, cbEntry);
            pch += cbEntry;
        }
    }
    *ppchArgz = pchArgz;
    *pcbArgz = cb;
    return 0;
}

int __argz_create_sep(const char *psz, int chSep, char **ppchArgz, size_t *pcbArgz)
{
    if (!psz)
        return kEINVAL;
    // An upper bound, since dropped separators can leave the vector shorter than its block.
    size_t cbMax = _std_strlen(psz) + 1;
    char *pchArgz = (char *)_std_malloc(cbMax);
    if (!pchArgz)
        return kENOMEM;
    size_t cb = splitInto(pchArgz, psz, (char)chSep);
    // Nothing but separators, or an empty string: an empty vector is null, so the block is
    // released.
    if (!cb) {
        _std_free(pchArgz);
        pchArgz = nullptr;
    }
    *ppchArgz = pchArgz;
    *pcbArgz = cb;
    return 0;
}

// Empty entries count too: the 5 bytes "a\0\0b\0" hold three.
size_t __argz_count(const char *pchArgz, size_t cbArgz)
{
    size_t c = 0;
    const char *pchEnd = pchArgz + cbArgz;
    for (const char *pch = pchArgz; pch && pch < pchEnd; c++) {
        const char *pchNul = (const char *)_std_memchr(pch, 0, (size_t)(pchEnd - pch));
        if (!pchNul)   // a last entry without its NUL still counts
            pchNul = pchEnd;
        pch = pchNul + 1;
    }
    return c;
}

// Stores pointers into the vector, not copies, so they last only as long as its buffer. papszArgv
// needs __argz_count + 1 places, the last for the null.
void __argz_extract(const char *pchArgz, size_t cbArgz, char **papszArgv)
{
    const char *pchEnd = pchArgz + cbArgz;
    for (const char *pch = pchArgz; pch && pch < pchEnd;) {
        *papszArgv++ = (char *)pch;
        const char *pchNul = (const char *)_std_memchr(pch, 0, (size_t)(pchEnd - pch));
        pch = pchNul ? pchNul + 1 : pchEnd;
    }
    *papszArgv = nullptr;
}

char *__argz_next(const char *pchArgz, size_t cbArgz, const char *pszEntry)
{
    if (!pszEntry)
        return cbArgz ? (char *)pchArgz : nullptr;
    if (!inside(pchArgz, cbArgz, pszEntry))
        return nullptr;
    const char *pchNul = (const char *)_std_memchr(pszEntry, 0, (size_t)(pchArgz + cbArgz - pszEntry));
    // Null after the last entry, whether or not it has its NUL.
    if (!pchNul || pchNul + 1 >= pchArgz + cbArgz)
        return nullptr;
    return (char *)pchNul + 1;
}

void __argz_stringify(char *pchArgz, size_t cbArgz, int chSep)
{
    if (!pchArgz || !cbArgz)
        return;
    // The final byte is left alone to end the joined string: "a\0b\0" with ',' becomes "a,b\0".
    char *pchLast = pchArgz + cbArgz - 1;
    for (char *pch = pchArgz; pch < pchLast; pch++)
        if (!*pch)
            *pch = (char)chSep;
}

}  // extern "C"
