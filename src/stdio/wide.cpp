// Wide characters on streams: each one converted to or from its multibyte
// form in the current locale on byte streams, stored as it is on the wide
// string streams of the wide formatted functions.
#include "stdio_impl.h"

#include <string.h>
#include <wchar.h>

namespace {

using namespace stdio;

// Longest multibyte form handled, in bytes: it sizes the buffers of both directions and bounds how
// far a read looks for the end of one character.
constexpr unsigned kcbMaxChar = 6;

// Both bits must be set; a stream with only one of them takes the multibyte path.
bool isWideString(const FILE *pStream)
{
    return (pStream->_flags & (_SF_STRING | _SF_WIDE)) == (_SF_STRING | _SF_WIDE);
}

// The multibyte form of wc: its length, or 0 with errno EILSEQ.
size_t toBytes(wchar_t wc, char *pch)
{
    // A cleared state for each call makes every character convert on its own: no shift state
    // passes from one to the next.
    mbstate_t state;
    memset(&state, 0, sizeof(state));
    size_t cb = wcrtomb(pch, wc, &state);
    return cb == size_t(-1) || cb > kcbMaxChar ? 0 : cb;
}

}  // namespace

extern "C" {

wint_t __libc_putwc_convert(wint_t wc, FILE *pStream)
{
    if (wc == 0)
        return putcInline(0, pStream) == EOF ? WEOF : 0;
    char ach[kcbMaxChar];
    size_t cb = toBytes(wchar_t(wc), ach);
    if (!cb)
        return WEOF;
    // Stops at the first byte the stream refuses; those before it have already been put.
    for (size_t i = 0; i < cb; i++)
        if (putcInline((unsigned char)ach[i], pStream) == EOF)
            return WEOF;
    return wc & 0xffff;
}

wint_t __libc_getwc_convert(FILE *pStream)
{
    int c = getcInline(pStream);
    if (c == EOF)
        return WEOF;
    // Answered here because mbrtowc returns 0 for a NUL, which the loop below would turn into
    // WEOF.
    if (c == 0)
        return 0;
    char ach[kcbMaxChar];
    size_t cb = 0;
    ach[cb++] = char(c);
    // Each round converts again from the first byte with a cleared state, so ach must hold the
    // whole sequence so far. In a UTF-8 locale E2 82 AC gives -2 for one byte and for two, then 3
    // with wc = 0x20AC.
    for (;;) {
        mbstate_t state;
        memset(&state, 0, sizeof(state));
        wchar_t wc;
        size_t rc = mbrtowc(&wc, ach, cb, &state);
        if (rc != size_t(-1) && rc != size_t(-2) && rc != 0)
            return wc;
        // Only -2, a valid but incomplete sequence, is worth another byte.
        if (rc != size_t(-2))
            return WEOF;
        if (cb == kcbMaxChar) {
            setErrno(EILSEQ);
            return WEOF;
        }
        c = getcInline(pStream);
        // The input ended inside a character: the bytes already taken are not pushed back.
        if (c == EOF)
            return WEOF;
        ach[cb++] = char(c);
    }
}

wint_t _putwc_inline(wint_t wc, FILE *pStream)
{
    if (!isWideString(pStream))
        return __libc_putwc_convert(wc, pStream);
    // _wcount counts wide characters, while _ptr moves in bytes. With _wcount at 2, "abc" stores a
    // and b; c takes the count to -1, it is set back to 0, and c is still returned as if written.
    if (--pStream->_wcount < 0)
        pStream->_wcount = 0;       // no room: dropped, as the wide snprintf counts it
    else {
        *reinterpret_cast<wchar_t *>(pStream->_ptr) = wchar_t(wc);
        pStream->_ptr += sizeof(wchar_t);
    }
    return wc & 0xffff;
}

wint_t _getwc_inline(FILE *pStream)
{
    if (!isWideString(pStream))
        return __libc_getwc_convert(pStream);
    // _rcount is the number of wide characters left. A string has nothing to refill from, so
    // running out is the end of input.
    if (--pStream->_rcount < 0)
        return WEOF;
    wchar_t wc = *reinterpret_cast<const wchar_t *>(pStream->_ptr);
    pStream->_ptr += sizeof(wchar_t);
    return wc;
}

wint_t _ungetwc_nolock(wint_t wc, FILE *pStream)
{
    if (isWideString(pStream)) {
        // Only the position moves back and wc is not stored, so the caller must hand back the
        // character it has just read.
        pStream->_ptr -= sizeof(wchar_t);
        pStream->_rcount++;
        pStream->_flags &= ~_SF_EOF;
        return wc;
    }
    if (wc == 0)
        return _ungetc_nolock(0, pStream) == EOF ? WEOF : 0;
    char ach[kcbMaxChar];
    size_t cb = wc == WEOF ? 0 : toBytes(wchar_t(wc), ach);
    if (!cb)
        return WEOF;
    // _ungetc_nolock makes the same test, but pushBackRoom below would get to the stream first.
    if (!(pStream->_flags & _SF_OPEN))
        return WEOF;
    // Every byte must fit before the first is pushed back, so that a
    // refusal leaves nothing of the character behind.
    if (!isString(pStream) || pStream->_flush) {
        // These are the steps _ungetc_nolock takes before it stores a byte, done early so that
        // room is asked for all cb bytes at once. A byte string being scanned skips them, since
        // there it merely steps back.
        if (pStream->_flags & _SF_WRITE) {
            pStream->_flags |= _SF_ERR;
            setErrno(EACCES);
            return WEOF;
        }
        pStream->_flags |= _SF_READ;
        pStream->_wcount = 0;
        if (!pushBackRoom(pStream, unsigned(cb)))
            return WEOF;
    }
    // Last byte first, because the byte pushed last is read first: E2 82 AC goes back as AC, 82,
    // E2.
    while (cb--)
        if (_ungetc_nolock((unsigned char)ach[cb], pStream) == EOF)
            return WEOF;
    return wc;
}

// Takes no lock: a caller sharing the stream between threads must hold it already.
wint_t _std_fputwc_unlocked(wchar_t wc, FILE *pStream)
{
    return _putwc_inline(wc, pStream);
}

wint_t _std_putwc_unlocked(wchar_t wc, FILE *pStream) __attribute__((alias("_std_fputwc_unlocked")));

wint_t _std_putwchar_unlocked(wchar_t wc)
{
    return _putwc_inline(wc, __stdoutp);
}

wint_t _std_fputwc(wchar_t wc, FILE *pStream)
{
    // One lock covers all bytes of the character, so output from another locking call cannot land
    // between them.
    Lock lock(pStream);
    return _putwc_inline(wc, pStream);
}

wint_t _std_putwc(wchar_t wc, FILE *pStream) __attribute__((alias("_std_fputwc")));

wint_t _std_putwchar(wchar_t wc)
{
    Lock lock(__stdoutp);
    return _putwc_inline(wc, __stdoutp);
}

wint_t _std_fgetwc_unlocked(FILE *pStream)
{
    return _getwc_inline(pStream);
}

wint_t _std_getwc_unlocked(FILE *pStream) __attribute__((alias("_std_fgetwc_unlocked")));

wint_t _std_getwchar_unlocked(void)
{
    return _getwc_inline(__stdinp);
}

wint_t _std_fgetwc(FILE *pStream)
{
    Lock lock(pStream);
    return _getwc_inline(pStream);
}

wint_t _std_getwc(FILE *pStream) __attribute__((alias("_std_fgetwc")));

wint_t _std_getwchar(void)
{
    Lock lock(__stdinp);
    return _getwc_inline(__stdinp);
}

wint_t _std_ungetwc(wint_t wc, FILE *pStream)
{
    Lock lock(pStream);
    return _ungetwc_nolock(wc, pStream);
}

// Reads through the multibyte conversion directly, without the wide string case of _getwc_inline.
// A newline is stored and ends the line.
wchar_t *_std_fgetws_unlocked(wchar_t *pwchBuf, int cwch, FILE *pStream)
{
    if (cwch <= 0)
        return nullptr;
    wchar_t *pwch = pwchBuf;
    // The last place is kept for the terminator: a cwch of 1 reads nothing and gives an empty
    // string.
    while (cwch > 1) {
        wint_t wc = __libc_getwc_convert(pStream);
        if (wc == WEOF) {
            // On these returns no terminator is written; an end of file after some characters
            // returns what was read.
            if (pwch == pwchBuf || (pStream->_flags & _SF_ERR))
                return nullptr;
            break;
        }
        *pwch++ = wchar_t(wc);
        cwch--;
        if (wc == L'\n')
            break;
    }
    *pwch = 0;
    return pwchBuf;
}

wchar_t *_std_fgetws(wchar_t *pwchBuf, int cwch, FILE *pStream)
{
    Lock lock(pStream);
    return _std_fgetws_unlocked(pwchBuf, cwch, pStream);
}

int _std_fputws_unlocked(const wchar_t *pwsz, FILE *pStream)
{
    for (; *pwsz; pwsz++)
        if (__libc_putwc_convert(*pwsz, pStream) == WEOF)
            return -1;
    return 0;
}

int _std_fputws(const wchar_t *pwsz, FILE *pStream)
{
    Lock lock(pStream);
    return _std_fputws_unlocked(pwsz, pStream);
}

}  // extern "C"
