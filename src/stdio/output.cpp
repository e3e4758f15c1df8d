// The formatted output engines: one walk of a format against its argument
// list, written to a stream whose lock the caller holds or, for the byte
// engine, straight into the caller's array.  _output (a byte format) and
// _woutput (a wide format) are one template; the character policy below is
// what differs: how ordinary text, strings and padding reach the stream,
// and what a character is counted as (a byte, or a wide character).
// Number layouts are built as bytes and widened on the way out.
#include "format_impl.h"
#include "../str/mbcs.h"
#include <HalvornLIBC/locale.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <sys/bigint.h>
#include <sys/fpconv.h>
#include <wchar.h>

namespace {

using namespace stdio;

constexpr int kcchShort = 16;       // shorter runs take the inline put path
constexpr int kcchFill = 256;       // padding leaves in chunks of this size
constexpr int kcDigits = 21;        // significant digits of the float conversions
constexpr int kcbMbChar = 6;        // the longest multibyte character
constexpr int kcbDtoaBuf = 24;      // what __legacy_dtoa needs: a carry, 21 digits, the NUL

enum class Size { None, hh, h, l, ll, L, z };

int textLen(const char *psz)
{
    return psz ? int(strlen(psz)) : 0;
}

// "00" to "99".
constexpr char kachPairs[] = "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
                             "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// The decimal digits of u written backwards before pch: their start.  Two
// digits a division by a constant, which is a multiplication.
char *decimalDigits(unsigned u, char *pch)
{
    while (u >= 100) {
        const unsigned uPair = u % 100 * 2;
        u /= 100;
        *--pch = kachPairs[uPair + 1];
        *--pch = kachPairs[uPair];
    }
    if (u >= 10) {
        *--pch = kachPairs[u * 2 + 1];
        *--pch = kachPairs[u * 2];
    } else
        *--pch = char('0' + u);
    return pch;
}

// A 64-bit division is a call on the 386: one of them gives the eight low
// digits, the rest are 32-bit work.
char *decimalDigits(unsigned long long u, char *pch)
{
    constexpr unsigned kuEight = 100000000;
    while (u > 0xffffffffu) {
        const unsigned long long uHigh = u / kuEight;
        unsigned uLow = unsigned(u - uHigh * kuEight);
        for (int i = 0; i < 4; i++) {
            const unsigned uPair = uLow % 100 * 2;
            uLow /= 100;
            *--pch = kachPairs[uPair + 1];
            *--pch = kachPairs[uPair];
        }
        u = uHigh;
    }
    return decimalDigits(unsigned(u), pch);
}

// The digits of u in radix 8, 10 or 16, lower case, written backwards
// from the end of the 24-byte buffer ach: their start.  Each radix has a
// loop of its own, so that the divisions are by constants.
template <class U>
char *toDigits(U u, int iRadix, char (&ach)[24])
{
    char *pch = ach + sizeof(ach);
    *--pch = '\0';
    if (iRadix == 10)
        pch = decimalDigits(u, pch);
    else {
        const unsigned cShift = iRadix == 16 ? 4 : 3;
        do
            *--pch = "0123456789abcdef"[unsigned(u) & unsigned(iRadix - 1)];
        while ((u >>= cShift) != 0);
    }
    return pch;
}

// A format character as an unsigned value.
inline unsigned charCode(char ch)
{
    return (unsigned char)ch;
}

inline unsigned charCode(wchar_t wc)
{
    return unsigned(wc);
}

// A run of decimal digits, saturating at INT_MAX instead of wrapping.
template <class Ch>
int readNumber(const Ch *&pch)
{
    int n = 0;
    while (*pch >= '0' && *pch <= '9') {
        int iDigit = int(*pch++ - '0');
        n = n > (INT_MAX - iDigit) / 10 ? INT_MAX : n * 10 + iDigit;
    }
    return n;
}

// Where the byte engine's output goes: a stream whose lock the caller
// holds.  Bytes that fit its buffer (no line to end) are stored at once, as
// the inline put path would store them; short runs take that path, long
// ones leave as block writes.
class StreamSink {
public:
    explicit StreamSink(FILE *pStream) : m_pStream(pStream) {}
    FILE *stream() const { return m_pStream; }

    // A string stream whose room is used up drops what it is given: the
    // engine only counts it.
    bool dropping() const { return isString(m_pStream) && !m_pStream->_flush && m_pStream->_wcount <= 0; }

    int putByte(char ch) { return putcInline((unsigned char)ch, m_pStream) == EOF ? -1 : 0; }
    int putBytes(const char *pch, int cb);
    // A text of a conversion.
    int put(const char *pch, int cb) { return dropping() ? 0 : putBytes(pch, cb); }
    // Ordinary text of the format, which leaves byte by byte where it does
    // not fit: the stream's lines end where they would.
    int putText(const char *pch, int cb);
    // cb copies of ch.
    int fill(char ch, long long cb);

private:
    FILE *m_pStream;

    bool stored(const char *pch, int cb);
    __attribute__((noinline)) int fillLong(char ch, long long cb);
};

// The bytes that fit the buffer with no line to end are stored at once.
bool StreamSink::stored(const char *pch, int cb)
{
    FILE *pStream = m_pStream;
    if (cb > pStream->_wcount || (pStream->_flags & _SF_LINEBUF))
        return false;
    memcpy(pStream->_ptr, pch, size_t(cb));
    pStream->_ptr += cb;
    pStream->_wcount -= cb;
    return true;
}

int StreamSink::putBytes(const char *pch, int cb)
{
    if (stored(pch, cb))
        return 0;
    if (cb < kcchShort) {
        for (int i = 0; i < cb; i++)
            if (putByte(pch[i]))
                return -1;
        return 0;
    }
    return _std_fwrite_unlocked(pch, 1, size_t(cb), m_pStream) == size_t(cb) ? 0 : -1;
}

int StreamSink::putText(const char *pch, int cb)
{
    if (stored(pch, cb))
        return 0;
    for (int i = 0; i < cb; i++)
        if (put(pch + i, 1))
            return -1;
    return 0;
}

inline int StreamSink::fill(char ch, long long cb)
{
    if (dropping())
        return 0;
    if (cb >= kcchShort)
        return fillLong(ch, cb);
    for (int i = 0; i < cb; i++)
        if (putByte(ch))
            return -1;
    return 0;
}

// Block writes from a fill buffer, whose large frame the common calls do
// without.
int StreamSink::fillLong(char ch, long long cb)
{
    char achFill[kcchFill];
    memset(achFill, ch, size_t(cb < kcchFill ? cb : kcchFill));
    for (; cb > 0; cb -= kcchFill)
        if (put(achFill, cb < kcchFill ? int(cb) : kcchFill))
            return -1;
    return 0;
}

// The caller's array: the first cRoom bytes are stored, the rest only
// counted, as on a string stream whose room is used up; nothing fails.
class ArraySink {
public:
    ArraySink(char *pchBuf, int cRoom) : m_pch(pchBuf), m_cRoom(cRoom) {}
    // Where the bytes stored end.
    char *end() const { return m_pch; }

    // Short runs by a loop: a call costs more than their copy.
    int put(const char *pch, int cb)
    {
        cb = take(cb);
        char *pchTo = m_pch;
        if (cb < kcchShort)
            for (int i = 0; i < cb; i++)
                pchTo[i] = pch[i];
        else
            memcpy(pchTo, pch, size_t(cb));
        m_pch = pchTo + cb;
        return 0;
    }
    int putText(const char *pch, int cb) { return put(pch, cb); }
    int fill(char ch, long long cb)
    {
        const int cbFit = take(cb < m_cRoom ? int(cb) : m_cRoom);
        char *pchTo = m_pch;
        if (cbFit < kcchShort)
            for (int i = 0; i < cbFit; i++)
                pchTo[i] = ch;
        else
            memset(pchTo, ch, size_t(cbFit));
        m_pch = pchTo + cbFit;
        return 0;
    }

private:
    char *m_pch;
    int m_cRoom;

    // Of cb bytes, those the room takes.
    int take(int cb)
    {
        if (cb > m_cRoom)
            cb = m_cRoom;
        m_cRoom -= cb;
        return cb;
    }
};

template <class Ch, class Sink>
class Output {
public:
    explicit Output(Sink sink) : m_sink(sink) {}
    int run(const Ch *pFormat, __builtin_va_list va);
    const Sink &sink() const { return m_sink; }

private:
    Sink m_sink;
    bool m_fMinus = false, m_fPlus = false, m_fBlank = false, m_fHash = false;
    char m_chPad = ' ';
    int m_cchWidth = 0, m_cchPrec = -1;
    bool m_fPrecGiven = false;      // by the directive, not raised for '#' with o
    int m_cCount = 0;
    char m_szZeroDot[3];            // "0." with the locale's point; from [1] on the point alone

    static constexpr bool kfWide = sizeof(Ch) != 1;

    // The count takes n more characters, or the call fails with EOVERFLOW:
    // a result above INT_MAX cannot be told.
    bool room(long long n)
    {
        if (n > INT_MAX - m_cCount) {
            setErrno(EOVERFLOW);
            return false;
        }
        return true;
    }

    int outStr(const Ch *pch, int n);
    int putWide(const wchar_t *pwch, int n);
    int outPad(char ch, long long n);
    __attribute__((noinline)) int outPadLong(char ch, long long n);
    int outText(const char *pch, int cch);
    int ordinary(const Ch *&pch);
    int cvtStr(const char *psz, int cch);
    int cvtWstr(const wchar_t *pwsz, int cch);
    int wideToBytes(const wchar_t *pwch, int cch);
    int bytesToWide(const char *pch, int cb);
    int cvtNumber(const char *pszPfx, const char *pszDot, const char *pszStr, const char *pszXps, long long cLpad0,
                  long long cRpad0, bool fSigned, bool fNeg, int cchStr = -1);
    int cvtInteger(const char *pszPfx, const char *pchDigits, int cchDigits, bool fZero, bool fSigned, bool fNeg);
    int cvtHex(char *pszDigits, int cchDigits, Ch chConv, bool fZero);
    int cvtOct(char *pszDigits, int cchDigits, bool fZero);
    int cvtFloat(long double x, unsigned chConv, bool fLong);
    int cvtHexFloat(long double x, bool fNeg, bool fUpper, bool fLong);
    int cvtFixedDigits(const char *pszDigits, int iXp, bool fNeg, bool fAuto);
    int cvtExpDigits(const char *pszDigits, int iXp, bool fNeg, char chXp, bool fAuto);
};

// n characters of the engine's own type.
template <class Ch, class Sink>
inline int Output<Ch, Sink>::outStr(const Ch *pch, int n)
{
    if (n <= 0)
        return 0;
    if (!room(n))
        return -1;
    if constexpr (!kfWide) {
        if (m_sink.put(pch, n))
            return -1;
    } else if (putWide(pch, n))
        return -1;
    m_cCount += n;
    return 0;
}

// The wide engine's characters: on a wide string stream as they are, else
// in their multibyte form; a full wide string stream only counts them.
template <class Ch, class Sink>
int Output<Ch, Sink>::putWide(const wchar_t *pwch, int n)
{
    FILE *pStream = m_sink.stream();
    if (m_sink.dropping() && isWideString(pStream))
        return 0;
    if (n < kcchShort) {
        for (int i = 0; i < n; i++)
            if (_putwc_inline(pwch[i], pStream) == WEOF)
                return -1;
    } else if (isWideString(pStream)) {
        // The block write counts bytes: the room in bytes for the call (at
        // most INT_MAX), in wide characters again afterwards.
        const int cOld = pStream->_wcount;
        pStream->_wcount = cOld > INT_MAX / 2 ? INT_MAX : cOld * 2;
        size_t c = _std_fwrite_unlocked(pwch, sizeof(wchar_t), size_t(n), pStream);
        pStream->_wcount = cOld > n ? cOld - n : 0;
        if (c != size_t(n))
            return -1;
    } else if (wideToBytes(pwch, n))
        return -1;
    return 0;
}

// Wide characters in their multibyte form, bytes through the inline path:
// a character without one fails with EILSEQ, a NUL result ends the run.
template <class Ch, class Sink>
int Output<Ch, Sink>::wideToBytes(const wchar_t *pwch, int cch)
{
    mbstate_t state;
    memset(&state, 0, sizeof(state));
    for (int i = 0; i < cch; i++) {
        char ach[MB_LEN_MAX > kcbMbChar ? MB_LEN_MAX : kcbMbChar];
        size_t cb = wcrtomb(ach, pwch[i], &state);
        if (cb == size_t(-1))
            return -1;
        if (cb == 0)
            break;
        if constexpr (kfWide) {
            for (size_t j = 0; j < cb; j++)
                if (m_sink.putByte(ach[j]))
                    return -1;
        } else if (outStr(ach, int(cb)))
            return -1;
    }
    return 0;
}

// Bytes of the current code set as wide characters on a wide string stream.
template <class Ch, class Sink>
int Output<Ch, Sink>::bytesToWide(const char *pch, int cb)
{
    mbstate_t state;
    memset(&state, 0, sizeof(state));
    while (cb > 0) {
        wchar_t wc;
        size_t cbChar = mbrtowc(&wc, pch, size_t(cb), &state);
        if (cbChar == 0)
            break;
        if (cbChar == size_t(-1) || cbChar == size_t(-2)) {
            setErrno(EILSEQ);
            return -1;
        }
        if (!room(1) || _putwc_inline(wc, m_sink.stream()) == WEOF)
            return -1;
        m_cCount++;
        pch += cbChar;
        cb -= int(cbChar);
    }
    return 0;
}

// n copies of ch ('0' or ' '): short runs through the inline path, the
// rest as block writes from a fill buffer (outPadLong, whose large frame
// the common calls do without).
template <class Ch, class Sink>
inline int Output<Ch, Sink>::outPad(char ch, long long n)
{
    if (n <= 0)
        return 0;
    if constexpr (!kfWide) {
        if (!room(n) || m_sink.fill(ch, n))
            return -1;
    } else {
        if (n >= kcchShort || !isWideString(m_sink.stream()))
            return outPadLong(ch, n);
        if (!room(n))
            return -1;
        if (!m_sink.dropping())
            for (int i = 0; i < n; i++)
                if (_putwc_inline(wchar_t(ch), m_sink.stream()) == WEOF)
                    return -1;
    }
    m_cCount += int(n);
    return 0;
}

template <class Ch, class Sink>
int Output<Ch, Sink>::outPadLong(char ch, long long n)
{
    if (!room(n))
        return -1;
    if (isWideString(m_sink.stream())) {
        if (m_sink.dropping()) {
            m_cCount += int(n);
            return 0;
        }
        wchar_t awcFill[kcchFill];
        for (int i = 0; i < kcchFill && i < n; i++)
            awcFill[i] = wchar_t((unsigned char)ch);
        for (; n > 0; n -= kcchFill)
            if (outStr(awcFill, n < kcchFill ? int(n) : kcchFill))
                return -1;
        return 0;
    }
    // Its multibyte form, once.
    char achChar[MB_LEN_MAX > kcbMbChar ? MB_LEN_MAX : kcbMbChar];
    mbstate_t state;
    memset(&state, 0, sizeof(state));
    size_t cb = wcrtomb(achChar, wchar_t((unsigned char)ch), &state);
    if (cb == size_t(-1))
        return -1;
    if (cb == 0)
        return 0;
    const long long cTotal = n;
    if (n < kcchShort) {
        for (; n > 0; n--)
            for (size_t j = 0; j < cb; j++)
                if (m_sink.putByte(achChar[j]))
                    return -1;
    } else {
        char achFill[512];
        size_t cFit = sizeof(achFill) / cb;
        if (cFit > size_t(n))
            cFit = size_t(n);
        for (size_t i = 0; i < cFit; i++)
            memcpy(achFill + i * cb, achChar, cb);
        for (; n > 0; n -= (long long)cFit) {
            size_t c = n < (long long)cFit ? size_t(n) : cFit;
            if (_std_fwrite_unlocked(achFill, cb, c, m_sink.stream()) != c)
                return -1;
        }
    }
    m_cCount += int(cTotal);
    return 0;
}

// A text of the number layouts (digits, signs, prefixes, the point, the
// exponent), widened for the wide engine.
template <class Ch, class Sink>
int Output<Ch, Sink>::outText(const char *pch, int cch)
{
    if constexpr (!kfWide)
        return outStr(pch, cch);
    else {
        wchar_t awc[64];
        while (cch > 0) {
            int c = cch < 64 ? cch : 64;
            for (int i = 0; i < c; i++)
                awc[i] = wchar_t((unsigned char)pch[i]);
            if (outStr(awc, c))
                return -1;
            pch += c;
            cch -= c;
        }
        return 0;
    }
}

// Ordinary text of the format up to the next directive.  A byte format
// takes a multibyte character whole, so that a trail byte equal to '%' is
// never a directive; a NUL inside it ends the format.  A wide format gives
// one character a call.
template <class Ch, class Sink>
int Output<Ch, Sink>::ordinary(const Ch *&pch)
{
    if constexpr (kfWide)
        return outStr(pch++, 1);
    else {
        const unsigned char *pau2Prefixes = __libc_GLocaleCtype.au2MBCSPrefixs;
        const char *pchRun = pch;
        do {
            const unsigned cb = str::mb::byteClass(pau2Prefixes, uint8_t(*pch++));
            for (unsigned i = 1; i < cb && *pch; i++)
                pch++;
        } while (*pch && *pch != '%');
        const int cb = int(pch - pchRun);
        // Past INT_MAX the bytes before the limit still leave, as they
        // would one by one.
        const int cbFit = INT_MAX - m_cCount;
        if (cb > cbFit) {
            if (m_sink.putText(pchRun, cbFit))
                return -1;
            setErrno(EOVERFLOW);
            return -1;
        }
        if (m_sink.putText(pchRun, cb))
            return -1;
        m_cCount += cb;
        return 0;
    }
}

// A byte string: NULL prints "(null)" unless the precision is 0 to 5; the
// precision bounds what is read.  Width and precision count bytes.
template <class Ch, class Sink>
int Output<Ch, Sink>::cvtStr(const char *psz, int cch)
{
    if (!psz) {
        psz = m_cchPrec < 0 || m_cchPrec > 5 ? "(null)" : "";
        cch = -1;
    }
    if (cch < 0) {
        if (m_cchPrec < 0)
            cch = int(strlen(psz));
        else {
            const void *pvNul = memchr(psz, 0, size_t(m_cchPrec));
            cch = pvNul ? int(static_cast<const char *>(pvNul) - psz) : m_cchPrec;
        }
    } else if (m_cchPrec >= 0 && cch > m_cchPrec)
        cch = m_cchPrec;
    if (!m_fMinus && outPad(' ', (long long)m_cchWidth - cch))
        return -1;
    if constexpr (!kfWide) {
        if (outStr(psz, cch))
            return -1;
    } else if (isWideString(m_sink.stream())) {
        if (bytesToWide(psz, cch))
            return -1;
    } else {
        if (!room(cch) || m_sink.putBytes(psz, cch))
            return -1;
        m_cCount += cch;
    }
    return m_fMinus ? outPad(' ', (long long)m_cchWidth - cch) : 0;
}

// A wide string, by the same rules in wide characters.
template <class Ch, class Sink>
int Output<Ch, Sink>::cvtWstr(const wchar_t *pwsz, int cch)
{
    if (!pwsz) {
        pwsz = m_cchPrec < 0 || m_cchPrec > 5 ? L"(null)" : L"";
        cch = -1;
    }
    if (cch < 0) {
        if (m_cchPrec < 0)
            cch = int(wcslen(pwsz));
        else {
            const wchar_t *pwNul = wmemchr(pwsz, 0, size_t(m_cchPrec));
            cch = pwNul ? int(pwNul - pwsz) : m_cchPrec;
        }
    } else if (m_cchPrec >= 0 && cch > m_cchPrec)
        cch = m_cchPrec;
    if (!m_fMinus && outPad(' ', (long long)m_cchWidth - cch))
        return -1;
    if constexpr (kfWide) {
        if (outStr(pwsz, cch))
            return -1;
    } else if (wideToBytes(pwsz, cch))
        return -1;
    return m_fMinus ? outPad(' ', (long long)m_cchWidth - cch) : 0;
}

// The layout of every number: left spaces, sign, prefix, zeros, dot text,
// zeros, digits, zeros, exponent, right spaces.
template <class Ch, class Sink>
int Output<Ch, Sink>::cvtNumber(const char *pszPfx, const char *pszDot, const char *pszStr, const char *pszXps,
                          long long cLpad0, long long cRpad0, bool fSigned, bool fNeg, int cchStr)
{
    char szSign[2] = {0, 0};
    if (fSigned)
        szSign[0] = fNeg ? '-' : m_fPlus ? '+' : m_fBlank ? ' ' : 0;
    if (cLpad0 < 0)
        cLpad0 = 0;
    if (cRpad0 < 0)
        cRpad0 = 0;
    const int cchSign = szSign[0] ? 1 : 0, cchPfx = textLen(pszPfx), cchDot = textLen(pszDot),
              cchXps = textLen(pszXps);
    if (cchStr < 0)
        cchStr = textLen(pszStr);
    long long cch = cchSign + cchPfx + cchDot + cchStr + cchXps + cLpad0 + cRpad0;
    long long cLpad1 = 0;
    if (m_chPad == '0' && cch < m_cchWidth) {
        cLpad1 = m_cchWidth - cch;
        cch = m_cchWidth;
    }
    if (!pszDot) {
        cLpad1 += cLpad0;
        cLpad0 = 0;
    }
    if (!room(cch))
        return -1;
    if (!m_fMinus && outPad(' ', m_cchWidth - cch))
        return -1;
    if (outText(szSign, cchSign) || outText(pszPfx, cchPfx) || outPad('0', cLpad1) || outText(pszDot, cchDot) ||
        outPad('0', cLpad0) || outText(pszStr, cchStr) || outPad('0', cRpad0) || outText(pszXps, cchXps))
        return -1;
    return m_fMinus ? outPad(' ', m_cchWidth - cch) : 0;
}

// The layout of an integer, the number layout without a point or an
// exponent: left spaces, sign, prefix, zeros, digits, right spaces.
template <class Ch, class Sink>
int Output<Ch, Sink>::cvtInteger(const char *pszPfx, const char *pchDigits, int cchDigits, bool fZero, bool fSigned,
                                 bool fNeg)
{
    if (m_fPrecGiven)
        m_chPad = ' ';
    if (fZero && m_cchPrec == 0)
        cchDigits = 0;
    const char chSign = !fSigned ? 0 : fNeg ? '-' : m_fPlus ? '+' : m_fBlank ? ' ' : 0;
    const int cchSign = chSign ? 1 : 0, cchPfx = textLen(pszPfx);
    long long cZeros = m_cchPrec > cchDigits ? m_cchPrec - cchDigits : 0;
    long long cch = cchSign + cchPfx + cZeros + cchDigits;
    if (m_chPad == '0' && cch < m_cchWidth) {
        cZeros += m_cchWidth - cch;
        cch = m_cchWidth;
    }
    if (!room(cch))
        return -1;
    if (!m_fMinus && outPad(' ', m_cchWidth - cch))
        return -1;
    if (outText(&chSign, cchSign) || outText(pszPfx, cchPfx) || outPad('0', cZeros) || outText(pchDigits, cchDigits))
        return -1;
    return m_fMinus ? outPad(' ', m_cchWidth - cch) : 0;
}

template <class Ch, class Sink>
int Output<Ch, Sink>::cvtHex(char *pszDigits, int cchDigits, Ch chConv, bool fZero)
{
    if (chConv == 'X')
        for (char *pch = pszDigits; *pch; pch++)
            *pch = char(__libc_GLocaleCtype.auchUpper[(unsigned char)*pch]);
    const char *pszPfx = m_fHash && !fZero ? (chConv == 'X' ? "0X" : "0x") : nullptr;
    return cvtInteger(pszPfx, pszDigits, cchDigits, fZero, false, false);
}

// '#' makes the first digit a 0: through the precision, so that "%#.0o"
// of 0 still prints "0".
template <class Ch, class Sink>
int Output<Ch, Sink>::cvtOct(char *pszDigits, int cchDigits, bool fZero)
{
    if (m_fHash && pszDigits[0] != '0' && m_cchPrec < cchDigits + 1)
        m_cchPrec = cchDigits + 1;
    return cvtInteger(nullptr, pszDigits, cchDigits, fZero && !m_fHash, false, false);
}

// Fixed notation of the digits d1 d2 ... (value d1.d2... x 10^xp): the
// first 21 are significant, zeros follow.
template <class Ch, class Sink>
int Output<Ch, Sink>::cvtFixedDigits(const char *pszDigits, int iXp, bool fNeg, bool fAuto)
{
    char szDigits[kcDigits + 4];
    memcpy(szDigits, pszDigits, kcDigits);
    szDigits[kcDigits] = '\0';
    const long long cPrec = m_cchPrec;
    if (iXp < 0) {
        long long cLpad0 = -(long long)iXp - 1;
        if (cLpad0 > cPrec)
            cLpad0 = cPrec;
        long long cKeep = cPrec - cLpad0;
        if (cKeep >= 0 && cKeep < kcDigits)
            szDigits[cKeep] = '\0';
        long long cRpad0 = cPrec - (cLpad0 + kcDigits);
        if (cRpad0 < 0)
            cRpad0 = 0;
        if (fAuto) {
            __remove_zeros(szDigits, 0);
            cRpad0 = 0;
            if (!szDigits[0])
                cLpad0 = 0;
        }
        const char *pszInt = m_fHash || szDigits[0] || cLpad0 ? m_szZeroDot : "0";
        return cvtNumber(nullptr, pszInt, szDigits, nullptr, cLpad0, cRpad0, true, fNeg);
    }
    if (iXp <= kcDigits - 1) {
        long long cRpad0 = cPrec - (kcDigits - 1 - iXp);
        if (cRpad0 < 0) {
            szDigits[iXp + 1 + cPrec] = '\0';
            cRpad0 = 0;
        }
        if (fAuto) {
            __remove_zeros(szDigits, iXp + 1);
            cRpad0 = 0;
        }
        if (m_fHash || szDigits[iXp + 1] || cRpad0 > 0) {
            memmove(szDigits + iXp + 2, szDigits + iXp + 1, strlen(szDigits + iXp + 1) + 1);
            szDigits[iXp + 1] = m_szZeroDot[1];
        }
        return cvtNumber(nullptr, nullptr, szDigits, nullptr, 0, cRpad0, true, fNeg);
    }
    // 22 or more integer digits: the 21 significant ones, then zeros.
    long long cRpad0 = fAuto ? 0 : cPrec;
    const char *pszPoint = m_fHash || cRpad0 > 0 ? m_szZeroDot + 1 : "";
    return cvtNumber(nullptr, szDigits, pszPoint, nullptr, iXp - (kcDigits - 1), cRpad0, true, fNeg);
}

template <class Ch, class Sink>
int Output<Ch, Sink>::cvtExpDigits(const char *pszDigits, int iXp, bool fNeg, char chXp, bool fAuto)
{
    char szXps[8];
    int i = 0;
    szXps[i++] = chXp;
    szXps[i++] = iXp < 0 ? '-' : '+';
    unsigned uXp = iXp < 0 ? 0u - unsigned(iXp) : unsigned(iXp);
    if (uXp >= 1000)
        szXps[i++] = char('0' + uXp / 1000 % 10);
    if (uXp >= 100)
        szXps[i++] = char('0' + uXp / 100 % 10);
    szXps[i++] = char('0' + uXp / 10 % 10);
    szXps[i++] = char('0' + uXp % 10);
    szXps[i] = '\0';

    char szDigits[kcDigits + 4];
    memcpy(szDigits, pszDigits, kcDigits);
    szDigits[kcDigits] = '\0';
    long long cRpad0 = 0;
    if (m_cchPrec || m_fHash) {
        memmove(szDigits + 2, szDigits + 1, kcDigits);
        szDigits[1] = m_szZeroDot[1];
        if (m_cchPrec <= kcDigits - 1)
            szDigits[2 + m_cchPrec] = '\0';
        else
            cRpad0 = (long long)m_cchPrec - (kcDigits - 1);
        if (fAuto) {
            __remove_zeros(szDigits, 2);
            if (!szDigits[2])
                szDigits[1] = '\0';
            cRpad0 = 0;
        }
    } else
        szDigits[1] = '\0';
    return cvtNumber(nullptr, nullptr, szDigits, szXps, 0, cRpad0, true, fNeg);
}

// Hexadecimal notation: "0x", the leading digit, the point and the other
// digits (exact, or rounded to the precision in the current rounding
// mode), 'p' and the binary exponent in decimal.
template <class Ch, class Sink>
int Output<Ch, Sink>::cvtHexFloat(long double x, bool fNeg, bool fUpper, bool fLong)
{
    constexpr int kcMaxDigits = 17;     // the leading digit and 16 more of an x87 value
    char szDigits[kcMaxDigits + 4];
    int iExp = 0;
    long long cRpad0 = 0;
    if (x == 0)
        memcpy(szDigits, "0", 2);
    else {
        const char *pszXdigs = fUpper ? "0123456789ABCDEF" : "0123456789abcdef";
        const int cAsked = m_cchPrec >= 0 && m_cchPrec < kcMaxDigits ? m_cchPrec + 1 : -1;
        int iDecpt, iSign;
        char *pszEnd;
        char *psz = fLong ? __hldtoa(x, pszXdigs, cAsked, &iDecpt, &iSign, &pszEnd)
                          : __hdtoa(double(x), pszXdigs, cAsked, &iDecpt, &iSign, &pszEnd);
        if (!psz) {
            setErrno(ENOMEM);
            return -1;
        }
        int cch = int(pszEnd - psz);
        if (cch > kcMaxDigits)
            cch = kcMaxDigits;
        memcpy(szDigits, psz, size_t(cch));
        szDigits[cch] = '\0';
        __freedtoa(psz);
        iExp = iDecpt - 1;
        if (m_cchPrec >= cch)
            cRpad0 = (long long)m_cchPrec - (cch - 1);
    }
    if (szDigits[1] || m_fHash || cRpad0 > 0) {
        memmove(szDigits + 2, szDigits + 1, strlen(szDigits + 1) + 1);
        szDigits[1] = m_szZeroDot[1];
    }
    char szXps[16];
    unsigned uExp = iExp < 0 ? 0u - unsigned(iExp) : unsigned(iExp);
    char *pch = szXps + sizeof(szXps);
    *--pch = '\0';
    do
        *--pch = char('0' + uExp % 10);
    while ((uExp /= 10) != 0);
    *--pch = iExp < 0 ? '-' : '+';
    *--pch = fUpper ? 'P' : 'p';
    return cvtNumber(fUpper ? "0X" : "0x", nullptr, szDigits, pch, 0, cRpad0, true, fNeg);
}

template <class Ch, class Sink>
int Output<Ch, Sink>::cvtFloat(long double x, unsigned chConv, bool fLong)
{
    const bool fUpper = chConv < 'a';
    const int iClass = __fpclassifyl(x);
    if (iClass == FP_INFINITE || iClass == FP_NAN) {
        m_chPad = ' ';
        const char *pszText = iClass == FP_INFINITE ? (fUpper ? "INF" : "inf") : (fUpper ? "NAN" : "nan");
        return cvtNumber(nullptr, nullptr, pszText, nullptr, 0, 0, true, iClass == FP_INFINITE && __signbitl(x));
    }
    const bool fNeg = __signbitl(x);
    if (fNeg)
        x = -x;
    if (chConv == 'a' || chConv == 'A')
        return cvtHexFloat(x, fNeg, fUpper, fLong);
    if (m_cchPrec < 0)
        m_cchPrec = 6;
    char achBuf[kcbDtoaBuf];
    const char *pszDigits;
    int iXp;
    const char chXp = fUpper ? 'E' : 'e';
    const char *pszZero = m_fHash || m_cchPrec > 0 ? m_szZeroDot : "0";
    switch (chConv) {
    case 'f':
    case 'F':
        if (x == 0)
            return cvtNumber(nullptr, nullptr, pszZero, nullptr, 0, m_cchPrec, true, fNeg);
        pszDigits = __legacy_dtoa(achBuf, &iXp, x, m_cchPrec, 1);
        return cvtFixedDigits(pszDigits, iXp, fNeg, false);
    case 'e':
    case 'E':
        if (x == 0) {
            const char szXps[] = {chXp, '+', '0', '0', '\0'};
            return cvtNumber(nullptr, nullptr, pszZero, szXps, 0, m_cchPrec, true, fNeg);
        }
        pszDigits = __legacy_dtoa(achBuf, &iXp, x, m_cchPrec, 0);
        return cvtExpDigits(pszDigits, iXp, fNeg, chXp, false);
    case 'g':
    case 'G': {
        if (m_cchPrec == 0)
            m_cchPrec = 1;
        if (x == 0)
            return m_fHash ? cvtNumber(nullptr, nullptr, m_szZeroDot, nullptr, 0, m_cchPrec - 1, true, fNeg)
                           : cvtNumber(nullptr, nullptr, "0", nullptr, 0, 0, true, fNeg);
        pszDigits = __legacy_dtoa(achBuf, &iXp, x, m_cchPrec, 2);
        // The style follows the exponent after rounding.
        if (iXp < -4 || iXp >= m_cchPrec) {
            m_cchPrec--;
            return cvtExpDigits(pszDigits, iXp, fNeg, chXp, !m_fHash);
        }
        m_cchPrec = m_cchPrec - iXp - 1 > 0 ? m_cchPrec - iXp - 1 : 0;
        return cvtFixedDigits(pszDigits, iXp, fNeg, !m_fHash);
    }
    }
    _std_abort();
}

template <class Ch, class Sink>
int Output<Ch, Sink>::run(const Ch *pch, __builtin_va_list va)
{
    m_szZeroDot[0] = '0';
    m_szZeroDot[1] = __libc_gLocaleLconv.s.decimal_point ? __libc_gLocaleLconv.s.decimal_point[0] : '.';
    m_szZeroDot[2] = '\0';
    for (;;) {
        if (!*pch)
            return m_cCount;
        if (*pch != '%') {
            if (ordinary(pch))
                return -1;
            continue;
        }
        pch++;
        m_fMinus = m_fPlus = m_fBlank = m_fHash = false;
        m_chPad = ' ';
        m_cchWidth = 0;
        m_cchPrec = -1;
        // Flags, '*', '.' and digits all sort at or below '9': a size or a
        // conversion letter right after the '%' has none of them to read.
        if (charCode(*pch) <= '9') {
            for (;; pch++) {
                if (*pch == '-')
                    m_fMinus = true;
                else if (*pch == '+')
                    m_fPlus = true;
                else if (*pch == ' ')
                    m_fBlank = true;
                else if (*pch == '#')
                    m_fHash = true;
                else if (*pch == '0')
                    m_chPad = '0';
                else
                    break;
            }
            if (*pch == '*') {
                pch++;
                int iWidth = __builtin_va_arg(va, int);
                if (iWidth < 0) {
                    m_fMinus = true;
                    iWidth = iWidth == INT_MIN ? INT_MAX : -iWidth;
                }
                m_cchWidth = iWidth;
            } else
                m_cchWidth = readNumber(pch);
            if (m_fMinus)
                m_chPad = ' ';
            if (*pch == '.') {
                pch++;
                if (*pch == '*') {
                    pch++;
                    int iPrec = __builtin_va_arg(va, int);
                    m_cchPrec = iPrec < 0 ? -1 : iPrec;
                } else
                    m_cchPrec = readNumber(pch);
            }
        }
        m_fPrecGiven = m_cchPrec >= 0;
        Size size = Size::None;
        switch (*pch) {
        case 'h':
            size = pch[1] == 'h' ? Size::hh : Size::h;
            pch += size == Size::hh ? 2 : 1;
            break;
        case 'l':
            size = pch[1] == 'l' ? Size::ll : Size::l;
            pch += size == Size::ll ? 2 : 1;
            break;
        case 'q':
        case 'j': size = Size::ll; pch++; break;
        case 'L': size = Size::L; pch++; break;
        case 'z':
        case 't':
        case 'Z': size = Size::z; pch++; break;
        }
        const Ch chConv = *pch;
        if (!chConv)
            return m_cCount;       // a directive cut off by the end of the format
        pch++;
        const bool f64 = size == Size::ll || size == Size::L;
        const bool fWideData = size == Size::l || size == Size::L;
        char achDigits[24];         // 22 octal digits of 64 bits and the NUL
        char *const pchDigitsEnd = achDigits + sizeof(achDigits) - 1;
        int iResult;
        switch (chConv) {
        case 'd':
        case 'i': {
            // Values of 32 bits are converted in 32 bits.
            bool fNeg;
            char *pszDigits;
            if (f64) {
                const long long ll = __builtin_va_arg(va, long long);
                fNeg = ll < 0;
                pszDigits = toDigits(fNeg ? 0ull - (unsigned long long)ll : (unsigned long long)ll, 10, achDigits);
            } else {
                int i = __builtin_va_arg(va, int);
                i = size == Size::hh ? (signed char)i : size == Size::h ? (short)i : i;
                fNeg = i < 0;
                pszDigits = toDigits(fNeg ? 0u - unsigned(i) : unsigned(i), 10, achDigits);
            }
            iResult = cvtInteger(nullptr, pszDigits, int(pchDigitsEnd - pszDigits), *pszDigits == '0', true, fNeg);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'p': {
            unsigned long long u;
            bool fLong = f64 && chConv != 'p';
            if (chConv == 'p') {
                u = (unsigned long)__builtin_va_arg(va, void *);
                m_fHash = true;
            } else if (fLong)
                u = __builtin_va_arg(va, unsigned long long);
            else {
                unsigned ui = __builtin_va_arg(va, unsigned);
                u = size == Size::hh ? (unsigned char)ui : size == Size::h ? (unsigned short)ui : ui;
            }
            const int iRadix = chConv == 'u' ? 10 : chConv == 'o' ? 8 : 16;
            char *pszDigits = fLong ? toDigits(u, iRadix, achDigits) : toDigits(unsigned(u), iRadix, achDigits);
            const int cchDigits = int(pchDigitsEnd - pszDigits);
            if (chConv == 'u')
                iResult = cvtInteger(nullptr, pszDigits, cchDigits, u == 0, false, false);
            else if (chConv == 'o')
                iResult = cvtOct(pszDigits, cchDigits, u == 0);
            else
                iResult = cvtHex(pszDigits, cchDigits, chConv == 'p' ? Ch('x') : chConv, u == 0);
            break;
        }
        case 'c':
        case 'C':
            m_cchPrec = 1;
            if (fWideData || chConv == 'C') {
                wchar_t wc = wchar_t(__builtin_va_arg(va, int));
                iResult = cvtWstr(&wc, 1);
            } else {
                char ch = char(__builtin_va_arg(va, int));
                iResult = cvtStr(&ch, 1);
            }
            break;
        case 's':
        case 'S':
            if (fWideData || chConv == 'S')
                iResult = cvtWstr(__builtin_va_arg(va, const wchar_t *), -1);
            else
                iResult = cvtStr(__builtin_va_arg(va, const char *), -1);
            break;
        case 'm': {
            // The text of errno; strerror leaves the caller's errno alone.
            KeepErrno keep;
            const char *pszText = strerror(*_errno());
            keep.restore();
            iResult = cvtStr(pszText, -1);
            break;
        }
        case 'n': {
            void *pv = __builtin_va_arg(va, void *);
            if (size == Size::hh)
                *static_cast<signed char *>(pv) = (signed char)m_cCount;
            else if (size == Size::h)
                *static_cast<short *>(pv) = (short)m_cCount;
            else if (f64)
                *static_cast<long long *>(pv) = m_cCount;
            else
                *static_cast<int *>(pv) = m_cCount;
            iResult = 0;
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            long double x = size == Size::L ? __builtin_va_arg(va, long double) : __builtin_va_arg(va, double);
            iResult = cvtFloat(x, unsigned(chConv), size == Size::L);
            break;
        }
        default:
            // Not a conversion: the character itself, once.
            iResult = outStr(&chConv, 1);
            break;
        }
        if (iResult)
            return -1;
    }
}

}  // namespace

extern "C" {

int _output(FILE *pStream, const char *pszFormat, __builtin_va_list va)
{
    return Output<char, StreamSink>(StreamSink(pStream)).run(pszFormat, va);
}

int _woutput(FILE *pStream, const wchar_t *pwszFormat, __builtin_va_list va)
{
    return Output<wchar_t, StreamSink>(StreamSink(pStream)).run(pwszFormat, va);
}

}  // extern "C"

int stdio::outputArray(char *pchBuf, int cRoom, const char *pszFormat, __builtin_va_list va, char *&pchEnd)
{
    Output<char, ArraySink> out(ArraySink(pchBuf, cRoom));
    const int iResult = out.run(pszFormat, va);
    pchEnd = out.sink().end();
    return iResult;
}
