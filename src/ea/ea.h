// Private header of the extended-attribute interface: the descriptor
// record and the layout arithmetic of FEA2, GEA2 and FEA lists.
#pragma once

#include "libc.h"

#include <sys/ea.h>
#include <sys/ead.h>

struct _ead_data {
    int        count;               // EAs held
    int        max_count;           // capacity of index
    int        total_value_size;    // sums over the EAs of the last _ead_read
    int        total_name_len;
    int        buffer_size;         // capacity of buffer
    PFEA2LIST  buffer;              // cbList, then the FEA2 entries
    PFEA2     *index;               // count pointers into buffer
};

namespace ea {

constexpr unsigned kcchNameMax = 255;
constexpr unsigned kcbValueMax = 65535;

// An FEA2 entry with its padding to a multiple of 4.
constexpr unsigned fea2Size(unsigned cbName, unsigned cbValue)
{
    return (cbName + cbValue + 12) & ~3u;
}
// A GEA2 entry with its padding.
constexpr unsigned gea2Size(unsigned cbName)
{
    return (cbName + 9) & ~3u;
}
// A packed FEA entry.
constexpr unsigned feaSize(unsigned cbName, unsigned cbValue)
{
    return cbName + cbValue + 5;
}

inline unsigned char *bytes(PFEA2LIST pList)
{
    return reinterpret_cast<unsigned char *>(pList);
}
inline PFEA2 entryAt(PFEA2LIST pList, unsigned off)
{
    return reinterpret_cast<PFEA2>(bytes(pList) + off);
}
inline unsigned offsetOf(PFEA2LIST pList, const FEA2 *pFea)
{
    return unsigned(reinterpret_cast<const unsigned char *>(pFea) - bytes(pList));
}
inline unsigned char *valueOf(FEA2 *pFea)
{
    return reinterpret_cast<unsigned char *>(pFea->szName) + pFea->cbName + 1;
}

// The number of entries of an FEA2 list of cbList bytes whose entries all
// lie inside it (names ended by their NUL), or -1 when it is malformed.
int fea2Count(const unsigned char *pbList, unsigned cbList);

// The file's EAs by path (pszPath not NULL) or by handle, at the query
// level: 0 or an OS/2 code.
APIRET queryEAs(const char *pszPath, int hFile, EAOP2 *pEaop);

// errno from an OS/2 code, and -1.
inline int fail(APIRET rc)
{
    _ea_set_errno(rc);
    return -1;
}

}  // namespace ea
