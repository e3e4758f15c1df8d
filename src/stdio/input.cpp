// The formatted input engines: a format matched against a stream read
// one character at a time, the values stored through the pointers of the
// argument list.  _input (bytes) and _winput (wide characters) are one
// template; the character policy is what differs: how a character is read
// and given back, which strings are stored as bytes and which as wide
// characters, and which text conversion finishes a float.
#include "format_impl.h"
#include "../str/mbcs.h"
#include <HalvornLIBC/locale.h>
#include <limits.h>
#include <stdlib.h>
#include <wchar.h>

namespace {

using namespace stdio;

constexpr unsigned kcchFloatStack = 128;    // float text held on the stack
constexpr unsigned kcchFloatStep = 512;     // then on the heap, grown by this
constexpr int kcbMbChar = 6;

enum class Size { None, hh, h, l, ll, L, z };
enum class Status { Ok, EndOfFile, MatchingFailure, InputFailure, OutOfMemory };

// The classes of the byte tables; a wide character above 255 has none.
inline bool hasClass(int c, unsigned fMask)
{
    return c >= 0 && c <= 255 && (__libc_GLocaleCtype.aufType[c] & fMask);
}

inline bool isSpace(int c)
{
    return hasClass(c, __CT_SPACE);
}

inline bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

inline int lowerOf(int c)
{
    return c >= 0 && c <= 255 ? __libc_GLocaleCtype.auchLower[c] : c;
}

// A format character as a character value.
template <class Ch>
inline int charValue(Ch ch)
{
    if constexpr (sizeof(Ch) == 1)
        return (unsigned char)ch;
    else
        return int(ch);
}

// The value of a digit of bases up to 36, or 99.
inline int digitValue(int c)
{
    return isDigit(c) ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c >= 'a' && c <= 'z' ? c - 'a' + 10 : 99;
}

template <class Ch>
class Input {
public:
    explicit Input(FILE *pStream) : m_pStream(pStream) {}
    ~Input() { _std_free(m_pMore); }
    int run(const Ch *pFormat, __builtin_va_list va);

private:
    static constexpr bool kfWide = sizeof(Ch) != 1;

    FILE *m_pStream;
    int m_cWidth = INT_MAX;
    int m_cChars = 0;
    int m_cCount = 0;
    Ch *m_pMore = nullptr;
    unsigned m_cCollected = 0;
    unsigned m_cMoreSize = 0;
    Size m_size = Size::None;
    bool m_fWidthGiven = false;
    unsigned char m_cUngetc = 0;
    Status m_status = Status::Ok;
    // Where the last character began, to step back over all its bytes.
    const char *m_pchBefore = nullptr;
    int m_cRcountBefore = 0;
    Ch m_achStack[kcchFloatStack];

    void fail(Status status)
    {
        if (m_status < status)
            m_status = status;
    }
    int get0();
    int get();
    void unread(int c);
    void unreadExtraByte(char ch);
    int skip();
    void collect(int c);
    const Ch *collected() const { return m_pMore ? m_pMore : m_achStack; }

    void storeInt(void *pv, unsigned long long u);
    void inpInt(void *pv, int iBase);
    void inpFloat(void *pv);
    void inpBytes(char *pch, bool fString);
    void inpWide(wchar_t *pwch, bool fString);
    void inpMbToWide(wchar_t *pwch, bool fString);
    void inpWideToMb(char *pch, bool fString);
    const Ch *inpSet(char *pch, const Ch *pFormat);
};

template <class Ch>
int Input<Ch>::get0()
{
    m_cUngetc = m_pStream->_ungetc_count;
    int c;
    if constexpr (!kfWide)
        c = getcInline(m_pStream);
    else {
        m_pchBefore = m_pStream->_ptr;
        m_cRcountBefore = m_pStream->_rcount;
        wint_t wc = _getwc_inline(m_pStream);
        c = wc == WEOF ? EOF : int(wc);
    }
    if (c == EOF) {
        fail(Status::EndOfFile);
        return EOF;
    }
    m_cChars++;
    return c;
}

template <class Ch>
int Input<Ch>::get()
{
    if (m_cWidth == 0)
        return EOF;
    m_cWidth--;
    return get0();
}

// The character last read goes back: into the push-back store where it
// came from there, else by stepping the buffer back over it (all its bytes,
// when none was read by a refill in between).
template <class Ch>
void Input<Ch>::unread(int c)
{
    if (c == EOF)
        return;
    m_cChars--;
    if constexpr (!kfWide) {
        if (m_cUngetc) {
            _ungetc_nolock(c, m_pStream);
            return;
        }
        m_pStream->_ptr--;
        m_pStream->_rcount++;
    } else {
        const int cb = int(m_pStream->_ptr - m_pchBefore);
        if (m_cUngetc || isWideString(m_pStream) || cb <= 0 || cb != m_cRcountBefore - m_pStream->_rcount) {
            _ungetwc_nolock(wint_t(c), m_pStream);
            return;
        }
        m_pStream->_ptr -= cb;
        m_pStream->_rcount += cb;
    }
    m_pStream->_flags &= ~_SF_EOF;
}

// A byte read before the one given back: a step back while the buffer still
// holds it, else the push-back store (which may be full: then it is lost).
template <class Ch>
void Input<Ch>::unreadExtraByte(char ch)
{
    m_cChars--;
    if (!(m_pStream->_flags & _SF_UNGETC) && m_pStream->_rcount >= 0 && m_pStream->_ptr > m_pStream->_buffer &&
        m_pStream->_ptr[-1] == ch) {
        m_pStream->_ptr--;
        m_pStream->_rcount++;
        m_pStream->_flags &= ~_SF_EOF;
    } else
        _ungetc_nolock((unsigned char)ch, m_pStream);
}

// White space is passed over without counting against the width; the
// first other character counts and is returned.
template <class Ch>
int Input<Ch>::skip()
{
    int c;
    do
        c = get0();
    while (c != EOF && isSpace(c));
    if (c == EOF) {
        fail(Status::InputFailure);
        return EOF;
    }
    if (m_cWidth > 0)
        m_cWidth--;
    return c;
}

template <class Ch>
void Input<Ch>::collect(int c)
{
    if (m_status == Status::OutOfMemory)
        return;
    if (!m_pMore && m_cCollected < kcchFloatStack) {
        m_achStack[m_cCollected++] = Ch(c);
        return;
    }
    if (m_cCollected >= m_cMoreSize) {
        unsigned cNew = m_cMoreSize + kcchFloatStep;
        Ch *pNew = static_cast<Ch *>(_std_realloc(m_pMore, cNew * sizeof(Ch)));
        if (!pNew) {
            fail(Status::OutOfMemory);
            return;
        }
        if (!m_pMore)
            memcpy(pNew, m_achStack, m_cCollected * sizeof(Ch));
        m_pMore = pNew;
        m_cMoreSize = cNew;
    }
    m_pMore[m_cCollected++] = Ch(c);
}

template <class Ch>
void Input<Ch>::storeInt(void *pv, unsigned long long u)
{
    if (!pv)
        return;
    switch (m_size) {
    case Size::hh: *static_cast<unsigned char *>(pv) = (unsigned char)u; break;
    case Size::h: *static_cast<unsigned short *>(pv) = (unsigned short)u; break;
    case Size::ll:
    case Size::L: *static_cast<unsigned long long *>(pv) = u; break;
    default: *static_cast<unsigned *>(pv) = (unsigned)u; break;
    }
}

// Digits of iBase (0: by the prefix), accumulated in 64 bits, wrapping.
template <class Ch>
void Input<Ch>::inpInt(void *pv, int iBase)
{
    int c = skip();
    if (c == EOF)
        return;
    bool fNeg = false, fDigit = false;
    if (c == '+' || c == '-') {
        fNeg = c == '-';
        c = get();
    }
    if ((iBase == 0 || iBase == 16) && c == '0') {
        c = get();
        if (c == 'x' || c == 'X') {
            iBase = 16;
            c = get();
        } else {
            fDigit = true;
            if (iBase == 0)
                iBase = 8;
        }
    } else if (iBase == 0)
        iBase = 10;
    unsigned long long u = 0;
    for (; digitValue(c) < iBase; c = get()) {
        u = u * unsigned(iBase) + unsigned(digitValue(c));
        fDigit = true;
    }
    if (!fDigit) {
        if (c == EOF)
            fail(Status::InputFailure);
        else {
            unread(c);
            fail(Status::MatchingFailure);
        }
        return;
    }
    storeInt(pv, fNeg ? 0 - u : u);
    if (pv)
        m_cCount++;
    unread(c);
}

// A float's text collected by its syntax (decimal, hexadecimal, infinity
// or NaN), then converted by the text conversion of the size.
template <class Ch>
void Input<Ch>::inpFloat(void *pv)
{
    m_cCollected = 0;
    int c = skip();
    if (c == EOF)
        return;
    if (c == '+' || c == '-') {
        collect(c);
        c = get();
    }
    auto missing = [&](int cEnd) {
        if (cEnd == EOF)
            fail(Status::InputFailure);
        else {
            unread(cEnd);
            fail(Status::MatchingFailure);
        }
    };
    if (lowerOf(c) == 'i' || lowerOf(c) == 'n') {
        const char *pszWord = lowerOf(c) == 'i' ? "infinity" : "nan";
        int i = 0;
        for (; pszWord[i] && c != EOF && lowerOf(c) == pszWord[i]; i++) {
            collect(c);
            c = get();
        }
        bool fWhole = !pszWord[i] || (pszWord[0] == 'i' && i == 3);
        if (fWhole && pszWord[0] == 'n' && c == '(') {
            collect(c);
            for (c = get(); c == '_' || isDigit(c) || hasClass(c, __CT_ALPHA); c = get())
                collect(c);
            if (c == ')') {
                collect(c);
                c = get();
            } else
                fWhole = false;
        }
        if (!fWhole) {
            unread(c);
            fail(Status::MatchingFailure);
            return;
        }
    } else {
        const int chPoint = (unsigned char)(__libc_gLocaleLconv.s.decimal_point ? __libc_gLocaleLconv.s.decimal_point[0] : '.');
        // "0x" starts hexadecimal digits and a binary exponent after 'p'.
        bool fDigits = false, fHex = false;
        if (c == '0') {
            collect(c);
            c = get();
            fDigits = true;
            if (c == 'x' || c == 'X') {
                collect(c);
                c = get();
                fHex = true;
                fDigits = false;
            }
        }
        auto isMantissa = [&](int ch) { return fHex ? digitValue(ch) < 16 : isDigit(ch); };
        for (; isMantissa(c); c = get()) {
            collect(c);
            fDigits = true;
        }
        if (c == chPoint) {
            collect(c);
            for (c = get(); isMantissa(c); c = get()) {
                collect(c);
                fDigits = true;
            }
        }
        if (!fDigits)
            return missing(c);
        if (lowerOf(c) == (fHex ? 'p' : 'e')) {
            collect(c);
            c = get();
            if (c == '+' || c == '-') {
                collect(c);
                c = get();
            }
            if (!isDigit(c))
                return missing(c);
            for (; isDigit(c); c = get())
                collect(c);
        }
    }
    unread(c);
    collect(0);
    if (m_status == Status::OutOfMemory)
        return;
    const Ch *pText = collected();
    Ch *pEnd;
    if (m_size == Size::L) {
        long double x;
        if constexpr (kfWide)
            x = wcstold(pText, &pEnd);
        else
            x = strtold(pText, &pEnd);
        if (pEnd != pText && !*pEnd && pv)
            *static_cast<long double *>(pv) = x;
    } else if (m_size == Size::l) {
        double x;
        if constexpr (kfWide)
            x = wcstod(pText, &pEnd);
        else
            x = strtod(pText, &pEnd);
        if (pEnd != pText && !*pEnd && pv)
            *static_cast<double *>(pv) = x;
    } else {
        float x;
        if constexpr (kfWide)
            x = wcstof(pText, &pEnd);
        else
            x = strtof(pText, &pEnd);
        if (pEnd != pText && !*pEnd && pv)
            *static_cast<float *>(pv) = x;
    }
    if (pEnd == pText || *pEnd) {
        fail(Status::MatchingFailure);
        return;
    }
    if (pv)
        m_cCount++;
}

// Characters of the engine's own type stored as they are: "%c" (up to the
// width, no NUL) or "%s" (up to white space, then a NUL).  The byte engine
// stores bytes, the wide engine wide characters.
template <class Ch>
void Input<Ch>::inpBytes(char *pch, bool fString)
{
    static_assert(!kfWide);
    int c, n = 0;
    if (fString) {
        for (c = skip(); c != EOF && !isSpace(c); c = get()) {
            if (pch)
                pch[n] = char(c);
            n++;
        }
        if (m_status == Status::InputFailure)
            return;
        if (pch) {
            pch[n] = '\0';
            m_cCount++;
        }
        unread(c);
        return;
    }
    while ((c = get()) != EOF) {
        if (pch)
            pch[n] = char(c);
        n++;
    }
    if (!n)
        fail(Status::InputFailure);
    else if (pch)
        m_cCount++;
}

template <class Ch>
void Input<Ch>::inpWide(wchar_t *pwch, bool fString)
{
    static_assert(kfWide);
    int c, n = 0;
    if (fString) {
        for (c = skip(); c != EOF && !isSpace(c); c = get()) {
            if (pwch)
                pwch[n] = wchar_t(c);
            n++;
        }
        if (m_status == Status::InputFailure)
            return;
        if (pwch) {
            pwch[n] = L'\0';
            m_cCount++;
        }
        unread(c);
        return;
    }
    while ((c = get()) != EOF) {
        if (pwch)
            pwch[n] = wchar_t(c);
        n++;
    }
    if (!n)
        fail(Status::InputFailure);
    else if (pwch)
        m_cCount++;
}

// The byte engine's "%lc" and "%ls": multibyte characters (their bytes
// count against the width) stored as wide characters.
template <class Ch>
void Input<Ch>::inpMbToWide(wchar_t *pwch, bool fString)
{
    static_assert(!kfWide);
    char ach[kcbMbChar];
    int cb = 0, n = 0;
    int c = fString ? skip() : get();
    bool fGathered = false;         // the field ended inside the gathered bytes
    for (; c != EOF && !(fString && cb == 0 && isSpace(c)); c = get()) {
        ach[cb++] = char(c);
        mbstate_t state;
        memset(&state, 0, sizeof(state));
        wchar_t wc;
        size_t cbChar = mbrtowc(&wc, ach, size_t(cb), &state);
        if (cbChar == size_t(-2) && cb < kcbMbChar)
            continue;
        if (cbChar == size_t(-1) || cbChar == size_t(-2) || cbChar == 0) {
            fGathered = true;
            break;
        }
        if (pwch)
            pwch[n] = wc;
        n++;
        cb = 0;
    }
    if (!fString) {
        if (!n)
            fail(Status::InputFailure);
        else if (pwch)
            m_cCount++;
        return;
    }
    if (m_status == Status::InputFailure)
        return;
    if (pwch) {
        pwch[n] = L'\0';
        m_cCount++;
    }
    // The character that ended the field, then the bytes of an incomplete
    // one, last byte first.
    unread(c);
    if (fGathered)
        cb--;
    while (cb > 0)
        unreadExtraByte(ach[--cb]);
}

// The wide engine's "%c" and "%s": wide characters stored in their
// multibyte form.  A character without one ends the field; a field that
// stored nothing for that reason fails (EILSEQ) instead of passing as an
// empty string.
template <class Ch>
void Input<Ch>::inpWideToMb(char *pch, bool fString)
{
    static_assert(kfWide);
    mbstate_t state;
    memset(&state, 0, sizeof(state));
    int cb = 0, cRead = 0, cStored = 0;
    bool fUnconvertible = false;
    int c = fString ? skip() : get();
    for (; c != EOF && !(fString && isSpace(c)); c = get()) {
        cRead++;
        char ach[MB_LEN_MAX > kcbMbChar ? MB_LEN_MAX : kcbMbChar];
        size_t cbChar = wcrtomb(ach, wchar_t(c), &state);
        if (cbChar == size_t(-1) || cbChar == 0) {
            fUnconvertible = cbChar == size_t(-1);
            break;
        }
        if (pch)
            memcpy(pch + cb, ach, cbChar);
        cb += int(cbChar);
        cStored++;
    }
    if (m_status == Status::InputFailure)
        return;
    if (fString)
        unread(c);
    else if (c != EOF && cStored < cRead)
        unread(c);
    if (fUnconvertible && !cStored) {
        setErrno(EILSEQ);
        fail(Status::MatchingFailure);
        return;
    }
    if (!fString && !cRead) {
        fail(Status::InputFailure);
        return;
    }
    if (pch) {
        if (fString)
            pch[cb] = '\0';
        m_cCount++;
    }
}

// A scan set: members, ranges "a-z" (first below last), ']' as the first
// member, '^' for the complement.  Returns the format past the set.
template <class Ch>
const Ch *Input<Ch>::inpSet(char *pch, const Ch *pFormat)
{
    bool afMember[256] = {};
    bool fComplement = false;
    if (*pFormat == '^') {
        fComplement = true;
        pFormat++;
    }
    for (bool fFirst = true; *pFormat; fFirst = false) {
        unsigned char b = (unsigned char)*pFormat;
        if (b == ']' && !fFirst) {
            pFormat++;
            break;
        }
        unsigned char bLast = (unsigned char)pFormat[2];
        if (pFormat[1] == '-' && bLast && bLast != ']' && b < bLast) {
            for (unsigned u = b; u <= bLast; u++)
                afMember[u] = true;
            pFormat += 3;
        } else {
            afMember[b] = true;
            pFormat++;
        }
    }
    if (m_status == Status::EndOfFile) {
        fail(Status::InputFailure);
        return pFormat;
    }
    int c, n = 0;
    while ((c = get()) != EOF && afMember[c] != fComplement) {
        if (pch)
            pch[n] = char(c);
        n++;
    }
    if (!n) {
        if (c == EOF)
            fail(Status::InputFailure);
        else {
            unread(c);
            fail(Status::MatchingFailure);
        }
        return pFormat;
    }
    if (pch) {
        pch[n] = '\0';
        m_cCount++;
    }
    unread(c);
    return pFormat;
}

template <class Ch>
int Input<Ch>::run(const Ch *pch, __builtin_va_list va)
{
    for (;;) {
        if (!*pch)
            return m_cCount;
        if (isSpace(charValue(*pch))) {
            while (isSpace(charValue(*pch)))
                pch++;
            int c;
            do
                c = get0();
            while (c != EOF && isSpace(c));
            unread(c);
            continue;
        }
        if (*pch != '%') {
            // An ordinary character, a multibyte one whole: its bytes must
            // come next; a NUL inside it ends the format.
            unsigned cb = 1;
            if constexpr (!kfWide) {
                cb = str::mb::byteClass(__libc_GLocaleCtype.au2MBCSPrefixs, uint8_t(*pch));
                if (cb < 1)
                    cb = 1;
            }
            for (unsigned i = 0; i < cb && *pch; i++, pch++) {
                int c = get0();
                if (c == EOF)
                    return m_cCount ? m_cCount : -1;
                if (c != charValue(*pch)) {
                    unread(c);
                    return m_cCount;
                }
            }
            continue;
        }
        pch++;
        m_cWidth = INT_MAX;
        m_fWidthGiven = false;
        m_size = Size::None;
        bool fAssign = true;
        if (*pch == '*') {
            fAssign = false;
            pch++;
        }
        if (isDigit(charValue(*pch))) {
            long long ll = 0;
            while (isDigit(charValue(*pch))) {
                ll = ll * 10 + (*pch++ - '0');
                if (ll > INT_MAX)
                    ll = INT_MAX;
            }
            if (ll) {
                m_cWidth = int(ll);
                m_fWidthGiven = true;
            }
        }
        switch (*pch) {
        case 'h':
            m_size = pch[1] == 'h' ? Size::hh : Size::h;
            pch += m_size == Size::hh ? 2 : 1;
            break;
        case 'l':
            m_size = pch[1] == 'l' ? Size::ll : Size::l;
            pch += m_size == Size::ll ? 2 : 1;
            break;
        case 'q':
        case 'j': m_size = Size::ll; pch++; break;
        case 'L': m_size = Size::L; pch++; break;
        case 'z':
        case 't':
        case 'Z': m_size = Size::z; pch++; break;
        }
        const Ch chConv = *pch;
        if (!chConv)
            return m_cCount;
        pch++;
        const bool fWideData = m_size == Size::l || m_size == Size::L || chConv == 'C' || chConv == 'S';
        auto target = [&]() -> void * { return fAssign ? __builtin_va_arg(va, void *) : nullptr; };
        switch (chConv) {
        case 'd':
        case 'u': inpInt(target(), 10); break;
        case 'i': inpInt(target(), 0); break;
        case 'o': inpInt(target(), 8); break;
        case 'x':
        case 'X':
        case 'p': inpInt(target(), 16); break;
        case 'e':
        case 'f':
        case 'g':
        case 'a':
        case 'E':
        case 'F':
        case 'G':
        case 'A': inpFloat(target()); break;
        case 'c':
        case 'C':
        case 's':
        case 'S': {
            const bool fString = chConv == 's' || chConv == 'S';
            if (!fString) {
                if (m_status == Status::EndOfFile) {
                    fail(Status::InputFailure);
                    break;
                }
                if (!m_fWidthGiven)
                    m_cWidth = 1;
            }
            void *pv = target();
            if constexpr (kfWide) {
                if (fWideData)
                    inpWide(static_cast<wchar_t *>(pv), fString);
                else
                    inpWideToMb(static_cast<char *>(pv), fString);
            } else {
                if (fWideData)
                    inpMbToWide(static_cast<wchar_t *>(pv), fString);
                else
                    inpBytes(static_cast<char *>(pv), fString);
            }
            break;
        }
        case 'n': {
            void *pv = target();
            if (!pv)
                break;
            if (m_size == Size::ll || m_size == Size::L)
                *static_cast<long long *>(pv) = m_cChars;
            else
                storeInt(pv, (unsigned long long)(long long)m_cChars);
            break;
        }
        default:
            if (!kfWide && chConv == '[') {
                pch = inpSet(static_cast<char *>(target()), pch);
                break;
            }
            // Not a conversion: after white space, the character itself.
            int c = skip();
            if (c != EOF && c != charValue(chConv)) {
                unread(c);
                fail(Status::MatchingFailure);
            }
            break;
        }
        if (m_status == Status::MatchingFailure || m_status == Status::OutOfMemory)
            return m_cCount;
        if (m_status == Status::InputFailure)
            return m_cCount ? m_cCount : -1;
    }
}

}  // namespace

extern "C" {

int _input(FILE *pStream, const char *pszFormat, __builtin_va_list va)
{
    return Input<char>(pStream).run(pszFormat, va);
}

int _winput(FILE *pStream, const wchar_t *pwszFormat, __builtin_va_list va)
{
    return Input<wchar_t>(pStream).run(pwszFormat, va);
}

}  // extern "C"
