// Private header of the argz vectors: NUL-terminated strings back to back
// in one malloc'ed buffer, given as the buffer and its length in bytes.
#pragma once

#include "str.h"

extern "C" {
char *_std_strstr(const char *psz, const char *pszFind);
int   __argz_append(char **ppchArgz, size_t *pcbArgz, const char *pchBuf, size_t cbBuf);
int   __argz_add(char **ppchArgz, size_t *pcbArgz, const char *psz);
}

namespace argz {

constexpr int kENOMEM = 12;
constexpr int kEINVAL = 22;

// True when pch points into the vector.
inline bool inside(const char *pchArgz, size_t cbArgz, const char *pch)
{
    return pchArgz && pch >= pchArgz && pch < pchArgz + cbArgz;
}

// The bytes of the entries of psz split at chSep, each with a NUL, empty
// entries dropped, written to pchOut (room for strlen(psz) + 1 bytes).
// Returns the count of bytes written.
size_t splitInto(char *pchOut, const char *psz, char chSep);

}  // namespace argz
