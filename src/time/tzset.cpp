// tzset: parses TZ (NAME[offset[DSTNAME[,sm,sw,sd,st,em,ew,ed,et,shift]]])
// into the process's zone record and rebuilds the DST switch table.
#include "time_impl.h"
#include <sys/smutex.h>

extern "C" {

constinit _tzinfo _tzi = {"UCT", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The names live in _tzi, so a program may write through them.
constinit char *_std_tzname[2] = {_tzi.tzname, _tzi.dstzname};
constinit long _std_timezone = 0;
constinit int _std_daylight = 0;
constinit int _tzset_flag = 0;

}  // extern "C"

namespace {

constinit _smutex g_mtx = 0;

struct SmutexGuard {
    _smutex &m;
    explicit SmutexGuard(_smutex &mtx) : m(mtx) { _smutex_request(&m); }
    ~SmutexGuard() { _smutex_release(&m); }
};

enum class Sep { None, Comma, End };

constexpr bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

constexpr bool isLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// A decimal number in lo..hi followed by the separator; on success the
// value is stored and the position moves past the separator.
bool dnum(const char *&psz, int lo, int hi, bool fSign, Sep sep, int &iOut)
{
    const char *pch = psz;
    bool fNeg = false;
    if (fSign) {
        if (*pch == '+')
            pch++;
        else if (*pch == '-') {
            fNeg = true;
            pch++;
        }
    }
    if (!isDigit(*pch))
        return false;
    // The magnitude is checked at every digit, so it never overflows.
    const unsigned uLimit = unsigned(-lo > hi ? -lo : hi);
    unsigned u = 0;
    while (isDigit(*pch)) {
        u = u * 10 + unsigned(*pch++ - '0');
        if (u > uLimit)
            return false;
    }
    if (sep == Sep::Comma) {
        if (*pch != ',')
            return false;
        pch++;
    } else if (sep == Sep::End && *pch)
        return false;
    const int i = fNeg ? -int(u) : int(u);
    if (i < lo || i > hi)
        return false;
    iOut = i;
    psz = pch;
    return true;
}

// The longest run of letters; the first 15 are kept.
void readName(const char *&psz, char (&achName)[16])
{
    unsigned cch = 0;
    for (; isLetter(*psz); psz++)
        if (cch < sizeof(achName) - 1)
            achName[cch++] = *psz;
    achName[cch] = '\0';
}

// [+|-]hours[:minutes[:seconds]], positive west of GMT.
bool readOffset(const char *&psz, int &iTz)
{
    // The sign is taken apart from the hours, so that "-0:30" keeps it.
    int iSign = 1;
    if (*psz == '+')
        psz++;
    else if (*psz == '-') {
        iSign = -1;
        psz++;
    }
    int iHours, iMinutes = 0, iSeconds = 0;
    if (!dnum(psz, 0, 23, false, Sep::None, iHours))
        return false;
    if (*psz == ':') {
        psz++;
        if (!dnum(psz, 0, 59, false, Sep::None, iMinutes))
            return false;
        if (*psz == ':') {
            psz++;
            if (!dnum(psz, 0, 59, false, Sep::None, iSeconds))
                return false;
        }
    }
    iTz = iSign * ((iHours * 60 + iMinutes) * 60 + iSeconds);
    return true;
}

// Month, week, day and time of one switch rule, each followed by a comma.
bool readRule(const char *&psz, int &iMonth, int &iWeek, int &iDay, int &iTime)
{
    return dnum(psz, 1, 12, false, Sep::Comma, iMonth)
        && dnum(psz, -4, 4, true, Sep::Comma, iWeek)
        && (iWeek == 0 ? dnum(psz, 1, 31, false, Sep::Comma, iDay) : dnum(psz, 0, 6, false, Sep::Comma, iDay))
        && dnum(psz, 0, 86399, false, Sep::Comma, iTime);
}

bool parse(const char *psz, _tzinfo &tzi)
{
    readName(psz, tzi.tzname);
    if (!*psz)
        return true;
    if (!readOffset(psz, tzi.tz))
        return false;
    if (!*psz)
        return true;
    tzi.dst = 1;
    readName(psz, tzi.dstzname);
    if (!*psz) {
        // First Sunday of April 01:00 to the last Sunday of October 02:00.
        tzi.sm = 4, tzi.sw = 1, tzi.sd = 0, tzi.st = 3600;
        tzi.em = 10, tzi.ew = -1, tzi.ed = 0, tzi.et = 7200;
        tzi.shift = 3600;
        return true;
    }
    if (*psz++ != ',')
        return false;
    return readRule(psz, tzi.sm, tzi.sw, tzi.sd, tzi.st)
        && readRule(psz, tzi.em, tzi.ew, tzi.ed, tzi.et)
        && dnum(psz, 0, 86400, false, Sep::End, tzi.shift);
}

}  // namespace

extern "C" void _std_tzset(void)
{
    SmutexGuard guard(g_mtx);
    if (_tzset_flag)
        return;
    const char *pszTz = _std_getenv("TZ");
    if (!pszTz || !*pszTz)
        pszTz = "UCT";
    _tzinfo tzi = {};
    // A malformed TZ changes nothing: the previous zone stays in force and
    // the next conversion tries again.
    if (!parse(pszTz, tzi))
        return;
    _std_daylight = tzi.dst;
    _tzi = tzi;
    _std_tzname[0] = _tzi.tzname;
    _std_tzname[1] = _tzi.dstzname;
    _compute_dst_table();
    _std_timezone = _tzi.tz;
    _tzset_flag = 1;
}
