// Names from templates: the trailing X's become random characters of a
// 62-character set, then, while the name is taken, the next ones in turn.
#include "stdio_impl.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace stdio;

constexpr char kachPad[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned kcPad = sizeof(kachPad) - 1;

// The directory part in front of the name must be a directory: true when
// it is (or there is none).
bool directoryExists(char *pszTemplate, char *pchLastFixed)
{
    for (char *pch = pchLastFixed; pch > pszTemplate; pch--) {
        if (*pch != '/')
            continue;
        *pch = '\0';
        struct stat st;
        int rc = stat(pszTemplate, &st);
        *pch = '/';
        if (rc != 0)
            return false;
        if (!S_ISDIR(st.st_mode)) {
            setErrno(ENOTDIR);
            return false;
        }
        break;
    }
    return true;
}

// 1 with the file created (its descriptor in *pfh), the directory made, or
// (neither asked) a name that does not exist; 0 with errno otherwise.
int gettemp(char *pszTemplate, int *pfh, int fMakeDir, int cchSuffix)
{
    if (pfh && fMakeDir) {
        setErrno(EINVAL);
        return 0;
    }
    size_t cch = strlen(pszTemplate);
    // The last character of the name proper must lie in the template.
    if (cchSuffix < 0 || size_t(cchSuffix) >= cch) {
        setErrno(EINVAL);
        return 0;
    }
    char *pchSuffix = pszTemplate + cch - cchSuffix;
    char *pchStart = pchSuffix;
    while (pchStart > pszTemplate && pchStart[-1] == 'X') {
        pchStart--;
        *pchStart = kachPad[arc4random() % kcPad];
    }
    if ((pfh || fMakeDir) && !directoryExists(pszTemplate, pchStart - 1))
        return 0;
    for (;;) {
        if (pfh) {
            int fh = open(pszTemplate, O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fh >= 0) {
                *pfh = fh;
                return 1;
            }
            if (*_errno() != EEXIST)
                return 0;
        } else if (fMakeDir) {
            if (mkdir(pszTemplate, 0700) == 0)
                return 1;
            if (*_errno() != EEXIST)
                return 0;
        } else {
            struct stat st;
            if (lstat(pszTemplate, &st) != 0)
                return *_errno() == ENOENT ? 1 : 0;
        }
        // The next name: count from the leftmost replaced character on,
        // carrying to the right.
        char *pch = pchStart;
        for (;; pch++) {
            if (pch == pchSuffix)
                return 0;
            const char *pchPad = static_cast<const char *>(memchr(kachPad, *pch, kcPad));
            if (pchPad && pchPad + 1 < kachPad + kcPad) {
                *pch = pchPad[1];
                break;
            }
            *pch = '0';
        }
    }
}

}  // namespace

extern "C" {

int _std_mkstemps(char *pszTemplate, int cchSuffix)
{
    int fh;
    return gettemp(pszTemplate, &fh, 0, cchSuffix) ? fh : -1;
}

int _std_mkstemp(char *pszTemplate)
{
    int fh;
    return gettemp(pszTemplate, &fh, 0, 0) ? fh : -1;
}

char *_std_mkdtemp(char *pszTemplate)
{
    return gettemp(pszTemplate, nullptr, 1, 0) ? pszTemplate : nullptr;
}

char *_std_mktemp(char *pszTemplate)
{
    return gettemp(pszTemplate, nullptr, 0, 0) ? pszTemplate : nullptr;
}

char *_mktemp(char *pszTemplate) __attribute__((alias("_std_mktemp")));

}  // extern "C"
