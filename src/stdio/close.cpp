// Closing streams, the descriptor of a stream and its text or binary mode.
#include "stdio_impl.h"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <unistd.h>

using namespace stdio;

extern "C" {

int _std_fclose(FILE *pStream)
{
    int rc = -1;
    if ((pStream->_flags & _SF_OPEN) && !isString(pStream)) {
        rc = fflush(pStream);
        if (close(pStream->_handle) < 0)
            rc = -1;
        // A temporary file stays when the stream could not be written out.
        if ((pStream->_flags & _SF_TMPFILE) && __libc_StreamRemoveTemp(pStream, rc == 0) != 0)
            rc = -1;
        if (bufKind(pStream) == _SF_BUFLIB)
            free(pStream->_buffer);
    }
    VectorLock lock;
    _closestream(pStream);
    return rc;
}

int _std_fileno(FILE *pStream)
{
    return pStream->_handle;
}

int _std_fileno_unlocked(FILE *pStream) __attribute__((alias("_std_fileno")));

int _fsetmode(FILE *pStream, const char *pszMode)
{
    int fMode;
    if (pszMode[0] == 'b')
        fMode = O_BINARY;
    else if (pszMode[0] == 't')
        fMode = O_TEXT;
    else {
        setErrno(EINVAL);
        return -1;
    }
    return setmode(pStream->_handle, fMode) == -1 ? -1 : 0;
}

}  // extern "C"
