/* File times under a zone one hour east of UTC (and one five hours west), against the host's
   mktime and localtime: a file written at 12:00 local time reports 11:00 UTC, and times set in
   UTC come back as the same instant and as the local time of the zone. */
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include "compare.h"
#ifdef __ZARVO__
#include <os2.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

static char g_szFile[600];

static void make_file(void)
{
#ifdef __ZARVO__
    HFILE hf;
    ULONG ulAction;
    if (DosOpen(g_szFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0) == NO_ERROR)
        DosClose(hf);
#else
    int fd = open(g_szFile, O_CREAT | O_WRONLY, 0644);
    if (fd >= 0)
        close(fd);
#endif
}

/* The file's write time as the file system keeps it: local.  The host keeps UTC, so its local
   time comes from localtime. */
static void out_local_write_time(void)
{
#ifdef __ZARVO__
    FILESTATUS3 fs3;
    if (DosQueryPathInfo(g_szFile, FIL_STANDARD, &fs3, sizeof(fs3)) != NO_ERROR)
        return;
    out_int(fs3.fdateLastWrite.year + 1980), out_str("-"), out_int(fs3.fdateLastWrite.month), out_str("-");
    out_int(fs3.fdateLastWrite.day), out_str(" "), out_int(fs3.ftimeLastWrite.hours), out_str(":");
    out_int(fs3.ftimeLastWrite.minutes), out_str(":"), out_int(fs3.ftimeLastWrite.twosecs * 2);
#else
    struct stat st;
    if (stat(g_szFile, &st) != 0)
        return;
    struct tm *ptm = localtime(&st.st_mtime);
    out_int(ptm->tm_year + 1900), out_str("-"), out_int(ptm->tm_mon + 1), out_str("-"), out_int(ptm->tm_mday);
    out_str(" "), out_int(ptm->tm_hour), out_str(":"), out_int(ptm->tm_min), out_str(":"), out_int(ptm->tm_sec);
#endif
    out_nl();
}

/* The file written at the local time given, as the kernel would record it. */
static void set_local_write_time(struct tm *ptm)
{
#ifdef __ZARVO__
    FILESTATUS3 fs3;
    if (DosQueryPathInfo(g_szFile, FIL_STANDARD, &fs3, sizeof(fs3)) != NO_ERROR)
        return;
    fs3.fdateLastWrite.year = (USHORT)(ptm->tm_year - 80);
    fs3.fdateLastWrite.month = (USHORT)(ptm->tm_mon + 1);
    fs3.fdateLastWrite.day = (USHORT)ptm->tm_mday;
    fs3.ftimeLastWrite.hours = (USHORT)ptm->tm_hour;
    fs3.ftimeLastWrite.minutes = (USHORT)ptm->tm_min;
    fs3.ftimeLastWrite.twosecs = (USHORT)(ptm->tm_sec / 2);
    DosSetPathInfo(g_szFile, FIL_STANDARD, &fs3, sizeof(fs3), 0);
#else
    struct tm tm = *ptm;
    tm.tm_isdst = -1;
    struct timeval atv[2];
    atv[0].tv_sec = atv[1].tv_sec = mktime(&tm);
    atv[0].tv_usec = atv[1].tv_usec = 0;
    utimes(g_szFile, atv);
#endif
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    strcpy(g_szFile, argv[argc - 1]);
    strcat(g_szFile, "/times");
    static const char *const s_apszZones[] = {"XYZ-1", "ABC5"};
    for (unsigned iZone = 0; iZone < 2; iZone++) {
        setenv("TZ", s_apszZones[iZone], 1);
        tzset();
        make_file();
        out_str(s_apszZones[iZone]);
        out_nl();

        /* Written at 12:00 local: stat reports the instant mktime gives for it. */
        struct tm tm;
        memset(&tm, 0, sizeof(tm));
        tm.tm_year = 120, tm.tm_mon = 5, tm.tm_mday = 15, tm.tm_hour = 12, tm.tm_isdst = -1;
        set_local_write_time(&tm);
        struct tm tmCopy = tm;
        out_str("mktime "), out_int(mktime(&tmCopy)), out_nl();
        struct stat st;
        if (stat(g_szFile, &st) == 0)
            out_str("stat "), out_int(st.st_mtime), out_nl();
        out_local_write_time();

        /* Times set in UTC: the same instants back, the zone's local time on the file. */
        static const long s_alTimes[] = {1592218800, 946684800, 1700000000, 1234567890};
        for (unsigned i = 0; i < sizeof(s_alTimes) / sizeof(s_alTimes[0]); i++) {
            struct timeval atv[2] = {{s_alTimes[i], 0}, {s_alTimes[i], 0}};
            utimes(g_szFile, atv);
            if (stat(g_szFile, &st) == 0)
                out_str("set "), out_int(s_alTimes[i]), out_str(" stat "), out_int(st.st_mtime), out_nl();
            out_local_write_time();
        }
    }
    return 0;
}
