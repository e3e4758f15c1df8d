// pclose: closes a stream of popen and waits for its command.
#include "stdio_impl.h"
#include <fcntl.h>
#include <sys/wait.h>

extern "C" int _std_pclose(FILE *pStream)
{
    if (!pStream || !(pStream->_flags & _SF_OPEN)) {
        stdio::setErrno(EBADF);
        return -1;
    }
    // A stream popen did not make has no command to wait for (waiting for
    // any child would take another's status): it stays open.
    int pid = pStream->_pid;
    if (pid <= 0) {
        stdio::setErrno(ECHILD);
        return -1;
    }
    const bool fWrite = (fcntl(pStream->_handle, F_GETFL) & O_ACCMODE) == O_WRONLY;
    // Closing first delivers what is pending and lets the command see the
    // end of its input.
    int rcClose = fclose(pStream);
    if (rcClose != 0 && fWrite)
        return -1;
    const bool fReadFailed = rcClose != 0 && errno != EBADF;
    int iStatus;
    pid_t rc;
    do
        rc = waitpid(pid, &iStatus, 0);
    while (rc == -1 && errno == EINTR);
    if (rc == -1)
        return -1;
    return fReadFailed ? -1 : iStatus;
}
