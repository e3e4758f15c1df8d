// Deleting a file for good.  The layer keeps no recoverable copies of
// deleted files, so this is DosDelete's deletion; read-only files and
// directories are refused as there.
#include "strict.h"
#include "system.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace layer;

extern "C" APIRET APIENTRY DosForceDelete(PCSZ pszFile)
{
    if (strictHigh(pszFile))
        return ERROR_INVALID_ADDRESS;
    if (!pszFile)
        return ERROR_INVALID_PARAMETER;
    if (!*pszFile)
        return ERROR_PATH_NOT_FOUND;
    if (strlen(pszFile) >= 260)
        return ERROR_FILENAME_EXCED_RANGE;
    char szHost[PATH_MAX];
    if (!hostPath(pszFile, szHost, sizeof(szHost)))
        return ERROR_PATH_NOT_FOUND;
    struct stat64 st;
    if (lstat64(szHost, &st) != 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)))
        return ERROR_ACCESS_DENIED;
    if (unlink(szHost) != 0)
        return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    return NO_ERROR;
}
