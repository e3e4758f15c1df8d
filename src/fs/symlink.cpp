// Symbolic links: reading the "SYMLINK" attribute, making a link file.
#include "symlink.h"
#include "unixattr.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

using namespace fs;

namespace {

// The text of a "SYMLINK" entry of a returned FEA2 list (cbRoom bytes of
// it readable): its length with *ppchText set, 0 for no value, -EFTYPE.
int parseSymlinkList(const unsigned char *pbList, unsigned cbRoom, const char **ppchText)
{
    ULONG cbList;
    memcpy(&cbList, pbList, 4);
    // A list too short for an entry, or one that claims more than the readable room, counts as no
    // link and not as malformed.
    if (cbList < 10 || cbList > cbRoom)
        return 0;
    const FEA2 *pFea = reinterpret_cast<const FEA2 *>(pbList + 4);
    if (!pFea->cbValue)
        return 0;
    // The value follows the name and its NUL, which cbName leaves out: for "SYMLINK" cbName is 7
    // and the value starts at szName + 8.
    const unsigned char *pbValue = reinterpret_cast<const unsigned char *>(pFea->szName) + pFea->cbName + 1;
    // The value has to end inside the list and hold at least its two leading words, type and text
    // length, which are read next.
    if (pbValue + pFea->cbValue > pbList + cbList || pFea->cbValue < 4)
        return -EFTYPE;
    USHORT usType, cbText;
    memcpy(&usType, pbValue, 2);
    memcpy(&cbText, pbValue + 2, 2);
    const char *pchText = reinterpret_cast<const char *>(pbValue + 4);
    // The text may not be longer than what follows those two words. For "../lib" the text length
    // is 6, so cbValue has to be at least 10.
    if (usType != EAT_ASCII || !cbText || cbText > pFea->cbValue - 4u || !pchText[0])
        return -EFTYPE;
    *ppchText = pchText;
    return cbText;
}

}  // namespace

namespace fs {

int symlinkTextGet(const char *pszNative, char *pszText, unsigned cbText, unsigned cbListBuf, bool fFindFallback)
{
    // The answer buffer: room for a directory search's entry in front of
    // the list and its name behind it.
    constexpr unsigned kcbFindFixed = sizeof(EAOP2) + 28;
    // The buffer lives on this function's stack, and the parsed text points into it, so the text
    // is copied out before returning.
    unsigned char *pb = static_cast<unsigned char *>(__builtin_alloca(kcbFindFixed + cbListBuf + 260));
    EAOP2 eaop;
    eaop.fpGEA2List = reinterpret_cast<PGEA2LIST>(const_cast<unsigned char *>(gGEA2ListSymlink.ab));
    eaop.fpFEA2List = reinterpret_cast<PFEA2LIST>(pb);
    eaop.oError = 0;
    ULONG cb = cbListBuf;
    // On input the list's first field tells the kernel how much room there is; on return it holds
    // the length of the answer.
    memcpy(pb, &cb, 4);
    const unsigned char *pbList = pb;
    unsigned cbRoom = cbListBuf;
    APIRET rc = DosQueryPathInfo(pszNative, FIL_QUERYEASFROMLIST, &eaop, sizeof(eaop));
    if (rc != NO_ERROR && fFindFallback) {
        // Open elsewhere: a directory search still reads the attributes.
        EAOP2 eaopFind = {eaop.fpGEA2List, nullptr, 0};
        // The search call takes its attribute request from the start of the same buffer that
        // receives the result, so the request structure is copied there, over the list length set
        // above.
        memcpy(pb, &eaopFind, sizeof(eaopFind));
        // Asks for a search handle of its own, which leaves the process's default search alone but
        // has to be closed after success.
        HDIR hdir = HDIR_CREATE;
        ULONG cFound = 1;
        rc = DosFindFirst(pszNative, &hdir, FILE_ARCHIVED | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY, pb,
                          kcbFindFixed + cbListBuf + 260, &cFound, FIL_QUERYEASFROMLIST);
        if (rc == NO_ERROR)
            DosFindClose(hdir);
        // The answer now sits behind the request structure and the fixed part of the found entry.
        // The parser has to get this new start together with the matching room.
        pbList = pb + kcbFindFixed;
        cbRoom = cbListBuf + 260;
    }
    if (rc != NO_ERROR)
        return -int(__libc_native2errno(rc));
    const char *pchText = nullptr;
    int cch = parseSymlinkList(pbList, cbRoom, &pchText);
    // Zero (no link) and -EFTYPE (malformed) go back unchanged, so callers can tell them apart.
    if (cch <= 0)
        return cch;
    if (unsigned(cch) > cbText)
        cch = int(cbText);
    memcpy(pszText, pchText, unsigned(cch));
    return cch;
}

}  // namespace fs

extern "C" {

int fsIsSymlink(const char *pszNativePath)
{
    // A failed query and a malformed value both count as not being a link.
    char szText[kcbSymlinkListRead];
    return symlinkTextGet(pszNativePath, szText, sizeof(szText), kcbSymlinkListRead, false) > 0;
}

int __libc_back_fsNativeSymlinkRead(const char *pszNativePath, char *pachBuf, unsigned cbBuf)
{
    char szText[kcbSymlinkListRead];
    int cch = symlinkTextGet(pszNativePath, szText, sizeof(szText), kcbSymlinkListRead, false);
    if (cch == 0)
        return -EINVAL;                     // no link
    if (cch < 0)
        return cch;
    // A short buffer gets the front part of the text. No NUL is added, so the caller has to go by
    // the returned length.
    if (unsigned(cch) > cbBuf)
        cch = int(cbBuf);
    memcpy(pachBuf, szText, unsigned(cch));
    return cch;
}

int __libc_Back_fsSymlinkRead(const char *pszPath, char *pachBuf, unsigned cbBuf)
{
    char szNative[260];
    // The last component must not be followed, or the call would read the link's target instead of
    // the link itself.
    int rc = __libc_back_fsResolve(pszPath, __LIBC_RESOLVE_NOFOLLOW_LAST, szNative, nullptr);
    if (rc)
        return rc;
    return __libc_back_fsNativeSymlinkRead(szNative, pachBuf, cbBuf);
}

int __libc_back_fsNativeSymlinkCreate(const char *pszTarget, const char *pszNativePath)
{
    // The target is stored as given and not resolved, so a link to something that does not exist
    // can be made.
    unsigned cch = strlen(pszTarget);
    if (cch > 259)
        return -ENAMETOOLONG;
    if (!cch)
        return -ENOENT;
    if (__libc_gfNoUnix)
        return -ENOSYS;
    if (!__libc_back_fsInfoSupportUnixEAs(pszNativePath))
        return -EOPNOTSUPP;

    auto *pList = static_cast<__LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST *>(
        __builtin_alloca(sizeof(__LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST) + cch + 1));
    // The template goes in first, because it would overwrite the attributes and lengths set below.
    // The text lies in the extra bytes allocated behind the structure.
    memcpy(pList, &__libc_gFsUnixAttribsCreateSymlinkFEA2List, sizeof(*pList));
    __libc_back_fsUnixAttribsInit(&pList->Attribs, pszNativePath, S_IFLNK | 0777);
    // The list ends with the last character of the text, without a NUL. For "../lib" cbText is 6
    // and cbValue is 10, the 4 being the type and length words that parseSymlinkList expects.
    pList->Attribs.cbList = __builtin_offsetof(__LIBC_FSUNIXATTRIBSCREATESYMLINKFEA2LIST, szText) + cch;
    pList->cbValue = USHORT(4 + cch);
    pList->cbText = USHORT(cch);
    memcpy(pList->szText, pszTarget, cch);

    EAOP2 eaop = {nullptr, reinterpret_cast<PFEA2LIST>(pList), 0};
    HFILE hf = 0;
    ULONG ulAction = 0;
    // Passing the attributes with the creating open makes file and link appear in one step. An
    // existing file is not replaced.
    APIRET rc = SafeDosOpen(pszNativePath, &hf, &ulAction, cch, FILE_NORMAL,
                            OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                            OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, &eaop);
    if (rc == NO_ERROR) {
        // Programs that know no links see the text as the file's contents.
        ULONG cbWritten = 0;
        // The link already exists through its attribute, so the outcome of this write does not
        // change the result.
        DosWrite(hf, const_cast<char *>(pszTarget), cch, &cbWritten);
        DosClose(hf);
        return 0;
    }
    if (rc == ERROR_EAS_NOT_SUPPORTED)
        return -EOPNOTSUPP;
    // These codes can also mean that the name is taken. A second query settles it, and if nothing
    // is found the original code is translated below.
    if (rc == ERROR_OPEN_FAILED || rc == ERROR_ACCESS_DENIED) {
        FILESTATUS3 fs3;
        if (DosQueryPathInfo(pszNativePath, FIL_STANDARD, &fs3, sizeof(fs3)) == NO_ERROR)
            return -EEXIST;
    }
    return -int(__libc_native2errno(rc));
}

int __libc_Back_fsSymlinkCreate(const char *pszTarget, const char *pszPath)
{
    // Only a null target is refused here; an empty or overlong one gets its own error from the
    // native function.
    if (!pszTarget)
        return -EINVAL;
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, __LIBC_RESOLVE_DIRECTORY | __LIBC_RESOLVE_DIRECTORY_IF_SLASH, szNative,
                                   nullptr);
    if (rc)
        return rc;
    return __libc_back_fsNativeSymlinkCreate(pszTarget, szNative);
}

}  // extern "C"
