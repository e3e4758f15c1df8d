// basename and dirname: purely textual, with drive letters, both
// separators and double-byte characters.  Each keeps its result in a
// static buffer of its own, valid until its next call.
#include "fs.h"

#include <errno.h>
#include <string.h>

using namespace fs;

namespace {

constexpr unsigned kcbResult = 260;

// Where the last component of a path lies, trailing separators ignored.
struct LastComponent {
    unsigned offStart;      // its first character
    unsigned offEnd;        // behind its last character; 0 when the path is separators only
    unsigned offSepRun;     // the first of the separators in front of it (== offStart when none)
};

LastComponent scan(const char *pszPath)
{
    LastComponent lc = {0, 0, 0};
    unsigned offRun = 0;
    bool fPrevSep = true;
    for (const char *psz = pszPath; *psz;) {
        const char *pszNext = nextChar(psz);
        unsigned off = unsigned(psz - pszPath);
        if (pszNext == psz + 1 && isSep(*psz)) {
            if (!fPrevSep)
                offRun = off;
            fPrevSep = true;
        } else {
            if (fPrevSep) {
                lc.offStart = off;
                lc.offSepRun = off == 0 ? 0 : offRun;
            }
            lc.offEnd = unsigned(pszNext - pszPath);
            fPrevSep = false;
        }
        psz = pszNext;
    }
    return lc;
}

bool hasDrive(const char *pszPath)
{
    return pszPath[0] && !isDbcsLead(pszPath[0]) && pszPath[1] == ':';
}

char *result(char *pszBuf, const char *pch, unsigned cch)
{
    if (cch >= kcbResult) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    memcpy(pszBuf, pch, cch);
    pszBuf[cch] = '\0';
    return pszBuf;
}

char *resultUpTo3(char *pszBuf, const char *pszPath)
{
    return result(pszBuf, pszPath, unsigned(strnlen(pszPath, 3)));
}

// The answers basename and dirname share: "." for nothing, "/" for
// separators only, a bare drive as it stands; NULL when the path has a
// component to take apart (then lc and fDrive describe it).
char *sharedAnswer(char *pszBuf, const char *pszPath, LastComponent &lc, bool &fDrive)
{
    if (!pszPath || !*pszPath)
        return result(pszBuf, ".", 1);
    lc = scan(pszPath);
    if (!lc.offEnd)
        return result(pszBuf, "/", 1);
    fDrive = hasDrive(pszPath);
    if (fDrive && lc.offEnd == 2)
        return resultUpTo3(pszBuf, pszPath);
    return nullptr;
}

}  // namespace

extern "C" {

char *_std_basename(const char *pszPath)
{
    static char s_szBuf[kcbResult];
    LastComponent lc;
    bool fDrive;
    if (char *psz = sharedAnswer(s_szBuf, pszPath, lc, fDrive))
        return psz;
    if (fDrive && lc.offStart == 0)
        lc.offStart = 2;
    return result(s_szBuf, pszPath + lc.offStart, lc.offEnd - lc.offStart);
}

char *_std_dirname(const char *pszPath)
{
    static char s_szBuf[kcbResult];
    LastComponent lc;
    bool fDrive;
    if (char *psz = sharedAnswer(s_szBuf, pszPath, lc, fDrive))
        return psz;
    if (fDrive && lc.offStart == 0)
        return result(s_szBuf, pszPath, 2);             // C:x gives C:
    if (lc.offStart == 0)
        return result(s_szBuf, ".", 1);
    if (fDrive && lc.offSepRun == 2)
        return result(s_szBuf, pszPath, 3);             // C:/x keeps C:/
    if (lc.offSepRun == 0)
        return result(s_szBuf, "/", 1);
    return result(s_szBuf, pszPath, lc.offSepRun);
}

}  // extern "C"
