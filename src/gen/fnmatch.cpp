// fnmatch: file-name patterns in the Unix mode and in the two OS/2 modes,
// which know drive letters, both slashes and OS/2's treatment of dots.
//
// Both matchers go back only to the last "*" when the rest does not
// match, and give that "*" one more character: every other element
// matches a fixed stretch wherever it is tried, so an earlier "*" taking
// more could only move the same work to the right.  The cost is at most
// the pattern's length times the string's, whatever the stars.
#include "libc.h"
#include "../str/mbcs.h"
#include <fnmatch.h>
#include <string.h>

namespace {

const unsigned char *lowerTable()
{
    return __libc_GLocaleCtype.auchLower;
}

// The length of the character at pch: the lead byte's length in the
// locale's map when the bytes it needs are there, else 1.
size_t charLength(const char *pch)
{
    const auto &ctype = __libc_GLocaleCtype;
    if (!ctype.mbcs)
        return 1;
    size_t cb = str::mb::byteClass(ctype.au2MBCSPrefixs, uint8_t(*pch));
    if (cb < 2)
        return 1;
    for (size_t i = 1; i < cb; i++)
        if (!pch[i])
            return 1;
    return cb;
}

bool isSlash(char ch)
{
    return ch == '/' || ch == '\\';
}

bool isLetter(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// A colon anywhere in the text (outside multibyte characters).
bool hasColon(const char *psz)
{
    if (!__libc_GLocaleCtype.mbcs)
        return strchr(psz, ':') != nullptr;
    for (; *psz; psz += charLength(psz))
        if (*psz == ':')
            return true;
    return false;
}

// The multibyte character of the pattern at pchPat (cb bytes) against the
// string at pchStr; the bytes it covers, or 0.
size_t matchUnit(const char *pchPat, size_t cb, const char *pchStr)
{
    for (size_t i = 0; i < cb; i++)
        if (!pchStr[i])
            return 0;
    return memicmp(pchPat, pchStr, cb) == 0 ? cb : 0;
}

bool sameChar(char chPat, char chStr, bool fFold)
{
    if (chPat == chStr)
        return true;
    return fFold && lowerTable()[(unsigned char)chPat] == lowerTable()[(unsigned char)chStr];
}

// ---- The Unix matcher -------------------------------------------------------

struct UnixFlags {
    bool fNoEscape, fPathname, fPeriod, fFold, fLeadingDir;
};

enum class Elem { Fail, Match, Error };

bool isLead(unsigned char uch)
{
    const auto &ctype = __libc_GLocaleCtype;
    return ctype.mbcs && str::mb::byteClass(ctype.au2MBCSPrefixs, uch) >= 2;
}

// One member character of a set, escapes taken.
unsigned char setChar(const char *&pch, const UnixFlags &fl)
{
    if (*pch == '\\' && !fl.fNoEscape && pch[1])
        pch++;
    return (unsigned char)*pch++;
}

// The ']' that ends the set whose members start at pch, or NULL when none
// does (the '[' is then a character of its own).
const char *setEnd(const char *pch, const UnixFlags &fl)
{
    if (*pch == '!' || *pch == '^')
        pch++;
    if (*pch == ']')
        pch++;
    while (*pch && *pch != ']')
        setChar(pch, fl);
    return *pch ? pch : nullptr;
}

// Whether the string's character at pchStr (cbStr bytes) is in the set
// at pch, which setEnd found terminated.
Elem matchSet(const char *pch, const char *pchStr, size_t cbStr, const UnixFlags &fl)
{
    bool fNegate = *pch == '!' || *pch == '^';
    if (fNegate)
        pch++;
    const unsigned char uch = (unsigned char)*pchStr;
    bool fIn = false;
    for (bool fFirst = true; fFirst || *pch != ']'; fFirst = false) {
        unsigned char uLo = setChar(pch, fl), uHi = uLo;
        if (pch[0] == '-' && pch[1] != ']') {
            pch++;
            uHi = setChar(pch, fl);
        }
        if (isLead(uLo) || isLead(uHi))
            return Elem::Error;
        if (cbStr == 1 && uch >= uLo && uch <= uHi)
            fIn = true;
    }
    // A multibyte character is in no set, and so in every negated one.
    return fIn != fNegate ? Elem::Match : Elem::Fail;
}

int matchUnix(const char *pszPat, const char *pszStr, const UnixFlags &fl)
{
    const bool fMb = __libc_GLocaleCtype.mbcs != 0;
    auto len = [fMb](const char *pch) { return fMb ? charLength(pch) : 1; };
    auto atStart = [&](const char *pch) { return pch == pszStr || (fl.fPathname && pch[-1] == '/'); };
    const char *p = pszPat, *s = pszStr;
    // The last star: the pattern behind it, where its stretch ends, and the
    // plain character that must come next (0: none known), so that the
    // stretch can grow straight to the next place where it appears.
    const char *pStar = nullptr, *sStar = nullptr;
    char chAfterStar = 0;
    for (;;) {
        bool fOk = false;
        const char ch = *p;
        switch (ch) {
        case '*':
            while (*p == '*')
                p++;
            // A leading period is matched only by a period written there.
            if (fl.fPeriod && *s == '.' && atStart(s))
                return FNM_NOMATCH;
            if (!*p) {
                // The rest of the name, or of its component.
                if (!fl.fPathname || fl.fLeadingDir || !strchr(s, '/'))
                    return 0;
                return FNM_NOMATCH;
            }
            pStar = p;
            sStar = s;
            chAfterStar = 0;
            // (A '/' that may also meet the name's end is no such character.)
            if (!fMb && !fl.fFold && *p != '?' && *p != '[' && *p != '\\' && !(*p == '/' && fl.fLeadingDir))
                chAfterStar = *p;
            continue;
        case '\0':
            if (!*s || (fl.fLeadingDir && *s == '/'))
                return 0;
            break;
        case '?':
            if (*s && !(fl.fPathname && *s == '/') && !(fl.fPeriod && *s == '.' && atStart(s))) {
                p++;
                s += len(s);
                fOk = true;
            }
            break;
        case '[':
            if (const char *pchEnd = setEnd(p + 1, fl)) {
                if (*s && !(fl.fPathname && *s == '/')) {
                    size_t cbStr = len(s);
                    Elem e = matchSet(p + 1, s, cbStr, fl);
                    if (e == Elem::Error)
                        return _FNM_ERROR;
                    if (e == Elem::Match) {
                        p = pchEnd + 1;
                        s += cbStr;
                        fOk = true;
                    }
                }
            } else if (*s == '[') {         // no set: a '[' of its own
                p++;
                s++;
                fOk = true;
            }
            break;
        case '/':
            if (*s == '/') {
                p++;
                s++;
                fOk = true;
            } else if (!*s && fl.fLeadingDir && !p[1])
                return 0;
            break;
        default: {
            const char *pchLit = p;
            if (ch == '\\' && !fl.fNoEscape) {
                // Only '*' and '?' are escaped; before anything else the
                // backslash is dropped and the next character keeps its
                // meaning.
                if (p[1] != '*' && p[1] != '?') {
                    p++;
                    continue;
                }
                pchLit = p + 1;
            }
            size_t cbPat = len(pchLit);
            if (cbPat > 1) {
                if (size_t cb = matchUnit(pchLit, cbPat, s)) {
                    p = pchLit + cbPat;
                    s += cb;
                    fOk = true;
                }
            } else if (*s && sameChar(*pchLit, *s, fl.fFold)) {
                p = pchLit + 1;
                s++;
                fOk = true;
            }
            break;
        }
        }
        if (fOk)
            continue;
        // Back to the last star, which takes one more character (or as many
        // as it takes to reach the character that must follow it).
        if (!pStar || !*sStar || (fl.fPathname && *sStar == '/'))
            return FNM_NOMATCH;
        sStar += len(sStar);
        if (chAfterStar) {
            while (*sStar && *sStar != chAfterStar && !(fl.fPathname && *sStar == '/'))
                sStar++;
            if (*sStar != chAfterStar)
                return FNM_NOMATCH;
        }
        p = pStar;
        s = sStar;
    }
}

// ---- The OS/2 and DOS component matcher ---------------------------------------

// The component of the pattern at p against the string's component at s:
// true with both moved behind their slash (or to the end); 2 in *piErr
// for a mode that has no component rules.
bool matchComponent(const char *&pRef, const char *&sRef, int iMode, bool fFold, bool fLeadingDir)
{
    const char *p = pRef, *s = sRef;
    // Whether the string's component holds a dot at all.
    bool fDot = false;
    for (const char *pch = s; *pch && !isSlash(*pch); pch += charLength(pch))
        if (*pch == '.')
            fDot = true;
    auto atEnd = [](const char *pch) { return !*pch || isSlash(*pch); };
    const char *pStar = nullptr, *sStar = nullptr;
    for (;;) {
        bool fOk = false;
        char ch = *p;
        if (ch == '*') {
            while (*p == '*')
                p++;
            pStar = p;
            sStar = s;
            continue;
        }
        if (!ch) {
            if (!*s || (fLeadingDir && isSlash(*s))) {
                pRef = p;
                sRef = s;
                return true;
            }
        } else if (isSlash(ch)) {
            if (isSlash(*s)) {
                pRef = p + 1;
                sRef = s + 1;
                return true;
            }
        } else if (ch == '?') {
            p++;
            if (!atEnd(s) && *s != '.')
                s += charLength(s);
            fOk = true;
        } else if (ch == '.') {
            if (*s == '.' || (!fDot && atEnd(s))) {
                p++;
                if (*s == '.')
                    s++;
                fOk = true;
            }
        } else {
            size_t cbPat = charLength(p);
            if (cbPat > 1) {
                if (size_t cb = atEnd(s) ? 0 : matchUnit(p, cbPat, s)) {
                    p += cbPat;
                    s += cb;
                    fOk = true;
                }
            } else if (!atEnd(s) && sameChar(ch, *s, fFold)) {
                p++;
                s++;
                fOk = true;
            }
        }
        if (fOk)
            continue;
        // The last star takes one more character: never the component's
        // end, and in the DOS mode never a dot.
        if (!pStar || atEnd(sStar) || (iMode == 2 && *sStar == '.'))
            return false;
        sStar += charLength(sStar);
        p = pStar;
        s = sStar;
    }
}

int matchOs2(const char *p, const char *s, int iMode, bool fFold, bool fLeadingDir)
{
    if (isSlash(s[0]) && isSlash(s[1])) {
        if (!isSlash(p[0]) || !isSlash(p[1]))
            return FNM_NOMATCH;
        p += 2;
        s += 2;
    }
    while (*p) {
        if (iMode != 1 && iMode != 2)
            return _FNM_ERROR;
        if (!matchComponent(p, s, iMode, fFold, fLeadingDir))
            return FNM_NOMATCH;
    }
    return fLeadingDir || !*s ? 0 : FNM_NOMATCH;
}

}  // namespace

extern "C" int _std_fnmatch(const char *pszPattern, const char *pszString, int fFlags)
{
    if (!pszPattern || !pszString)
        return _FNM_ERROR;
    const bool fFold = (fFlags & FNM_CASEFOLD) != 0;
    // Drive letters must agree, and are then out of the way.
    const bool fDrivePat = isLetter(pszPattern[0]) && pszPattern[1] == ':';
    const bool fDriveStr = isLetter(pszString[0]) && pszString[1] == ':';
    if (fDrivePat || fDriveStr) {
        if (fDrivePat != fDriveStr || !sameChar(pszPattern[0], pszString[0], fFold))
            return FNM_NOMATCH;
        pszPattern += 2;
        pszString += 2;
    }
    if (hasColon(pszPattern) || hasColon(pszString))
        return _FNM_ERROR;

    const int iMode = fFlags & 0x0f;
    if (iMode != 0)
        return matchOs2(pszPattern, pszString, iMode, fFold, (fFlags & FNM_LEADING_DIR) != 0);
    if (pszString[0] == '/' && pszString[1] == '/') {
        for (int i = 0; i < 2; i++) {
            if (pszPattern[0] == '\\' && pszPattern[1] == '/')
                pszPattern++;
            if (*pszPattern != '/')
                return FNM_NOMATCH;
            pszPattern++;
        }
        pszString += 2;
    }
    UnixFlags fl = {(fFlags & FNM_NOESCAPE) != 0, (fFlags & FNM_PATHNAME) != 0, (fFlags & FNM_PERIOD) != 0, fFold,
                    (fFlags & FNM_LEADING_DIR) != 0};
    return matchUnix(pszPattern, pszString, fl);
}
