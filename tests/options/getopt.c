/*
 * The option scanner's own behaviour: the wording of its messages, the
 * ":" rule after an ordering prefix, "W;" without a long table, restarting
 * with optreset, and the reentrant forms keeping their state apart.
 */
#include "harness.h"
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const struct option s_aLong[] = {
    {"verbose", no_argument, 0, 'v'},
    {"version", no_argument, 0, 'V'},
    {"file", required_argument, 0, 'f'},
    {0, 0, 0, 0},
};

/* Runs the scan to its end with standard error caught; returns the text. */
static const char *scan(int iMode, int fPosix, const char *pszOpts, const char *const *papszArgs)
{
    static char s_szErr[1024];
    char *apsz[16];
    int cArgs = 0, afd[2];
    apsz[cArgs++] = (char *)"prog";
    while (papszArgs[cArgs - 1])
        apsz[cArgs] = (char *)papszArgs[cArgs - 1], cArgs++;
    apsz[cArgs] = 0;
    if (fPosix)
        setenv("POSIXLY_CORRECT", "1", 1);
    else
        unsetenv("POSIXLY_CORRECT");

    fflush(stderr);
    int fdSaved = dup(2);
    if (pipe(afd) != 0 || fdSaved < 0)
        return "(no pipe)";
    dup2(afd[1], 2);
    close(afd[1]);
    optind = 0;
    opterr = 1;
    for (int i = 0; i < 32; i++) {
        int iRet = iMode ? getopt_long_only(cArgs, apsz, pszOpts, s_aLong, 0)
                         : getopt_long(cArgs, apsz, pszOpts, s_aLong, 0);
        if (iRet == -1)
            break;
    }
    fflush(stderr);
    dup2(fdSaved, 2);
    close(fdSaved);
    int cb = (int)read(afd[0], s_szErr, sizeof(s_szErr) - 1);
    close(afd[0]);
    s_szErr[cb > 0 ? cb : 0] = '\0';
    unsetenv("POSIXLY_CORRECT");
    return s_szErr;
}

static void messages(void)
{
    static const struct {
        int iMode, fPosix;
        const char *pszOpts;
        const char *apszArgs[6];
        const char *pszErr;
    } aRows[] = {
        {0, 0, "a", {"-y"}, "prog: invalid option -- y\n"},
        {0, 1, "a", {"-y"}, "prog: illegal option -- y\n"},
        {0, 0, "a:", {"-a"}, "prog: option requires an argument -- a\n"},
        {0, 0, "a", {"--ver"}, "prog: option `--ver' is ambiguous\n"},
        {0, 0, "a", {"--verbose=1"}, "prog: option `--verbose' doesn't allow an argument\n"},
        {1, 0, "a", {"-verbose=1"}, "prog: option `-verbose' doesn't allow an argument\n"},
        {0, 0, "a", {"--bogus=2"}, "prog: unrecognized option `--bogus=2'\n"},
        {1, 0, "a", {"-bogus"}, "prog: unrecognized option `-bogus'\n"},
        {0, 0, "a", {"--file"}, "prog: option `--file' requires an argument\n"},
        {0, 0, "W;", {"-W", "ver"}, "prog: option `-W ver' is ambiguous\n"},
        {0, 0, "W;", {"-Wverbose=x"}, "prog: option `-W verbose' doesn't allow an argument\n"},
        {0, 0, "W;", {"-W"}, "prog: option requires an argument -- W\n"},
        {0, 0, "W;", {"-Wfile"}, "prog: option `-Wfile' requires an argument\n"},
        /* Silenced by ":" whether or not an ordering prefix comes first. */
        {0, 0, ":a:", {"-y", "-a"}, ""},
        {0, 0, "+:ba:", {"-b", "-y", "--bogus", "-a"}, ""},
        {0, 0, "-:ba:", {"x", "-b", "-y", "-a"}, ""},
        {0, 0, "ab", {"-a", "-b", "--verbose", "x"}, ""},
    };
    for (unsigned i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++)
        CHECK_STR(scan(aRows[i].iMode, aRows[i].fPosix, aRows[i].pszOpts, aRows[i].apszArgs), aRows[i].pszErr);
}

/* A missing argument returns ':' on every call after "+:" or "-:", not
   only on the one that initialises the scan. */
static void colonAfterPrefix(void)
{
    static const char *const apszOpts[] = {"+:ba:", "-:ba:", ":ba:"};
    for (unsigned i = 0; i < 3; i++) {
        char *apsz[] = {(char *)"prog", (char *)"-b", (char *)"-a", 0};
        optind = 0;
        opterr = 0;
        CHECK_EQ(getopt(3, apsz, apszOpts[i]), 'b');
        CHECK_EQ(getopt(3, apsz, apszOpts[i]), ':');
        CHECK_EQ(optopt, 'a');
        CHECK_EQ(getopt(3, apsz, apszOpts[i]), -1);
    }
}

/* Without a long table, "W;" is a plain letter: no table is walked. */
static void dashWWithoutTable(void)
{
    char *apsz[] = {(char *)"prog", (char *)"-W", (char *)"name", 0};
    optind = 0;
    opterr = 0;
    CHECK_EQ(getopt(3, apsz, "W;"), 'W');
    CHECK(optarg == 0);
    CHECK_EQ(getopt(3, apsz, "W;"), -1);
    CHECK_EQ(optind, 2);
}

/* With a table, a -W name that is in no entry comes back as 'W' with the
   name as its argument, from the same word or the next. */
static void dashWUnknownName(void)
{
    char *apsz[] = {(char *)"prog", (char *)"-W", (char *)"bogus", (char *)"-Wother=1", 0};
    optind = 0;
    opterr = 0;
    CHECK_EQ(getopt_long(4, apsz, "W;", s_aLong, 0), 'W');
    CHECK_STR(optarg, "bogus");
    CHECK_EQ(optind, 3);
    CHECK_EQ(getopt_long(4, apsz, "W;", s_aLong, 0), 'W');
    CHECK_STR(optarg, "other=1");
    CHECK_EQ(getopt_long(4, apsz, "W;", s_aLong, 0), -1);
}

/* optreset restarts the scan, also in the middle of a cluster. */
static void restart(void)
{
    char *apsz1[] = {(char *)"prog", (char *)"-abc", 0};
    char *apsz2[] = {(char *)"prog", (char *)"x", (char *)"-c", 0};
    optind = 0;
    opterr = 0;
    CHECK_EQ(getopt(2, apsz1, "abc"), 'a');
    optreset = 1;
    optind = 1;
    CHECK_EQ(getopt(3, apsz2, "abc"), 'c');
    CHECK_EQ(optreset, 0);
    CHECK_EQ(getopt(3, apsz2, "abc"), -1);
    CHECK_EQ(optind, 2);
    CHECK_STR(apsz2[1], "-c");
    /* Again from the start of the first vector. */
    optreset = 1;
    CHECK_EQ(getopt(2, apsz1, "abc"), 'a');
    CHECK_EQ(getopt(2, apsz1, "abc"), 'b');
}

/* Two reentrant scans interleaved, and the process-wide one untouched. */
static void reentrant(void)
{
    char *apsz1[] = {(char *)"p", (char *)"-a", (char *)"one", (char *)"--file", (char *)"f1", 0};
    char *apsz2[] = {(char *)"p", (char *)"-verbose", (char *)"-b", (char *)"two", 0};
    struct _getopt_data d1, d2;
    memset(&d1, 0, sizeof(d1));
    memset(&d2, 0, sizeof(d2));
    d1.opterr = d2.opterr = 0;
    optind = 5;
    int i1 = -1, i2 = -1;
    CHECK_EQ(_getopt_long_r(5, apsz1, "ab", s_aLong, &i1, &d1), 'a');
    CHECK_EQ(_getopt_long_only_r(4, apsz2, "b", s_aLong, &i2, &d2), 'v');
    CHECK_EQ(i2, 0);
    CHECK_EQ(_getopt_long_r(5, apsz1, "ab", s_aLong, &i1, &d1), 'f');
    CHECK_EQ(i1, 2);
    CHECK_STR(d1.optarg, "f1");
    CHECK_EQ(_getopt_long_only_r(4, apsz2, "b", s_aLong, &i2, &d2), 'b');
    CHECK_EQ(_getopt_long_r(5, apsz1, "ab", s_aLong, &i1, &d1), -1);
    CHECK_EQ(d1.optind, 4);
    CHECK_STR(apsz1[4], "one");
    CHECK_EQ(_getopt_long_only_r(4, apsz2, "b", s_aLong, &i2, &d2), -1);
    CHECK_EQ(d2.optind, 3);
    CHECK_EQ(optind, 5);
}

int main(void)
{
    messages();
    colonAfterPrefix();
    dashWWithoutTable();
    dashWUnknownName();
    restart();
    reentrant();
    return test_done();
}
