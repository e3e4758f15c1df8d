// Private header of the file system: the per-process state, path
// resolution, the Unix attributes and the volume records that its files
// share.
#pragma once

#include "libc.h"

#include <stdint.h>
#include <HalvornLIBC/pathrewrite.h>
#include <HalvornLIBC/locale.h>

namespace fs {

inline bool isSep(char ch)
{
    return ch == '/' || ch == '\\';
}

// A lead byte of a double-byte character of the current code page: the
// lead byte and the non-NUL byte after it are one character, so a second
// byte equal to '\' is no separator.
inline bool isDbcsLead(char ch)
{
    if (!__libc_GLocaleCtype.mbcs)
        return false;
    unsigned char b = (unsigned char)ch;
    return ((__libc_GLocaleCtype.au2MBCSPrefixs[b >> 2] >> (2 * (3 - (b & 3)))) & 3) >= 2;
}

// The character after the one at psz (psz must not point at the NUL).
inline const char *nextChar(const char *psz)
{
    return isDbcsLead(*psz) && psz[1] ? psz + 2 : psz + 1;
}
inline char *nextChar(char *psz)
{
    return const_cast<char *>(nextChar(const_cast<const char *>(psz)));
}

// The end of the component at psz: its separator or the NUL.
inline const char *componentEnd(const char *psz)
{
    if (!__libc_GLocaleCtype.mbcs) {
        while (*psz && !isSep(*psz))
            psz++;
        return psz;
    }
    while (*psz && !isSep(*psz))
        psz = nextChar(psz);
    return psz;
}

// The start of the last component: behind the last '/', '\' or ':'.
const char *lastComponent(const char *pszPath);
// The last dot of the last component unless it is the component's first
// character, or NULL.
const char *extensionDot(const char *pszPath);

}  // namespace fs

#include "backfs.h"

extern "C" {
extern signed char g_achUnixEAsOverrides[26];   // per drive: 1 Unix attributes on, -1 off, 0 as the kind says
extern char __libc_gszExecPath[260];
extern char __libc_gszSystemDrive[3];
extern char __libc_gszSystemRoot[7];
extern char __libc_gszTmpDir[260];
// The drive letter of a path that starts with one, upper-cased, else 0.
char _fngetdrive(const char *pszPath);
}

namespace fs {

// Holds the file-system mutex for a scope; rc is 0 or the negated errno of
// a failed request (then nothing is held).
class FsMutexGuard {
public:
    FsMutexGuard() : rc(__libc_back_fsMutexRequest()) {}
    ~FsMutexGuard()
    {
        if (!rc)
            __libc_back_fsMutexRelease();
    }
    FsMutexGuard(const FsMutexGuard &) = delete;
    FsMutexGuard &operator=(const FsMutexGuard &) = delete;
    const int rc;
};

// The separator of native paths: '/' in the Unix mode, '\' in the no-Unix mode.
inline char sepChar()
{
    return __libc_gfNoUnix ? '\\' : '/';
}

inline char upper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
}

inline bool isLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Whether a rewrite rule ends in a component of this name: only such a
// name may be rewritten otherwise than the directory it is in.
bool rewriteNamed(const char *pszName);

// A front end's answer from its back end's: the result, or -1 with errno.
inline int frontEnd(int rc)
{
    if (rc < 0) {
        *_errno() = -rc;
        return -1;
    }
    return rc;
}

}  // namespace fs
