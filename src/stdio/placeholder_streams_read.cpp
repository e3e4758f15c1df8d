// Stands in until streams land: reading streams (standard input and files
// opened for reading, text mode turning CR LF into LF) and fputs, for the
// response files and the secret reader of the console.  Every stream
// starts with its OS/2 handle, as the placeholder standard streams do.
#include "libc.h"
#include "backfs.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct InStream {
    HFILE    hFile;
    bool     fText;
    bool     fError;
    bool     fEnd;
    unsigned iPos;
    unsigned cb;
    char     ab[512];
};

constinit InStream g_stdin = {0, false, false, false, 0, 0, {}};

// The next byte, -1 at the end or on an error.
int nextByte(InStream *p)
{
    if (p->iPos == p->cb) {
        if (p->fEnd || p->fError)
            return -1;
        ULONG cbRead = 0;
        APIRET rc = DosRead(p->hFile, p->ab, sizeof(p->ab), &cbRead);
        if (rc != NO_ERROR) {
            p->fError = true;
            _sys_set_errno(rc);
            return -1;
        }
        if (!cbRead) {
            p->fEnd = true;
            return -1;
        }
        p->iPos = 0;
        p->cb = cbRead;
    }
    return (unsigned char)p->ab[p->iPos++];
}

}  // namespace

extern "C" {

void *__stdinp = &g_stdin;

// Reading modes only: "r" followed by any of "+bt" ("t" for text).
void *_std_fopen(const char *pszName, const char *pszMode)
{
    if (!pszName || !pszMode || pszMode[0] != 'r') {
        errno = EINVAL;
        return nullptr;
    }
    bool fText = false;
    for (const char *pch = pszMode + 1; *pch == '+' || *pch == 'b' || *pch == 't'; pch++)
        fText = fText || *pch == 't';
    char szNative[260];
    int fInUnixTree = 0;
    int rc = __libc_back_fsResolve(pszName, __LIBC_RESOLVE_FOLLOW_LAST, szNative, &fInUnixTree);
    if (rc) {
        errno = -rc;
        return nullptr;
    }
    InStream *p = (InStream *)calloc(1, sizeof(InStream));
    if (!p) {
        errno = ENOMEM;
        return nullptr;
    }
    ULONG ulAction;
    APIRET rcOs2 = DosOpen(szNative, &p->hFile, &ulAction, 0, 0, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                           OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, nullptr);
    if (rcOs2 != NO_ERROR) {
        free(p);
        _sys_set_errno(rcOs2);
        return nullptr;
    }
    p->fText = fText;
    return p;
}

int _std_fgetc(void *pStream)
{
    InStream *p = (InStream *)pStream;
    int ch = nextByte(p);
    if (ch == '\r' && p->fText) {
        int chNext = nextByte(p);
        if (chNext == '\n')
            return '\n';
        if (chNext >= 0)
            p->iPos--;
    }
    return ch;
}

char *_std_fgets(char *pszBuf, int cbBuf, void *pStream)
{
    int i = 0;
    while (i < cbBuf - 1) {
        int ch = _std_fgetc(pStream);
        if (ch < 0)
            break;
        pszBuf[i++] = (char)ch;
        if (ch == '\n')
            break;
    }
    if (cbBuf > 0)
        pszBuf[i] = '\0';
    return i || (cbBuf == 1) ? pszBuf : nullptr;
}

int _std_ferror(void *pStream)
{
    return ((InStream *)pStream)->fError;
}

int _std_fclose(void *pStream)
{
    InStream *p = (InStream *)pStream;
    APIRET rc = DosClose(p->hFile);
    if (p != &g_stdin)
        free(p);
    return rc == NO_ERROR ? 0 : -1;
}

int _std_fputs(const char *psz, void *pStream)
{
    ULONG cbDone;
    APIRET rc = DosWrite(*(HFILE *)pStream, (PVOID)psz, strlen(psz), &cbDone);
    return rc == NO_ERROR ? 0 : -1;
}

}  // extern "C"
