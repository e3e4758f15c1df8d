// Private header of the multibyte branches of the case-insensitive
// comparison, case mapping and collation functions.  They run when the
// current code set is multibyte: bytes that are characters by themselves
// still go through the locale's tables, everything else through UCS-2 and
// the Unicode services of the locale.
#pragma once

#include "str.h"
#include <HalvornLIBC/locale.h>
#include "../locale/uni.h"

namespace str::mb {

// The class of byte b in a lead-byte table (two bits per byte, the first
// byte of each group of four in the top bits).
inline unsigned byteClass(const unsigned char *pau2Prefixes, uint8_t b)
{
    return (pau2Prefixes[b >> 2] >> (2 * (3 - (b & 3)))) & 3;
}

// Class 1: the byte is a character by itself.
inline bool isSingle(const unsigned char *pau2Prefixes, uint8_t b)
{
    return byteClass(pau2Prefixes, b) == 1;
}

// How far a comparison goes: stricmp reads strings and converts at most
// three bytes a character; strnicmp reads strings within a count; memicmp
// reads bytes within a count, past NULs.
enum class Bound { String, CountedString, Memory };

int compare(const uint8_t *pb1, const uint8_t *pb2, size_t cb, Bound bound);
void mapCase(char *psz, bool fUpper);
int collate(const uint8_t *pb1, const uint8_t *pb2);
size_t transform(char *pszDst, const char *pszSrc, size_t cb);

}  // namespace str::mb
