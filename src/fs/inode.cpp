// Inode and device numbers, and the attributes a new file is created with.
#include "unixattr.h"
#include "spm.h"

#include <stdlib.h>
#include <sys/smutex.h>

namespace {

constexpr auto makeCrcTable()
{
    struct { uint32_t au[256]; } t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t u = i;
        for (int j = 0; j < 8; j++)
            u = (u & 1) ? (u >> 1) ^ 0xedb88320u : u >> 1;
        t.au[i] = u;
    }
    return t;
}
constexpr auto kCrcTable = makeCrcTable();

inline uint32_t crcStep(uint32_t u, unsigned char ch)
{
    return kCrcTable.au[(u ^ ch) & 0xff] ^ (u >> 8);
}

// The seed of the random half of a new file's inode number.
constinit unsigned short s_Seed[3];
constinit bool s_fSeeded;
constinit _smutex s_smtxSeed;

// The text a path's hashes are taken of: behind "X:".
const char *withoutDrive(const char *pszPath)
{
    return pszPath[0] && pszPath[1] == ':' ? pszPath + 2 : pszPath;
}

unsigned devOfPath(char chFirst)
{
    if (chFirst == '/' || chFirst == '\\')
        return 0x5500;
    return 0x5600 + (unsigned char)chFirst;
}

}  // namespace

namespace fs {

uint32_t crc32str(const char *psz)
{
    uint32_t u = 0xffffffffu;
    for (; *psz; psz++)
        u = crcStep(u, (unsigned char)*psz);
    return ~u;
}

unsigned pathDev(const char *pszNativePath)
{
    return devOfPath(upper(pszNativePath[0]));
}

}  // namespace fs

using namespace fs;

extern "C" {

unsigned __libc_back_fsPathCalcInodeAndDev(const char *pszNativePath, unsigned long long *pInode)
{
    // The CRC-32 of the path above, its sdbm hash below, in one pass.
    uint32_t uCrc = 0xffffffffu, uSdbm = 0;
    for (const char *psz = withoutDrive(pszNativePath); *psz; psz++) {
        uCrc = crcStep(uCrc, (unsigned char)*psz);
        uSdbm = (unsigned char)*psz + uSdbm * 65599u;
    }
    *pInode = (unsigned long long)~uCrc << 32 | uSdbm;
    return pathDev(pszNativePath);
}

unsigned __libc_back_fsUnixAttribsInit(__LIBC_FSUNIXATTRIBSCREATEFEA2LIST *pList, const char *pszNativePath,
                                       unsigned fMode)
{
    uint32_t uRandom;
    _smutex_request(&s_smtxSeed);
    if (!s_fSeeded) {
        uint32_t uLo, uHi;
        __asm__ __volatile__("rdtsc" : "=a"(uLo), "=d"(uHi));
        s_Seed[0] = (unsigned short)uLo;
        s_Seed[1] = (unsigned short)(uLo >> 16);
        s_Seed[2] = (unsigned short)uHi;
        s_fSeeded = true;
    }
    uRandom = uint32_t(nrand48(s_Seed));
    _smutex_release(&s_smtxSeed);

    pList->Ino.u64 = (uint64_t)crc32str(withoutDrive(pszNativePath)) << 32 | uRandom;
    pList->Uid.u32 = uint32_t(__libc_spmGetId(__LIBC_SPMID_EUID));
    pList->Gid.u32 = uint32_t(__libc_spmGetId(__LIBC_SPMID_EGID));
    pList->Mode.u32 = fMode;
    return devOfPath(pszNativePath[0]);
}

}  // extern "C"
