/*
 * getopt, getopt_long and getopt_long_only on a table of argument vectors
 * and option strings, built against this library and the host's: each call's
 * result, optarg, optind, optopt (after an error) and long index, and the
 * vector's final order.  Messages are silenced (opterr 0): their wording is
 * checked in getopt.c.
 */
#include "compare.h"
#include <getopt.h>
#include <stdlib.h>
#include <string.h>

/* Picks the function a row is run through; an M_SHORT row goes to plain getopt, which takes no
   long table, so its paLong stays 0. */
enum { M_SHORT, M_LONG, M_LONG_ONLY };

/* The "flag" entry points here, so matching --flag stores 7 in this variable and the call itself
   returns 0. The value is therefore printed separately at the end of each row. */
static int g_flag;

/* Verbose and version do different things; in the second table the same. */
static const struct option s_aDiffer[] = {
    {"verbose", no_argument, 0, 'v'},
    {"version", no_argument, 0, 'V'},
    {"file", required_argument, 0, 'f'},
    {"color", optional_argument, 0, 'c'},
    {"flag", no_argument, &g_flag, 7},
    {"xray", no_argument, 0, 'x'},
    {0, 0, 0, 0},
};
/* The prefix --ver fits both entries here, but they agree in argument rule, flag and value, so
   either match means the same. In s_aDiffer the values 'v' and 'V' make the same prefix ambiguous. */
static const struct option s_aSame[] = {
    {"verbose", no_argument, 0, 'v'},
    {"version", no_argument, 0, 'v'},
    {0, 0, 0, 0},
};

struct row {
    int iMode;
    /* Nonzero runs the row with POSIXLY_CORRECT set, where the scan stops at the first non-option
       instead of permuting. */
    int fPosix;
    const struct option *paLong;
    const char *pszOpts;
    const char *apszArgs[12];   /* after the program name, NULL-ended */
};

static const struct row s_aRows[] = {
    /* Permuting, stopping at and returning non-options. */
    {M_SHORT, 0, 0, "x", {"a", "-x", "b"}},
    {M_SHORT, 1, 0, "x", {"a", "-x", "b"}},
    {M_SHORT, 0, 0, "-x", {"a", "-x", "b"}},
    {M_SHORT, 0, 0, "+x", {"-x", "a", "-x"}},
    {M_SHORT, 0, 0, "ab:", {"x", "-b", "y", "z", "-a", "w", "-a", "u", "v"}},
    {M_SHORT, 0, 0, "a", {"p", "q", "-a", "r", "-a", "-a", "s", "t", "-a"}},
    {M_SHORT, 0, 0, "a", {"-", "-a"}},
    /* "--" ends the options. */
    {M_SHORT, 0, 0, "a", {"-a", "--", "-a", "b"}},
    {M_SHORT, 0, 0, "a", {"x", "-a", "--", "y", "-a"}},
    {M_SHORT, 0, 0, "a", {"x", "--"}},
    {M_SHORT, 0, 0, "-a", {"x", "--", "y", "-a"}},
    /* Clusters, arguments, optional arguments. */
    {M_SHORT, 0, 0, "ab:c::", {"-a", "-bfoo", "-b", "bar", "-cval", "-c", "rest", "-acx"}},
    {M_SHORT, 0, 0, "ab:", {"-ab"}},
    {M_SHORT, 0, 0, ":ab:", {"-a", "-b"}},
    {M_SHORT, 0, 0, "ab", {"-z", "-a:", "-b"}},
    {M_SHORT, 0, 0, "+:ba:", {"-b", "-a"}},
    {M_SHORT, 0, 0, "-:ba:", {"x", "-b", "-a"}},
    {M_SHORT, 0, 0, "W;a", {"-W", "-aW"}},
    {M_SHORT, 1, 0, "ab", {"-a", "-y", "-b"}},
    {M_SHORT, 0, 0, "a", {0}},
    /* Long options. */
    {M_LONG, 0, s_aDiffer, "ab:", {"--verbose", "--file=name", "--file", "other", "--file=", "x", "--color",
                                 "--color=red", "--flag", "-a"}},
    {M_LONG, 0, s_aDiffer, "ab:", {"--ver", "--verb", "--vers", "--bogus", "--verbose=1", "--fl", "--file"}},
    {M_LONG, 0, s_aDiffer, ":", {"--file"}},
    {M_LONG, 0, s_aDiffer, "", {"--color", "red", "--x=1"}},
    {M_LONG, 0, s_aSame, "", {"--ver", "--v", "--verbos"}},
    {M_LONG, 1, s_aDiffer, "a", {"x", "--verbose"}},
    {M_LONG, 0, s_aDiffer, "-a", {"x", "--verbose", "y", "-a", "--", "--xray"}},
    {M_LONG, 0, s_aDiffer, "a", {"p", "--file", "q", "r", "--xray", "s"}},
    /* Long options with one dash. */
    {M_LONG_ONLY, 0, s_aDiffer, "ab", {"-verbose", "-a", "-ab", "-file", "x", "-v", "-x", "-b", "--xray"}},
    {M_LONG_ONLY, 0, s_aDiffer, "abv", {"-v", "-vb", "-vbogus", "-fi=1", "-verbose=2", "-bogus", "-color=q"}},
    {M_LONG_ONLY, 0, s_aSame, "", {"-ver"}},
    /* -W name. */
    {M_LONG, 0, s_aDiffer, "W;a", {"-W", "verbose", "-Wfile=x", "-Wver", "-Wfile", "y",
                                 "-W", "xray=1", "-aW"}},
    {M_LONG, 0, s_aDiffer, "W;a", {"-W", "file"}},
};

/* Shows the vector after the scan, because permuting moves the pointers in place: "a -x b" scanned
   with "x" ends as "-x a b", while the POSIX row keeps its order. */
static void outRow(const struct row *pRow, char **papsz, int cArgs)
{
    for (int i = 0; i < cArgs; i++) {
        out_str(i ? " " : "argv ");
        out_str(papsz[i]);
    }
    out_nl();
    (void)pRow;
}

int main(void)
{
    for (unsigned iRow = 0; iRow < sizeof(s_aRows) / sizeof(s_aRows[0]); iRow++) {
        const struct row *pRow = &s_aRows[iRow];
        char *apsz[16];
        int cArgs = 0;
        apsz[cArgs++] = (char *)"prog";
        /* cArgs runs one ahead of apszArgs because slot 0 holds the program name. The bound is
           tested before the read, so a row filling all twelve slots needs no null of its own; it
           would give cArgs 13, and the terminator still fits in apsz. */
        while (cArgs - 1 < 12 && pRow->apszArgs[cArgs - 1])
            apsz[cArgs] = (char *)pRow->apszArgs[cArgs - 1], cArgs++;
        apsz[cArgs] = 0;
        /* Settled for each row before its first call, since the scan picks its ordering when it
           starts; clearing it keeps a POSIX row from affecting the next. */
        if (pRow->fPosix)
            setenv("POSIXLY_CORRECT", "1", 1);
        else
            unsetenv("POSIXLY_CORRECT");
        out_str("row ");
        out_int(iRow);
        out_nl();
        opterr = 0;
        /* Zero rather than 1 asks for a full restart, in which the ordering prefix and
           POSIXLY_CORRECT are looked at again. */
        optind = 0;
        g_flag = 0;
        /* The cap ends the row even if a scanner never returns -1. */
        for (int cCalls = 0; cCalls < 32; cCalls++) {
            /* Reset for each call, so a call that stores no index prints -1 and not the index of
               an earlier match. */
            int iLong = -1;
            int iRet;
            if (pRow->iMode == M_SHORT)
                iRet = getopt(cArgs, apsz, pRow->pszOpts);
            else if (pRow->iMode == M_LONG)
                iRet = getopt_long(cArgs, apsz, pRow->pszOpts, pRow->paLong, &iLong);
            else
                iRet = getopt_long_only(cArgs, apsz, pRow->pszOpts, pRow->paLong, &iLong);
            out_str("  ");
            out_int(iRet);
            out_str(" arg ");
            out_str(optarg);
            out_str(" ind ");
            out_int(optind);
            /* optopt has a defined meaning only after an error; ':' is the missing argument result
               when the option string asks for it. */
            if (iRet == '?' || iRet == ':') {
                out_str(" opt ");
                out_int(optopt);
            }
            if (pRow->iMode != M_SHORT) {
                out_str(" long ");
                out_int(iLong);
            }
            out_nl();
            /* Tested after printing, so the final -1 is recorded together with the optind that
               marks the first operand. */
            if (iRet == -1)
                break;
        }
        out_str("  flag ");
        out_int(g_flag);
        out_nl();
        outRow(pRow, apsz, cArgs);
    }
    unsetenv("POSIXLY_CORRECT");
    /* The exit code carries no verdict: the printed text is what the two builds are compared by. */
    return 0;
}
