// Lines and words: fgets, fputs, gets, puts, getw and putw.
#include "stdio_impl.h"

#include <string.h>

using namespace stdio;

extern "C" {

// At most cch - 1 characters are stored, so the NUL has room; a '\n' that is read is kept. With
// cch 1 nothing is read and the result is an empty string.
char *_std_fgets_unlocked(char *pchBuf, int cch, FILE *pStream)
{
    if (cch <= 0)
        return nullptr;
    char *pch = pchBuf;
    while (cch > 1) {
        // What the buffer holds goes in one copy, up to the line's end.
        if (pStream->_rcount > 0) {
            size_t cb = size_t(pStream->_rcount) < size_t(cch - 1) ? size_t(pStream->_rcount) : size_t(cch - 1);
            const char *pchNL = static_cast<const char *>(memchr(pStream->_ptr, '\n', cb));
            // The '\n' is copied too: found at offset 4, it makes cb 5.
            if (pchNL)
                cb = size_t(pchNL - pStream->_ptr) + 1;
            memcpy(pch, pStream->_ptr, cb);
            pStream->_ptr += cb;
            pStream->_rcount -= int(cb);
            pch += cb;
            cch -= int(cb);
            if (pchNL)
                break;
            continue;
        }
        // With the buffer empty, one character is fetched this way; whatever _rcount then shows is
        // copied in bulk by the next turn.
        int c = getcInline(pStream);
        if (c == EOF) {
            // A last line without '\n' still counts as a line. On the null return pchBuf gets no
            // terminating NUL.
            if (pch == pchBuf || (pStream->_flags & _SF_ERR))
                return nullptr;
            break;
        }
        *pch++ = char(c);
        cch--;
        if (c == '\n')
            break;
    }
    *pch = '\0';
    return pchBuf;
}

char *_std_fgets(char *pchBuf, int cch, FILE *pStream)
{
    Lock lock(pStream);
    return _std_fgets_unlocked(pchBuf, cch, pStream);
}

int _std_fputs_unlocked(const char *psz, FILE *pStream)
{
    size_t cch = strlen(psz);
    // A zero-size fwrite returns 0 items, which the test below would take for failure.
    if (!cch)
        return 0;
    return _std_fwrite_unlocked(psz, cch, 1, pStream) == 1 ? 0 : EOF;
}

int _std_fputs(const char *psz, FILE *pStream)
{
    size_t cch = strlen(psz);
    if (!cch)
        return 0;
    Lock lock(pStream);
    return _std_fwrite_unlocked(psz, cch, 1, pStream) == 1 ? 0 : EOF;
}

char *_std_gets_unlocked(char *pchBuf)
{
    FILE *pStream = __stdinp;
    char *pch = pchBuf;
    for (;;) {
        int c = getcInline(pStream);
        if (c == EOF) {
            // End of input after some characters still yields them as a line, and unlike fgets the
            // '\n' is dropped.
            if (pch == pchBuf) {
                *pch = '\0';
                return nullptr;
            }
            break;
        }
        if (c == '\n')
            break;
        *pch++ = char(c);
    }
    *pch = '\0';
    return pchBuf;
}

char *_std_gets(char *pchBuf)
{
    Lock lock(__stdinp);
    return _std_gets_unlocked(pchBuf);
}

int _std_puts_unlocked(const char *psz)
{
    FILE *pStream = __stdoutp;
    size_t cch = strlen(psz);
    // An unbuffered standard output gets the line and its '\n' in one write.
    alignas(16) char achLent[kcbDefaultBuf];
    if (!bufKind(pStream))
        _fbuf(pStream);
    // Tested only after _fbuf, which may have changed the buffer kind.
    if (bufKind(pStream) == 0 || bufKind(pStream) == _SF_BUFCHAR)
        _tmpbuf1(pStream, achLent);
    int rc;
    if (cch > 0 && _std_fwrite_unlocked(psz, cch, 1, pStream) != 1)
        rc = EOF;
    else
        rc = putcInline('\n', pStream);
    // achLent ends with this function, so the stream must let go of it first, even after a failed
    // write.
    if (bufKind(pStream) == _SF_BUFTEMP && _endbuf1(pStream) != 0)
        rc = EOF;
    return rc;
}

int _std_puts(const char *psz)
{
    Lock lock(__stdoutp);
    return _std_puts_unlocked(psz);
}

int _std_getw(FILE *pStream)
{
    int iWord;
    // A stored word equal to EOF looks like failure; only feof or ferror can tell them apart.
    return fread(&iWord, sizeof(iWord), 1, pStream) == 1 ? iWord : EOF;
}

int _std_putw(int iWord, FILE *pStream)
{
    return fwrite(&iWord, sizeof(iWord), 1, pStream) == 1 ? iWord : EOF;
}

}  // extern "C"
