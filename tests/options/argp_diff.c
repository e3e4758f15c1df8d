/*
 * argp_parse on a table of option trees, flags and argument vectors, built
 * against this library and the host's: each row runs in a child process
 * (its standard error joined to standard output, both unbuffered), whose
 * parsers print every key they are given, and whose help, usage, version
 * and error output and exit status are compared byte for byte.  Rows whose
 * output comes from getopt's own messages are in argp.c (their wording is
 * this library's).
 */
#include "compare.h"
#include <argp.h>
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* Handed to posix_spawn as it stands, so a row's child inherits this process's environment and
   adds ARGP_HELP_FMT to its own copy; the value set for one row can't leak into the next. */
extern char **environ;

/* The values index s_apTrees, so the two orders have to match: T_EDGE is 4 and picks the fifth
   entry, s_edge. rootParser also compares them to learn how many children its tree has. */
enum { T_BASIC, T_CHILDREN, T_ALTS, T_BARE, T_EDGE };

/* Parser behaviours chosen by a row. */
enum {
    B_TAKE_ARGS = 0x1,      /* the root takes ARGP_KEY_ARG */
    B_REST = 0x2,           /* the root takes the rest through ARGP_KEY_ARGS */
    B_ERROR = 0x4,          /* -l 0 is refused through argp_error */
    /* Status 0 means argp_failure prints and returns, so the parse goes on with the next argument. */
    B_FAILURE = 0x8,        /* -o missing reports argp_failure (status 0) */
    B_USAGE = 0x10,         /* an argument "usage" calls argp_usage */
    B_VERSION = 0x20,       /* argp_program_version is set */
    B_HOOK = 0x40,          /* argp_program_version_hook is set */
    B_BUGS = 0x80,          /* argp_program_bug_address is set */
    B_STATUS = 0x100,       /* argp_err_exit_status is 3 */
    B_BACK = 0x200,         /* an argument "back" moves next back to the previous argument */
    B_EAT = 0x400,          /* -e consumes the next argument itself */
    B_INDEX = 0x800,        /* argp_parse gets an index pointer */
};

/* A row names its arguments without a count. The unset tail of apszArgs is zero-filled, which ends
   the list, so a row can hold at most 11 arguments, and each has to fit the 64-byte copies made in
   child(). */
struct row {
    int iTree;
    unsigned fFlags;
    unsigned fBehave;
    const char *pszFmt;             /* ARGP_HELP_FMT, or NULL */
    const char *apszArgs[12];       /* argv[0] first, NULL-ended */
};

/* The parsers read the row's behaviour from here because argp's input pointer is already in use
   for the strings that trace() prints. It has to be set before argp_parse. */
static unsigned g_fBehave;
/* rootParser serves all five trees and can't tell from its arguments which one is being parsed. */
static int g_iTree;
/* Lets B_BACK rewind once in a process; nothing resets it, since each row gets a new process. */
static int g_fBackDone;

/* Turns a key into text: argp's special keys by name, printable characters as themselves, other
   keys in decimal, so 'v' gives "v" and 500 gives "500". The last two share a static buffer, which
   the next call overwrites. */
static const char *keyName(int key)
{
    static char sz[16];
    switch (key) {
    case ARGP_KEY_ARG: return "ARG";
    case ARGP_KEY_ARGS: return "ARGS";
    case ARGP_KEY_END: return "END";
    case ARGP_KEY_NO_ARGS: return "NO_ARGS";
    case ARGP_KEY_INIT: return "INIT";
    case ARGP_KEY_SUCCESS: return "SUCCESS";
    case ARGP_KEY_ERROR: return "ERROR";
    case ARGP_KEY_FINI: return "FINI";
    }
    /* The bounds leave out blank and DEL, which would be hard to see in the output; the special
       keys have already returned above. */
    if (key > ' ' && key < 127) {
        sz[0] = (char)key;
        sz[1] = '\0';
    } else
        snprintf(sz, sizeof(sz), "%d", key);
    return sz;
}

/* Writes the state a parser sees at each call, which is what makes the two builds comparable. The
   input is printed as a string, so whatever is passed as an input, at the root or through
   child_inputs, has to be one. */
static void trace(const char *pszWho, int key, const char *pszArg, const struct argp_state *state)
{
    printf("  %s %s arg=%s num=%u next=%d quoted=%d input=%s\n", pszWho, keyName(key), pszArg ? pszArg : "-",
           state->arg_num, state->next, state->quoted, state->input ? (const char *)state->input : "-");
}

/* Help filter of the basic tree: changes one option's text and the text
   after the options, and adds some. */
static char *filter(int key, const char *pszText, void *input)
{
    (void)input;
    /* argp frees a filter's result when it differs from the text passed in, so replacements must
       come from malloc or strdup and never be literals. */
    if (key == 'q')
        return strdup("Filtered: say nothing at all");
    /* This key comes without a text of its own; what is returned here is added to the help. */
    if (key == ARGP_KEY_HELP_EXTRA)
        return strdup("Extra text from the filter.");
    /* The text is null for an argp with nothing after its options, hence the test before strlen. */
    if (key == ARGP_KEY_HELP_POST_DOC && pszText) {
        /* Two brackets and the terminator: a text of 3 characters needs 6 bytes. */
        char *psz = malloc(strlen(pszText) + 3);
        strcpy(psz, "[");
        strcat(psz, pszText);
        strcat(psz, "]");
        return psz;
    }
    /* Returning the same pointer keeps the text and leaves its ownership with argp; the cast is
       only for the return type. */
    return (char *)pszText;
}

/* The root parser of every tree. It traces first, so keys it then refuses are in the output too.
   Returning 0 claims a key, while ARGP_ERR_UNKNOWN lets argp offer an argument to the children's
   parsers. */
static error_t rootParser(int key, char *pszArg, struct argp_state *state)
{
    trace("root", key, pszArg, state);
    switch (key) {
    case ARGP_KEY_INIT:
        /* child_inputs has one slot for each child, so only trees with children may be written to:
           one slot in T_ALTS, two in T_CHILDREN. */
        if (g_iTree == T_CHILDREN || g_iTree == T_ALTS)
            state->child_inputs[0] = "for-first-child";
        if (g_iTree == T_CHILDREN)
            state->child_inputs[1] = "for-second-child";
        return 0;
    /* Options that need nothing beyond their trace. Letters found only in the edge tree, such as
       'g', are not here, as its rows ask just for help or usage. */
    case 'v': case 'q': case 's': case 'c': case 500: case 'd': case 't': case 'x': case 'n':
        return 0;
    case 'o':
        /* With "-o missing -v" the message is printed, 0 is returned and -v is still delivered. */
        if ((g_fBehave & B_FAILURE) && !strcmp(pszArg, "missing"))
            argp_failure(state, 0, ENOENT, "cannot open %s", pszArg);
        return 0;
    case 'l':
        /* argp_error normally exits. Under ARGP_NO_EXIT it returns, the option counts as accepted
           and the parse continues, as the row "-l 0 -v" shows. */
        if ((g_fBehave & B_ERROR) && !strcmp(pszArg, "0"))
            argp_error(state, "level %s is too low", pszArg);
        return 0;
    case 'e':
        /* At an option, next is the index of the following argument, and moving it makes argp skip
           that one. For "prog -e -v a1" next is 2, so "-v" is eaten as plain text and parsing
           resumes at a1. The bound keeps a final -e from reading the ending null. */
        if ((g_fBehave & B_EAT) && state->next < state->argc)
            printf("  root ate %s\n", state->argv[state->next++]);
        return 0;
    case ARGP_KEY_ARG:
        if ((g_fBehave & B_USAGE) && !strcmp(pszArg, "usage"))
            argp_usage(state);
        /* When an argument is delivered, next is already past it. In "prog -v back a2", "back" is
           argv[2] and next is 3; taking off 2 gives 1, so -v is parsed again and "back" arrives a
           second time. Without g_fBackDone that would repeat forever. */
        if ((g_fBehave & B_BACK) && !strcmp(pszArg, "back") && !g_fBackDone) {
            g_fBackDone = 1;
            state->next -= 2;
            return 0;
        }
        /* Refusing here makes argp try the children and, if none takes the argument, send
           ARGP_KEY_ARGS. */
        return g_fBehave & B_TAKE_ARGS ? 0 : ARGP_ERR_UNKNOWN;
    case ARGP_KEY_ARGS:
        if (g_fBehave & B_REST) {
            /* For this key next is the index of the first argument left, and returning 0 without
               moving it claims all of them. "prog a1 -v a2 a3" prints a1, a2 and a3, -v having
               been handled before them. */
            for (int i = state->next; i < state->argc; i++)
                printf("  rest %s\n", state->argv[i]);
            return 0;
        }
        return ARGP_ERR_UNKNOWN;
    case ARGP_KEY_END: case ARGP_KEY_NO_ARGS: case ARGP_KEY_SUCCESS: case ARGP_KEY_ERROR: case ARGP_KEY_FINI:
        return 0;
    }
    return ARGP_ERR_UNKNOWN;
}

/* The common body of the child parsers; pszWho shows in the trace which of them argp called, so a
   key sent to the wrong child shows up even though they share one list of accepted keys. */
static error_t childParser(const char *pszWho, int key, char *pszArg, struct argp_state *state)
{
    trace(pszWho, key, pszArg, state);
    /* Only an argp with children has slots. childB passes its own input down, so the grandchild is
       traced with "for-second-child". */
    if (key == ARGP_KEY_INIT && state->child_inputs)
        state->child_inputs[0] = state->input;
    /* The grandchild's 'w' is not in the list, so -w and --whisky end in ARGP_ERR_UNKNOWN and
       argp's program-error message. */
    if (key == 'a' || key == 'b' || key == 'k' || key == 'z' || key == 1000 || key == 1001)
        return 0;
    /* The key is tested first because pszArg can be null for other keys. "c1" is taken, "f1" is
       not. */
    if (key == ARGP_KEY_ARG && pszArg[0] == 'c')
        return 0;       /* the children take arguments starting with "c" */
    return ARGP_ERR_UNKNOWN;
}

/* argp's parser type has no room for a name, hence one thin wrapper for each. This one also serves
   the child of the alternatives tree. */
static error_t childA(int key, char *pszArg, struct argp_state *state)
{
    return childParser("childA", key, pszArg, state);
}

static error_t childB(int key, char *pszArg, struct argp_state *state)
{
    return childParser("childB", key, pszArg, state);
}

static error_t grandchild(int key, char *pszArg, struct argp_state *state)
{
    return childParser("grand", key, pszArg, state);
}

/* Used in place of argp_program_version when both are set, as in the row for -V. */
static void versionHook(FILE *pStream, struct argp_state *state)
{
    fprintf(pStream, "hooked version, name %s\n", state->name);
}

/* The basic tree: aliases, optional and long-only arguments, a header and
   groups, documentation entries, hidden and usage-less options. */
static const struct argp_option s_aBasic[] = {
    {"verbose", 'v', 0, 0, "Produce verbose output", 0},
    {"quiet", 'q', 0, 0, "Don't produce any output", 0},
    {"silent", 's', 0, OPTION_ALIAS, 0, 0},
    {"output", 'o', "FILE", 0, "Output to FILE instead of standard output", 0},
    {"color", 'c', "WHEN", OPTION_ARG_OPTIONAL, "Colour the output: WHEN is always, never or auto; "
                                                "without WHEN it is auto, which is what most people want", 0},
    {"level", 'l', "N", 0, "Set the level", 0},
    {"lines", 500, "COUNT", 0, "A long option without a letter and with a rather long argument name", 0},
    {"exec", 'e', 0, 0, "Take the next argument as a command", 0},
    {"secret", 'x', 0, OPTION_HIDDEN, "Not shown", 0},
    {"no-usage", 'n', 0, OPTION_NO_USAGE, "Not in the usage line", 0},
    {0, 0, 0, 0, "Debugging:", 0},
    {"debug", 'd', "LEVEL", OPTION_ARG_OPTIONAL, "Debug at LEVEL", 0},
    {"trace", 't', 0, OPTION_ALIAS, 0, 0},
    {0, 0, 0, 0, "Documentation entries:", 3},
    {"EXPR", 0, 0, OPTION_DOC, "An expression to evaluate", 0},
    {"-pattern", 0, 0, OPTION_DOC, "A documented pattern", 0},
    {0, 0, 0, 0, 0, 0},
};
/* The vertical tab splits the documentation: what precedes it goes before the options, the rest
   after them, where filter() puts it in brackets. */
static const struct argp s_basic = {s_aBasic, rootParser, "ARG1 ARG2",
                                    "Does basic things with its arguments.\vText after the options, "
                                    "which is long enough that it has to be wrapped at the margin.",
                                    0, filter, 0};

/* Children: one with a header, one in a group of its own with a nested
   child with a header, one without options. */
static const struct argp_option s_aChildA[] = {
    {"alpha", 'a', "VALUE", 0, "Alpha's value", 0},
    {"mango", 1000, 0, 0, "A long option of the first child", 0},
    {0, 0, 0, 0, 0, 0},
};
static const struct argp_option s_aChildB[] = {
    {"beta", 'b', 0, 0, "Beta", 0},
    {"bravo", 'k', "K", OPTION_ARG_OPTIONAL, "Bravo with an optional K", 0},
    {0, 0, 0, 0, 0, 0},
};
static const struct argp_option s_aGrand[] = {
    {"zulu", 'z', 0, 0, "The grandchild's option", 0},
    {"yankee", 1001, "STRIPES", 0, "Long only, in the grandchild", 0},
    {"whisky", 'w', 0, 0, "An option its parser forgets", 0},
    {0, 0, 0, 0, 0, 0},
};
static const struct argp s_grand = {s_aGrand, grandchild, "GRANDARG", 0, 0, 0, 0};
static const struct argp_child s_aBChildren[] = {
    {&s_grand, 0, "Grandchild options:", 0},
    {0, 0, 0, 0},
};
static const struct argp s_childA = {s_aChildA, childA, 0, "Child A's own documentation.", 0, 0, 0};
static const struct argp s_childB = {s_aChildB, childB, "CHILDARG", 0, s_aBChildren, 0, 0};
/* The position of an entry is its index in child_inputs: childA reads slot 0, childB slot 1. */
static const struct argp_child s_aChildren[] = {
    {&s_childA, 0, "Options of the first child:", 0},
    {&s_childB, 0, 0, 2},
    {0, 0, 0, 0},
};
static const struct argp_option s_aParent[] = {
    {"verbose", 'v', 0, 0, "Produce verbose output", 0},
    {"output", 'o', "FILE", 0, "Output to FILE", 0},
    {"later", 'q', 0, 0, "In group 1", 1},
    {0, 0, 0, 0, 0, 0},
};
static const struct argp s_children = {s_aParent, rootParser, "[FILE...]", "A program with children.", s_aChildren,
                                       0, 0};

/* Alternatives of args_doc, in the root and in a child. */
static const struct argp_option s_aAlts[] = {
    {"target-directory", 'o', "DIRECTORY", 0, "Copy into DIRECTORY", 0},
    {"verbose", 'v', 0, 0, "Explain what is done", 0},
    {0, 0, 0, 0, 0, 0},
};
static const struct argp_option s_aAltChild[] = {
    {"alpha", 'a', 0, 0, "A child's option", 0},
    {0, 0, 0, 0, 0, 0},
};
/* Here 'a' takes no argument, so childA is called with a null pszArg, which trace() prints as "-". */
static const struct argp s_altChild = {s_aAltChild, childA, "X\nY Z", 0, 0, 0, 0};
static const struct argp_child s_aAltChildren[] = {
    {&s_altChild, 0, 0, 0},
    {0, 0, 0, 0},
};
/* Each newline in the argument text starts another alternative, and usage shows them as separate
   patterns. */
static const struct argp s_alts = {s_aAlts, rootParser, "SOURCE DEST\nSOURCE... DIRECTORY\n-o DIRECTORY SOURCE...",
                                   "Copies files.", s_aAltChildren, 0, 0};

/* No options at all. */
static const struct argp s_bare = {0, rootParser, 0, 0, 0, 0, 0};

/* Shadowed letters, a hidden long name, filtered texts and headers,
   documentation aliases, a wide name, other groups.  No word is longer
   than a line: there the host's stream puts blanks where the line should
   break (argp.c has such rows). */
static const struct argp_option s_aEdge[] = {
    {"charlie", 'c', 0, 0, "C", 0},
    {"xtra", 'c', 0, 0, "Its letter is charlie's", 0},
    {0, 'S', "ARG", 0, "A letter whose long name is hidden", 0},
    {"secret", 0, 0, OPTION_ALIAS | OPTION_HIDDEN, 0, 0},
    {"filtered", 'f', 0, 0, "Filtered away", 0},
    {"wide-option-name", 'w', "WIDTHARG", 0, "Wide", 0},
    {"eight", '8', "N", OPTION_NO_USAGE, "Not in the usage line", 0},
    {0, 0, 0, 0, "Hidden header", 0},
    {"delta", 'd', "D", 0, "After the hidden header", 0},
    {"DOCNAME", 0, 0, OPTION_DOC, "A documentation entry with an alias", 0},
    {"ALIASDOC", 0, 0, OPTION_DOC | OPTION_ALIAS, 0, 0},
    {"grouped", 'g', 0, 0, "In group 5", 5},
    {"negative", 'n', "NEG", OPTION_ARG_OPTIONAL, "In group -3", -3},
    {"minus-two", 'm', 0, 0, "In group -2", -2},
    {0, 0, 0, 0, 0, 0},
};

static char *edgeFilter(int key, const char *pszText, void *input)
{
    (void)input;
    /* A null result removes the text: the option's description for 'f', and the whole part before
       the options. */
    if (key == 'f' || key == ARGP_KEY_HELP_PRE_DOC)
        return 0;
    /* Drops the heading only; the option under it is still listed. */
    if (key == ARGP_KEY_HELP_HEADER && !strcmp(pszText, "Hidden header"))
        return 0;
    /* Allocated because argp frees a replaced text. */
    if (key == ARGP_KEY_HELP_ARGS_DOC)
        return strdup("FILTERED-ARGS");
    return (char *)pszText;
}

static const struct argp s_edge = {s_aEdge, rootParser, "IN OUT", "Before, never shown.\vAfter.", 0, edgeFilter, 0};

/* In the order of the T_ constants, which index it. */
static const struct argp *const s_apTrees[] = {&s_basic, &s_children, &s_alts, &s_bare, &s_edge};

/* A row's index is both the number printed above its output and the argument its child gets, so
   inserting a row renumbers those after it. */
static const struct row s_aRows[] = {
    /* Help and usage of each tree. */
    {T_BASIC, 0, B_BUGS, 0, {"prog", "--help"}},
    {T_BASIC, 0, 0, 0, {"/usr/local/bin/prog", "--usage"}},
    {T_BASIC, 0, B_VERSION, 0, {"prog", "-?"}},
    {T_CHILDREN, 0, 0, 0, {"prog", "--help"}},
    {T_CHILDREN, 0, 0, 0, {"prog", "--usage"}},
    {T_ALTS, 0, 0, 0, {"prog", "--help"}},
    {T_ALTS, 0, 0, 0, {"prog", "--usage"}},
    {T_BARE, 0, 0, 0, {"prog", "--help"}},
    {T_BARE, 0, 0, 0, {"prog", "--usage"}},
    {T_BASIC, ARGP_NO_HELP, 0, 0, {"prog", "-v"}},
    {T_EDGE, 0, 0, 0, {"prog", "--help"}},
    {T_EDGE, 0, 0, "header-col=5,no-dup-args-note,rmargin=45", {"prog", "--help"}},
    {T_EDGE, 0, 0, "rmargin=42", {"prog", "--usage"}},
    {T_EDGE, 0, 0, "rmargin=45", {"prog", "--usage"}},
    {T_EDGE, 0, 0, "rmargin=48", {"prog", "--usage"}},
    {T_EDGE, 0, 0, "rmargin=51", {"prog", "--usage"}},
    {T_EDGE, 0, 0, "rmargin=54", {"prog", "--usage"}},
    {T_EDGE, 0, 0, "rmargin=57", {"prog", "--usage"}},
    {T_EDGE, 0, 0, "rmargin=60", {"prog", "--usage"}},
    {T_EDGE, 0, 0, "rmargin=63", {"prog", "--usage"}},
    {T_EDGE, 0, 0, "rmargin=66", {"prog", "--usage"}},
    /* Layout parameters. */
    {T_BASIC, 0, 0, "rmargin=60,no-dup-args-note", {"prog", "--help"}},
    {T_BASIC, 0, 0, "dup-args", {"prog", "--help"}},
    {T_CHILDREN, 0, 0, "short-opt-col=4, long-opt-col=10,opt-doc-col=35 header-col=3,usage-indent=5", {"prog", "--help"}},
    {T_BASIC, 0, 0, "doc-opt-col=8,rmargin=52", {"prog", "--help"}},
    {T_BASIC, 0, 0, "rmargin=40", {"prog", "--usage"}},
    {T_BASIC, 0, 0, "opt-doc-col", {"prog", "--usage"}},
    {T_BASIC, 0, 0, "5x", {"prog", "--usage"}},
    {T_BASIC, 0, 0, "rmargin=70,bogus=3,usage-indent=20", {"prog", "--usage"}},
    {T_BASIC, 0, 0, " rmargin 53 , dup-args=0 ,no-rmargin,Usage-indent=3,,header-col = 4", {"prog", "--help"}},
    {T_BASIC, 0, 0, "no-dup-args-note=1,usage_indent=2,long-opt-col=9x", {"prog", "--usage"}},
    /* Keys delivered to the parsers. */
    {T_BASIC, 0, B_TAKE_ARGS, 0, {"prog", "-v", "a1", "--output=f", "a2", "-c", "-cauto", "--color=never"}},
    {T_BASIC, 0, B_TAKE_ARGS, 0, {"prog", "-vqs", "-o", "f", "--lines", "3", "-d", "-d2", "--trace"}},
    {T_BASIC, 0, B_TAKE_ARGS, 0, {"prog", "a1", "--", "-v", "--help"}},
    {T_BASIC, ARGP_IN_ORDER, B_TAKE_ARGS, 0, {"prog", "a1", "-v", "a2", "--", "-q"}},
    {T_BASIC, 0, B_REST, 0, {"prog", "a1", "-v", "a2", "a3"}},
    {T_BASIC, ARGP_NO_ARGS, B_TAKE_ARGS | B_INDEX, 0, {"prog", "-v", "a1", "-q", "a2"}},
    {T_BASIC, ARGP_NO_ARGS, B_TAKE_ARGS, 0, {"prog", "-v", "a1", "-q"}},
    {T_BASIC, 0, B_INDEX, 0, {"prog", "-v", "a1", "a2"}},
    {T_BASIC, 0, B_TAKE_ARGS | B_EAT, 0, {"prog", "-e", "-v", "a1"}},
    {T_BASIC, 0, B_TAKE_ARGS | B_BACK, 0, {"prog", "-v", "back", "a2"}},
    {T_BASIC, ARGP_PARSE_ARGV0, B_TAKE_ARGS, 0, {"prog", "a1"}},
    {T_BASIC, ARGP_LONG_ONLY, B_TAKE_ARGS, 0, {"prog", "-verbose", "-output", "f", "-lines=2", "-v"}},
    {T_CHILDREN, 0, B_TAKE_ARGS, 0, {"prog", "-a", "1", "--mango", "-bk", "-kx", "--zulu", "--yankee=3", "c1", "f1"}},
    {T_CHILDREN, 0, 0, 0, {"prog", "c1", "c2"}},
    {T_CHILDREN, 0, 0, 0, {"prog", "-v"}},
    {T_CHILDREN, ARGP_NO_EXIT, 0, 0, {"prog", "-w", "--whisky"}},
    {T_CHILDREN, 0, 0, 0, {"prog", "--whisky"}},
    /* Built-in options, exits and messages. */
    {T_BASIC, 0, B_VERSION, 0, {"prog", "--version"}},
    {T_BASIC, 0, B_VERSION | B_HOOK, 0, {"prog", "-V"}},
    {T_BASIC, 0, B_TAKE_ARGS, 0, {"prog", "--program-name=/x/other", "--usage"}},
    {T_BASIC, 0, B_TAKE_ARGS, 0, {"prog", "--HANG=0", "a1"}},
    {T_BASIC, ARGP_NO_EXIT, 0, 0, {"prog", "--usage", "-v"}},
    {T_BASIC, 0, 0, 0, {"prog", "a1"}},
    {T_BASIC, 0, B_STATUS, 0, {"prog", "a1", "a2"}},
    {T_BASIC, ARGP_NO_EXIT, 0, 0, {"prog", "a1"}},
    {T_BASIC, ARGP_NO_ERRS, 0, 0, {"prog", "a1"}},
    {T_BASIC, 0, B_ERROR, 0, {"prog", "-l", "0"}},
    {T_BASIC, ARGP_NO_EXIT, B_ERROR, 0, {"prog", "-l", "0", "-v"}},
    {T_BASIC, 0, B_FAILURE, 0, {"prog", "-o", "missing", "-v"}},
    {T_BASIC, 0, B_USAGE, 0, {"prog", "usage"}},
    {T_BARE, 0, B_TAKE_ARGS, 0, {"prog", "--program-name", "x", "a1"}},
};

/* Error numbers can differ between the two systems compared, so the expected ones are printed by
   name; others fall back to the number. */
static const char *errName(error_t err)
{
    static char sz[16];
    switch (err) {
    case 0: return "0";
    case EINVAL: return "EINVAL";
    case ENOMEM: return "ENOMEM";
    case ENOENT: return "ENOENT";
    }
    snprintf(sz, sizeof(sz), "%d", err);
    return sz;
}

/* Runs one row in its own process, since argp's variables, the environment and the parser state
   are global and many rows end in an exit inside argp_parse. Settings are made first because the
   parsers are called from within that function. */
static int child(unsigned iRow)
{
    const struct row *pRow = &s_aRows[iRow];
    /* The row's strings are literals, while argp takes a writable vector and may reorder its
       pointers, so both are copied. */
    static char aszArgs[12][64];
    char *apszArgv[13];
    int argc = 0;
    /* Traces go to stdout and argp's messages largely to stderr; without buffers they reach the
       shared descriptor in the order they were written. */
    setvbuf(stdout, 0, _IONBF, 0);
    setvbuf(stderr, 0, _IONBF, 0);
#ifdef __ZARVO__
    /* Lines end in a newline alone, as the host's do. */
    _fsetmode(stdout, "b");
    _fsetmode(stderr, "b");
#endif
    for (; pRow->apszArgs[argc]; argc++) {
        strcpy(aszArgs[argc], pRow->apszArgs[argc]);
        apszArgv[argc] = aszArgs[argc];
    }
    apszArgv[argc] = 0;
    if (pRow->pszFmt)
        setenv("ARGP_HELP_FMT", pRow->pszFmt, 1);
    g_fBehave = pRow->fBehave;
    g_iTree = pRow->iTree;
    /* The version option exists only if a version or a hook is set, so this has to precede
       argp_parse. */
    if (g_fBehave & B_VERSION)
        argp_program_version = "prog 1.2";
    if (g_fBehave & B_HOOK)
        argp_program_version_hook = versionHook;
    if (g_fBehave & B_BUGS)
        argp_program_bug_address = "<bugs@example.org>";
    if (g_fBehave & B_STATUS)
        argp_err_exit_status = 3;
    /* Stays -1 when no pointer is passed. With one, arguments nobody takes are no error: "prog -v
       a1 a2" gives result 0 and index 2, the position of a1. */
    int iIndex = -1;
    error_t err = argp_parse(s_apTrees[pRow->iTree], argc, apszArgv, pRow->fFlags,
                             (g_fBehave & B_INDEX) ? &iIndex : 0, "root-input");
    /* Reached only if argp_parse returns; a row that exits inside it, such as --help, has no
       result line. */
    printf("  result %s index %d, argv:", errName(err), iIndex);
    /* Shows the vector after parsing, including how options were moved ahead of arguments: "a1 -v
       a2 a3" becomes "-v a1 a2 a3". */
    for (int i = 0; i < argc; i++)
        printf(" %s", apszArgv[i]);
    printf("\n");
    /* The exit status is 0 even for a failed parse, whose error is in the line above; another
       status therefore comes from argp's own exit. */
    return 0;
}

/* Without arguments it is the parent, which starts itself again for each row as "child" and the
   row number, then reports the exit status. */
int main(int argc, char **argv)
{
    if (argc > 2 && !strcmp(argv[1], "child"))
        return child((unsigned)atoi(argv[2]));
    for (unsigned i = 0; i < sizeof(s_aRows) / sizeof(s_aRows[0]); i++) {
        char szRow[16], szLine[64];
        snprintf(szRow, sizeof(szRow), "%u", i);
        snprintf(szLine, sizeof(szLine), "row %u\n", i);
        /* Written before the spawn so that the child's output follows its heading. */
        out_str(szLine);
        char *apszChild[] = {argv[0], "child", szRow, 0};
        posix_spawn_file_actions_t acts;
        posix_spawn_file_actions_init(&acts);
        /* Makes the child's descriptor 2 a copy of 1, so both streams end up in the compared
           output. */
        posix_spawn_file_actions_adddup2(&acts, 1, 2);
        pid_t pid;
        /* posix_spawn doesn't search PATH, so argv[0] has to be usable as a path from the current
           directory. It returns an error number instead of setting errno. */
        if (posix_spawn(&pid, argv[0], &acts, 0, apszChild, environ) != 0) {
            out_str("spawn failed\n");
            return 1;
        }
        posix_spawn_file_actions_destroy(&acts);
        int iStatus = 0;
        /* Waiting here keeps the rows in order, as only one child writes at a time. */
        waitpid(pid, &iStatus, 0);
        /* A child ended by a signal has no exit status and is shown as -1, which a real status
           can't be. */
        snprintf(szLine, sizeof(szLine), "exit %d\n", WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1);
        out_str(szLine);
    }
    return 0;
}
