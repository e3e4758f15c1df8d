// strcoll and strxfrm by the current locale's collation weights; a
// multibyte code page takes the branches of collate_mb.cpp.
#include "mbcs.h"

extern "C" {

int _std_strcoll(const char *psz1, const char *psz2)
{
    if (__libc_gLocaleCollate.mbcs)
        return str::mb::collate((const uint8_t *)psz1, (const uint8_t *)psz2);
    const unsigned char *pauchWeight = __libc_gLocaleCollate.auchWeight;
    const uint8_t *pb1 = (const uint8_t *)psz1, *pb2 = (const uint8_t *)psz2;
    for (;; pb1++, pb2++) {
        if (*pb1 == *pb2) {
            if (!*pb1)
                return 0;
            continue;
        }
        // Bytes of equal weight collate alike: the walk goes on past them.
        int iDiff = (int)pauchWeight[*pb1] - (int)pauchWeight[*pb2];
        if (iDiff || !*pb1 || !*pb2)
            return iDiff;
    }
}

// The key is the weight of every byte; room permitting a NUL ends it.  The
// result is the key's full length whatever cb is, so a caller can size a
// buffer from a first call with cb 0.
size_t _std_strxfrm(char *pszDst, const char *pszSrc, size_t cb)
{
    if (__libc_gLocaleCollate.mbcs)
        return str::mb::transform(pszDst, pszSrc, cb);
    const unsigned char *pauchWeight = __libc_gLocaleCollate.auchWeight;
    size_t cch = _std_strlen(pszSrc);
    size_t cchStore = cch < cb ? cch : cb;
    for (size_t i = 0; i < cchStore; i++)
        pszDst[i] = (char)pauchWeight[(uint8_t)pszSrc[i]];
    if (cch < cb)
        pszDst[cch] = '\0';
    return cch;
}

}  // extern "C"
