// One EA of a file at a time.
#include "ea.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace ea {

APIRET queryEAs(const char *pszPath, int hFile, EAOP2 *pEaop)
{
    // A path wins over the handle, which is then ignored.
    if (pszPath)
        return DosQueryPathInfo(pszPath, FIL_QUERYEASFROMLIST, pEaop, sizeof(*pEaop));
    return DosQueryFileInfo(HFILE(hFile), FIL_QUERYEASFROMLIST, pEaop, sizeof(*pEaop));
}

}  // namespace ea

using namespace ea;

namespace {

// Room for the answer of any one EA: the list's length, the entry's fixed
// part, the longest name with its NUL and the largest value.
constexpr unsigned kcbOneEA = (4 + 8 + kcchNameMax + 1 + kcbValueMax + 3) & ~3u;

}  // namespace

extern "C" {

void _ea_set_errno(unsigned long rc)
{
    int iErr;
    switch (rc) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: iErr = ENOENT; break;
        case ERROR_ACCESS_DENIED: iErr = EACCES; break;
        case ERROR_INVALID_HANDLE: iErr = EBADF; break;
        case ERROR_NOT_ENOUGH_MEMORY: iErr = ENOMEM; break;
        case ERROR_FILENAME_EXCED_RANGE: iErr = ENAMETOOLONG; break;
        // Codes without a case of their own all become EINVAL.
        default: iErr = EINVAL; break;
    }
    errno = iErr;
}

// The answer goes to the low heap: it is too large for small stacks.
int _ea_get(struct _ea *pEa, const char *pszPath, int hFile, const char *pszName)
{
    // Cleared before the first check, so each failure leaves a null value for _ea_free. An earlier
    // value is not freed here; the caller must have done so.
    pEa->flags = 0;
    pEa->size = 0;
    pEa->value = nullptr;
    size_t cchName = strlen(pszName);
    if (cchName > kcchNameMax) {
        errno = EINVAL;
        return -1;
    }
    struct {
        ULONG cbList;
        ULONG oNextEntryOffset;
        BYTE  cbName;
        CHAR  szName[kcchNameMax + 1];
    } gea;
    // The list length, the entry offset, the name length and the NUL make 4 + 4 + 1 + 1 = 10 bytes
    // besides the name: 13 for a name of 3.
    gea.cbList = ULONG(cchName + 10);
    gea.oNextEntryOffset = 0;
    gea.cbName = BYTE(cchName);
    memcpy(gea.szName, pszName, cchName + 1);
    PFEA2LIST pList = (PFEA2LIST)_lmalloc(kcbOneEA);
    if (!pList) {
        errno = ENOMEM;
        return -1;
    }
    // On the way in cbList tells the system how much room the answer has.
    pList->cbList = kcbOneEA;
    EAOP2 eaop = {(PGEA2LIST)&gea, pList, 0};
    if (APIRET rc = queryEAs(pszPath, hFile, &eaop)) {
        free(pList);
        return fail(rc);
    }
    FEA2 *pFea = pList->list;
    // An empty value is still a success: value stays null and size 0.
    if (pFea->cbValue) {
        // The caller owns this copy and gives it back with _ea_free. It has exactly cbValue bytes,
        // with no NUL added.
        pEa->value = malloc(pFea->cbValue);
        if (!pEa->value) {
            free(pList);
            errno = ENOMEM;
            return -1;
        }
        memcpy(pEa->value, valueOf(pFea), pFea->cbValue);
    }
    pEa->flags = pFea->fEA;
    pEa->size = pFea->cbValue;
    free(pList);
    return 0;
}

// A name or value that its field cannot hold is refused, never cut.
int _ea_put(struct _ea *pEa, const char *pszPath, int hFile, const char *pszName)
{
    size_t cchName = strlen(pszName);
    // Checked before the casts below: a size of 65536 would become 0 as a USHORT, the very length
    // _ea_remove passes.
    if (cchName > kcchNameMax || pEa->size < 0 || unsigned(pEa->size) > kcbValueMax) {
        errno = EINVAL;
        return -1;
    }
    unsigned cbValue = unsigned(pEa->size);
    // The 13 bytes are the list length (4), the entry's fixed part (8) and the name's NUL (1): a
    // name of 3 with a value of 5 makes 21.
    unsigned cbList = unsigned(cchName) + cbValue + 13;
    PFEA2LIST pList = (PFEA2LIST)_lmalloc(cbList);
    if (!pList) {
        errno = ENOMEM;
        return -1;
    }
    pList->cbList = cbList;
    FEA2 *pFea = pList->list;
    // Zero marks the last entry, here the only one.
    pFea->oNextEntryOffset = 0;
    pFea->fEA = BYTE(pEa->flags);
    pFea->cbName = BYTE(cchName);
    pFea->cbValue = USHORT(cbValue);
    memcpy(pFea->szName, pszName, cchName + 1);
    // With size 0 the value pointer may be null, as it is from _ea_remove.
    if (cbValue)
        memcpy(valueOf(pFea), pEa->value, cbValue);
    int rc = _ea_write(pszPath, hFile, pList);
    free(pList);
    return rc;
}

int _ea_remove(const char *pszPath, int hFile, const char *pszName)
{
    // OS/2 deletes an EA when it is set with a value of length zero, so removal is an ordinary
    // put.
    struct _ea ea = {0, 0, nullptr};
    return _ea_put(&ea, pszPath, hFile, pszName);
}

void _ea_free(struct _ea *pEa)
{
    if (pEa->value)
        free(pEa->value);
    // Nulled so that a second call does nothing; flags and size keep their old contents.
    pEa->value = nullptr;
}

int _ea_write(const char *pszPath, int hFile, struct _FEA2LIST *pList)
{
    EAOP2 eaop = {nullptr, pList, 0};
    // Despite its name, FIL_QUERYEASIZE is also the level at which OS/2 sets EAs. The buffer
    // passed is the EAOP2, which points to the list.
    APIRET rc = pszPath ? DosSetPathInfo(pszPath, FIL_QUERYEASIZE, &eaop, sizeof(eaop), 0)
                        : DosSetFileInfo(HFILE(hFile), FIL_QUERYEASIZE, &eaop, sizeof(eaop));
    return rc ? fail(rc) : 0;
}

}  // extern "C"
