// strftime: broken-down time as text, with this library's conversions, the
// "1" flag for numbers without leading zeros, and the locale's names and
// formats.
#include "time_impl.h"
#include "../str/mbcs.h"
#include <string.h>

namespace {

const __libc_LocaleTime &loc()
{
    return __libc_gLocaleTime;
}

// The locale's formats may name one another (%c holding %x); this many
// levels are plenty for any format and keep a format that names itself
// from recursing without end.
constexpr int kMaxDepth = 8;

// Where the text goes and how much room is left in the buffer.
struct Out {
    char  *pch;
    size_t cbLeft;

    bool put(const char *pchSrc, size_t cb)
    {
        if (cb > cbLeft)
            return false;
        memcpy(pch, pchSrc, cb);
        pch += cb;
        cbLeft -= cb;
        return true;
    }

    // A name or other string needs one byte to spare; an empty one adds
    // nothing.
    bool putString(const char *psz)
    {
        size_t cch = psz ? strlen(psz) : 0;
        if (!cch)
            return true;
        if (cch >= cbLeft)
            return false;
        return put(psz, cch);
    }

    // cDigits digits of v (negative values count as 0; a digit above the
    // field's width keeps only its last decimal place); the field needs its
    // whole width of room even when fMinimal leaves leading zeros out.
    // fBlank turns a leading zero of a two-digit field into a blank.
    bool putNumber(long long llValue, int cDigits, bool fMinimal, bool fBlank = false)
    {
        if (size_t(cDigits) > cbLeft)
            return false;
        unsigned long long u = llValue < 0 ? 0 : (unsigned long long)llValue;
        char ach[3];
        for (int i = cDigits - 1; i >= 0; i--, u /= 10)
            ach[i] = char('0' + u % 10);
        int iFirst = 0;
        if (fMinimal)
            while (iFirst < cDigits - 1 && ach[iFirst] == '0')
                iFirst++;
        else if (fBlank && ach[0] == '0')
            ach[0] = ' ';
        return put(ach + iFirst, size_t(cDigits - iFirst));
    }

    // The year: at least four digits (its thousands digit, then three),
    // or with fMinimal no leading zeros.
    bool putYear(long long llYear, bool fMinimal)
    {
        char ach[12];
        int cch = 0;
        unsigned long long u = llYear < 0 ? 0 : (unsigned long long)llYear;
        do {
            ach[sizeof(ach) - 1 - cch++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (cbLeft < 4)
            return false;
        while (!fMinimal && cch < 4)
            ach[sizeof(ach) - 1 - cch++] = '0';
        return put(ach + sizeof(ach) - cch, size_t(cch));
    }
};

// x mod m in 0..m-1.
int modPos(int x, int m)
{
    int r = x % m;
    return r < 0 ? r + m : r;
}

const char *nameAt(const char *const *papsz, int i, int c)
{
    return i >= 0 && i < c ? papsz[i] : nullptr;
}

// The week number with weeks starting on iFirst (0 Sunday, 1 Monday): the
// week holding the first such day is week 1.
long long weekNumber(const struct tm *pTm, int iFirst)
{
    int iDay = modPos(pTm->tm_wday % 7 - iFirst, 7);
    return (pTm->tm_yday + 7LL - iDay) / 7;
}

// Room is counted in out; false when something does not fit.
bool format(Out &out, const char *pszFormat, const struct tm *pTm, int iDepth)
{
    const auto &ctype = __libc_GLocaleCtype;
    for (const char *pch = pszFormat; *pch;) {
        if (*pch != '%') {
            // A multibyte character is copied whole (as far as the format
            // holds it).
            size_t cb = 1;
            if (ctype.mbcs) {
                size_t cbChar = str::mb::byteClass(ctype.au2MBCSPrefixs, uint8_t(*pch));
                while (cb < cbChar && pch[cb])
                    cb++;
            }
            if (!out.put(pch, cb))
                return false;
            pch += cb;
            continue;
        }
        bool fMinimal = false;
        char ch;
        while ((ch = *++pch) == 'E' || ch == 'O' || ch == '1')
            if (ch == '1')
                fMinimal = true;
        if (!ch)
            return out.put("%", 1);         // a '%' ending the format stands for itself
        pch++;
        bool fOk = true;
        const char *pszSub = nullptr;
        switch (ch) {
        case 'a': fOk = out.putString(nameAt(loc().swdays, pTm->tm_wday, 7)); break;
        case 'A': fOk = out.putString(nameAt(loc().lwdays, pTm->tm_wday, 7)); break;
        case 'b':
        case 'h': fOk = out.putString(nameAt(loc().smonths, pTm->tm_mon, 12)); break;
        case 'B': fOk = out.putString(nameAt(loc().lmonths, pTm->tm_mon, 12)); break;
        case 'c': pszSub = loc().date_time_fmt; break;
        case 'x': pszSub = loc().date_fmt; break;
        case 'X': pszSub = loc().time_fmt; break;
        case 'D': pszSub = "%m/%d/%y"; break;
        case 'F': pszSub = "%Y-%m-%d"; break;
        case 'r': pszSub = "%I:%M:%S %p"; break;
        case 'T': pszSub = "%H:%M:%S"; break;
        case 'C': fOk = out.putNumber((pTm->tm_year + 1900LL) / 100, 2, fMinimal); break;
        case 'd': fOk = out.putNumber(pTm->tm_mday, 2, fMinimal); break;
        case 'e': fOk = out.putNumber(pTm->tm_mday, 2, fMinimal, true); break;
        case 'H': fOk = out.putNumber(pTm->tm_hour, 2, fMinimal); break;
        case 'I': fOk = out.putNumber(modPos(pTm->tm_hour % 12 + 11, 12) + 1, 2, fMinimal); break;
        case 'j': fOk = out.putNumber(pTm->tm_yday + 1LL, 3, fMinimal); break;
        case 'm': fOk = out.putNumber(pTm->tm_mon + 1LL, 2, fMinimal); break;
        case 'M': fOk = out.putNumber(pTm->tm_min, 2, fMinimal); break;
        case 'n': fOk = out.put("\n", 1); break;
        case 't': fOk = out.put("\t", 1); break;
        case 'p': fOk = out.putString(pTm->tm_hour < 12 ? loc().am : loc().pm); break;
        case 'S': fOk = out.putNumber(pTm->tm_sec, 2, fMinimal); break;
        case 'U': fOk = out.putNumber(weekNumber(pTm, 0), 2, fMinimal); break;
        case 'W': fOk = out.putNumber(weekNumber(pTm, 1), 2, fMinimal); break;
        case 'w': fOk = out.putNumber(pTm->tm_wday, 1, fMinimal); break;
        case 'y': fOk = out.putNumber(modPos(pTm->tm_year, 100), 2, fMinimal); break;
        case 'Y': fOk = out.putYear(pTm->tm_year + 1900LL, fMinimal); break;
        case 'Z':
            if (pTm->tm_isdst >= 0)
                fOk = out.putString(_std_tzname[pTm->tm_isdst != 0]);
            break;
        case '%': fOk = out.put("%", 1); break;
        default: break;                     // an unknown conversion prints nothing
        }
        if (pszSub && iDepth < kMaxDepth)
            fOk = format(out, pszSub, pTm, iDepth + 1);
        if (!fOk)
            return false;
    }
    return true;
}

}  // namespace

extern "C" size_t _std_strftime(char *pszBuf, size_t cbBuf, const char *pszFormat, const struct tm *pTm)
{
    timeimpl::tzsetOnce();
    if (!pszBuf || !pszFormat || !pTm)
        return 0;
    Out out{pszBuf, cbBuf};
    if (!format(out, pszFormat, pTm, 0) || out.cbLeft < 1)
        return 0;
    *out.pch = '\0';
    return size_t(out.pch - pszBuf);
}
