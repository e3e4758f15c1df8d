// argp_parse: the tree of argp records becomes one short-option string and
// one long-option table for the reentrant getopt, and every option,
// argument and phase of the parse goes to the parser of the record it
// belongs to.  The built-in options (help, usage, program name, hang,
// version) are argp records of their own, children of a root made for the
// parse.
#include <argp.h>
#include <ctype.h>
#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// A long option's val holds its group's number + 1 above the key's low
// bits, so that the option goes straight to its group.
constexpr int USER_BITS = 24;
constexpr int USER_MASK = (1 << USER_BITS) - 1;

// What getopt returns at the end of the options, for a non-option in
// order, and for an error.
constexpr int KEY_END = -1;
constexpr int KEY_ARG = 1;
constexpr int KEY_ERR = '?';

constexpr int OPT_PROGNAME = -2;
constexpr int OPT_USAGE = -3;
constexpr int OPT_HANG = -4;

constinit int _argp_hang = 0;

const argp_option argp_default_options[] = {
    {"help", '?', nullptr, 0, "Give this help list", -1},
    {"usage", OPT_USAGE, nullptr, 0, "Give a short usage message", 0},
    {"program-name", OPT_PROGNAME, "NAME", OPTION_HIDDEN, "Set the program name", 0},
    {"HANG", OPT_HANG, "SECS", OPTION_ARG_OPTIONAL | OPTION_HIDDEN, "Hang for SECS seconds (default 3600)", 0},
    {nullptr, 0, nullptr, 0, nullptr, 0},
};

error_t argp_default_parser(int key, char *pszArg, argp_state *state)
{
    switch (key) {
    case '?':
        __argp_state_help(state, state->out_stream, ARGP_HELP_STD_HELP);
        return 0;
    case OPT_USAGE:
        __argp_state_help(state, state->out_stream, ARGP_HELP_USAGE | ARGP_HELP_EXIT_OK);
        return 0;
    case OPT_PROGNAME: {
        const char *pszSlash = strrchr(pszArg, '/');
        state->name = pszSlash ? (char *)pszSlash + 1 : pszArg;
        // The vector is the caller's own here (it is moved only together
        // with ARGP_NO_ERRS), so getopt's messages use the new name too.
        if ((state->flags & (ARGP_PARSE_ARGV0 | ARGP_NO_ERRS)) == ARGP_PARSE_ARGV0)
            state->argv[0] = pszArg;
        return 0;
    }
    case OPT_HANG:
        _argp_hang = atoi(pszArg ? pszArg : "3600");
        while (_argp_hang-- > 0)
            sleep(1);
        return 0;
    }
    return ARGP_ERR_UNKNOWN;
}

const argp argp_default_argp = {argp_default_options, argp_default_parser, nullptr, nullptr, nullptr, nullptr,
                                nullptr};

const argp_option argp_version_options[] = {
    {"version", 'V', nullptr, 0, "Print program version", -1},
    {nullptr, 0, nullptr, 0, nullptr, 0},
};

error_t argp_version_parser(int key, char *, argp_state *state)
{
    if (key != 'V')
        return ARGP_ERR_UNKNOWN;
    if (argp_program_version_hook)
        argp_program_version_hook(state->out_stream, state);
    else if (argp_program_version)
        fprintf(state->out_stream, "%s\n", argp_program_version);
    else
        __argp_error(state, "%s", "(PROGRAM ERROR) No version known!?");
    if (!(state->flags & ARGP_NO_EXIT))
        exit(0);
    return 0;
}

const argp argp_version_argp = {argp_version_options, argp_version_parser, nullptr, nullptr, nullptr, nullptr,
                                nullptr};

// One argp record of the tree that has options or a parser.
struct group {
    argp_parser_t parser;
    const struct argp *argp;
    char *short_end;            // the end of its letters in short_opts
    unsigned args_processed;
    group *parent;
    unsigned parent_index;      // its place among the parent's children
    void *input;
    void **child_inputs;
    void *hook;
};

struct parser {
    const struct argp *argp;
    char *short_opts;
    option *long_opts;
    _getopt_data opt_data;
    group *groups, *egroup;
    void **child_inputs;
    int try_getopt;
    argp_state state;
    void *storage;
};

// Where the conversion writes next.
struct cvt {
    struct parser *parser;
    char *short_end;
    option *long_end;
    void **child_inputs_end;
};

struct sizes {
    size_t short_len;
    size_t long_len;
    size_t num_groups;
    size_t num_child_inputs;
};

void calcSizes(const argp *a, sizes *szs)
{
    const argp_option *opt = a->options;
    if (opt || a->parser) {
        szs->num_groups++;
        if (opt) {
            size_t cOpts = 0;
            while (!__option_is_end(opt++))
                cOpts++;
            szs->short_len += cOpts * 3;    // the letter and up to two ':'
            szs->long_len += cOpts;
        }
    }
    if (const argp_child *child = a->children)
        for (; child->argp; child++) {
            calcSizes(child->argp, szs);
            szs->num_child_inputs++;
        }
}

int findLongOption(const option *paLong, const char *pszName)
{
    for (int i = 0; paLong[i].name; i++)
        if (!strcmp(paLong[i].name, pszName))
            return i;
    return -1;
}

// Converts a's options and those of its children, depth first; returns the
// next free group.
group *convertOptions(const argp *a, group *parent, unsigned iParent, group *grp, cvt *c)
{
    const argp_option *real = a->options;
    const argp_child *children = a->children;
    if (real || a->parser) {
        if (real)
            for (const argp_option *opt = real; !__option_is_end(opt); opt++) {
                if (!(opt->flags & OPTION_ALIAS))
                    real = opt;
                if (real->flags & OPTION_DOC)
                    continue;
                if (__option_is_short(opt)) {
                    *c->short_end++ = (char)opt->key;
                    if (real->arg) {
                        *c->short_end++ = ':';
                        if (real->flags & OPTION_ARG_OPTIONAL)
                            *c->short_end++ = ':';
                    }
                    *c->short_end = '\0';
                }
                if (opt->name && findLongOption(c->parser->long_opts, opt->name) < 0) {
                    c->long_end->name = opt->name;
                    c->long_end->has_arg = real->arg
                        ? (real->flags & OPTION_ARG_OPTIONAL ? optional_argument : required_argument)
                        : no_argument;
                    c->long_end->flag = nullptr;
                    c->long_end->val = ((opt->key ? opt->key : real->key) & USER_MASK)
                        + (int)(((grp - c->parser->groups) + 1) << USER_BITS);
                    (++c->long_end)->name = nullptr;
                }
            }
        grp->parser = a->parser;
        grp->argp = a;
        grp->short_end = c->short_end;
        grp->args_processed = 0;
        grp->parent = parent;
        grp->parent_index = iParent;
        grp->input = nullptr;
        grp->hook = nullptr;
        grp->child_inputs = nullptr;
        if (children) {
            unsigned cChildren = 0;
            while (children[cChildren].argp)
                cChildren++;
            grp->child_inputs = c->child_inputs_end;
            c->child_inputs_end += cChildren;
        }
        parent = grp++;
    } else
        parent = nullptr;
    if (children)
        for (unsigned i = 0; children[i].argp; i++)
            grp = convertOptions(children[i].argp, parent, i, grp, c);
    return grp;
}

error_t groupParse(group *grp, argp_state *state, int key, char *pszArg)
{
    if (!grp->parser)
        return ARGP_ERR_UNKNOWN;
    state->hook = grp->hook;
    state->input = grp->input;
    state->child_inputs = grp->child_inputs;
    state->arg_num = grp->args_processed;
    const error_t err = grp->parser(key, pszArg, state);
    grp->hook = state->hook;
    return err;
}

template <typename T>
size_t alignUp(size_t cb)
{
    return (cb + alignof(T) - 1) & ~(alignof(T) - 1);
}

error_t parserInit(parser *p, const argp *a, int argc, char **argv, unsigned fFlags, void *input)
{
    sizes szs = {1, 0, 0, 0};   // short_len counts the '-' or '+' in front
    if (a)
        calcSizes(a, &szs);

    // One block: groups, child inputs, long options, short options.
    const size_t offInputs = alignUp<void *>((szs.num_groups + 1) * sizeof(group));
    const size_t offLong = alignUp<option>(offInputs + szs.num_child_inputs * sizeof(void *));
    const size_t offShort = offLong + (szs.long_len + 1) * sizeof(option);
    char *pbStorage = (char *)malloc(offShort + szs.short_len + 1);
    if (!pbStorage)
        return ENOMEM;
    p->storage = pbStorage;
    p->groups = (group *)pbStorage;
    p->child_inputs = (void **)(pbStorage + offInputs);
    p->long_opts = (option *)(pbStorage + offLong);
    p->short_opts = pbStorage + offShort;
    memset(p->child_inputs, 0, szs.num_child_inputs * sizeof(void *));

    p->argp = a;
    cvt c = {p, p->short_opts, p->long_opts, p->child_inputs};
    if (fFlags & ARGP_IN_ORDER)
        *c.short_end++ = '-';
    else if (fFlags & ARGP_NO_ARGS)
        *c.short_end++ = '+';
    *c.short_end = '\0';
    c.long_end->name = nullptr;
    p->egroup = a ? convertOptions(a, nullptr, 0, p->groups, &c) : p->groups;

    memset(&p->opt_data, 0, sizeof(p->opt_data));
    p->opt_data.optind = 1;
    p->opt_data.opterr = 1;
    memset(&p->state, 0, sizeof(p->state));
    p->state.root_argp = a;
    p->state.argc = argc;
    p->state.argv = argv;
    p->state.flags = fFlags;
    p->state.err_stream = stderr;
    p->state.out_stream = stdout;
    p->state.next = 0;
    p->state.pstate = p;
    p->try_getopt = 1;

    // Each group's input comes from its parent; a record without a parser
    // hands its own to its first child.
    if (p->groups < p->egroup)
        p->groups->input = input;
    error_t err = 0;
    for (group *grp = p->groups; grp < p->egroup && (!err || err == ARGP_ERR_UNKNOWN); grp++) {
        if (grp->parent)
            grp->input = grp->parent->child_inputs[grp->parent_index];
        if (!grp->parser && grp->argp->children && grp->argp->children->argp)
            grp->child_inputs[0] = grp->input;
        err = groupParse(grp, &p->state, ARGP_KEY_INIT, nullptr);
    }
    if (err == ARGP_ERR_UNKNOWN)
        err = 0;
    if (err) {
        free(p->storage);
        return err;
    }

    if (p->state.flags & ARGP_NO_ERRS) {
        p->opt_data.opterr = 0;
        // getopt starts at index 1; moved back one, it sees argv[0] there.
        // With opterr 0 it never prints the moved vector's argv[0].
        if (p->state.flags & ARGP_PARSE_ARGV0) {
            p->state.argv--;
            p->state.argc++;
        }
    }
    // Only the caller's own argv[0] names the program: the moved vector's
    // first element lies before the caller's array.
    if (p->state.argv == argv && argv && argv[0]) {
        char *pszSlash = strrchr(argv[0], '/');
        p->state.name = pszSlash ? pszSlash + 1 : argv[0];
    } else
        p->state.name = __argp_short_program_name();
    return 0;
}

// Offers a non-option argument to each group in turn, as ARGP_KEY_ARG and,
// when refused, as ARGP_KEY_ARGS.
error_t parserParseArg(parser *p, char *pszArg)
{
    const int iIndex = --p->state.next;
    error_t err = ARGP_ERR_UNKNOWN;
    int key = 0;
    group *grp;
    for (grp = p->groups; grp < p->egroup && err == ARGP_ERR_UNKNOWN; grp++) {
        p->state.next++;
        key = ARGP_KEY_ARG;
        err = groupParse(grp, &p->state, key, pszArg);
        if (err == ARGP_ERR_UNKNOWN) {
            p->state.next--;
            key = ARGP_KEY_ARGS;
            err = groupParse(grp, &p->state, key, nullptr);
        }
    }
    if (!err) {
        // ARGP_KEY_ARGS takes every argument left unless the parser moved
        // next itself.
        if (key == ARGP_KEY_ARGS)
            p->state.next = p->state.argc;
        if (p->state.next > iIndex)
            (--grp)->args_processed += (unsigned)(p->state.next - iIndex);
        else
            p->try_getopt = 1;      // moved back: options are possible again
    }
    return err;
}

error_t parserParseOpt(parser *p, int opt, char *pszVal)
{
    const int iGroupKey = opt >> USER_BITS;
    error_t err = ARGP_ERR_UNKNOWN;
    if (iGroupKey == 0) {
        // A short letter belongs to the group whose part of the string
        // holds it.
        const char *pchLetter = strchr(p->short_opts, opt);
        if (pchLetter)
            for (group *grp = p->groups; grp < p->egroup; grp++)
                if (grp->short_end > pchLetter) {
                    err = groupParse(grp, &p->state, opt, pszVal);
                    break;
                }
    } else
        // The key's low bits, sign extended.
        err = groupParse(&p->groups[iGroupKey - 1], &p->state,
                         (int)((unsigned)opt << (32 - USER_BITS)) >> (32 - USER_BITS), pszVal);

    if (err == ARGP_ERR_UNKNOWN) {
        // Each option was given to the group that declared it.
        static const char s_szBadKey[] = "(PROGRAM ERROR) Option should have been recognized!?";
        if (iGroupKey == 0)
            __argp_error(&p->state, "-%c: %s", opt, s_szBadKey);
        else {
            const option *pLong = p->long_opts;
            while (pLong->name && pLong->val != opt)
                pLong++;
            __argp_error(&p->state, "--%s: %s", pLong->name ? pLong->name : "???", s_szBadKey);
        }
    }
    return err;
}

// One step of the parse; *pfArgEbadkey tells whether an ARGP_ERR_UNKNOWN
// result came from running out of arguments (not an error by itself).
error_t parserParseNext(parser *p, int *pfArgEbadkey)
{
    int opt;
    if (p->state.quoted && p->state.next < p->state.quoted)
        // Moved back before the "--": it counts again.
        p->state.quoted = 0;

    if (p->try_getopt && !p->state.quoted) {
        p->opt_data.optind = p->state.next;
        // getopt sets optopt on an error only: this tells "-?" from one.
        p->opt_data.optopt = KEY_END;
        if (p->state.flags & ARGP_LONG_ONLY)
            opt = _getopt_long_only_r(p->state.argc, p->state.argv, p->short_opts, p->long_opts, nullptr,
                                      &p->opt_data);
        else
            opt = _getopt_long_r(p->state.argc, p->state.argv, p->short_opts, p->long_opts, nullptr,
                                 &p->opt_data);
        p->state.next = p->opt_data.optind;
        if (opt == KEY_END) {
            p->try_getopt = 0;
            // Arguments after "--" are never options, whatever they look like.
            if (p->state.next > 1 && !strcmp(p->state.argv[p->state.next - 1], "--"))
                p->state.quoted = p->state.next;
        } else if (opt == KEY_ERR && p->opt_data.optopt != KEY_END) {
            // getopt has said what was wrong.
            *pfArgEbadkey = 0;
            return ARGP_ERR_UNKNOWN;
        }
    } else
        opt = KEY_END;

    if (opt == KEY_END) {
        if (p->state.next >= p->state.argc || (p->state.flags & ARGP_NO_ARGS)) {
            *pfArgEbadkey = 1;
            return ARGP_ERR_UNKNOWN;
        }
        opt = KEY_ARG;
        p->opt_data.optarg = p->state.argv[p->state.next++];
    }

    const error_t err = opt == KEY_ARG ? parserParseArg(p, p->opt_data.optarg)
                                       : parserParseOpt(p, opt, p->opt_data.optarg);
    if (err == ARGP_ERR_UNKNOWN)
        *pfArgEbadkey = opt == KEY_END || opt == KEY_ARG;
    return err;
}

error_t parserFinalize(parser *p, error_t err, int fArgEbadkey, int *piEnd)
{
    if (err == ARGP_ERR_UNKNOWN && fArgEbadkey)
        err = 0;    // only the arguments ran out

    if (!err) {
        if (p->state.next == p->state.argc) {
            for (group *grp = p->groups; grp < p->egroup && (!err || err == ARGP_ERR_UNKNOWN); grp++)
                if (grp->args_processed == 0)
                    err = groupParse(grp, &p->state, ARGP_KEY_NO_ARGS, nullptr);
            for (group *grp = p->egroup - 1; grp >= p->groups && (!err || err == ARGP_ERR_UNKNOWN); grp--)
                err = groupParse(grp, &p->state, ARGP_KEY_END, nullptr);
            if (err == ARGP_ERR_UNKNOWN)
                err = 0;
            if (piEnd)
                *piEnd = p->state.next;
        } else if (piEnd)
            *piEnd = p->state.next;     // the rest is the caller's
        else {
            if (!(p->state.flags & ARGP_NO_ERRS) && p->state.err_stream)
                fprintf(p->state.err_stream, "%s: Too many arguments\n", p->state.name);
            err = ARGP_ERR_UNKNOWN;
        }
    }

    if (err) {
        // The message was printed when the error was found.
        if (err == ARGP_ERR_UNKNOWN)
            __argp_state_help(&p->state, p->state.err_stream, ARGP_HELP_STD_ERR);
        for (group *grp = p->groups; grp < p->egroup; grp++)
            groupParse(grp, &p->state, ARGP_KEY_ERROR, nullptr);
    } else {
        // Children first, so that they are done before their parents.
        for (group *grp = p->egroup - 1; grp >= p->groups && (!err || err == ARGP_ERR_UNKNOWN); grp--)
            err = groupParse(grp, &p->state, ARGP_KEY_SUCCESS, nullptr);
        if (err == ARGP_ERR_UNKNOWN)
            err = 0;
    }

    for (group *grp = p->egroup - 1; grp >= p->groups; grp--)
        groupParse(grp, &p->state, ARGP_KEY_FINI, nullptr);

    if (err == ARGP_ERR_UNKNOWN)
        err = EINVAL;
    free(p->storage);
    return err;
}

}  // namespace

extern "C" {

error_t __argp_parse(const argp *a, int argc, char **argv, unsigned fFlags, int *piEnd, void *input)
{
    argp_child aChildren[4];
    argp top;
    if (!(fFlags & ARGP_NO_HELP)) {
        // A root with no options of its own over the program's argp and
        // the built-in ones.
        memset(aChildren, 0, sizeof(aChildren));
        memset(&top, 0, sizeof(top));
        argp_child *pChild = aChildren;
        if (a)
            (pChild++)->argp = a;
        (pChild++)->argp = &argp_default_argp;
        if (argp_program_version || argp_program_version_hook)
            (pChild++)->argp = &argp_version_argp;
        top.children = aChildren;
        a = &top;
    }
    parser p;
    error_t err = parserInit(&p, a, argc, argv, fFlags, input);
    if (err)
        return err;
    int fArgEbadkey = 0;
    while (!err)
        err = parserParseNext(&p, &fArgEbadkey);
    return parserFinalize(&p, err, fArgEbadkey, piEnd);
}

void *__argp_input(const argp *a, const argp_state *state)
{
    if (state) {
        const parser *p = (const parser *)state->pstate;
        for (const group *grp = p->groups; grp < p->egroup; grp++)
            if (grp->argp == a)
                return grp->input;
    }
    return nullptr;
}

void __argp_usage(const argp_state *state)
{
    __argp_state_help(state, state->err_stream, ARGP_HELP_STD_USAGE);
}

int __option_is_short(const argp_option *opt)
{
    if (opt->flags & OPTION_DOC)
        return 0;
    const int key = opt->key;
    return key > 0 && key <= 255 && isprint(key);
}

int __option_is_end(const argp_option *opt)
{
    return !opt->key && !opt->name && !opt->doc && !opt->group;
}

}  // extern "C"
