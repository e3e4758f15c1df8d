// 64-bit file positions.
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

extern "C" APIRET APIENTRY DosSetFilePtrL(HFILE hFile, LONGLONG ib, ULONG method, PLONGLONG ibActual)
{
    if (strictHigh(ibActual))
        return ERROR_INVALID_ADDRESS;
    if (!ibActual || method > FILE_END)
        return ERROR_INVALID_PARAMETER;
    if (int(hFile) < 0 || int(hFile) >= kLayerFdBase || fcntl(int(hFile), F_GETFD) < 0)
        return ERROR_INVALID_HANDLE;
    off64_t offCur = lseek64(int(hFile), 0, SEEK_CUR);
    if (offCur < 0)
        return errno == ESPIPE ? ERROR_SEEK_ON_DEVICE : ERROR_INVALID_HANDLE;
    if (isCharDevice(int(hFile)))
        return ERROR_SEEK_ON_DEVICE;
    off64_t offBase = method == FILE_BEGIN ? 0 : method == FILE_CURRENT ? offCur : lseek64(int(hFile), 0, SEEK_END);
    lseek64(int(hFile), offCur, SEEK_SET);
    // The sum in unsigned arithmetic: a position near the top must not wrap into a small one.
    if (offBase < 0 || (ib < 0 && offBase < -ib))
        return ERROR_NEGATIVE_SEEK;
    if (ib > 0 && offBase > INT64_MAX - ib)
        return ERROR_INVALID_PARAMETER;
    off64_t off = lseek64(int(hFile), offBase + ib, SEEK_SET);
    if (off < 0)
        return errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_NEGATIVE_SEEK;
    *ibActual = off;
    return NO_ERROR;
}
