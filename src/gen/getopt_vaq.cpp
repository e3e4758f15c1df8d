// _vaq_getopt: the predecessor runtime's option parser.  Switch characters
// come from _vaq_optswchar; _vaq_optmode says what happens at a
// non-option: 0 ends the options there, 1 steps over it and moves every
// option in front of the non-options when the arguments are used up, any
// other value hands it back as option 0.
#include "diag.h"
#include <stdlib.h>
#include <string.h>

extern "C" {

constinit char *_vaq_optarg = nullptr;
constinit int   _vaq_optind = 1;
constinit int   _vaq_opterr = 1;
constinit int   _vaq_optopt = 0;
constinit char *_vaq_optswchar = const_cast<char *>("-");
constinit int   _vaq_optmode = 0;

}  // extern "C"

namespace {

constinit const char *next_opt;     // the rest of the current cluster
constinit bool done, init;
constinit char sw_char;
// Mode 1: what was met, in order, for rebuilding argv at the end.
constinit char **options, **non_options;
constinit int options_count, non_options_count;

bool isSwitch(char ch)
{
    return ch && strchr(_vaq_optswchar, ch) != nullptr;
}

void freeLists()
{
    free(options);
    free(non_options);
    options = non_options = nullptr;
}

void start(int argc)
{
    if (_vaq_optind == 0)
        _vaq_optind = 1;
    done = false;
    next_opt = nullptr;
    options_count = non_options_count = 0;
    freeLists();
    if (_vaq_optmode == 1) {
        size_t cb = sizeof(char *) * size_t(argc > 0 ? argc : 1);
        options = static_cast<char **>(_hmalloc(cb));
        non_options = static_cast<char **>(_hmalloc(cb));
        if (!options || !non_options) {
            _std_fprintf(__stderrp, "out of memory in getopt()\n");
            exit(255);
        }
    }
    init = true;
}

// Mode 1: argv[0], the options, pszMiddle (when given), the non-options,
// then argv from iRest on.
void rebuild(int argc, char **argv, char *pszMiddle, int iRest)
{
    int i = 1;
    for (int k = 0; k < options_count; k++)
        argv[i++] = options[k];
    if (pszMiddle)
        argv[i++] = pszMiddle;
    for (int k = 0; k < non_options_count; k++)
        argv[i++] = non_options[k];
    while (iRest < argc)
        argv[i++] = argv[iRest++];
    freeLists();
}

int complain(const char *pszFormat, char **argv, int c, const char *pszOpts)
{
    if (_vaq_opterr && pszOpts[0] != ':')
        _std_fprintf(__stderrp, pszFormat, argv[0], sw_char, c);
    _vaq_optopt = c;
    return '?';
}

}  // namespace

extern "C" int _vaq_getopt(int argc, char **argv, const char *pszOpts)
{
    if (!init || _vaq_optind == 0)
        start(argc);
    _vaq_optarg = nullptr;
    if (done)
        return -1;
    const bool fPermute = options != nullptr;
    while (!next_opt) {
        if (_vaq_optind >= argc) {
            if (fPermute) {
                rebuild(argc, argv, nullptr, argc);
                _vaq_optind = options_count + 1;
            }
            done = true;
            return -1;
        }
        char *pszArg = argv[_vaq_optind];
        if (isSwitch(pszArg[0]) && pszArg[1]) {
            if (pszArg[1] == pszArg[0] && !pszArg[2]) {
                // "--" (or another doubled switch character) ends the options.
                if (fPermute) {
                    int iRest = _vaq_optind + 1;
                    rebuild(argc, argv, pszArg, iRest);
                    _vaq_optind = options_count + 2;
                } else
                    _vaq_optind++;
                done = true;
                return -1;
            }
            if (fPermute)
                options[options_count++] = pszArg;
            sw_char = pszArg[0];
            next_opt = pszArg + 1;
            break;
        }
        if (_vaq_optmode == 0) {
            done = true;
            return -1;
        }
        _vaq_optind++;
        if (!fPermute) {
            _vaq_optarg = pszArg;
            return 0;
        }
        non_options[non_options_count++] = pszArg;
    }

    const int c = (unsigned char)*next_opt++;
    if (!*next_opt) {
        next_opt = nullptr;
        _vaq_optind++;
    }
    const char *pchOpt = c != ':' ? strchr(pszOpts, c) : nullptr;
    if (!pchOpt) {
        if (c < 0x20 || c == 0x7f) {
            if (_vaq_opterr && pszOpts[0] != ':')
                _std_fprintf(__stderrp, "%s: invalid option; character code=0x%.2x\n", argv[0], c);
            _vaq_optopt = c;
            return '?';
        }
        return complain("%s: invalid option `%c%c'\n", argv, c, pszOpts);
    }
    if (pchOpt[1] != ':')
        return c;
    if (next_opt) {
        _vaq_optarg = const_cast<char *>(next_opt);
        next_opt = nullptr;
        _vaq_optind++;
    } else if (pchOpt[2] == ':') {
        // An optional argument comes only from the cluster itself.
    } else if (_vaq_optind < argc) {
        _vaq_optarg = argv[_vaq_optind++];
        if (fPermute)
            options[options_count++] = _vaq_optarg;
    } else {
        complain("%s: no argument for `%c%c' option\n", argv, c, pszOpts);
        return pszOpts[0] == ':' ? ':' : '?';
    }
    return c;
}
