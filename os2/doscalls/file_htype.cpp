// Handle types: files, character devices and pipes.
#include "fs.h"
#include "handle.h"
#include "strict.h"
#include "system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace layer;

namespace {

// The host's null device: major 1, minor 3.
bool isNullDevice(const struct stat64 &st)
{
    return major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
}

}  // namespace

extern "C" APIRET APIENTRY DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr)
{
    if (strictHigh(pType, pAttr))
        return ERROR_INVALID_ADDRESS;
    if (!pType || !pAttr)
        return ERROR_INVALID_PARAMETER;
    // A file DosOpen opened is one without asking the host.
    if (fs::handleIsFile(hFile) && handleKind(hFile) == kHandlePlain) {
        *pType = HANDTYPE_FILE;
        *pAttr = 0;
        return NO_ERROR;
    }
    struct stat64 st;
    if (int(hFile) < 0 || int(hFile) >= kLayerFdBase || fstat64(int(hFile), &st) != 0)
        return ERROR_INVALID_HANDLE;
    if (devQueryHType(hFile, pType, pAttr))
        return NO_ERROR;
    ULONG ulType = HANDTYPE_FILE, fAttr = 0;
    if (S_ISCHR(st.st_mode)) {
        ulType = HANDTYPE_DEVICE;
        // A terminal is the console: both the standard input and output device.
        if (isatty(int(hFile)))
            fAttr = DEVATTR_STDIN | DEVATTR_STDOUT;
        else if (isNullDevice(st))
            fAttr = DEVATTR_NUL;
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        ulType = HANDTYPE_PIPE;
    *pType = ulType;
    *pAttr = fAttr;
    return NO_ERROR;
}
