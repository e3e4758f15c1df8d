// The client of the program-preloading daemon: counted connections over
// its named pipe, one 268-byte record a request or an answer, and the
// daemon started detached when the pipe is not there.  The state is
// process-wide and unlocked: the client serves one thread at a time.
#include "libc.h"
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <vaq/vaqload.h>

static_assert(sizeof(VAQLOADRECORD) == 268, "the pipe's record is 268 bytes");

namespace {

constinit HFILE ghPipe = 0;
constinit int gcConnections = 0;

constexpr int kcAttempts = 30;
constexpr size_t kcchPathMax = 259;

bool isAbsent(APIRET rc)
{
    return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND;
}

// Closes the connection after a broken transfer.
void drop()
{
    gcConnections = 0;
    DosClose(ghPipe);
}

int startDaemon()
{
    static const char s_achArgs[] = "vaqload\0-server\0";   // and the closing NUL
    char szFail[64];
    RESULTCODES res;
    return DosExecPgm(szFail, sizeof(szFail), EXEC_BACKGROUND, s_achArgs, nullptr, &res, "vaqload.exe") == NO_ERROR
               ? 0 : -1;
}

// The path of a program along the program path, made absolute.
int programPath(const char *pszName, char (&szAbs)[260])
{
    char szFound[260];
    if (_path2(pszName, ".exe", szFound, sizeof(szFound)) != 0)
        return -1;
    return _abspath(szAbs, szFound, sizeof(szAbs));
}

}  // namespace

extern "C" {

int _vaqload_do_connect(int fStart)
{
    if (gcConnections > 0) {
        gcConnections++;
        return 0;
    }
    for (int iAttempt = 0; iAttempt < kcAttempts; iAttempt++) {
        HFILE hf = 0;
        ULONG ulAction = 0;
        APIRET rc = SafeDosOpen(VAQLOAD_PIPE, &hf, &ulAction, 0, FILE_NORMAL,
                                OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT, nullptr);
        if (rc == NO_ERROR) {
            ghPipe = hf;
            gcConnections = 1;
            return 0;
        }
        if (rc == ERROR_PIPE_BUSY)
            rc = SafeDosWaitNPipe(VAQLOAD_PIPE, 1000);
        if (rc == NO_ERROR)
            continue;
        if (!isAbsent(rc))
            return -1;
        if (!fStart)
            return 0;               // no daemon: nothing to talk to
        if (iAttempt == 0) {
            if (startDaemon() != 0)
                return -1;
        } else
            DosSleep(1000);
    }
    return -1;
}

int _vaqload_do_disconnect(int fForce)
{
    if (gcConnections <= 0)
        return -1;
    if (--gcConnections > 0 && !fForce)
        return 0;
    gcConnections = 0;
    return DosClose(ghPipe) == NO_ERROR ? 0 : -1;
}

int _vaqload_do_request(int iCode, const char *pszPath, long lSeconds)
{
    if (gcConnections <= 0)
        return -1;
    VAQLOADRECORD rec;
    memset(&rec, 0, sizeof(rec));
    if (pszPath) {
        size_t cch = strlen(pszPath);
        if (cch > kcchPathMax)
            return -1;
        memcpy(rec.szPath, pszPath, cch);
    }
    rec.ulCode = (unsigned long)iCode;
    rec.lSeconds = lSeconds;
    ULONG cbWritten = 0;
    if (DosWrite(ghPipe, &rec, sizeof(rec), &cbWritten) != NO_ERROR || cbWritten != sizeof(rec)) {
        drop();
        return -1;
    }
    return 0;
}

int _vaqload_do_receive(VAQLOADRECORD *pRecord)
{
    if (gcConnections <= 0 || !pRecord)
        return -1;
    // Into the stack (below 512 MB), whatever memory the caller's record is in.
    VAQLOADRECORD rec;
    ULONG cbRead = 0;
    if (DosRead(ghPipe, &rec, sizeof(rec), &cbRead) != NO_ERROR || cbRead != sizeof(rec)) {
        drop();
        return -1;
    }
    memcpy(pRecord, &rec, sizeof(rec));
    return 0;
}

int _vaqload_do_wait(void)
{
    VAQLOADRECORD rec;
    return _vaqload_do_receive(&rec);
}

int _vaqload_request(int iCode, const char *pszPath, long lSeconds)
{
    switch (iCode) {
    case VAQLOAD_LOAD: {
        if (_vaqload_do_connect(1) != 0)
            return -1;
        int rc = _vaqload_do_request(iCode, pszPath, lSeconds);
        return _vaqload_do_disconnect(0) != 0 ? -1 : rc;
    }
    case VAQLOAD_UNLOAD:
    case VAQLOAD_UNLOAD_WAIT: {
        // Without a daemon the request fails to be sent (nothing is loaded
        // then); a connection that fails otherwise is a failure too.
        if (_vaqload_do_connect(0) != 0)
            return -1;
        int rc = _vaqload_do_request(iCode, pszPath, 0);
        if (rc == 0 && iCode == VAQLOAD_UNLOAD_WAIT && _vaqload_do_wait() != 0)
            return -1;
        if (rc == 0 && _vaqload_do_disconnect(0) != 0)
            return -1;
        return rc;
    }
    case VAQLOAD_STOP:
    case VAQLOAD_STOP_WAIT: {
        if (_vaqload_do_connect(0) != 0)
            return -1;
        int rc = _vaqload_do_request(iCode, "", 0);
        if (iCode == VAQLOAD_STOP_WAIT && gcConnections > 0)
            _vaqload_do_wait();
        if (gcConnections > 0)
            _vaqload_do_disconnect(1);
        return rc;
    }
    case VAQLOAD_CONNECT:
        return _vaqload_do_connect(1);
    case VAQLOAD_DISCONNECT:
        return _vaqload_do_disconnect(1);
    default:
        return -1;
    }
}

int _vaqload_connect(void)
{
    return _vaqload_request(VAQLOAD_CONNECT, nullptr, 0);
}

int _vaqload_disconnect(void)
{
    return _vaqload_request(VAQLOAD_DISCONNECT, nullptr, 0);
}

int _vaqload_prog(const char *pszName, long lSeconds)
{
    char szAbs[260];
    if (lSeconds < -1 || !pszName || programPath(pszName, szAbs) != 0)
        return -1;
    return _vaqload_request(VAQLOAD_LOAD, szAbs, lSeconds);
}

int _vaqload_this(long lSeconds)
{
    char szExe[260];
    if (_execname(szExe, sizeof(szExe)) != 0)
        return -1;
    return _vaqload_prog(szExe, lSeconds);
}

int _vaqload_env(const char *pszVar)
{
    const char *pszValue = pszVar ? getenv(pszVar) : nullptr;
    if (!pszValue)
        return -1;
    int iErrno = errno;
    char *pszEnd = nullptr;
    long lMinutes = strtol(pszValue, &pszEnd, 0);
    errno = iErrno;
    if (pszEnd == pszValue || *pszEnd || lMinutes <= 0)
        return -1;
    // More minutes than the seconds can count: as long as they can.
    _vaqload_this(lMinutes > LONG_MAX / 60 ? LONG_MAX : lMinutes * 60);
    return 0;
}

int _vaqload_unload(const char *pszName, int fWait)
{
    char szName[260], szFound[260], szAbs[260];
    // A longer name is refused rather than cut, which could name another
    // program.
    if (!pszName || strlen(pszName) > kcchPathMax)
        return -1;
    strcpy(szName, pszName);
    _defext(szName, "exe");
    if (_path(szFound, szName) != 0 || _abspath(szAbs, szFound, sizeof(szAbs)) != 0)
        return -1;
    return _vaqload_request(fWait ? VAQLOAD_UNLOAD_WAIT : VAQLOAD_UNLOAD, szAbs, 0);
}

int _vaqload_stop(int fWait)
{
    return _vaqload_request(fWait ? VAQLOAD_STOP_WAIT : VAQLOAD_STOP, nullptr, 0);
}

int _vaqload_list_start(void)
{
    if (_vaqload_do_connect(0) != 0)
        return -1;
    if (_vaqload_do_request(VAQLOAD_LIST, "", 0) != 0) {
        _vaqload_do_disconnect(0);
        return -1;
    }
    return 0;
}

int _vaqload_list_get(char *pszBuf, unsigned cbBuf, long *plSeconds)
{
    VAQLOADRECORD rec;
    if (!cbBuf || !pszBuf || _vaqload_do_receive(&rec) != 0)
        return -1;
    if (rec.ulCode != 0) {
        _vaqload_do_disconnect(0);
        return 1;
    }
    rec.szPath[sizeof(rec.szPath) - 1] = '\0';
    _strncpy(pszBuf, rec.szPath, cbBuf);
    if (plSeconds)
        *plSeconds = rec.lSeconds;
    return 0;
}

}  // extern "C"
