// The predecessor runtime's name utilities: splitting and building paths,
// extensions, the last component, trailing separators, the switch character.
#include "fs.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace fs {

// Takes path names apart and builds them as text, without looking at the disk. lastComponent and
// extensionDot find a place in the caller's string; _remext cuts there, and _getext, _getext2 and
// _getname return pointers into that string, not copies. _splitpath scans for itself, while
// _makepath and _defext ask _trslash how a text ends. Scans step by whole characters, since the
// second byte of a double-byte character can look like a backslash.
const char *lastComponent(const char *pszPath)
{
    if (!__libc_GLocaleCtype.mbcs) {
        // (no lead bytes: the last separator seen from the end)
        const char *psz = pszPath + strlen(pszPath);
        while (psz > pszPath && !isSep(psz[-1]) && psz[-1] != ':')
            psz--;
        return psz;
    }
    const char *pszName = pszPath;
    for (const char *psz = pszPath; *psz; psz = nextChar(psz))
        if (isSep(*psz) || *psz == ':')
            pszName = psz + 1;
    return pszName;
}

const char *extensionDot(const char *pszPath)
{
    const char *pszName = lastComponent(pszPath);
    const char *pszDot = nullptr;
    // The last dot wins, but one that starts the name does not count: a.tar.gz gives .gz, .profile
    // gives null.
    for (const char *psz = pszName; *psz; psz = nextChar(psz))
        if (*psz == '.' && psz != pszName)
            pszDot = psz;
    return pszDot;
}

}  // namespace fs

using namespace fs;

namespace {

// Copies cch bytes of a part into a buffer of cbDst bytes, cut and ended
// with a NUL as _strncpy does.
void copyPart(char *pszDst, unsigned cbDst, const char *pch, unsigned cch)
{
    if (!pszDst)
        return;
    // cbDst must not be 0, or the subtraction would wrap around.
    if (cch > cbDst - 1)
        cch = cbDst - 1;
    memcpy(pszDst, pch, cch);
    pszDst[cch] = '\0';
}

}  // namespace

extern "C" {

int __swchar(int, int);

// A null output is skipped; the others need 3 bytes for the drive and 256 for each other part.
// C:/dir/a.tar.gz gives C:, /dir/, a.tar and .gz.
void _splitpath(const char *pszPath, char *pszDrive, char *pszDir, char *pszName, char *pszExt)
{
    const char *psz = pszPath ? pszPath : "";
    unsigned cchDrive = 0;
    const char *pszColon = strchr(psz, ':');
    if (pszColon == psz + 1)
        cchDrive = 2;
    copyPart(pszDrive, 3, psz, cchDrive);
    psz += cchDrive;

    const char *pszFile = psz;
    for (const char *pch = psz; *pch; pch = nextChar(pch))
        if (isSep(*pch))
            pszFile = pch + 1;
    copyPart(pszDir, 256, psz, unsigned(pszFile - psz));

    const char *pszDot = nullptr;
    for (const char *pch = pszFile; *pch; pch = nextChar(pch))
        if (*pch == '.' && pch != pszFile)
            pszDot = pch;
    const char *pszEnd = pszFile + strlen(pszFile);
    // Without a dot the name runs to the end and the extension comes out empty.
    if (!pszDot)
        pszDot = pszEnd;
    copyPart(pszName, 256, pszFile, unsigned(pszDot - pszFile));
    copyPart(pszExt, 256, pszDot, unsigned(pszEnd - pszDot));
}

// pszDst needs 260 bytes: longer results are cut at 259 and the NUL. The parts C, dir, a and txt
// give C:dir/a.txt.
void _makepath(char *pszDst, const char *pszDrive, const char *pszDir, const char *pszName, const char *pszExt)
{
    constexpr unsigned kcchMax = 259;
    unsigned off = 0;
    auto put = [&](char ch) {
        if (off < kcchMax)
            pszDst[off++] = ch;
    };
    auto putText = [&](const char *psz) {
        while (*psz && off < kcchMax) {
            // A double-byte character goes whole or not at all.
            if (isDbcsLead(*psz) && psz[1]) {
                if (off + 2 > kcchMax)
                    break;
                pszDst[off++] = *psz++;
            }
            pszDst[off++] = *psz++;
        }
    };
    if (pszDrive && *pszDrive) {
        // Only the first character is used, so "C" and "C:" give the same drive.
        put(*pszDrive);
        put(':');
    }
    if (pszDir && *pszDir) {
        putText(pszDir);
        size_t cchDir = strlen(pszDir);
        // _trslash also accepts a colon at the end, but a directory text ending in one still gets
        // its separator.
        bool fEndsInSep = _trslash(pszDir, cchDir, 0) && pszDir[cchDir - 1] != ':';
        if (!fEndsInSep)
            put(strchr(pszDir, '\\') ? '\\' : '/');
    }
    if (pszName)
        putText(pszName);
    if (pszExt && *pszExt) {
        if (*pszExt != '.')
            put('.');
        putText(pszExt);
    }
    pszDst[off] = '\0';
}

// The buffer must have room for the dot, pszExt and the NUL. pszExt comes without its dot, as one
// is put in front.
void _defext(char *pszPath, const char *pszExt)
{
    if (!pszPath || !*pszPath || !pszExt)
        return;
    // Here a leading dot counts too, unlike in extensionDot, so .profile stays as it is.
    if (strchr(lastComponent(pszPath), '.'))
        return;
    size_t cch = strlen(pszPath);
    if (_trslash(pszPath, cch, 0))
        return;
    pszPath[cch] = '.';
    strcpy(pszPath + cch + 1, pszExt);
}

void _remext(char *pszPath)
{
    if (!pszPath)
        return;
    if (char *pszDot = const_cast<char *>(extensionDot(pszPath)))
        *pszDot = '\0';
}

char *_getext(const char *pszPath)
{
    return pszPath ? const_cast<char *>(extensionDot(pszPath)) : nullptr;
}

char *_getext2(const char *pszPath)
{
    if (!pszPath)
        return const_cast<char *>("");
    const char *pszDot = extensionDot(pszPath);
    // Without an extension the result is the path's end, an empty string, where _getext gives
    // null.
    return const_cast<char *>(pszDot ? pszDot : pszPath + strlen(pszPath));
}

char *_getname(const char *pszPath)
{
    return pszPath ? const_cast<char *>(lastComponent(pszPath)) : nullptr;
}

// Mode 0 asks for a separator or colon at the end, mode 1 for a single separator behind a name: a/
// gives 1, but /, C:/ and a// give 0.
int _trslash(const char *pszText, size_t cch, int iMode)
{
    if (!pszText || (iMode != 0 && iMode != 1))
        return 0;
    // The last character and the one before it, by whole characters.
    const char *pchLast = nullptr, *pchBefore = nullptr;
    for (const char *pch = pszText; pch < pszText + cch && *pch;) {
        pchBefore = pchLast;
        pchLast = pch;
        pch = isDbcsLead(*pch) && pch + 1 < pszText + cch && pch[1] ? pch + 2 : pch + 1;
    }
    if (!pchLast || pchLast != pszText + cch - 1)
        return 0;                           // empty, or ends in a double-byte character
    if (iMode == 0)
        return isSep(*pchLast) || *pchLast == ':';
    return pchBefore && isSep(*pchLast) && !isSep(*pchBefore) && *pchBefore != ':';
}

int _swchar(void)
{
    int i = __swchar(0, 0);
    // A low byte other than 0 gives 0; otherwise the value sits above it, so 0x2f00 gives 0x2f.
    return (i & 0xff) == 0 ? i >> 8 : 0;
}

}  // extern "C"
