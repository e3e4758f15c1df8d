// asctime and ctime: the fixed 26-byte text form of a broken-down time,
// and difftime.
#include "time_impl.h"
#include "thread.h"

namespace {

constexpr char kDays[] = "SunMonTueWedThuFriSat";
constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

// v mod m in 0..m-1, so that every field stays within its columns.
unsigned fieldMod(int v, int m)
{
    int r = v % m;
    return unsigned(r < 0 ? r + m : r);
}

void putName(char *pch, const char *pszTable, int i, int c)
{
    // A weekday or month outside the table shows as "???" rather than
    // whatever lies beyond it.
    const char *pszName = i >= 0 && i < c ? pszTable + 3 * i : "???";
    pch[0] = pszName[0];
    pch[1] = pszName[1];
    pch[2] = pszName[2];
}

void putTwo(char *pch, int v)
{
    unsigned u = fieldMod(v, 100);
    pch[0] = char('0' + u / 10);
    pch[1] = char('0' + u % 10);
}

char *ascTimeInto(const struct tm *pTm, char *pszBuf)
{
    if (!pTm || !pszBuf)
        return nullptr;
    // Www Mmm dd hh:mm:ss yyyy\n
    char *pch = pszBuf;
    putName(pch, kDays, pTm->tm_wday, 7);
    pch[3] = ' ';
    putName(pch + 4, kMonths, pTm->tm_mon, 12);
    pch[7] = ' ';
    putTwo(pch + 8, pTm->tm_mday);
    if (pch[8] == '0')
        pch[8] = ' ';
    pch[10] = ' ';
    putTwo(pch + 11, pTm->tm_hour);
    pch[13] = ':';
    putTwo(pch + 14, pTm->tm_min);
    pch[16] = ':';
    putTwo(pch + 17, pTm->tm_sec);
    pch[19] = ' ';
    unsigned uYear = fieldMod(int(fieldMod(pTm->tm_year, 10000)) + 1900, 10000);
    for (int i = 23; i >= 20; i--, uYear /= 10)
        pch[i] = char('0' + uYear % 10);
    pch[24] = '\n';
    pch[25] = '\0';
    return pszBuf;
}

char *threadBuffer()
{
    return __libc_threadCurrent()->szAscTimeAndCTimeBuf;
}

}  // namespace

extern "C" {

char *_std_asctime_r(const struct tm *pTm, char *pszBuf)
{
    return ascTimeInto(pTm, pszBuf);
}

char *_std_asctime(const struct tm *pTm)
{
    return ascTimeInto(pTm, threadBuffer());
}

char *_std_ctime_r(const time_t *pt, char *pszBuf)
{
    struct tm tm;
    if (!pszBuf || !localtime_r(pt, &tm))
        return nullptr;
    return ascTimeInto(&tm, pszBuf);
}

char *_std_ctime(const time_t *pt)
{
    return _std_ctime_r(pt, threadBuffer());
}

double _std_difftime(time_t t1, time_t t0)
{
    return double(t1) - double(t0);
}

}  // extern "C"
