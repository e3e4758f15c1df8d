// 64-bit file positions.
#include "file_pos.h"
#include "fs.h"
#include "handle.h"
#include "strict.h"
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace layer;

bool layer::isCharDevice(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

bool layer::openedFile(HFILE hFile)
{
    return fs::handleIsFile(hFile) && handleKind(hFile) == kHandlePlain;
}

bool layer::hasNoPosition(HFILE hFile)
{
    return !openedFile(hFile) && isCharDevice(int(hFile));
}

extern "C" APIRET APIENTRY DosSetFilePtrL(HFILE hFile, LONGLONG ib, ULONG method, PLONGLONG ibActual)
{
    if (strictHigh(ibActual))
        return ERROR_INVALID_ADDRESS;
    if (!ibActual || method > FILE_END)
        return ERROR_INVALID_PARAMETER;
    int fd = int(hFile);
    if (fd < 0 || fd >= kLayerFdBase)
        return ERROR_INVALID_HANDLE;
    FilePos pos(hFile);
    // A file's move from its start needs neither its old position nor its
    // end: at most one host call (a failing one leaves the position alone).
    if (method == FILE_BEGIN && ib >= 0 && openedFile(hFile)) {
        if (!pos.moveTo(ib))
            return errno == EBADF ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER;
        *ibActual = ib;
        return NO_ERROR;
    }
    // Asking the position also tells a handle that is not open and a pipe.
    off64_t offCur = pos.current();
    if (offCur < 0)
        return errno == ESPIPE ? ERROR_SEEK_ON_DEVICE : ERROR_INVALID_HANDLE;
    if (hasNoPosition(hFile))
        return ERROR_SEEK_ON_DEVICE;
    off64_t offBase = method == FILE_BEGIN ? 0 : method == FILE_CURRENT ? offCur : pos.end();
    // Finding the end moved the handle; a refused move puts it back.
    off64_t offAt = method == FILE_END ? offBase : offCur;
    auto refuse = [&](APIRET rc) {
        if (offAt != offCur)
            pos.putBack(offCur);
        return rc;
    };
    // The sum in unsigned arithmetic: a position near the top must not wrap into a small one.
    if (offBase < 0 || (ib < 0 && offBase < -ib))
        return refuse(ERROR_NEGATIVE_SEEK);
    if (ib > 0 && offBase > INT64_MAX - ib)
        return refuse(ERROR_INVALID_PARAMETER);
    off64_t offNew = offBase + ib;
    if (offNew != offAt && !pos.moveTo(offNew))
        return refuse(errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_NEGATIVE_SEEK);
    *ibActual = offNew;
    return NO_ERROR;
}
