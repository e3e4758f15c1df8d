// The formatted output engines: one walk of a format against its argument
// list, written to a stream whose lock the caller holds.  _output (a byte
// format) and _woutput (a wide format) are one template; the character
// policy below is what differs: how ordinary text, strings and padding
// reach the stream, and what a character is counted as (a byte, or a wide
// character).  Number layouts are built as bytes and widened on the way out.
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

// The digits of u in radix 8, 10 or 16, lower case, written backwards
// from the end of the 24-byte buffer ach: their start.  Each radix has a
// loop of its own, so that the divisions are by constants.
template <class U>
char *toDigits(U u, int iRadix, char (&ach)[24])
{
    char *pch = ach + sizeof(ach);
    *--pch = '\0';
    if (iRadix == 10) {
        // Two digits a division.
        while (u >= 100) {
            const unsigned uPair = unsigned(u % 100) * 2;
            u /= 100;
            *--pch = kachPairs[uPair + 1];
            *--pch = kachPairs[uPair];
        }
        if (u >= 10) {
            *--pch = kachPairs[unsigned(u) * 2 + 1];
            *--pch = kachPairs[unsigned(u) * 2];
        } else
            *--pch = char('0' + unsigned(u));
    } else {
        const unsigned cShift = iRadix == 16 ? 4 : 3;
        do
            *--pch = "0123456789abcdef"[unsigned(u) & unsigned(iRadix - 1)];
        while ((u >>= cShift) != 0);
    }
    return pch;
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

template <class Ch>
class Output {
public:
    explicit Output(FILE *pStream) : m_pStream(pStream) {}
    int run(const Ch *pFormat, __builtin_va_list va);

private:
    FILE *m_pStream;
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

    // A string stream whose room is used up drops what it is given: the
    // engine only counts it.
    bool dropping() const
    {
        return isString(m_pStream) && !m_pStream->_flush && m_pStream->_wcount <= 0;
    }

    int putByte(char ch) { return putcInline((unsigned char)ch, m_pStream) == EOF ? -1 : 0; }
    int putBytes(const char *pch, int cb);
    int outStr(const Ch *pch, int n);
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
    int cvtInteger(const char *pszPfx, char *pszDigits, bool fZero, bool fSigned, bool fNeg);
    int cvtHex(char *pszDigits, Ch chConv, bool fZero);
    int cvtOct(char *pszDigits, bool fZero);
    int cvtFloat(long double x, unsigned chConv, bool fLong);
    int cvtHexFloat(long double x, bool fNeg, bool fUpper, bool fLong);
    int cvtFixedDigits(const char *pszDigits, int iXp, bool fNeg, bool fAuto);
    int cvtExpDigits(const char *pszDigits, int iXp, bool fNeg, char chXp, bool fAuto);
};

// Bytes as they are: the inline path for short runs, else one block write
// that must take them all.
template <class Ch>
int Output<Ch>::putBytes(const char *pch, int cb)
{
    // Room in the buffer and no line to end: what the inline path would do
    // byte by byte, at once.
    FILE *pStream = m_pStream;
    if (cb <= pStream->_wcount && !(pStream->_flags & _SF_LINEBUF)) {
        memcpy(pStream->_ptr, pch, size_t(cb));
        pStream->_ptr += cb;
        pStream->_wcount -= cb;
        return 0;
    }
    if (cb < kcchShort) {
        for (int i = 0; i < cb; i++)
            if (putByte(pch[i]))
                return -1;
        return 0;
    }
    return _std_fwrite_unlocked(pch, 1, size_t(cb), m_pStream) == size_t(cb) ? 0 : -1;
}

// n characters of the engine's own type.
template <>
int Output<char>::outStr(const char *pch, int n)
{
    if (n <= 0)
        return 0;
    if (!room(n) || (!dropping() && putBytes(pch, n)))
        return -1;
    m_cCount += n;
    return 0;
}

template <>
int Output<wchar_t>::outStr(const wchar_t *pwch, int n)
{
    if (n <= 0)
        return 0;
    if (!room(n))
        return -1;
    if (dropping() && isWideString(m_pStream)) {
        m_cCount += n;
        return 0;
    }
    if (n < kcchShort) {
        for (int i = 0; i < n; i++)
            if (_putwc_inline(pwch[i], m_pStream) == WEOF)
                return -1;
    } else if (isWideString(m_pStream)) {
        // The block write counts bytes: the room in bytes for the call (at
        // most INT_MAX), in wide characters again afterwards.
        const int cOld = m_pStream->_wcount;
        m_pStream->_wcount = cOld > INT_MAX / 2 ? INT_MAX : cOld * 2;
        size_t c = _std_fwrite_unlocked(pwch, sizeof(wchar_t), size_t(n), m_pStream);
        m_pStream->_wcount = cOld > n ? cOld - n : 0;
        if (c != size_t(n))
            return -1;
    } else if (wideToBytes(pwch, n))
        return -1;
    m_cCount += n;
    return 0;
}

// Wide characters in their multibyte form, bytes through the inline path:
// a character without one fails with EILSEQ, a NUL result ends the run.
template <class Ch>
int Output<Ch>::wideToBytes(const wchar_t *pwch, int cch)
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
                if (putByte(ach[j]))
                    return -1;
        } else if (outStr(ach, int(cb)))
            return -1;
    }
    return 0;
}

// Bytes of the current code set as wide characters on a wide string stream.
template <class Ch>
int Output<Ch>::bytesToWide(const char *pch, int cb)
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
        if (!room(1) || _putwc_inline(wc, m_pStream) == WEOF)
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
template <class Ch>
inline int Output<Ch>::outPad(char ch, long long n)
{
    if (n <= 0)
        return 0;
    if (n >= kcchShort || (kfWide && !isWideString(m_pStream)))
        return outPadLong(ch, n);
    if (!room(n))
        return -1;
    if (!dropping())
        for (int i = 0; i < n; i++) {
            if constexpr (kfWide) {
                if (_putwc_inline(wchar_t(ch), m_pStream) == WEOF)
                    return -1;
            } else if (putByte(ch))
                return -1;
        }
    m_cCount += int(n);
    return 0;
}

template <class Ch>
int Output<Ch>::outPadLong(char ch, long long n)
{
    if (!room(n))
        return -1;
    if (dropping() && (!kfWide || isWideString(m_pStream))) {
        m_cCount += int(n);
        return 0;
    }
    if (kfWide && !isWideString(m_pStream)) {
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
                    if (putByte(achChar[j]))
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
                if (_std_fwrite_unlocked(achFill, cb, c, m_pStream) != c)
                    return -1;
            }
        }
        m_cCount += int(cTotal);
        return 0;
    }
    Ch aFill[kcchFill];
    for (int i = 0; i < kcchFill && i < n; i++)
        aFill[i] = Ch((unsigned char)ch);
    for (; n > 0; n -= kcchFill)
        if (outStr(aFill, n < kcchFill ? int(n) : kcchFill))
            return -1;
    return 0;
}

// A text of the number layouts (digits, signs, prefixes, the point, the
// exponent), widened for the wide engine.
template <class Ch>
int Output<Ch>::outText(const char *pch, int cch)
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

// One ordinary character of the format.  A byte format copies a multibyte
// character whole, so that a trail byte equal to '%' is never a directive;
// a NUL inside it ends the format.
template <>
int Output<char>::ordinary(const char *&pch)
{
    unsigned cb = str::mb::byteClass(__libc_GLocaleCtype.au2MBCSPrefixs, uint8_t(*pch));
    if (cb < 1)
        cb = 1;
    for (unsigned i = 0; i < cb && *pch; i++)
        if (outStr(pch++, 1))
            return -1;
    return 0;
}

template <>
int Output<wchar_t>::ordinary(const wchar_t *&pwch)
{
    return outStr(pwch++, 1);
}

// A byte string: NULL prints "(null)" unless the precision is 0 to 5; the
// precision bounds what is read.  Width and precision count bytes.
template <class Ch>
int Output<Ch>::cvtStr(const char *psz, int cch)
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
    } else if (isWideString(m_pStream)) {
        if (bytesToWide(psz, cch))
            return -1;
    } else {
        if (!room(cch) || putBytes(psz, cch))
            return -1;
        m_cCount += cch;
    }
    return m_fMinus ? outPad(' ', (long long)m_cchWidth - cch) : 0;
}

// A wide string, by the same rules in wide characters.
template <class Ch>
int Output<Ch>::cvtWstr(const wchar_t *pwsz, int cch)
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
template <class Ch>
int Output<Ch>::cvtNumber(const char *pszPfx, const char *pszDot, const char *pszStr, const char *pszXps,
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

template <class Ch>
int Output<Ch>::cvtInteger(const char *pszPfx, char *pszDigits, bool fZero, bool fSigned, bool fNeg)
{
    if (m_fPrecGiven)
        m_chPad = ' ';
    int cchDigits = fZero && m_cchPrec == 0 ? 0 : textLen(pszDigits);
    return cvtNumber(pszPfx, nullptr, pszDigits, nullptr, (long long)m_cchPrec - cchDigits, 0, fSigned, fNeg, cchDigits);
}

template <class Ch>
int Output<Ch>::cvtHex(char *pszDigits, Ch chConv, bool fZero)
{
    if (chConv == 'X')
        for (char *pch = pszDigits; *pch; pch++)
            *pch = char(__libc_GLocaleCtype.auchUpper[(unsigned char)*pch]);
    const char *pszPfx = m_fHash && !fZero ? (chConv == 'X' ? "0X" : "0x") : nullptr;
    return cvtInteger(pszPfx, pszDigits, fZero, false, false);
}

// '#' makes the first digit a 0: through the precision, so that "%#.0o"
// of 0 still prints "0".
template <class Ch>
int Output<Ch>::cvtOct(char *pszDigits, bool fZero)
{
    if (m_fHash && pszDigits[0] != '0') {
        int cch = textLen(pszDigits) + 1;
        if (m_cchPrec < cch)
            m_cchPrec = cch;
    }
    return cvtInteger(nullptr, pszDigits, fZero && !m_fHash, false, false);
}

// Fixed notation of the digits d1 d2 ... (value d1.d2... x 10^xp): the
// first 21 are significant, zeros follow.
template <class Ch>
int Output<Ch>::cvtFixedDigits(const char *pszDigits, int iXp, bool fNeg, bool fAuto)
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

template <class Ch>
int Output<Ch>::cvtExpDigits(const char *pszDigits, int iXp, bool fNeg, char chXp, bool fAuto)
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
template <class Ch>
int Output<Ch>::cvtHexFloat(long double x, bool fNeg, bool fUpper, bool fLong)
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

template <class Ch>
int Output<Ch>::cvtFloat(long double x, unsigned chConv, bool fLong)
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

template <class Ch>
int Output<Ch>::run(const Ch *pch, __builtin_va_list va)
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
        int iResult;
        switch (chConv) {
        case 'd':
        case 'i': {
            long long ll;
            if (f64)
                ll = __builtin_va_arg(va, long long);
            else {
                int i = __builtin_va_arg(va, int);
                ll = size == Size::hh ? (signed char)i : size == Size::h ? (short)i : i;
            }
            unsigned long long u = ll < 0 ? 0ull - (unsigned long long)ll : (unsigned long long)ll;
            char *pszDigits = f64 ? toDigits(u, 10, achDigits) : toDigits((unsigned long)u, 10, achDigits);
            iResult = cvtInteger(nullptr, pszDigits, u == 0, true, ll < 0);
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
            char *pszDigits = fLong ? toDigits(u, iRadix, achDigits) : toDigits((unsigned long)u, iRadix, achDigits);
            if (chConv == 'u')
                iResult = cvtInteger(nullptr, pszDigits, u == 0, false, false);
            else if (chConv == 'o')
                iResult = cvtOct(pszDigits, u == 0);
            else
                iResult = cvtHex(pszDigits, chConv == 'p' ? Ch('x') : chConv, u == 0);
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
    return Output<char>(pStream).run(pszFormat, va);
}

int _woutput(FILE *pStream, const wchar_t *pwszFormat, __builtin_va_list va)
{
    return Output<wchar_t>(pStream).run(pwszFormat, va);
}

}  // extern "C"
