/* _vaq_getopt: its three treatments of non-options (mode 1 moving the options in front), clusters and arguments,
   several switch characters, and its messages. */
#include <string.h>
#include <unistd.h>
#include "harness.h"
#include "../stderr_pipe.h"

/* One run: the results joined as "c=arg" items, then "end optind". */
static char g_achRun[512];
static const char *g_pszOpts;
static char **g_argv;
static int g_argc;

static void appendStr(const char *psz)
{
    size_t cch = strlen(g_achRun);
    while (*psz && cch < sizeof(g_achRun) - 1)
        g_achRun[cch++] = *psz++;
    g_achRun[cch] = '\0';
}

static void runAll(void)
{
    int c;
    char ach[4];
    g_achRun[0] = '\0';
    _vaq_optind = 0;
    while ((c = _vaq_getopt(g_argc, g_argv, g_pszOpts)) != -1) {
        ach[0] = c ? (char)c : '0';
        ach[1] = '\0';
        appendStr(ach);
        if (_vaq_optarg) {
            appendStr("=");
            appendStr(_vaq_optarg);
        }
        if (c == '?' || c == ':') {
            ach[0] = (char)_vaq_optopt;
            appendStr("(");
            appendStr(ach);
            appendStr(")");
        }
        appendStr(" ");
    }
    appendStr("end ");
    ach[0] = (char)('0' + _vaq_optind);
    appendStr(ach);
}

static void check(int iMode, const char *pszSw, const char *pszOpts, const char *pszArgs, const char *pszWant,
                  const char *pszArgv, const char *pszErr, int iLine)
{
    static char s_achArgs[256], s_achMsg[512], s_achArgv[256];
    char *apsz[16];
    int argc = 0, i;
    strcpy(s_achArgs, pszArgs);
    for (char *p = strtok(s_achArgs, " "); p && argc < 15; p = strtok(NULL, " "))
        apsz[argc++] = strcmp(p, "_") ? p : (char *)"";
    apsz[argc] = NULL;
    _vaq_optmode = iMode;
    _vaq_optswchar = (char *)pszSw;
    g_pszOpts = pszOpts, g_argv = apsz, g_argc = argc;
    capture_stderr(runAll, s_achMsg, sizeof(s_achMsg));
    s_achArgv[0] = '\0';
    for (i = 0; i < argc; i++) {
        strcat(s_achArgv, apsz[i]);
        strcat(s_achArgv, i + 1 < argc ? " " : "");
    }
    if (!CHECK_STR(g_achRun, pszWant) || !CHECK_STR(s_achMsg, pszErr) || (pszArgv && !CHECK_STR(s_achArgv, pszArgv))) {
        test_write("    case at line ");
        test_write_num((unsigned long long)iLine, 0, 10);
        test_write("\n");
    }
}
#define CASE(mode, sw, opts, args, want, argv, err) check(mode, sw, opts, args, want, argv, err, __LINE__)

int main(void)
{
    /* Mode 0: a non-option ends the options and stays where it is. */
    CASE(0, "-", "ab:", "prog -ab1 file", "a b=1 end 2", NULL, "");
    CASE(0, "-", "ab:", "prog -a -b x y", "a b=x end 4", NULL, "");
    CASE(0, "-", "ab:", "prog -ba", "b=a end 2", NULL, "");
    CASE(0, "-", "ab:", "prog - -a", "end 1", NULL, "");           /* a lone switch character is no option */
    CASE(0, "-", "ab:", "prog -- -a", "end 2", NULL, "");
    CASE(0, "-", "ab:", "prog -a -- -- x", "a end 3", NULL, "");
    CASE(0, "-", "ab:", "prog", "end 1", NULL, "");
    /* Mode 1: non-options are stepped over, and argv ends up with the options first. */
    CASE(1, "-", "ab:", "prog file -a", "a end 2", "prog -a file", "");
    CASE(1, "-", "ab:", "prog x -b arg y -a -- z w", "b=arg a end 5", "prog -b arg -a -- x y z w", "");
    CASE(1, "-", "ab:", "prog x y -ab z", "a b=z end 3", "prog -ab z x y", "");
    CASE(1, "-", "ab:", "prog x y", "end 1", "prog x y", "");
    CASE(1, "-", "ab:", "prog -a x", "a end 2", "prog -a x", "");
    /* Other modes: a non-option comes back as 0 with the argument. */
    CASE(2, "-", "ab:", "prog file -a", "0=file a end 3", NULL, "");
    CASE(7, "-", "ab:", "prog - x", "0=- 0=x end 3", NULL, "");
    /* Optional arguments come from the cluster only. */
    CASE(0, "-", "a::b", "prog -afoo -a foo", "a=foo a end 3", NULL, "");
    CASE(0, "-", "a::b", "prog -ab", "a=b end 2", NULL, "");
    /* Several switch characters: / opens options too, and // ends them as -- does. */
    CASE(0, "-/", "ab", "prog /a -b /ab", "a b a b end 4", NULL, "");
    CASE(0, "-/", "ab", "prog /a // -b", "a end 3", NULL, "");
    CASE(0, "-/", "ab", "prog /a -- -b", "a end 3", NULL, "");
    CASE(0, "-/", "ab", "prog -/ x", "?(/) end 2", NULL, "prog: invalid option `-/'\n");
    CASE(0, "-/", "ab", "prog /c", "?(c) end 2", NULL, "prog: invalid option `/c'\n");
    /* Errors: unknown options, ':' itself, control characters, missing arguments. */
    CASE(0, "-", "ab:", "prog -c -a", "?(c) a end 3", NULL, "prog: invalid option `-c'\n");
    CASE(0, "-", "ab:", "prog -:", "?(:) end 2", NULL, "prog: invalid option `-:'\n");
    CASE(0, "-", "ab:", "prog -\x01", "?(\x01) end 2", NULL, "prog: invalid option; character code=0x01\n");
    CASE(0, "-", "ab:", "prog -\x7f", "?(\x7f) end 2", NULL, "prog: invalid option; character code=0x7f\n");
    CASE(0, "-", "ab:", "prog -b", "?(b) end 2", NULL, "prog: no argument for `-b' option\n");
    CASE(0, "-", ":ab:", "prog -b", ":(b) end 2", NULL, "");
    CASE(0, "-", ":ab:", "prog -c", "?(c) end 2", NULL, "");
    _vaq_opterr = 0;
    CASE(0, "-", "ab:", "prog -c -b", "?(c) ?(b) end 3", NULL, "");
    _vaq_opterr = 1;

    /* Once the end is reached every call gives -1 until _vaq_optind is set to 0. */
    {
        char *apsz[] = {"prog", "-a", "x", NULL};
        _vaq_optmode = 0, _vaq_optswchar = "-", _vaq_optind = 0;
        CHECK_EQ(_vaq_getopt(3, apsz, "a"), 'a');
        CHECK_EQ(_vaq_getopt(3, apsz, "a"), -1);
        _vaq_optind = 1;
        CHECK_EQ(_vaq_getopt(3, apsz, "a"), -1);
        CHECK(_vaq_optarg == NULL);
        _vaq_optind = 0;
        CHECK_EQ(_vaq_getopt(3, apsz, "a"), 'a');
    }
    return test_done();
}
