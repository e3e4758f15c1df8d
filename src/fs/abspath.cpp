// The textual first stage of resolution: a path made absolute against the
// current drive and directory, the pipe, device and server name spaces
// recognised, "." and ".." removed.  Nothing is looked up on disk.
#include "fs.h"

#include <errno.h>
#include <string.h>

using namespace fs;

namespace {

// The result being built in the caller's buffer; every step that would not
// leave room for the NUL sets fOverflow instead.
struct Result {
    char    *psz;
    unsigned cb;
    unsigned cch = 0;
    // Once set it stays set, so callers can chain several puts and test for overflow once at the
    // end.
    bool     fOverflow = false;

    void put(const char *pch, unsigned cchAdd)
    {
        // The extra 1 reserves the NUL: with cb 4 and cch 3, one more character would need 5 bytes
        // and is refused.
        if (fOverflow || cch + cchAdd + 1 > cb) {
            fOverflow = true;
            return;
        }
        memcpy(psz + cch, pch, cchAdd);
        cch += cchAdd;
    }
    void put(char ch) { put(&ch, 1); }
    char last() const { return cch ? psz[cch - 1] : '\0'; }
};

const char *skipSeps(const char *psz)
{
    while (isSep(*psz))
        psz++;
    return psz;
}

// cDots is 1 or 2. The length must match exactly, so "..." is an ordinary name.
bool isDots(const char *pch, unsigned cch, unsigned cDots)
{
    return cch == cDots && pch[0] == '.' && (cDots == 1 || pch[1] == '.');
}

// What follows "/dev" names a device: one name of 1 to 8 characters.
bool isDeviceName(const char *psz)
{
    psz = skipSeps(psz);
    unsigned cch = unsigned(componentEnd(psz) - psz);
    // The name must end the path: "/dev/null" qualifies, "/dev/a/b" does not, nor do "." and "..".
    return !psz[cch] && cch >= 1 && cch <= 8 && !isDots(psz, cch, 1) && !isDots(psz, cch, 2);
}

int currentDir(char *pszBuf, unsigned cbBuf, char chDrive, int fLock)
{
    return fLock ? __libc_Back_fsDirCurrentGet(pszBuf, cbBuf, chDrive, 0)
                 : __libc_back_fsDirCurrentGet(pszBuf, cbBuf, chDrive, 0);
}

// A current directory read into the result: its separators made the
// separator character.
void adoptCurrentDir(Result &r, char chSep)
{
    // The directory was written straight into the buffer, past put(), so the length has to be
    // taken from the text.
    r.cch = strlen(r.psz);
    for (char *psz = r.psz; *psz; psz = nextChar(psz))
        if (isSep(*psz))
            *psz = chSep;
}

// The root of a server path "//server/share/": the server, and the share
// with its separator when present.
unsigned serverRootLength(const char *psz)
{
    // For "//srv/pub/x" the server ends at 5, the share at 9, and its separator makes the root 10
    // long.
    const char *pszEnd = componentEnd(psz + 2);
    if (*pszEnd) {
        pszEnd = componentEnd(pszEnd + 1);
        if (*pszEnd)
            pszEnd++;
    }
    return unsigned(pszEnd - psz);
}

// Drops the last component behind the root, with its separator.
void dropLastComponent(Result &r, unsigned cchRoot)
{
    unsigned cchEnd = r.cch;
    if (cchEnd > cchRoot && isSep(r.psz[cchEnd - 1]))
        cchEnd--;
    unsigned offStart = cchRoot;
    // The scan runs forward with nextChar and remembers the last separator. "C:/a/b/" with a root
    // of 3 becomes "C:/a/"; at the root itself nothing is removed.
    for (const char *psz = r.psz + cchRoot; psz < r.psz + cchEnd; psz = nextChar(psz))
        if (isSep(*psz))
            offStart = unsigned(psz - r.psz) + 1;
    r.cch = offStart > cchRoot ? offStart : cchRoot;
}

}  // namespace

extern "C" {

// First writes a root or current directory chosen by the path's start, then appends the components
// one by one. cchRoot marks the part that ".." cannot remove. Returns 0, or -1 with EINVAL or
// ERANGE.
int __libc_abspath(char *pszDst, const char *pszSrc, unsigned cbDst, int fLock)
{
    if (!pszSrc || !pszDst) {
        errno = EINVAL;
        return -1;
    }
    // The result is built in pszDst while the source is still being read, so a source starting
    // inside that buffer is copied to the stack first.
    if (pszSrc >= pszDst && pszSrc < pszDst + cbDst) {
        unsigned cb = strlen(pszSrc) + 1;
        char *pszCopy = static_cast<char *>(__builtin_alloca(cb));
        memcpy(pszCopy, pszSrc, cb);
        pszSrc = pszCopy;
    }
    if (!*pszSrc) {
        if (cbDst)
            *pszDst = '\0';
        errno = EINVAL;
        return -1;
    }

    const char chSep = sepChar();
    Result r{pszDst, cbDst};
    unsigned cchRoot = 0;
    const char *psz = pszSrc;
    char chDrive = _fngetdrive(pszSrc);

    // Exactly two leading separators make a server path; with three or more the path counts as
    // rooted.
    if (isSep(psz[0]) && isSep(psz[1]) && psz[2] && !isSep(psz[2])) {
        // A server path: "//server", then "/share" and "/" as far as given.
        psz += 2;
        r.put(chSep);
        r.put(chSep);
        const char *pszEnd = componentEnd(psz);
        r.put(psz, unsigned(pszEnd - psz));
        psz = pszEnd;
        if (*psz) {
            r.put(chSep);
            psz = skipSeps(psz);
            pszEnd = componentEnd(psz);
            r.put(psz, unsigned(pszEnd - psz));
            psz = pszEnd;
            if (*psz)
                r.put(chSep);
        }
        // Server and share both belong to the root, so "//srv/pub/.." stays at "//srv/pub/".
        cchRoot = r.cch;
    } else if (isSep(psz[0])) {
        psz = skipSeps(psz);
        // Several leading separators count as one: the rewrite check below sees the path from the
        // last of them.
        const char *pszLastSep = psz - 1;
        // The separator after the name is required, so "/pipes" is a normal path. The prefix is
        // written in upper case whatever the source used.
        if (!strnicmp(psz, "pipe", 4) && isSep(psz[4])) {
            r.put(chSep);
            r.put("PIPE", 4);
            r.put(chSep);
            psz += 4;
        } else if (!strnicmp(psz, "dev", 3) && isSep(psz[3]) && isDeviceName(psz + 3)) {
            r.put(chSep);
            r.put(psz, 3);
            r.put(chSep);
            psz += 3;
        } else if (__libc_gcchUnixRoot || __libc_PathRewrite(pszLastSep, nullptr, 0) > 0) {
            // With a Unix root or a matching rewrite rule the path stays without a drive.
            r.put(chSep);
        } else {
            char chCur;
            // If the default drive cannot be had, the path keeps just its leading separator.
            if (__libc_Back_fsDriveDefaultGet(&chCur) == 0) {
                r.put(chCur);
                r.put(':');
            }
            r.put(chSep);
        }
        cchRoot = r.cch;
    } else if (chDrive) {
        psz += 2;
        if (isSep(*psz)) {
            r.put(chDrive);
            r.put(':');
            r.put(chSep);
            cchRoot = 3;
        } else {
            // "C:name" is relative to that drive's own current directory, which is read directly
            // into the result.
            int rc = cbDst ? currentDir(pszDst, cbDst, chDrive, fLock) : -ERANGE;
            if (rc == -ERANGE)
                r.fOverflow = true;
            else if (rc) {
                // Without a current directory the buffer's contents are dropped and the path stays
                // drive-relative: "C:name" keeps its "C:" as a root of 2.
                r.cch = 0;
                r.put(pszSrc, 2);
                cchRoot = 2;
            } else {
                adoptCurrentDir(r, chSep);
                // A bare "C:" has no component to follow, so no separator is added.
                if (*psz && !isSep(r.last()))
                    r.put(chSep);
                cchRoot = 3;
            }
        }
    } else {
        int rc = cbDst ? currentDir(pszDst, cbDst, 0, fLock) : -ERANGE;
        if (rc == -ERANGE)
            r.fOverflow = true;
        else if (rc)
            cchRoot = 0;
        else {
            adoptCurrentDir(r, chSep);
            if (!isSep(r.last()))
                r.put(chSep);
            // The root depends on the directory's form: 3 for "C:/a", server and share for
            // "//srv/pub/", 1 for "/usr/".
            if (r.cch >= 2 && r.psz[1] == ':')
                cchRoot = r.cch >= 3 && isSep(r.psz[2]) ? 3 : 2;
            else if (isSep(r.psz[0]) && isSep(r.psz[1]))
                cchRoot = serverRootLength(r.psz);
            else
                cchRoot = 1;
        }
    }

    // The components.
    while (!r.fOverflow) {
        psz = skipSeps(psz);
        if (!*psz)
            break;
        const char *pszEnd = componentEnd(psz);
        unsigned cch = unsigned(pszEnd - psz);
        bool fMore = *pszEnd != '\0';
        // A root of 0 means no current directory was found. There ".." is kept as a name, since
        // nothing is known that it could remove.
        bool fDot = isDots(psz, cch, 1), fDotDot = isDots(psz, cch, 2) && cchRoot;
        if (fDot || fDotDot) {
            if (fDotDot)
                dropLastComponent(r, cchRoot);
            // A final "." or ".." leaves no trailing separator unless the root ends there:
            // "C:/a/b/.." gives "C:/a", but "C:/.." gives "C:/". With "C:/a/b/../" more follows,
            // so the separator stays.
            if (!fMore && r.cch > cchRoot && isSep(r.last()))
                r.cch--;
        } else {
            r.put(psz, cch);
            if (fMore)
                r.put(chSep);
        }
        psz = pszEnd;
    }

    // A partial path is never returned: the buffer is emptied if it has room for the NUL.
    if (r.fOverflow) {
        if (cbDst)
            *pszDst = '\0';
        errno = ERANGE;
        return -1;
    }
    pszDst[r.cch] = '\0';
    return 0;
}

int _abspath(char *pszDst, const char *pszSrc, int cbDst)
{
    // A negative size is treated as 0, which ends in ERANGE for a non-empty path.
    return __libc_abspath(pszDst, pszSrc, cbDst < 0 ? 0 : unsigned(cbDst), 1);
}

}  // extern "C"
