/* perror, the err/warn family and the program name: a message per mode named by the argument (see messages.sh); the table checks without one. */
#include <err.h>
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"

/* Declared by the stream header once it exists. */
void perror(const char *) __asm__("_std_perror");
extern const char *const sys_errlist[] __asm__("_std_sys_errlist");
extern const int sys_nerr __asm__("_std_sys_nerr");

static void say(const char *psz)
{
    ULONG cb;
    DosWrite(2, (PVOID)psz, strlen(psz), &cb);
}

static void hook(int iStatus)
{
    say(iStatus == 3 ? "hook 3\n" : "hook ?\n");
}

static void callVwarnx(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    vwarnx(pszFormat, va);
    va_end(va);
}

static void callVerrc(int iStatus, int iCode, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    verrc(iStatus, iCode, pszFormat, va);
}

/* The mode lies at the very top of the stack: compared byte by byte, so
   that nothing reads beyond its end. */
static int is(const char *pszMode, const char *psz)
{
    while (*pszMode && *pszMode == *psz)
        pszMode++, psz++;
    return *pszMode == *psz;
}

/* One message; the modes that exit never come back. */
static int runMode(const char *pszMode)
{
    if (is(pszMode, "perror_null")) { errno = 2; perror(NULL); }
    else if (is(pszMode, "perror_empty")) { errno = 2; perror(""); }
    else if (is(pszMode, "perror_unknown")) { errno = 200; perror("x"); }
    else if (is(pszMode, "perror_negative")) { errno = -5; perror("x"); }
    else if (is(pszMode, "perror_last")) { errno = 88; perror("x"); }
    else if (is(pszMode, "warnx_null")) warnx(NULL);
    else if (is(pszMode, "warn")) { errno = 13; warn("open %s", "f"); }
    else if (is(pszMode, "warn_null")) { errno = 2; warn(NULL); }
    else if (is(pszMode, "warnc")) warnc(2, "x%d", 5);
    else if (is(pszMode, "warnc_unknown")) warnc(300, "x");
    else if (is(pszMode, "vwarnx")) callVwarnx("%s-%d", "a", -7);
    else if (is(pszMode, "tool")) { setprogname("c:\\bin/tool.exe"); warnx("m"); }
    else if (is(pszMode, "drive")) { setprogname("x:"); warnx("m"); }
    else if (is(pszMode, "set_file_null")) { err_set_file(NULL); warnx("m"); }
    else if (is(pszMode, "err")) { setprogname("prog"); errno = 13; err(3, "open"); }
    else if (is(pszMode, "err_hook")) { setprogname("prog"); err_set_exit(hook); errno = 13; err(3, "open"); }
    else if (is(pszMode, "errx")) { setprogname("prog"); errx(4, "bad %s", "thing"); }
    else if (is(pszMode, "errc")) { setprogname("prog"); errc(5, 86, "conv"); }
    else if (is(pszMode, "verrc")) { setprogname("prog"); callVerrc(6, 2, NULL); }
    else return 2;
    return 0;
}

static void testTable(void)
{
    static const struct {
        int i;
        const char *psz;
    } s_a[] = {
        {0, "Error 0"}, {1, "Operation not permitted"}, {2, "No such file or directory"},
        {22, "Invalid argument"}, {47, "Address family not supported by protocol family"},
        {59, "Too many references: can't splice"}, {74, "RPC prog. not avail"},
        {86, "Illegal byte sequence"}, {87, "Attribute not found"}, {88, "Programming error"},
    };
    unsigned i;
    CHECK_EQ(sys_nerr, 89);
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        CHECK_STR(sys_errlist[s_a[i].i], s_a[i].psz);
    for (i = 0; i < 89; i++)
        CHECK(sys_errlist[i] != NULL && strerror((int)i) == sys_errlist[i]);
}

static void testProgname(void)
{
    static const struct {
        const char *pszSet, *pszName;
    } s_a[] = {
        {"c:\\bin/tool.exe", "tool.exe"}, {"x:", ""}, {"plain", "plain"}, {"a\\b\\C.EXE", "C.EXE"},
        {"d:/x/y:z", "z"}, {"dir/", ""},
    };
    unsigned i;
    /* The name as the program was started, path removed, extension kept. */
    CHECK_STR(getprogname(), "svc_err_prog.exe");
    CHECK(getprogname() == getprogname());
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        setprogname(s_a[i].pszSet);
        CHECK_STR(getprogname(), s_a[i].pszName);
    }
    setprogname(NULL);      /* ignored */
    CHECK_STR(getprogname(), "");
}

/* perror and the warn forms leave errno as they found it. */
static void testErrnoKept(void)
{
    say("(expected messages follow)\n");
    errno = 200;
    perror("x");
    CHECK_EQ(errno, 200);
    errno = 7;
    warnc(300, "x");        /* strerror of an unknown code sets EINVAL inside */
    CHECK_EQ(errno, 7);
    errno = 13;
    warn("y");
    CHECK_EQ(errno, 13);
}

int main(int argc, char **argv)
{
    if (argc > 1)
        return runMode(argv[1]);
    testTable();
    testProgname();
    testErrnoKept();
    return test_done();
}
