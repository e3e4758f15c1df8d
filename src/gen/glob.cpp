// glob: path-name expansion.  Patterns are arrays of 64-bit characters,
// the wide character in the low word and marks above it: a character a
// backslash protects, and the wildcards and set brackets, which only a
// pattern's own unprotected characters become.
#include "libc.h"
#include <pwd.h>
#include <dirent.h>
#include <errno.h>
#include <glob.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>
#include "../locale/locale_impl.h"

namespace {

typedef uint64_t Char;
constexpr Char kProtect = Char(0x40) << 32;
constexpr Char kMeta = Char(0x80) << 32;
constexpr Char kValue = 0xffffffffu;

constexpr Char meta(char ch)
{
    return Char(uint8_t(ch)) | kMeta;
}
constexpr Char M_ALL = meta('*'), M_ONE = meta('?'), M_SET = meta('['), M_NOT = meta('!'), M_RNG = meta('-'),
               M_END = meta(']');

// A plain character of the pattern: neither protected nor a mark.
constexpr bool plain(Char c, char ch)
{
    return c == Char(uint8_t(ch));
}

constexpr uint32_t valueOf(Char c)
{
    return uint32_t(c & kValue);
}

// Paths and patterns are at most this many characters with their end.
constexpr int kMaxPath = 260;
constexpr size_t kDefaultLimit = 32736;
// Bytes of a path as text: up to two for each character.
constexpr size_t kMaxText = 2 * kMaxPath;

struct Glob {
    glob_t *pglob;
    int   (*pfnErr)(const char *, int);
    size_t  cLimit;         // 0: no limit
    size_t  cAdded;         // paths this call added
    size_t  cSlots;         // slots of gl_pathv, as far as this call knows
};

// In the "C" locale a byte is the character of its number both ways: the
// conversions below then answer as its functions would, without a call
// through the locale's table for every byte of every name.
bool bytesAreChars()
{
    const __libc_localeCTypeFuncs &f = __libc_GLocaleCtype.CtypeFuncs;
    return f.pfnmbrtowc == __libc_localeNone_mbrtowc && f.pfnwcrtomb == __libc_localeNone_wcrtomb;
}

// Text to characters: cbText bytes from psz into pOut (kMaxPath room);
// with fEscape a backslash protects the next character (a last one stands
// for itself).  With fLenient an invalid byte is taken as it is, else the
// text is refused (GLOB_NOMATCH); GLOB_ABORTED when it is too long.
int toChars(const char *psz, size_t cbText, bool fEscape, bool fLenient, Char kMark, Char *pOut, Char *pOutEnd,
            Char **ppEnd)
{
    mbstate_t st = {};
    if (!fEscape && fLenient && bytesAreChars()) {
        // (each byte is its character, a directory's names take this way)
        if (size_t(pOutEnd - pOut) <= cbText)
            return GLOB_ABORTED;
        for (size_t i = 0; i < cbText; i++)
            pOut[i] = Char(uint8_t(psz[i])) | kMark;
        pOut[cbText] = 0;
        *ppEnd = pOut + cbText;
        return 0;
    }
    const char *pchEnd = psz + cbText;
    while (psz < pchEnd) {
        Char mark = kMark;
        if (fEscape && *psz == '\\' && psz + 1 < pchEnd) {
            psz++;
            mark = kProtect;
        }
        wchar_t wc;
        size_t cb = mbrtowc(&wc, psz, size_t(pchEnd - psz), &st);
        if (cb == size_t(-1) || cb == size_t(-2) || cb == 0) {
            if (!fLenient)
                return GLOB_NOMATCH;
            wc = wchar_t((unsigned char)*psz);
            cb = 1;
            st = mbstate_t();
        }
        if (pOut >= pOutEnd)
            return GLOB_ABORTED;
        *pOut++ = Char(uint16_t(wc)) | mark;
        psz += cb;
    }
    if (pOut >= pOutEnd)
        return GLOB_ABORTED;
    *pOut = 0;
    *ppEnd = pOut;
    return 0;
}

// Characters back to text (the marks dropped); with fEscape a protected
// character gets its backslash again.  false when the text does not fit.
bool toText(const Char *p, char *psz, size_t cb, bool fEscape = false)
{
    mbstate_t st = {};
    const bool fBytes = bytesAreChars();
    char *pch = psz, *pchEnd = psz + cb;
    for (; *p; p++) {
        char ach[8];
        size_t cbChar = 0;
        if (fEscape && (*p & kProtect))
            ach[cbChar++] = '\\';
        size_t cb;
        if (fBytes && valueOf(*p) <= 0xff)
            ach[cbChar] = char(valueOf(*p)), cb = 1;
        else
            cb = wcrtomb(ach + cbChar, wchar_t(valueOf(*p)), &st);
        if (cb == size_t(-1)) {
            ach[cbChar] = char(valueOf(*p));
            cb = 1;
            st = mbstate_t();
        }
        cbChar += cb;
        if (size_t(pchEnd - pch) <= cbChar)
            return false;
        memcpy(pch, ach, cbChar);
        pch += cbChar;
    }
    if (pch >= pchEnd)
        return false;
    *pch = '\0';
    return true;
}

// ---- Matching one component ----------------------------------------------------

bool inRange(uint32_t k, uint32_t lo, uint32_t hi)
{
    if (k < 256 && lo < 256 && hi < 256)
        return __collate_range_cmp(int(lo), int(k)) <= 0 && __collate_range_cmp(int(k), int(hi)) <= 0;
    return lo <= k && k <= hi;
}

// The name against the compiled component [pat, patEnd).  A mismatch goes
// back only to the last '*', which takes one more character: every other
// element takes exactly one, so no earlier '*' could do better.
bool match(const Char *name, const Char *pat, const Char *patEnd)
{
    const Char *patStar = nullptr, *nameStar = nullptr;
    for (;;) {
        bool fOk = false;
        if (pat == patEnd) {
            if (!*name)
                return true;
        } else if (*pat == M_ALL) {
            while (pat < patEnd && *pat == M_ALL)
                pat++;
            if (pat == patEnd)
                return true;
            patStar = pat;
            nameStar = name;
            continue;
        } else if (*name) {
            const uint32_t k = valueOf(*name);
            if (*pat == M_ONE) {
                pat++;
                fOk = true;
            } else if (*pat == M_SET) {
                const Char *p = pat + 1;
                bool fNegate = *p == M_NOT, fIn = false;
                if (fNegate)
                    p++;
                for (Char c; (c = *p++) != M_END;) {
                    if (*p == M_RNG) {
                        fIn |= inRange(k, valueOf(c), valueOf(p[1]));
                        p += 2;
                    } else
                        fIn |= valueOf(c) == k;
                }
                if (fIn != fNegate) {
                    pat = p;
                    fOk = true;
                }
            } else if (valueOf(*pat) == k) {
                pat++;
                fOk = true;
            }
        }
        if (fOk) {
            name++;
            continue;
        }
        if (!patStar || !*nameStar)
            return false;
        name = ++nameStar;
        pat = patStar;
    }
}

// ---- Adding paths ---------------------------------------------------------------

void freePaths(glob_t *pglob)
{
    if (!pglob->gl_pathv)
        return;
    for (size_t i = 0; i < pglob->gl_pathc; i++)
        free(pglob->gl_pathv[pglob->gl_offs + i]);
    free(pglob->gl_pathv);
    pglob->gl_pathv = nullptr;
}

int addText(Glob &g, char *pszPath)
{
    glob_t *pglob = g.pglob;
    if (g.cLimit && g.cAdded >= g.cLimit) {
        free(pszPath);
        errno = 0;
        return GLOB_NOSPACE;
    }
    // The offset slots, the paths, the new one and the NULL.
    size_t cNeeded = pglob->gl_offs + pglob->gl_pathc + 2;
    if (cNeeded < pglob->gl_pathc || cNeeded > SIZE_MAX / sizeof(char *)) {
        free(pszPath);
        return GLOB_NOSPACE;
    }
    if (!pglob->gl_pathv || cNeeded > g.cSlots) {
        size_t cSlots = cNeeded < SIZE_MAX / sizeof(char *) / 2 ? cNeeded * 2 : cNeeded;
        bool fFirst = !pglob->gl_pathv;
        char **papsz = static_cast<char **>(realloc(pglob->gl_pathv, cSlots * sizeof(char *)));
        if (!papsz) {
            free(pszPath);
            freePaths(pglob);
            pglob->gl_pathc = 0;
            return GLOB_NOSPACE;
        }
        if (fFirst)
            for (size_t i = 0; i < pglob->gl_offs; i++)
                papsz[i] = nullptr;
        pglob->gl_pathv = papsz;
        g.cSlots = cSlots;
    }
    pglob->gl_pathv[pglob->gl_offs + pglob->gl_pathc++] = pszPath;
    pglob->gl_pathv[pglob->gl_offs + pglob->gl_pathc] = nullptr;
    g.cAdded++;
    return 0;
}

int addCopy(Glob &g, const char *pszPath)
{
    char *psz = strdup(pszPath);
    if (!psz)
        return GLOB_NOSPACE;
    return addText(g, psz);
}

int addChars(Glob &g, const Char *pPath, bool fEscape = false)
{
    char ach[2 * kMaxText];
    if (!toText(pPath, ach, sizeof(ach), fEscape))
        return GLOB_ABORTED;
    return addCopy(g, ach);
}

// ---- The walk -------------------------------------------------------------------

int lstatOf(const Glob &g, const char *psz, struct stat *pst)
{
    return (g.pglob->gl_flags & GLOB_ALTDIRFUNC) ? g.pglob->gl_lstat(psz, pst) : lstat(psz, pst);
}

int statOf(const Glob &g, const char *psz, struct stat *pst)
{
    return (g.pglob->gl_flags & GLOB_ALTDIRFUNC) ? g.pglob->gl_stat(psz, pst) : stat(psz, pst);
}

// What a directory read already knows of the entry the path ends in.
enum class Known { Nothing, Exists, Directory };

// pszText: the path's text when the caller has it at hand.
int walk(Glob &g, Char *pPath, Char *pPathEnd, const Char *pat, Known known = Known::Nothing,
         const char *pszText = nullptr);

// Reads the directory pPath names and goes on with every entry that the
// component [pat, patEnd) matches.
int readDirectory(Glob &g, Char *pPath, Char *pPathEnd, const Char *pat, const Char *patEnd)
{
    glob_t *pglob = g.pglob;
    const bool fAlt = (pglob->gl_flags & GLOB_ALTDIRFUNC) != 0;
    char achDir[kMaxText];
    *pPathEnd = 0;
    if (!toText(pPath, achDir, sizeof(achDir)))
        return GLOB_ABORTED;
    const char *pszDir = achDir[0] ? achDir : ".";
    void *pvDir = fAlt ? pglob->gl_opendir(pszDir) : opendir(pszDir);
    if (!pvDir) {
        if ((g.pfnErr && g.pfnErr(pszDir, errno)) || (pglob->gl_flags & GLOB_ERR))
            return GLOB_ABORTED;
        return 0;
    }
    // Names starting with a dot only for a component starting with one.
    const bool fDotOk = valueOf(*pat) == '.' && !(*pat & kMeta);
    const Char *pPathLimit = pPath + kMaxPath;
    // The last component's paths as text: the directory's text and the
    // name, when a byte is its character (what converting them back makes).
    const bool fText = !*patEnd && bytesAreChars();
    const size_t cchDir = strlen(achDir);
    char achPath[kMaxText];
    memcpy(achPath, achDir, cchDir);
    int rc = 0;
    while (struct dirent *pEnt = fAlt ? pglob->gl_readdir(pvDir) : readdir(static_cast<DIR *>(pvDir))) {
        if (pEnt->d_name[0] == '.' && !fDotOk)
            continue;
        Char *pNameEnd;
        const size_t cchName = strlen(pEnt->d_name);
        rc = toChars(pEnt->d_name, cchName, false, true, 0, pPathEnd, const_cast<Char *>(pPathLimit), &pNameEnd);
        if (rc)
            break;
        if (!match(pPathEnd, pat, patEnd))
            continue;
        // An entry the directory listed exists; whether it is a directory
        // the listing tells too, unless it is a link.  (The directory
        // functions of the caller are asked as always.)
        Known known = Known::Nothing;
        if (!fAlt)
            known = pEnt->d_type == DT_DIR ? Known::Directory
                  : pEnt->d_type == DT_REG ? Known::Exists : Known::Nothing;
        const char *pszText = nullptr;
        if (fText) {
            if (cchDir + cchName < sizeof(achPath)) {
                memcpy(achPath + cchDir, pEnt->d_name, cchName + 1);
                pszText = achPath;
            }
        }
        if ((rc = walk(g, pPath, pNameEnd, patEnd, known, pszText)) != 0)
            break;
    }
    if (fAlt)
        pglob->gl_closedir(pvDir);
    else
        closedir(static_cast<DIR *>(pvDir));
    return rc;
}

// Components without wildcards are copied; the first one with them is
// read from its directory.  At the end of the pattern the path must exist.
int walk(Glob &g, Char *pPath, Char *pPathEnd, const Char *pat, Known known, const char *pszText)
{
    Char *const pPathLimit = pPath + kMaxPath - 1;
    for (;;) {
        if (!*pat) {
            char achOwn[kMaxText];
            struct stat st;
            *pPathEnd = 0;
            if (!pszText && !toText(pPath, achOwn, sizeof(achOwn)))
                return GLOB_ABORTED;
            const char *ach = pszText ? pszText : achOwn;
            const bool fMark = (g.pglob->gl_flags & GLOB_MARK) && pPathEnd > pPath && !plain(pPathEnd[-1], '/');
            bool fDir = known == Known::Directory;
            if (known == Known::Nothing) {
                if (lstatOf(g, ach, &st) != 0)
                    return 0;
                fDir = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && statOf(g, ach, &st) == 0 && S_ISDIR(st.st_mode));
            }
            if (fMark && fDir) {
                if (pPathEnd >= pPathLimit)
                    return GLOB_ABORTED;
                *pPathEnd++ = '/';
                *pPathEnd = 0;
                g.pglob->gl_matchc++;
                return addChars(g, pPath);
            }
            g.pglob->gl_matchc++;
            return addCopy(g, ach);         // (the path's text as it stands)
        }
        const Char *p = pat;
        Char *q = pPathEnd;
        bool fMeta = false;
        for (; *p && !plain(*p, '/'); p++) {
            fMeta |= (*p & kMeta) != 0;
            if (q >= pPathLimit)
                return GLOB_ABORTED;
            *q++ = *p;
        }
        if (fMeta)
            return readDirectory(g, pPath, pPathEnd, pat, p);
        // What the listing told is of another path now (a directory stays
        // one behind a slash).
        if (p != pat || known != Known::Directory)
            known = Known::Nothing;
        for (; plain(*p, '/'); p++) {
            if (q >= pPathLimit)
                return GLOB_ABORTED;
            *q++ = *p;
        }
        pPathEnd = q;
        pat = p;
    }
}

// ---- One pattern ------------------------------------------------------------------

// A leading "~" or "~user" becomes the home directory, taken literally:
// 0, kNoHome when there is none (the pattern stays as it is), or
// GLOB_ABORTED when the result is too long.
constexpr int kNoHome = 1;
int expandTilde(const Char *pat, Char *pOut)
{
    Char *pOutEnd;
    const Char *p = pat + 1;
    while (*p && !plain(*p, '/'))
        p++;
    Char aName[kMaxPath];
    size_t c = size_t(p - pat - 1);
    memcpy(aName, pat + 1, c * sizeof(Char));
    aName[c] = 0;
    char achName[kMaxText];
    if (!toText(aName, achName, sizeof(achName)))
        return kNoHome;
    const char *pszHome = nullptr;
    if (!achName[0]) {
        if (!issetugid())
            pszHome = getenv("HOME");
        if (!pszHome) {
            struct passwd *pw = nullptr;
            if (const char *pszLogin = getlogin())
                pw = getpwnam(pszLogin);
            if (!pw)
                pw = getpwuid(getuid());
            pszHome = pw ? pw->pw_dir : nullptr;
        }
    } else if (struct passwd *pw = getpwnam(achName))
        pszHome = pw->pw_dir;
    if (!pszHome)
        return kNoHome;
    if (int rc = toChars(pszHome, strlen(pszHome), false, true, kProtect, pOut, pOut + kMaxPath, &pOutEnd))
        return rc;
    for (; *p; p++) {
        if (pOutEnd >= pOut + kMaxPath - 1)
            return GLOB_ABORTED;
        *pOutEnd++ = *p;
    }
    *pOutEnd = 0;
    return 0;
}

// Marks the wildcards and sets; a '[' without its ']' stays a character.
bool compile(const Char *src, Char *dst)
{
    bool fMagic = false;
    Char *const pStart = dst;
    for (Char c; (c = *src++) != 0;) {
        if (plain(c, '[')) {
            const Char *p = src;
            bool fNegate = plain(*p, '!');
            if (fNegate)
                p++;
            // The first member may be a ']' itself.
            const Char *pClose = *p ? p + 1 : p;
            while (*pClose && !plain(*pClose, ']'))
                pClose++;
            if (!*p || !*pClose) {
                *dst++ = c;
                continue;
            }
            *dst++ = M_SET;
            if (fNegate)
                *dst++ = M_NOT;
            do {
                *dst++ = valueOf(*p);
                if (plain(p[1], '-') && !plain(p[2], ']') && p + 2 < pClose) {
                    *dst++ = M_RNG;
                    *dst++ = valueOf(p[2]);
                    p += 2;
                }
            } while (++p < pClose);
            *dst++ = M_END;
            src = pClose + 1;
            fMagic = true;
        } else if (plain(c, '?')) {
            *dst++ = M_ONE;
            fMagic = true;
        } else if (plain(c, '*')) {
            if (dst == pStart || dst[-1] != M_ALL)
                *dst++ = M_ALL;
            fMagic = true;
        } else
            *dst++ = c;
    }
    *dst = 0;
    return fMagic;
}

int globOne(Glob &g, const Char *pat)
{
    glob_t *pglob = g.pglob;
    Char aTilde[kMaxPath], aCompiled[kMaxPath * 2], aPath[kMaxPath + 1];
    const Char *pUse = pat;
    if ((pglob->gl_flags & GLOB_TILDE) && plain(pat[0], '~')) {
        int rc = expandTilde(pat, aTilde);
        if (rc == 0)
            pUse = aTilde;
        else if (rc != kNoHome)
            return rc;
    }
    const bool fMagic = compile(pUse, aCompiled);
    if (fMagic)
        pglob->gl_flags |= GLOB_MAGCHAR;
    const size_t cBefore = pglob->gl_pathc;
    if (int rc = walk(g, aPath, aPath, aCompiled))
        return rc;
    if (pglob->gl_pathc == cBefore) {
        if ((pglob->gl_flags & GLOB_NOCHECK) || ((pglob->gl_flags & GLOB_NOMAGIC) && !fMagic))
            return addChars(g, pat, !(pglob->gl_flags & GLOB_NOESCAPE));
        return GLOB_NOMATCH;
    }
    if (!(pglob->gl_flags & GLOB_NOSORT))
        qsort(pglob->gl_pathv + pglob->gl_offs + cBefore, pglob->gl_pathc - cBefore, sizeof(char *),
              [](const void *pv1, const void *pv2) {
                  return strcmp(*static_cast<char *const *>(pv1), *static_cast<char *const *>(pv2));
              });
    return 0;
}

// ---- Braces -----------------------------------------------------------------------

// The end of the set that starts at p ('['), or p itself when it has none.
const Char *skipSet(const Char *p)
{
    const Char *q = p + 1;
    if (plain(*q, '!'))
        q++;
    if (*q)
        q++;
    while (*q && !plain(*q, ']'))
        q++;
    return *q ? q : p;
}

// Every brace group gives one pattern per alternative, each expanded in
// turn; a pattern without (balanced) braces is globbed as it is.
int globBraces(Glob &g, const Char *pat)
{
    if (plain(pat[0], '{') && plain(pat[1], '}') && !pat[2])
        return globOne(g, pat);
    const Char *pOpen = pat;
    while (*pOpen && !plain(*pOpen, '{'))
        pOpen++;
    if (!*pOpen)
        return globOne(g, pat);
    // The matching brace, nested braces and sets stepped over.
    const Char *pClose = pOpen + 1;
    for (int cDepth = 0; *pClose; pClose++) {
        if (plain(*pClose, '['))
            pClose = skipSet(pClose);
        else if (plain(*pClose, '{'))
            cDepth++;
        else if (plain(*pClose, '}') && cDepth-- == 0)
            break;
    }
    if (!*pClose)
        return globOne(g, pat);
    int rcAll = GLOB_NOMATCH;
    const Char *pAlt = pOpen + 1;
    for (const Char *p = pAlt, *pAltEnd; p <= pClose; p++) {
        int cDepth = 0;
        for (pAltEnd = p; pAltEnd < pClose; pAltEnd++) {
            if (plain(*pAltEnd, '['))
                pAltEnd = skipSet(pAltEnd);
            else if (plain(*pAltEnd, '{'))
                cDepth++;
            else if (plain(*pAltEnd, '}'))
                cDepth--;
            else if (plain(*pAltEnd, ',') && cDepth == 0)
                break;
        }
        // prefix + alternative + what follows the group
        Char aNew[kMaxPath];
        size_t cPrefix = size_t(pOpen - pat), cAlt = size_t(pAltEnd - p), cRest = 0;
        while (pClose[1 + cRest])
            cRest++;
        if (cPrefix + cAlt + cRest >= kMaxPath)
            return GLOB_ABORTED;
        memcpy(aNew, pat, cPrefix * sizeof(Char));
        memcpy(aNew + cPrefix, p, cAlt * sizeof(Char));
        memcpy(aNew + cPrefix + cAlt, pClose + 1, (cRest + 1) * sizeof(Char));
        int rc = globBraces(g, aNew);
        if (rc == GLOB_NOSPACE || rc == GLOB_ABORTED)
            return rc;
        if (rc == 0)
            rcAll = 0;
        p = pAltEnd;
    }
    return rcAll;
}

}  // namespace

extern "C" {

int _std_glob(const char *pszPattern, int fFlags, int (*pfnErr)(const char *, int), glob_t *pglob)
{
    if (!pglob)
        return GLOB_ABORTED;
    if (!(fFlags & GLOB_APPEND)) {
        pglob->gl_pathc = 0;
        pglob->gl_pathv = nullptr;
        if (!(fFlags & GLOB_DOOFFS))
            pglob->gl_offs = 0;
    }
    Glob g = {pglob, pfnErr, 0, 0, 0};
    if (fFlags & GLOB_LIMIT)
        g.cLimit = pglob->gl_matchc ? pglob->gl_matchc : kDefaultLimit;
    pglob->gl_flags = fFlags & ~GLOB_MAGCHAR;
    pglob->gl_errfunc = pfnErr;
    pglob->gl_matchc = 0;
    if (pglob->gl_pathv)
        g.cSlots = pglob->gl_offs + pglob->gl_pathc + 1;
    if (!pszPattern)
        return GLOB_NOMATCH;

    Char aPattern[kMaxPath], *pEnd;
    if (int rc = toChars(pszPattern, strlen(pszPattern), !(fFlags & GLOB_NOESCAPE), false, 0, aPattern,
                         aPattern + kMaxPath, &pEnd))
        return rc;
    return (fFlags & GLOB_BRACE) ? globBraces(g, aPattern) : globOne(g, aPattern);
}

void _std_globfree(glob_t *pglob)
{
    if (pglob)
        freePaths(pglob);
}

}  // extern "C"
