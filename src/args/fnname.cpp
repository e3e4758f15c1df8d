// Small tests and conversions of file names.
#include "args.h"

#include <HalvornLIBC/locale.h>

namespace {

inline bool isLetter(char ch)
{
    return (__libc_GLocaleCtype.aufType[(unsigned char)ch] & __CT_ALPHA) != 0;
}

inline bool hasDrive(const char *psz)
{
    return isLetter(psz[0]) && psz[1] == ':';
}

inline bool isLeadByte(unsigned char b)
{
    return __libc_GLocaleCtype.mbcs && ((__libc_GLocaleCtype.au2MBCSPrefixs[b >> 2] >> (2 * (3 - (b & 3)))) & 3) >= 2;
}

}  // namespace

extern "C" {

// The drive letter in upper case, or 0.
char _fngetdrive(const char *pszPath)
{
    if (!hasDrive(pszPath))
        return 0;
    return char(__libc_GLocaleCtype.auchUpper[(unsigned char)pszPath[0]]);
}

int _fnisabs(const char *pszPath)
{
    if (hasDrive(pszPath))
        pszPath += 2;
    return pszPath[0] == '/' || pszPath[0] == '\\';
}

int _fnisrel(const char *pszPath)
{
    return !(pszPath[0] == '/' || pszPath[0] == '\\' || hasDrive(pszPath));
}

// The second byte of a double-byte character is never changed.
char *_fnslashify(char *pszPath)
{
    for (char *pch = pszPath; *pch; pch++) {
        if (isLeadByte((unsigned char)*pch)) {
            if (!*++pch)
                break;
        } else if (*pch == '\\')
            *pch = '/';
    }
    return pszPath;
}

}  // extern "C"
