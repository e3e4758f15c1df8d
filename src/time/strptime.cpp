// strptime: text to broken-down time.  A record of the fields the input
// gave decides which of the others are derived at the end of the format.
#include "time_impl.h"
#include <HalvornLIBC/locale.h>
#include <string.h>

namespace {

enum : unsigned {
    kYear      = 0x0001,    // tm_year is known
    kYear2     = 0x0002,    // ... from two digits
    kCentury   = 0x0004,
    kFullYear  = 0x0008,
    kYday      = 0x0010,
    kMon       = 0x0020,
    kMday      = 0x0040,
    kWday      = 0x0080,
    kHour      = 0x0100,
    kMin       = 0x0200,
    kSec       = 0x0400,
    kWeek      = 0x0800,
    kWeekMon   = 0x1000,    // the week number counts Monday-based weeks
};

// What a format found so far, and the values that have no field in tm.
struct Found {
    unsigned fFlags;
    int      iCentury;
    int      iWeek;
};

// Sub-formats of the locale may name one another; a format naming itself
// stops here instead of recursing without end.
constexpr int kMaxDepth = 8;

bool isSpace(unsigned char ch)
{
    return (__libc_GLocaleCtype.aufType[ch] & __CT_SPACE) != 0;
}

const char *skipSpace(const char *pch)
{
    while (isSpace((unsigned char)*pch))
        pch++;
    return pch;
}

// A number of 1 to cDigitsMax digits after white space, within iMin..iMax.
const char *number(const char *pch, int cDigitsMax, int iMin, int iMax, int &iValue)
{
    pch = skipSpace(pch);
    int v = 0, c = 0;
    while (c < cDigitsMax && *pch >= '0' && *pch <= '9') {
        v = v * 10 + (*pch++ - '0');
        c++;
    }
    if (!c || v < iMin || v > iMax)
        return nullptr;
    iValue = v;
    return pch;
}

// The input starts with psz, whatever the case; the length of psz, or 0.
size_t startsWith(const char *pch, const char *psz)
{
    if (!psz)
        return 0;
    const unsigned char *pauchLower = __libc_GLocaleCtype.auchLower;
    size_t i = 0;
    for (; psz[i]; i++)
        if (pauchLower[(unsigned char)pch[i]] != pauchLower[(unsigned char)psz[i]])
            return 0;
    return i;
}

// The first entry of the table that the input starts with.
const char *name(const char *pch, const char *const *papsz, int c, int &iValue)
{
    pch = skipSpace(pch);
    for (int i = 0; i < c; i++) {
        const char *psz = papsz[i];
        if (psz && (!*psz || startsWith(pch, psz))) {
            iValue = i;
            return pch + strlen(psz);
        }
    }
    return nullptr;
}

int mod(long long x, int m)
{
    int r = int(x % m);
    return r < 0 ? r + m : r;
}

long long floorDiv(long long a, long long b)
{
    return a / b - (a % b < 0);
}

// The weekday of 1 January of a year of the Gregorian calendar (extended
// backwards): 1 January of year 0 was a Saturday, and every year before
// adds 365 days and its leap day.
int weekdayOfJanuary1(long long llYear)
{
    long long llLeaps = floorDiv(llYear + 3, 4) - floorDiv(llYear + 99, 100) + floorDiv(llYear + 399, 400);
    return mod(365 * llYear + llLeaps + 6, 7);
}

const unsigned short *monthStarts(int iYear)
{
    return timeimpl::isLeap(iYear + 1900LL) ? _month_day_leap : _month_day_non_leap;
}

// Month and day of the month of the day of the year.
void monthOfYday(struct tm *pTm)
{
    const unsigned short *pStarts = monthStarts(pTm->tm_year);
    int c = 0;
    while (c < 11 && pStarts[c + 1] <= pTm->tm_yday)
        c++;
    pTm->tm_mon = c;
    pTm->tm_mday = pTm->tm_yday - pStarts[c] + 1;
}

// What the end of a format derives from what was found.
void derive(struct tm *pTm, Found &f)
{
    unsigned &fl = f.fFlags;
    if (fl & kCentury) {
        pTm->tm_year = f.iCentury * 100 + ((fl & kYear) ? mod(pTm->tm_year, 100) : 0) - 1900;
        fl |= kYear;
    }
    if ((fl & (kYear | kYday)) == (kYear | kYday) && (fl & (kMon | kMday)) != (kMon | kMday)) {
        monthOfYday(pTm);
        fl |= kMon | kMday;
    }
    if (!(fl & kYday)) {
        if ((fl & (kYear | kWeek | kWday)) == (kYear | kWeek | kWday)) {
            const int iFirst = (fl & kWeekMon) ? 1 : 0;
            const int w1 = mod(weekdayOfJanuary1(pTm->tm_year + 1900LL) - iFirst, 7);
            const int d = mod(pTm->tm_wday - iFirst, 7);
            pTm->tm_yday = (7 - w1) % 7 + 7 * (f.iWeek - 1) + d;
            fl |= kYday;
        } else if ((fl & (kYear | kMon | kMday)) == (kYear | kMon | kMday)) {
            pTm->tm_yday = monthStarts(pTm->tm_year)[pTm->tm_mon] + pTm->tm_mday - 1;
            fl |= kYday;
        }
    }
    if (!(fl & kWday) && (fl & (kYear | kYday)) == (kYear | kYday)) {
        pTm->tm_wday = mod(weekdayOfJanuary1(pTm->tm_year + 1900LL) + pTm->tm_yday, 7);
        fl |= kWday;
    }
    if ((fl & (kYear | kWeek | kWday)) == (kYear | kWeek | kWday) && (fl & (kMon | kMday)) != (kMon | kMday)) {
        monthOfYday(pTm);
        fl |= kMon | kMday;
    }
}

const char *parse(const char *pch, const char *pszFormat, struct tm *pTm, Found &f, int iDepth)
{
    const __libc_LocaleTime &loc = __libc_gLocaleTime;
    for (const char *pf = pszFormat; *pf;) {
        if (isSpace((unsigned char)*pf)) {
            pch = skipSpace(pch);
            pf++;
            continue;
        }
        if (*pf != '%') {
            if (*pch != *pf)
                return nullptr;
            pch++, pf++;
            continue;
        }
        char ch;
        while ((ch = *++pf) == 'E' || ch == 'O' || ch == '1')
            ;
        if (!ch)                            // a '%' ending the format matches one and ends at once
            return *pch == '%' ? pch + 1 : nullptr;
        pf++;
        const char *pszSub = nullptr;
        int v = 0;
        switch (ch) {
        case 'a':
        case 'A':
            pch = name(pch, ch == 'a' ? loc.swdays : loc.lwdays, 7, pTm->tm_wday);
            f.fFlags |= kWday;
            break;
        case 'b':
        case 'h':
        case 'B':
            pch = name(pch, ch == 'B' ? loc.lmonths : loc.smonths, 12, pTm->tm_mon);
            f.fFlags |= kMon;
            break;
        case 'c': pszSub = loc.date_time_fmt; break;
        case 'x': pszSub = loc.date_fmt; break;
        case 'X': pszSub = loc.time_fmt; break;
        case 'D': pszSub = "%m/%d/%y"; break;
        case 'F': pszSub = "%Y-%m-%d"; break;
        case 'R': pszSub = "%H:%M"; break;
        case 'T': pszSub = "%H:%M:%S"; break;
        case 'r': pszSub = "%I:%M:%S %p"; break;
        case 'C':
            pch = number(pch, 2, 0, 99, f.iCentury);
            f.fFlags |= kCentury;
            break;
        case 'd':
        case 'e':
            pch = number(pch, 2, 1, 31, pTm->tm_mday);
            f.fFlags |= kMday;
            break;
        case 'H':
        case 'k':
            pch = number(pch, 2, 0, 23, pTm->tm_hour);
            f.fFlags |= kHour;
            break;
        case 'I':
        case 'l':
            pch = number(pch, 2, 1, 12, pTm->tm_hour);
            f.fFlags |= kHour;
            break;
        case 'j':
            pch = number(pch, 3, 1, 366, v);
            pTm->tm_yday = v - 1;
            f.fFlags |= kYday;
            break;
        case 'm':
            pch = number(pch, 2, 1, 12, v);
            pTm->tm_mon = v - 1;
            f.fFlags |= kMon;
            break;
        case 'M':
            pch = number(pch, 2, 0, 59, pTm->tm_min);
            f.fFlags |= kMin;
            break;
        case 'n':
        case 't':
            if (*pch != (ch == 'n' ? '\n' : '\t'))
                return nullptr;
            pch++;
            break;
        case 'p':
        case 'P': {
            if (!(f.fFlags & kHour) || pTm->tm_hour < 1 || pTm->tm_hour > 12)
                return nullptr;
            pch = skipSpace(pch);
            size_t cch;
            if ((cch = startsWith(pch, "AM")) || (cch = startsWith(pch, loc.am))) {
                if (pTm->tm_hour == 12)
                    pTm->tm_hour = 0;
            } else if ((cch = startsWith(pch, "PM")) || (cch = startsWith(pch, loc.pm))) {
                if (pTm->tm_hour != 12)
                    pTm->tm_hour += 12;
            } else
                return nullptr;
            pch += cch;
            break;
        }
        case 'S':
            pch = number(pch, 2, 0, 61, pTm->tm_sec);
            f.fFlags |= kSec;
            break;
        case 'U':
        case 'W':
            pch = number(pch, 2, 0, 53, f.iWeek);
            f.fFlags = (f.fFlags & ~kWeekMon) | kWeek | (ch == 'W' ? unsigned(kWeekMon) : 0u);
            break;
        case 'w':
            pch = number(pch, 1, 0, 6, pTm->tm_wday);
            f.fFlags |= kWday;
            break;
        case 'y':
            pch = number(pch, 2, 0, 99, v);
            pTm->tm_year = v <= 68 ? v + 100 : v;
            f.fFlags |= kYear | kYear2;
            break;
        case 'Y':
            pch = number(pch, 4, 1900, 9999, v);
            pTm->tm_year = v - 1900;
            f.fFlags = (f.fFlags & ~kCentury) | kYear | kFullYear;
            break;
        case '%':
            if (*pch != '%')
                return nullptr;
            pch++;
            break;
        default:
            return nullptr;
        }
        if (pszSub) {
            if (iDepth >= kMaxDepth)
                return nullptr;
            Found sub = f;
            pch = parse(pch, pszSub, pTm, sub, iDepth + 1);
            f.fFlags = sub.fFlags & ~(kCentury | kWeek | kWeekMon);
        }
        if (!pch)
            return nullptr;
    }
    derive(pTm, f);
    return pch;
}

}  // namespace

extern "C" char *_std_strptime(const char *pszInput, const char *pszFormat, struct tm *pTm)
{
    if (!pszInput || !pszFormat || !pTm)
        return nullptr;
    Found f{0, 0, 0};
    return const_cast<char *>(parse(pszInput, pszFormat, pTm, f, 0));
}
