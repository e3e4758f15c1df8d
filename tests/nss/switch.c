/* The name-service switch from a table of configurations: which sources a
   lookup asks and in which order, the stop sets of the criteria, the compat
   rules, case folding, comments, bad lines, continuation lines, and reading
   the file again only when its time advances. */
#include <errno.h>
#include <fcntl.h>
#include <nsswitch.h>
#include <string.h>
#include <unistd.h>
#include <utime.h>
#include "harness.h"
#include "conf.h"

#define CONF NSS_CONF

static char g_szLog[128];
static int g_aStatus[3];    /* what files, compat and nis answer */

static int method(void *retval, void *mdata, va_list ap)
{
    int i = *(int *)mdata, iArg = va_arg(ap, int);
    (void)retval;
    strcat(g_szLog, i == 0 ? "files " : i == 1 ? "compat " : "nis ");
    if (iArg != 77)
        strcat(g_szLog, "(bad argument) ");
    errno = 999;
    return g_aStatus[i];
}

static int g_ai[3] = {0, 1, 2};
static const ns_dtab g_aTab[] = {
    {"files", method, &g_ai[0]}, {"COMPAT", method, &g_ai[1]}, {"nis", method, &g_ai[2]}, {0, 0, 0},
};
static const ns_dtab g_aNoNis[] = {{"files", method, &g_ai[0]}, {"compat", method, &g_ai[1]}, {0, 0, 0}};
static const ns_src g_aDefCompat[] = {{"compat", NS_SUCCESS}, {0, 0}};

static int dispatch(const ns_dtab *tab, const char *pszDb)
{
    g_szLog[0] = '\0';
    errno = 4321;
    int rv = _nsdispatch(NULL, tab, pszDb, "method", g_aDefCompat, 77);
    CHECK_EQ(errno, 4321);
    return rv;
}

#define S NS_SUCCESS
#define U NS_UNAVAIL
#define N NS_NOTFOUND
#define T NS_TRYAGAIN

static const struct {
    const char *pszConf;
    int fNoNis;                     /* the caller's table has no nis */
    const char *pszDb;
    int aStatus[3];
    const char *pszLog;
    int rv;
} g_aCases[] = {
    /* no configuration for the database: the caller's defaults */
    {"", 0, "passwd", {N, S, S}, "compat ", S},
    {"group: files\n", 0, "passwd", {S, N, S}, "compat ", N},
    {"passwd:\n", 0, "passwd", {S, N, S}, "compat ", N},
    /* compat stands alone */
    {"passwd: compat\n", 0, "passwd", {S, N, S}, "compat ", N},
    {"passwd: files compat\n", 0, "passwd", {N, S, S}, "files ", N},
    {"passwd: compat files\n", 0, "passwd", {S, N, S}, "compat ", N},
    {"passwd: files files nis\n", 0, "passwd", {N, S, U}, "files nis ", U},
    /* the default stop set is success and return */
    {"passwd: files nis\n", 0, "passwd", {S, S, S}, "files ", S},
    {"passwd: files nis\n", 0, "passwd", {NS_RETURN, S, S}, "files ", NS_RETURN},
    {"passwd: files nis\n", 0, "passwd", {T, S, N}, "files nis ", N},
    /* criteria */
    {"passwd: files [notfound=return] nis\n", 1, "passwd", {N, S, S}, "files ", N},
    {"passwd: files [notfound=return] nis\n", 1, "passwd", {S, S, S}, "files ", S},
    {"passwd: files [notfound=return] nis\n", 1, "passwd", {U, S, S}, "files ", N},
    {"passwd: files [notfound=return] nis\n", 0, "passwd", {U, S, T}, "files nis ", T},
    {"passwd: files [SUCCESS=continue] nis\n", 0, "passwd", {S, S, N}, "files nis ", N},
    {"passwd: files [unavail=return tryagain=return] nis\n", 0, "passwd", {T, S, S}, "files ", T},
    {"passwd: files [return=notfound] nis\n", 0, "passwd", {N, S, S}, "compat ", S},
    {"passwd: files [notfound=return nis\n", 0, "passwd", {N, S, S}, "compat ", S},
    {"passwd: files [] nis\n", 0, "passwd", {N, S, S}, "compat ", S},
    /* case, comments, bad lines, continuations, a later line replacing an earlier one */
    {"PassWD: Files\n", 0, "passwd", {N, S, S}, "files ", N},
    {"passwd: files # compat\n", 0, "PASSWD", {N, S, S}, "files ", N},
    {"passwd files\npasswd: nis\n", 0, "passwd", {S, S, N}, "nis ", N},
    {"passwd: files ; nis\ngroup: nis\n", 0, "group", {S, S, N}, "nis ", N},
    {"passwd: files ; nis\ngroup: nis\n", 0, "passwd", {N, S, S}, "compat ", S},
    {"passwd: nis \\\n files\n", 0, "passwd", {S, S, N}, "nis files ", S},
    {"passwd: nis\npasswd: files\n", 0, "passwd", {N, S, S}, "files ", N},
    {"return: files\n", 0, "return", {N, S, S}, "compat ", S},
    /* a source the table does not know answers not found */
    {"passwd: dns\n", 0, "passwd", {S, S, S}, "", N},
};

static void table(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aCases) / sizeof(g_aCases[0]); i++) {
        writeConf(g_aCases[i].pszConf);
        memcpy(g_aStatus, g_aCases[i].aStatus, sizeof(g_aStatus));
        int rv = dispatch(g_aCases[i].fNoNis ? g_aNoNis : g_aTab, g_aCases[i].pszDb);
        if (!CHECK_STR(g_szLog, g_aCases[i].pszLog) || !CHECK_EQ(rv, g_aCases[i].rv)) {
            test_write("    in case ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    }
}

/* The file is read again when its time advances, and only then; a file
   that goes keeps the last configuration. */
static void rereading(void)
{
    g_aStatus[0] = g_aStatus[1] = g_aStatus[2] = N;
    writeConf("passwd: nis\n");
    dispatch(g_aTab, "passwd");
    CHECK_STR(g_szLog, "nis ");
    writeConfAt("passwd: files\n", 0);
    dispatch(g_aTab, "passwd");
    CHECK_STR(g_szLog, "nis ");
    writeConf("passwd: files\n");
    dispatch(g_aTab, "passwd");
    CHECK_STR(g_szLog, "files ");
    unlink(CONF);
    dispatch(g_aTab, "passwd");
    CHECK_STR(g_szLog, "files ");
}

static void addsrc(void)
{
    ns_dbt dbt = {"shells", NULL, 0};
    ns_src a = {"nis", NS_SUCCESS}, b = {"files", NS_NOTFOUND}, c = {"NIS", NS_SUCCESS}, d = {"compat", 0};
    _nsdbtaddsrc(&dbt, &a);
    _nsdbtaddsrc(&dbt, &b);
    _nsdbtaddsrc(&dbt, &c);
    _nsdbtaddsrc(&dbt, &d);
    if (CHECK_EQ(dbt.srclistsize, 2)) {
        CHECK_STR(dbt.srclist[0].name, "nis");
        CHECK_STR(dbt.srclist[1].name, "files");
        CHECK_EQ(dbt.srclist[1].flags, NS_NOTFOUND);
    }
    CHECK_STR(__nsdefaultsrc[0].name, "files");
    CHECK_EQ(__nsdefaultsrc[0].flags, NS_SUCCESS);
    CHECK(__nsdefaultsrc[1].name == NULL);
}

int main(void)
{
    if (access("/@unixroot/etc", 0))
        return test_skip("no Unix root of the test's own");
    table();
    rereading();
    addsrc();
    return test_done();
}
