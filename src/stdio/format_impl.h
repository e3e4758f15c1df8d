// Private header of the formatted I/O: the engines, the string streams the
// array forms build on their stack, and the frame of the stream forms.
#pragma once

#include "stdio_impl.h"
#include <string.h>

extern "C" {
int _output(FILE *pStream, const char *pszFormat, __builtin_va_list va);
int _woutput(FILE *pStream, const wchar_t *pwszFormat, __builtin_va_list va);
int _input(FILE *pStream, const char *pszFormat, __builtin_va_list va);
int _winput(FILE *pStream, const wchar_t *pwszFormat, __builtin_va_list va);
}

#pragma GCC visibility push(hidden)
namespace stdio {

constexpr unsigned kfStringOut = _SF_STRING | _SF_BUFUSER | _SF_OPEN | _SF_WRITE;   // 0x1182
constexpr unsigned kfStringIn = _SF_STRING | _SF_BUFUSER | _SF_OPEN | _SF_READ;     // 0x1181

// The byte engine on the caller's array, without a stream: the first cRoom
// bytes of the output are stored, the rest only counted; pchEnd is where
// the stored bytes end.
int outputArray(char *pchBuf, int cRoom, const char *pszFormat, __builtin_va_list va, char *&pchEnd);

inline bool isWideString(const FILE *pStream)
{
    return (pStream->_flags & (_SF_STRING | _SF_WIDE)) == (_SF_STRING | _SF_WIDE);
}

// A string stream over pvBuf: cbRoom bytes (or wide characters) to write or
// to read, never entered in the stream vector; its mutex is a dummy.
inline void makeStringStream(FILE &f, const void *pvBuf, int cRoom, int cbSize, unsigned fFlags, bool fRead)
{
    memset(&f, 0, sizeof(f));
    f.__uVersion = _FILE_VERSION;
    f._ptr = f._buffer = const_cast<char *>(static_cast<const char *>(pvBuf));
    f._rcount = fRead ? cRoom : 0;
    f._wcount = fRead ? 0 : cRoom;
    f._handle = -1;
    f._flags = fFlags;
    f._buf_size = cbSize;
    _fmutex_dummy(&f.__u.__fsem);
}

// The stream forms: the engine under the stream's lock, an unbuffered
// stream lent a buffer of the caller's stack for the call, written out at
// its end.
template <class Ch, class Engine>
int streamFormat(FILE *pStream, const Ch *pFormat, __builtin_va_list va, Engine engine)
{
    Lock lock(pStream);
    alignas(16) char achLent[kcbDefaultBuf];
    if (!bufKind(pStream))
        _fbuf(pStream);
    if (!bufKind(pStream) || bufKind(pStream) == _SF_BUFCHAR)
        _tmpbuf1(pStream, achLent);
    int iResult = engine(pStream, pFormat, va);
    if (bufKind(pStream) == _SF_BUFTEMP && _endbuf1(pStream) != 0)
        iResult = -1;
    return iResult;
}

}  // namespace stdio
#pragma GCC visibility pop
