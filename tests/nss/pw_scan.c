/* __pw_scan from a table of lines: fields set, lines rejected, and the
   warnings given when asked (run with a Unix root without a shells file,
   so that the login shells are the built-in ones). */
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"
#include "../gen/stderr_pipe.h"

/* Feeds each row's line to __pw_scan while standard error is captured, then compares the return
   value, the pw_fields mask and the captured text with the row. The row index, result, record and
   line buffer are statics because scanOne, which capture_stderr calls, takes no arguments: g_i has
   to be set before it runs, and the results are read afterwards. */
static const struct {
    const char *pszLine;
    int fFlags;
    int fOk;
    /* Below zero the mask is not compared, as in the rejected rows; 0 is compared. The root row
       without a shell expects 0x0cf and those with one 0x1cf, so bit 0x100 marks the shell. */
    int fFields;
    const char *pszWarning;     /* part of what standard error shows, or "" for nothing */
} g_aCases[] = {
    {"alice:x:1000:100:Alice:/home/alice:/bin/sh", 0, 1, 0x1cf, ""},
    {"alice:x:1000:100:cls:5:7:Alice:/home/alice:/bin/sh", _PWSCAN_MASTER, 1, 0x3ff, ""},
    {"alice::1000:100:::", 0, 1, 0x00d, ""},
    {"root:x:1:0:r:/:/bin/sh", _PWSCAN_WARN, 0, -1, "root uid should be 0"},
    {"root:x:0:0:r:/:/@unixroot/usr/bin/sh", _PWSCAN_WARN, 1, 0x1cf, ""},
    {"root:x:0:0:r:/:/bin/zsh", _PWSCAN_WARN, 1, 0x1cf, "warning, unknown root shell"},
    {"root:x:0:0:r:/:", _PWSCAN_WARN, 1, 0x0cf, ""},
    {"dave:x:70000:100:d:/:/bin/sh", _PWSCAN_WARN, 1, 0x1cf, "70000 > recommended max uid value (65535)"},
    {"dave:x:7:70000:d:/:/bin/sh", _PWSCAN_WARN, 1, 0x1cf, "70000 > recommended max gid value (65535)"},
    {"dave:x:4294967296:1:d:/:/bin/sh", _PWSCAN_WARN, 0, -1, "4294967296 > max uid value (4294967295)"},
    {"dave:x:4294967295:1:d:/:/bin/sh", 0, 1, 0x1cf, ""},
    {"dave:x:12a:1:d:/:/bin/sh", _PWSCAN_WARN, 0, -1, "12a uid is incorrect"},
    {"dave:x:1:1b:d:/:/bin/sh", _PWSCAN_WARN, 0, -1, "1b gid is incorrect"},
    {"dave:x::1:d:/:/bin/sh", _PWSCAN_WARN, 0, -1, "no uid for user dave"},
    {"dave:x:1::d:/:/bin/sh", _PWSCAN_WARN, 0, -1, "no gid for user dave"},
    {"+dave::::::", 0, 1, 0x000, ""},
    {"-dave::::::", 0, 1, 0x001, ""},
    {"+::::::", 0, 1, 0x001, ""},
    {"dave:x:1:1:d:/:/bin/sh:extra", _PWSCAN_WARN, 0, -1, "corrupted entry"},
    {"dave:x:1:1:d:/", _PWSCAN_WARN, 0, -1, "corrupted entry"},
    {"dave:x:1:1:d:/:/bin/sh", _PWSCAN_MASTER | _PWSCAN_WARN, 0, -1, "corrupted entry"},
    {"dave:x:12a:1:d:/:/bin/sh", 0, 0, -1, ""},
};

static unsigned g_i;
static int g_rc;
static struct passwd g_pw;
static char g_szLine[256];

static void scanOne(void)
{
    /* The scanner takes a writable line and the table's strings are literals, so each run gets a
       fresh copy. */
    strcpy(g_szLine, g_aCases[g_i].pszLine);
    /* Without this, values left by the row before could pass for this row's. */
    memset(&g_pw, 0, sizeof(g_pw));
    g_rc = __pw_scan(g_szLine, &g_pw, g_aCases[g_i].fFlags);
}

int main(void)
{
    unsetenv("PW_SCAN_BIG_IDS");
    for (g_i = 0; g_i < sizeof(g_aCases) / sizeof(g_aCases[0]); g_i++) {
        char sz[512];
        /* The checks wait until the capture is over, since the harness reports on standard error
           too. */
        capture_stderr(scanOne, sz, sizeof(sz));
        int fOk = CHECK_EQ(g_rc, g_aCases[g_i].fOk);
        if (g_aCases[g_i].fFields >= 0)
            fOk &= CHECK_EQ(g_pw.pw_fields, g_aCases[g_i].fFields);
        if (g_aCases[g_i].pszWarning[0])
            fOk &= CHECK(strstr(sz, g_aCases[g_i].pszWarning) != NULL);
        else
            fOk &= CHECK_STR(sz, "");
        if (!fOk) {
            test_write("    in line ");
            test_write(g_aCases[g_i].pszLine);
            test_write("\n");
        }
    }
    /* Fields of an accepted master line. */
    g_i = 1;
    /* The loop left g_i past the table and g_pw with the last row's scan, so row 1 is scanned
       again. */
    scanOne();
    CHECK_EQ(g_pw.pw_uid, 1000);
    CHECK_EQ(g_pw.pw_change, 5);
    CHECK_EQ(g_pw.pw_expire, 7);
    CHECK_STR(g_pw.pw_class, "cls");
    CHECK_STR(g_pw.pw_shell, "/bin/sh");
    return test_done();
}
