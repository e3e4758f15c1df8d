// The option scanner behind getopt, getopt_long and getopt_long_only: one
// engine over a _getopt_data record, and the process-wide forms over the
// exported variables.
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" {

constinit char *optarg = nullptr;
constinit int optind = 1;
constinit int opterr = 1;
constinit int optopt = '?';
constinit int optreset = 0;

}  // extern "C"

namespace {

enum Ordering { REQUIRE_ORDER, PERMUTE, RETURN_IN_ORDER };

// How a long option was written: "--name", "-name" (long-only) or "-W name".
enum class Form { TwoDashes, OneDash, DashW };

// The scan of the non-reentrant forms.
constinit _getopt_data getopt_data = {1, 1, '?', nullptr, 0, nullptr, 0, 0, 0, 0};

bool isNonOption(const char *pszArg)
{
    return pszArg[0] != '-' || pszArg[1] == '\0';
}

// Moves the skipped non-options argv[first_nonopt..last_nonopt) behind the
// options argv[last_nonopt..optind) that followed them, swapping the
// shorter block into place until both are in order.
void exchange(char **argv, _getopt_data *d)
{
    int iBottom = d->__first_nonopt;
    int iMiddle = d->__last_nonopt;
    int iTop = d->optind;
    while (iTop > iMiddle && iMiddle > iBottom) {
        if (iTop - iMiddle > iMiddle - iBottom) {
            // The non-options are the shorter block: swap them with the top
            // of the options, which are then in place.
            const int cLen = iMiddle - iBottom;
            for (int i = 0; i < cLen; i++) {
                char *pszTmp = argv[iBottom + i];
                argv[iBottom + i] = argv[iTop - cLen + i];
                argv[iTop - cLen + i] = pszTmp;
            }
            iTop -= cLen;
        } else {
            const int cLen = iTop - iMiddle;
            for (int i = 0; i < cLen; i++) {
                char *pszTmp = argv[iBottom + i];
                argv[iBottom + i] = argv[iMiddle + i];
                argv[iMiddle + i] = pszTmp;
            }
            iBottom += cLen;
        }
    }
    d->__first_nonopt += d->optind - d->__last_nonopt;
    d->__last_nonopt = d->optind;
}

void initialize(const char *pszOpts, _getopt_data *d)
{
    if (d->optind == 0)
        d->optind = 1;
    d->__first_nonopt = d->__last_nonopt = d->optind;
    d->__nextchar = nullptr;
    d->__posixly_correct = getenv("POSIXLY_CORRECT") != nullptr;
    if (pszOpts[0] == '-')
        d->__ordering = RETURN_IN_ORDER;
    else if (pszOpts[0] == '+')
        d->__ordering = REQUIRE_ORDER;
    else
        d->__ordering = d->__posixly_correct ? REQUIRE_ORDER : PERMUTE;
    d->__initialized = 1;
}

// The long option at d->__nextchar, in the word argv[optind].  Returns the
// option's result, or -1 when it names no long option and the scan should
// go on with the short option letters of the word (long-only mode).
int longOption(int argc, char **argv, const char *pszOpts, const option *paLong, int *piLong,
               Form form, bool fPrint, _getopt_data *d)
{
    char *pszName = d->__nextchar;
    char *pszEnd = pszName;
    while (*pszEnd && *pszEnd != '=')
        pszEnd++;
    const size_t cchName = (size_t)(pszEnd - pszName);
    char *pszWord = argv[d->optind];

    const option *pFound = nullptr;
    int iFound = -1;
    for (int i = 0; paLong[i].name; i++)
        if (!strncmp(paLong[i].name, pszName, cchName) && strlen(paLong[i].name) == cchName) {
            pFound = &paLong[i];
            iFound = i;
            break;
        }
    if (!pFound) {
        // Abbreviations: the first that fits, unless another one that fits
        // would do something else (in long-only and -W forms any other).
        const bool fAnyOther = form != Form::TwoDashes;
        bool fAmbiguous = false;
        for (int i = 0; paLong[i].name; i++) {
            const option *p = &paLong[i];
            if (strncmp(p->name, pszName, cchName))
                continue;
            if (!pFound) {
                pFound = p;
                iFound = i;
            } else if (fAnyOther || p->has_arg != pFound->has_arg || p->flag != pFound->flag
                       || p->val != pFound->val)
                fAmbiguous = true;
        }
        if (fAmbiguous) {
            if (fPrint) {
                if (form == Form::DashW)
                    fprintf(stderr, "%s: option `-W %s' is ambiguous\n", argv[0], pszName);
                else
                    fprintf(stderr, "%s: option `%s' is ambiguous\n", argv[0], pszWord);
            }
            d->__nextchar = nullptr;
            d->optind++;
            d->optopt = 0;
            return '?';
        }
    }

    if (!pFound) {
        if (form == Form::DashW) {
            // Not a long option: -W hands the name back.
            d->optarg = pszName;
            d->__nextchar = nullptr;
            d->optind++;
            return 'W';
        }
        if (form == Form::OneDash && strchr(pszOpts, *pszName))
            return -1;
        if (fPrint) {
            if (form == Form::TwoDashes)
                fprintf(stderr, "%s: unrecognized option `--%s'\n", argv[0], pszName);
            else
                fprintf(stderr, "%s: unrecognized option `%c%s'\n", argv[0], pszWord[0], pszName);
        }
        d->__nextchar = nullptr;
        d->optind++;
        d->optopt = 0;
        return '?';
    }

    d->__nextchar = nullptr;
    d->optind++;
    if (*pszEnd == '=') {
        if (pFound->has_arg == no_argument) {
            if (fPrint) {
                if (form == Form::DashW)
                    fprintf(stderr, "%s: option `-W %s' doesn't allow an argument\n", argv[0], pFound->name);
                else if (form == Form::TwoDashes)
                    fprintf(stderr, "%s: option `--%s' doesn't allow an argument\n", argv[0], pFound->name);
                else
                    fprintf(stderr, "%s: option `%c%s' doesn't allow an argument\n", argv[0], pszWord[0],
                            pFound->name);
            }
            d->optopt = pFound->val;
            return '?';
        }
        d->optarg = pszEnd + 1;
    } else if (pFound->has_arg == required_argument) {
        if (d->optind < argc)
            d->optarg = argv[d->optind++];
        else {
            if (fPrint)
                fprintf(stderr, "%s: option `%s' requires an argument\n", argv[0], pszWord);
            d->optopt = pFound->val;
            return pszOpts[0] == ':' ? ':' : '?';
        }
    }
    if (piLong)
        *piLong = iFound;
    if (pFound->flag) {
        *pFound->flag = pFound->val;
        return 0;
    }
    return pFound->val;
}

// Finds the next word to scan.  Returns 0 with d->__nextchar set, or the
// result of the call (-1 at the end, 1 for a non-option returned in order).
int nextWord(int argc, char **argv, _getopt_data *d)
{
    if (d->__last_nonopt > d->optind)
        d->__last_nonopt = d->optind;
    if (d->__first_nonopt > d->optind)
        d->__first_nonopt = d->optind;

    if (d->__ordering == PERMUTE) {
        if (d->__first_nonopt != d->__last_nonopt && d->__last_nonopt != d->optind)
            exchange(argv, d);
        else if (d->__last_nonopt != d->optind)
            d->__first_nonopt = d->optind;
        while (d->optind < argc && isNonOption(argv[d->optind]))
            d->optind++;
        d->__last_nonopt = d->optind;
    }

    // "--" ends the options; what follows is left as non-options.
    if (d->optind != argc && !strcmp(argv[d->optind], "--")) {
        d->optind++;
        if (d->__first_nonopt != d->__last_nonopt && d->__last_nonopt != d->optind)
            exchange(argv, d);
        else if (d->__first_nonopt == d->__last_nonopt)
            d->__first_nonopt = d->optind;
        d->__last_nonopt = argc;
        d->optind = argc;
    }

    if (d->optind == argc) {
        // optind is left at the first non-option, for the caller to use.
        if (d->__first_nonopt != d->__last_nonopt)
            d->optind = d->__first_nonopt;
        return -1;
    }

    if (isNonOption(argv[d->optind])) {
        if (d->__ordering == REQUIRE_ORDER)
            return -1;
        d->optarg = argv[d->optind++];
        return 1;
    }
    return 0;
}

}  // namespace

extern "C" {

int _getopt_internal_r(int argc, char **argv, const char *pszOpts, const option *paLong, int *piLong,
                       int fLongOnly, _getopt_data *d)
{
    if (argc < 1)
        return -1;
    d->optarg = nullptr;
    if (d->optind == 0 || !d->__initialized)
        initialize(pszOpts, d);
    // The ordering prefix counts only when initialising, but is skipped on
    // every call, so that a ":" after it is honoured throughout.
    if (pszOpts[0] == '-' || pszOpts[0] == '+')
        pszOpts++;
    const bool fPrint = d->opterr && pszOpts[0] != ':';

    if (!d->__nextchar || !*d->__nextchar) {
        const int iRet = nextWord(argc, argv, d);
        if (iRet)
            return iRet;
        char *pszWord = argv[d->optind];
        if (paLong && pszWord[1] == '-') {
            d->__nextchar = pszWord + 2;
            return longOption(argc, argv, pszOpts, paLong, piLong, Form::TwoDashes, fPrint, d);
        }
        d->__nextchar = pszWord + 1;
        if (paLong && fLongOnly && (pszWord[2] || !strchr(pszOpts, pszWord[1]))) {
            const int iRet2 = longOption(argc, argv, pszOpts, paLong, piLong, Form::OneDash, fPrint, d);
            if (iRet2 != -1)
                return iRet2;
        }
    }

    // The next option letter of the word.
    const char ch = *d->__nextchar++;
    const char *pszSpec = strchr(pszOpts, ch);
    if (!*d->__nextchar)
        d->optind++;
    if (!pszSpec || ch == ':') {
        if (fPrint)
            fprintf(stderr, d->__posixly_correct ? "%s: illegal option -- %c\n" : "%s: invalid option -- %c\n",
                    argv[0], ch);
        d->optopt = ch;
        return '?';
    }

    if (pszSpec[0] == 'W' && pszSpec[1] == ';' && paLong) {
        // -W name: the name is the rest of the word, or the next word;
        // either way optind is left at the word that holds it.
        if (!*d->__nextchar) {
            if (d->optind == argc) {
                if (fPrint)
                    fprintf(stderr, "%s: option requires an argument -- %c\n", argv[0], ch);
                d->optopt = ch;
                return pszOpts[0] == ':' ? ':' : '?';
            }
            d->__nextchar = argv[d->optind];
        }
        return longOption(argc, argv, pszOpts, paLong, piLong, Form::DashW, fPrint, d);
    }

    if (pszSpec[1] == ':') {
        if (pszSpec[2] == ':') {
            // An optional argument is only ever the rest of the word.
            if (*d->__nextchar) {
                d->optarg = d->__nextchar;
                d->optind++;
            }
        } else if (*d->__nextchar) {
            d->optarg = d->__nextchar;
            d->optind++;
        } else if (d->optind == argc) {
            if (fPrint)
                fprintf(stderr, "%s: option requires an argument -- %c\n", argv[0], ch);
            d->optopt = ch;
            d->__nextchar = nullptr;
            return pszOpts[0] == ':' ? ':' : '?';
        } else
            d->optarg = argv[d->optind++];
        d->__nextchar = nullptr;
    }
    return ch;
}

int _getopt_long_r(int argc, char **argv, const char *pszOpts, const option *paLong, int *piLong,
                   _getopt_data *d)
{
    return _getopt_internal_r(argc, argv, pszOpts, paLong, piLong, 0, d);
}

int _getopt_long_only_r(int argc, char **argv, const char *pszOpts, const option *paLong, int *piLong,
                        _getopt_data *d)
{
    return _getopt_internal_r(argc, argv, pszOpts, paLong, piLong, 1, d);
}

int _getopt_internal(int argc, char *const *argv, const char *pszOpts, const option *paLong, int *piLong,
                     int fLongOnly)
{
    if (optreset) {
        optreset = 0;
        optind = 0;
    }
    getopt_data.optind = optind;
    getopt_data.opterr = opterr;
    const int iRet = _getopt_internal_r(argc, const_cast<char **>(argv), pszOpts, paLong, piLong, fLongOnly,
                                        &getopt_data);
    optind = getopt_data.optind;
    optarg = getopt_data.optarg;
    optopt = getopt_data.optopt;
    return iRet;
}

int _std_getopt(int argc, char *const *argv, const char *pszOpts)
{
    return _getopt_internal(argc, argv, pszOpts, nullptr, nullptr, 0);
}

int _std_getopt_long(int argc, char *const *argv, const char *pszOpts, const option *paLong, int *piLong)
{
    return _getopt_internal(argc, argv, pszOpts, paLong, piLong, 0);
}

int _std_getopt_long_only(int argc, char *const *argv, const char *pszOpts, const option *paLong,
                          int *piLong)
{
    return _getopt_internal(argc, argv, pszOpts, paLong, piLong, 1);
}

}  // extern "C"
