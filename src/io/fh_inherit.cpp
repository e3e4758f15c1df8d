// Descriptors across spawn: the parent packs its inheritable descriptors
// into bundles, runs of one kind at consecutive numbers; the child's table
// is rebuilt from them.
//
// A bundle is a 4-byte header (type, count 1..255, first descriptor,
// 16 bits) and count entries; the type's low 5 bits are an entry's size,
// so a child skips types it does not know.  Integers are little-endian;
// paths are offsets into the package's string area, whose offset 0 is a
// NUL and means none.
#include "dir.h"

#include <string.h>

namespace fh {

namespace {

// The low 5 bits double as the entry size: 0xf4 & 0x1f is 20, 0xd8 & 0x1f is 24, and both socket
// types give 6. The top 3 bits tell types of equal size apart, so a changed entry layout needs a
// changed type value too.
constexpr unsigned char kTypeFile = 0xf4;       // 20 bytes: files, devices, pipes
constexpr unsigned char kTypeDir = 0xd8;        // 24 bytes: directories
constexpr unsigned char kTypeSocket43 = 0x86;   // 6 bytes: sockets of the older stack
constexpr unsigned char kTypeSocket44 = 0xa6;   // 6 bytes: sockets of the newer stack
constexpr unsigned kcbChunk = 8192;
// A full directory bundle takes 4 + 255 * 24 = 6124 bytes and the end header 4 more, 6128 in all,
// so this much free space covers any bundle without checks inside it.
constexpr unsigned kcbHeadroom = 6152;          // a full bundle of the largest entries, and the end
constexpr unsigned kcbStringStep = 4096;

// Goes through memcpy because fields are not aligned: a bundle of one socket is 10 bytes long, so
// the next header starts at offset 10.
template <typename T>
void put(unsigned char *pb, T v)
{
    memcpy(pb, &v, sizeof(v));
}

// T cannot be deduced from the argument, so each caller names it, and that choice fixes how many
// bytes are read.
template <typename T>
T get(const unsigned char *pb)
{
    T v;
    memcpy(&v, pb, sizeof(v));
    return v;
}

// The bundle type a record is packed as, 0 for a kind that cannot be passed on. A record without
// an operations table counts as a plain file.
unsigned char bundleType(const __LIBC_FILEHANDLE *pFH)
{
    if (!pFH->pOps)
        return kTypeFile;
    switch (pFH->pOps->enmType) {
    case enmFH_File:      return kTypeFile;
    case enmFH_Directory: return kTypeDir;
    case enmFH_Socket43:  return kTypeSocket43;
    case enmFH_Socket44:  return kTypeSocket44;
    default:              return 0;
    }
}

// Stricter than comparing bundle types: a record without operations and one of kind enmFH_File
// both pack as kTypeFile, yet they do not share a run.
bool sameKind(const __LIBC_FILEHANDLE *pA, const __LIBC_FILEHANDLE *pB)
{
    if (!pA->pOps || !pB->pOps)
        return !pA->pOps && !pB->pOps;
    return pA->pOps->enmType == pB->pOps->enmType;
}

bool inheritable(const __LIBC_FILEHANDLE *pFH)
{
    // An empty slot ends a run just as a no-inherit descriptor does; either bit of the mask is
    // enough to exclude a record.
    return pFH && !(pFH->fFlags & __LIBC_FH_NOINHERIT_BOTH);
}

// Appends a path to the string area (capacity: the bytes used rounded up
// to 4 KB): its offset, 0 when it cannot be added.
unsigned addString(char **ppszStrings, __SIZE_TYPE__ *pcbStrings, const char *psz)
{
    __SIZE_TYPE__ cbUsed = *pcbStrings;
    // The first string starts at 1 because offset 0 means "no path". A first path of 4 characters
    // fills bytes 1 to 5 and leaves the count at 6, where the next one starts.
    __SIZE_TYPE__ cbStart = cbUsed ? cbUsed : 1;
    __SIZE_TYPE__ cch = strlen(psz) + 1;
    // An entry has only 3 bytes for the offset, see putCommon.
    if (cbStart + cch > 0xffffff)
        return 0;
    // The capacity is not stored but derived from the bytes used: 6 used means 4096 allocated,
    // 4097 means 8192. This holds only while each growth below rounds up by the same step.
    __SIZE_TYPE__ cbCap = (cbUsed + kcbStringStep - 1) & ~size_t(kcbStringStep - 1);
    if (!*ppszStrings)
        cbCap = 0;
    if (cbStart + cch > cbCap) {
        __SIZE_TYPE__ cbNew = (cbStart + cch + kcbStringStep - 1) & ~size_t(kcbStringStep - 1);
        char *pszNew = static_cast<char *>(_hrealloc(*ppszStrings, cbNew));
        // The caller's pointer and count are still unchanged here, so the strings added earlier
        // stay valid.
        if (!pszNew)
            return 0;
        *ppszStrings = pszNew;
    }
    if (!cbUsed)
        (*ppszStrings)[0] = '\0';
    memcpy(*ppszStrings + cbStart, psz, cch);
    *pcbStrings = cbStart + cch;
    return unsigned(cbStart);
}

// Writes the 20 bytes that file and directory entries share: flags at 0, inode at 4, device at 12,
// path offset at 16 to 18. Byte 19 is cleared, so a directory's flag has to be stored after this
// call.
void putCommon(unsigned char *pb, const __LIBC_FILEHANDLE *pFH, unsigned offPath)
{
    put<unsigned>(pb, pFH->fFlags);
    put<unsigned long long>(pb + 4, pFH->Inode);
    put<unsigned>(pb + 12, pFH->Dev);
    pb[16] = (unsigned char)offPath;
    pb[17] = (unsigned char)(offPath >> 8);
    pb[18] = (unsigned char)(offPath >> 16);
    pb[19] = 0;
}

// Leaves out byte 19, which in a directory entry holds a flag and not the offset's top byte.
unsigned pathOffset(const unsigned char *pb)
{
    return pb[16] | (unsigned(pb[17]) << 8) | (unsigned(pb[18]) << 16);
}

// The common way out once the mutex is held: it frees the bundle buffer but leaves the string
// area, which the caller reaches through its own pointer.
void *packFail(void *pvBuf)
{
    _fmutex_release(&gmtx);
    _std_free(pvBuf);
    return nullptr;
}

}  // namespace

// Rebuilds the records at the same descriptor numbers they had in the parent. It relies on the end
// header to stop, as it is given no length.
void inheritWalk(const unsigned char *pbBundles, const char *pszStrings)
{
    auto path = [pszStrings](const unsigned char *pbEntry) -> const char * {
        unsigned off = pathOffset(pbEntry);
        return off && pszStrings ? pszStrings + off : nullptr;
    };
    const unsigned char *pb = pbBundles;
    for (;;) {
        unsigned char uchType = pb[0];
        unsigned cHandles = pb[1];
        int fhStart = get<unsigned short>(pb + 2);
        if (uchType == 0)
            break;
        unsigned cbEntry = uchType & 0x1f;
        const unsigned char *pbEntry = pb + 4;
        for (unsigned i = 0; i < cHandles; i++, pbEntry += cbEntry) {
            int fh = fhStart + int(i);
            unsigned fFlags = get<unsigned>(pbEntry);
            switch (uchType) {
            case kTypeFile: {
                __LIBC_PFILEHANDLE pFH;
                if (__libc_FHAllocate(fh, fFlags, sizeof(__LIBC_FILEHANDLE), nullptr, &pFH, nullptr) != 0)
                    __libc_Back_panic(0, nullptr, "Failed to allocated inherited file handle! iFH=%d\n", fh);
                pFH->Inode = get<unsigned long long>(pbEntry + 4);
                pFH->Dev = get<unsigned>(pbEntry + 12);
                pFH->pFsInfo = __libc_back_fsInfoObjByDev(pFH->Dev);
                // The path is duplicated because the string area belongs to the package, which
                // __libc_fhInit releases right after the walk.
                if (const char *pszPath = path(pbEntry))
                    pFH->pszNativePath = _hstrdup(pszPath);
                break;
            }
            case kTypeDir: {
                const char *pszPath = path(pbEntry);
                // Byte 19 bit 0 and the word at 20 are the two fields a directory entry has beyond
                // the common ones.
                int rc = __libc_back_dirInherit(fh, pszPath ? pszPath : "", pbEntry[19] & 1, fFlags,
                                                get<unsigned long long>(pbEntry + 4), get<unsigned>(pbEntry + 12),
                                                get<unsigned>(pbEntry + 20));
                if (rc)
                    __libc_Back_panic(0, nullptr,
                                      "Failed to allocated inherited directory handle! rc=%d iFH=%d path=%s\n", rc,
                                      fh, pszPath ? pszPath : "");
                break;
            }
            case kTypeSocket44:
            case kTypeSocket43: {
                int iSocket = get<unsigned short>(pbEntry + 4);
                int rc = uchType == kTypeSocket44
                             ? __libc_TcpipAllocFHEx44(fh, iSocket, fFlags, 0, nullptr, nullptr)
                             : __libc_TcpipAllocFHEx43(fh, iSocket, fFlags, 0, nullptr, nullptr);
                if (rc)
                    __libc_Back_panic(0, nullptr,
                                      uchType == kTypeSocket44
                                          ? "Failed to allocated inherited socket (4.4) handle! rc=%d iFH=%d iSocket=%d\n"
                                          : "Failed to allocated inherited socket (4.3) handle! rc=%d iFH=%d iSocket=%d\n",
                                      rc, fh, iSocket);
                break;
            }
            default:
                break;                      // a kind this runtime does not know: skipped by its size
            }
        }
        // Uses the size from the type byte, so the step is right for unknown types as well: 3
        // entries of 20 bytes move it by 64.
        pb += 4 + cHandles * cbEntry;
    }
}

}  // namespace fh

using namespace fh;

extern "C" {

// On success the table's mutex stays held, so the table cannot change under its other users until
// the caller ends with __libc_fhInheritDone. On failure the result is NULL and the mutex is not
// held, so that call must not follow.
void *__libc_fhInheritPack(__SIZE_TYPE__ *pcb, char **ppszStrings, __SIZE_TYPE__ *pcbStrings)
{
    __SIZE_TYPE__ cbBuf = kcbChunk;
    auto pbBuf = static_cast<unsigned char *>(_hmalloc(cbBuf));
    if (!pbBuf)
        return nullptr;
    if (unsigned rc = _fmutex_request(&gmtx, _FMR_IGNINT)) {
        _std_free(pbBuf);
        *_errno() = int(__libc_native2errno(rc));
        return nullptr;
    }

    __SIZE_TYPE__ off = 0;
    unsigned fh = 0;
    while (fh < gcFHs) {
        __LIBC_PFILEHANDLE pFH = gpapFHs[fh];
        if (!inheritable(pFH)) {
            fh++;
            continue;
        }
        unsigned char uchType = bundleType(pFH);
        if (!uchType) {
            // An operations table of a kind with no bundle: it and its run are left behind.
            while (++fh < gcFHs && inheritable(gpapFHs[fh]) && sameKind(gpapFHs[fh], pFH))
                ;
            continue;
        }
        // Checked once per bundle, before any pointer into the buffer is formed, since growing may
        // move it. One chunk of 8192 exceeds the headroom, so a single step is enough.
        if (cbBuf - off < kcbHeadroom) {
            auto pbNew = static_cast<unsigned char *>(_hrealloc(pbBuf, cbBuf + kcbChunk));
            if (!pbNew)
                return packFail(pbBuf);
            pbBuf = pbNew;
            cbBuf += kcbChunk;
        }
        unsigned char *pbHdr = pbBuf + off;
        unsigned char *pbEntry = pbHdr + 4;
        unsigned cbEntry = uchType & 0x1f;
        unsigned cHandles = 0;
        // With files at 0 to 2, a socket at 3, nothing at 4 and a file at 5, the loop makes three
        // bundles: first 0 count 3, first 3 count 1, first 5 count 1.
        unsigned fhStart = fh;
        do {
            __LIBC_PFILEHANDLE p = gpapFHs[fh];
            switch (uchType) {
            case kTypeFile: {
                // A file whose path cannot be added is still passed on, with offset 0 for no path.
                unsigned offPath = p->pszNativePath ? addString(ppszStrings, pcbStrings, p->pszNativePath) : 0;
                putCommon(pbEntry, p, offPath);
                break;
            }
            case kTypeDir: {
                auto pDir = reinterpret_cast<__LIBC_PFHDIR>(p);
                unsigned offPath = p->pszNativePath ? addString(ppszStrings, pcbStrings, p->pszNativePath) : 0;
                // Unlike a file, a directory is not passed on without its path: the whole pack
                // fails.
                if (!offPath)
                    return packFail(pbBuf);
                putCommon(pbEntry, p, offPath);
                pbEntry[19] = pDir->fInUnixTree ? 1 : 0;
                put<unsigned>(pbEntry + 20, pDir->uCurEntry);
                break;
            }
            default:
                put<unsigned>(pbEntry, p->fFlags);
                put<unsigned short>(pbEntry + 4,
                                    (unsigned short)reinterpret_cast<__LIBC_PSOCKETHANDLE>(p)->iSocket);
                break;
            }
            pbEntry += cbEntry;
            cHandles++;
            // The count has one byte in the header, so a run of 300 files becomes bundles of 255
            // and 45. Each record is compared with the run's first.
            fh++;
        } while (cHandles < 255 && fh < gcFHs && inheritable(gpapFHs[fh]) && sameKind(gpapFHs[fh], pFH));
        // The header is filled in last because the count is known only now.
        pbHdr[0] = uchType;
        pbHdr[1] = (unsigned char)cHandles;
        put<unsigned short>(pbHdr + 2, (unsigned short)fhStart);
        off = size_t(pbEntry - pbBuf);
    }
    // Type 0 ends the walk. The headroom check leaves space for these 4 bytes and for rounding the
    // size up: one socket bundle gives 10 + 4 = 14, reported as 16.
    pbBuf[off] = 0;
    pbBuf[off + 1] = 0;
    put<unsigned short>(pbBuf + off + 2, 0xffff);
    *pcb = (off + 4 + 3) & ~size_t(3);
    return pbBuf;
}

// Second half of a successful __libc_fhInheritPack: it only lets the table go, and the buffer and
// strings remain the caller's.
void __libc_fhInheritDone(void)
{
    _fmutex_release(&gmtx);
}

}  // extern "C"
