// argp's help, usage and error output.  The options of the whole tree are
// gathered into an option list ("hol": one entry per option and its
// aliases, in clusters for children with a header or a group), sorted, and
// printed in columns through the line-wrapping stream.  The columns come
// from ARGP_HELP_FMT.
#include <argp.h>
#include <argp-fmtstream.h>
#include <ctype.h>
#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// Layout parameters, from ARGP_HELP_FMT.
struct uparams {
    int dup_args;           // repeat an argument after the short letters too
    int dup_args_note;      // say so when it was not repeated
    int short_opt_col;
    int long_opt_col;
    int doc_opt_col;
    int opt_doc_col;
    int header_col;
    int usage_indent;
    int rmargin;
    int valid;              // ARGP_HELP_FMT has been read
};

constinit uparams s_uparams = {0, 1, 2, 6, 2, 29, 1, 12, 79, 0};

struct uparam_name {
    const char *name;
    bool is_bool;
    size_t uparams_offs;
};

constexpr uparam_name uparam_names[] = {
    {"dup-args", true, offsetof(uparams, dup_args)},
    {"dup-args-note", true, offsetof(uparams, dup_args_note)},
    {"short-opt-col", false, offsetof(uparams, short_opt_col)},
    {"long-opt-col", false, offsetof(uparams, long_opt_col)},
    {"doc-opt-col", false, offsetof(uparams, doc_opt_col)},
    {"opt-doc-col", false, offsetof(uparams, opt_doc_col)},
    {"header-col", false, offsetof(uparams, header_col)},
    {"usage-indent", false, offsetof(uparams, usage_indent)},
    {"rmargin", false, offsetof(uparams, rmargin)},
};

const char *skipSpace(const char *pch)
{
    while (isspace((unsigned char)*pch))
        pch++;
    return pch;
}

// Reads ARGP_HELP_FMT into the layout parameters.  A column at or past the
// right margin would have every line wrap onto itself again, so columns
// are kept left of it (and the margin at least 1).
void fillInUparams(const argp_state *state)
{
    uparams params = s_uparams;
    const char *pszVar = getenv("ARGP_HELP_FMT");
    if (pszVar) {
        while (*pszVar) {
            pszVar = skipSpace(pszVar);
            if (isalpha((unsigned char)*pszVar)) {
                const char *pchArg = pszVar;
                while (isalnum((unsigned char)*pchArg) || *pchArg == '-' || *pchArg == '_')
                    pchArg++;
                size_t cchName = (size_t)(pchArg - pszVar);
                pchArg = skipSpace(pchArg);
                bool fUnspec = false;
                int iVal = 0;
                if (*pchArg == '\0' || *pchArg == ',')
                    fUnspec = true;
                else if (*pchArg == '=')
                    pchArg = skipSpace(pchArg + 1);
                if (fUnspec) {
                    if (cchName > 3 && !strncmp(pszVar, "no-", 3)) {
                        pszVar += 3;
                        cchName -= 3;
                    } else
                        iVal = 1;
                } else if (isdigit((unsigned char)*pchArg)) {
                    // Saturated: a long run of digits is only a large value.
                    for (; isdigit((unsigned char)*pchArg); pchArg++)
                        iVal = iVal > (INT_MAX - 9) / 10 ? INT_MAX : iVal * 10 + (*pchArg - '0');
                    pchArg = skipSpace(pchArg);
                }
                const uparam_name *pName = nullptr;
                for (const uparam_name &un : uparam_names)
                    if (strlen(un.name) == cchName && !strncmp(pszVar, un.name, cchName)) {
                        pName = &un;
                        break;
                    }
                if (!pName)
                    __argp_failure(state, 0, 0, "%.*s: Unknown ARGP_HELP_FMT parameter", (int)cchName, pszVar);
                else if (fUnspec && !pName->is_bool)
                    __argp_failure(state, 0, 0, "%.*s: ARGP_HELP_FMT parameter requires a value", (int)cchName,
                                   pszVar);
                else
                    *(int *)((char *)&params + pName->uparams_offs) = iVal;
                pszVar = pchArg;
                if (*pszVar == ',')
                    pszVar++;
            } else if (*pszVar) {
                __argp_failure(state, 0, 0, "Garbage in ARGP_HELP_FMT: %s", pszVar);
                break;
            }
        }
        if (params.rmargin < 1)
            params.rmargin = 1;
        int *const apiCols[] = {&params.short_opt_col, &params.long_opt_col, &params.doc_opt_col,
                                &params.opt_doc_col,   &params.header_col,   &params.usage_indent};
        for (int *piCol : apiCols)
            if (*piCol >= params.rmargin)
                *piCol = params.rmargin - 1;
    }
    params.valid = 1;
    s_uparams = params;
}

bool oshort(const argp_option *opt)
{
    return __option_is_short(opt);
}

bool oalias(const argp_option *opt)
{
    return opt->flags & OPTION_ALIAS;
}

bool ovisible(const argp_option *opt)
{
    return !(opt->flags & OPTION_HIDDEN);
}

bool odoc(const argp_option *opt)
{
    return opt->flags & OPTION_DOC;
}

// A child with a header or a group: its options are listed together.
struct hol_cluster {
    const char *header;
    int index;              // its place among its parent's children
    int group;
    hol_cluster *parent;
    const struct argp *argp;    // the argp it is a child of
    int depth;
    hol_cluster *next;      // in the list of all clusters
};

struct hol_entry {
    const argp_option *opt; // the option; its aliases follow it
    unsigned num;
    char *short_options;    // this entry's letters in the hol's string
    int group;
    hol_cluster *cluster;
    const struct argp *argp;
};

struct hol {
    hol_entry *entries;
    unsigned num_entries;
    char *short_options;    // every short letter, once
    hol_cluster *clusters;
};

// Calls fn for each visible short letter of the entry (the letters that
// another entry took first are not the entry's).
template <typename Fn>
void shortIterate(const hol_entry *entry, Fn fn)
{
    const argp_option *real = entry->opt;
    const char *pch = entry->short_options;
    const argp_option *opt = entry->opt;
    for (unsigned n = entry->num; n; n--, opt++)
        if (oshort(opt) && *pch == opt->key) {
            if (!oalias(opt))
                real = opt;
            if (ovisible(opt))
                fn(opt, real);
            pch++;
        }
}

template <typename Fn>
void longIterate(const hol_entry *entry, Fn fn)
{
    const argp_option *real = entry->opt;
    const argp_option *opt = entry->opt;
    for (unsigned n = entry->num; n; n--, opt++)
        if (opt->name) {
            if (!oalias(opt))
                real = opt;
            if (ovisible(opt))
                fn(opt, real);
        }
}

void holFree(hol *h)
{
    for (hol_cluster *cl = h->clusters; cl;) {
        hol_cluster *next = cl->next;
        free(cl);
        cl = next;
    }
    free(h->entries);
    free(h->short_options);
    free(h);
}

// The entries of one argp's options, under cluster; nullptr when memory is
// short.
hol *makeHol(const argp *a, hol_cluster *cluster)
{
    hol *h = (hol *)calloc(1, sizeof(hol));
    if (!h)
        return nullptr;
    const argp_option *opts = a->options;
    unsigned cShort = 0;
    if (opts)
        for (const argp_option *o = opts; !__option_is_end(o); o++) {
            if (!oalias(o) || o == opts)
                h->num_entries++;
            if (oshort(o))
                cShort++;
        }
    h->short_options = (char *)malloc(cShort + 1);
    h->entries = h->num_entries ? (hol_entry *)malloc(h->num_entries * sizeof(hol_entry)) : nullptr;
    if (!h->short_options || (h->num_entries && !h->entries)) {
        holFree(h);
        return nullptr;
    }
    char *pchSo = h->short_options;
    if (h->num_entries) {
        int iCurGroup = 0;
        hol_entry *entry = h->entries;
        for (const argp_option *o = opts; !__option_is_end(o); entry++) {
            entry->opt = o;
            entry->num = 0;
            entry->short_options = pchSo;
            // A header (no name, no key) starts a new group.
            entry->group = iCurGroup = o->group ? o->group : (!o->name && !o->key ? iCurGroup + 1 : iCurGroup);
            entry->cluster = cluster;
            entry->argp = a;
            do {
                entry->num++;
                if (oshort(o) && !memchr(h->short_options, o->key, (size_t)(pchSo - h->short_options)))
                    *pchSo++ = (char)o->key;
                o++;
            } while (!__option_is_end(o) && oalias(o));
        }
    }
    *pchSo = '\0';
    return h;
}

hol_cluster *holAddCluster(hol *h, int iGroup, const char *pszHeader, int iIndex, hol_cluster *parent,
                           const argp *a)
{
    hol_cluster *cl = (hol_cluster *)malloc(sizeof(hol_cluster));
    if (cl) {
        cl->group = iGroup;
        cl->header = pszHeader;
        cl->index = iIndex;
        cl->parent = parent;
        cl->argp = a;
        cl->depth = parent ? parent->depth + 1 : 0;
        cl->next = h->clusters;
        h->clusters = cl;
    }
    return cl;
}

// Moves more's entries and clusters to the end of h's, and merges the
// letters; frees more.  False when memory is short (more is freed).
bool holAppend(hol *h, hol *more)
{
    hol_cluster **pplast = &h->clusters;
    while (*pplast)
        pplast = &(*pplast)->next;
    *pplast = more->clusters;
    more->clusters = nullptr;

    if (more->num_entries > 0) {
        if (h->num_entries == 0) {
            free(h->entries);
            free(h->short_options);
            h->num_entries = more->num_entries;
            h->entries = more->entries;
            h->short_options = more->short_options;
            more->entries = nullptr;
            more->short_options = nullptr;
        } else {
            const unsigned cTotal = h->num_entries + more->num_entries;
            const size_t cchHol = strlen(h->short_options);
            hol_entry *entries = (hol_entry *)malloc(cTotal * sizeof(hol_entry));
            char *short_options = (char *)malloc(cchHol + strlen(more->short_options) + 1);
            if (!entries || !short_options) {
                free(entries);
                free(short_options);
                holFree(more);
                return false;
            }
            memcpy(entries, h->entries, h->num_entries * sizeof(hol_entry));
            memcpy(entries + h->num_entries, more->entries, more->num_entries * sizeof(hol_entry));
            memcpy(short_options, h->short_options, cchHol);
            hol_entry *e = entries;
            for (unsigned n = h->num_entries; n; n--, e++)
                e->short_options = short_options + (e->short_options - h->short_options);
            // A letter of more's already in h's string is no longer more's.
            char *pchSo = short_options + cchHol;
            const char *pchMore = more->short_options;
            for (unsigned n = more->num_entries; n; n--, e++) {
                e->short_options = pchSo;
                const argp_option *opt = e->opt;
                for (unsigned k = e->num; k; k--, opt++)
                    if (oshort(opt) && *pchMore == opt->key) {
                        if (!memchr(short_options, *pchMore, cchHol))
                            *pchSo++ = *pchMore;
                        pchMore++;
                    }
            }
            *pchSo = '\0';
            free(h->entries);
            free(h->short_options);
            h->entries = entries;
            h->num_entries = cTotal;
            h->short_options = short_options;
        }
    }
    holFree(more);
    return true;
}

// The option list of a and its children; nullptr when memory is short.
hol *argpHol(const argp *a, hol_cluster *cluster)
{
    hol *h = makeHol(a, cluster);
    if (!h)
        return nullptr;
    if (const argp_child *child = a->children)
        for (; child->argp; child++) {
            hol_cluster *childCluster = cluster;
            if (child->group || child->header) {
                childCluster = holAddCluster(h, child->group, child->header, (int)(child - a->children), cluster, a);
                if (!childCluster) {
                    holFree(h);
                    return nullptr;
                }
            }
            hol *more = argpHol(child->argp, childCluster);
            if (!more || !holAppend(h, more)) {
                holFree(h);
                return nullptr;
            }
        }
    return h;
}

void holSetGroup(hol *h, const char *pszName, int iGroup)
{
    for (hol_entry *e = h->entries; e < h->entries + h->num_entries; e++) {
        const argp_option *opt = e->opt;
        for (unsigned n = e->num; n; n--, opt++)
            if (opt->name && ovisible(opt) && !strcmp(opt->name, pszName)) {
                e->group = iGroup;
                return;
            }
    }
}

// Groups 0, 1, 2, ... come before -2, -1; eq decides equal groups.
int groupCmp(int iGroup1, int iGroup2, int iEq)
{
    if (iGroup1 == iGroup2)
        return iEq;
    if ((iGroup1 < 0 && iGroup2 < 0) || (iGroup1 >= 0 && iGroup2 >= 0))
        return iGroup1 - iGroup2;
    return iGroup2 - iGroup1;
}

// Clusters compare by their ancestors that are siblings.  A cluster and
// one inside it would compare equal, which makes the order of the sort a
// matter of chance: the outer one's entries come first, as they stand
// first in the list.
int holClusterCmp(const hol_cluster *cl1, const hol_cluster *cl2)
{
    const int iDepth1 = cl1->depth, iDepth2 = cl2->depth;
    while (cl1->depth > cl2->depth)
        cl1 = cl1->parent;
    while (cl2->depth > cl1->depth)
        cl2 = cl2->parent;
    if (cl1 == cl2)
        return iDepth1 - iDepth2;
    while (cl1->parent != cl2->parent) {
        cl1 = cl1->parent;
        cl2 = cl2->parent;
    }
    return groupCmp(cl1->group, cl2->group, cl2->index - cl1->index);
}

const hol_cluster *holClusterBase(const hol_cluster *cl)
{
    while (cl->parent)
        cl = cl->parent;
    return cl;
}

bool holClusterIsChild(const hol_cluster *cl1, const hol_cluster *cl2)
{
    while (cl1 && cl1 != cl2)
        cl1 = cl1->parent;
    return cl1 != nullptr;
}

// A documentation entry's name without its leading blanks and punctuation;
// true when it did not start with '-' (it sorts after the options).
bool canonDocOption(const char **ppszName)
{
    const char *psz = skipSpace(*ppszName);
    const bool fNonOpt = *psz != '-';
    while (*psz && !isalnum((unsigned char)*psz))
        psz++;
    *ppszName = psz;
    return fNonOpt;
}

int holEntryFirstShort(const hol_entry *entry)
{
    int iFirst = 0;
    shortIterate(entry, [&](const argp_option *opt, const argp_option *) {
        if (!iFirst)
            iFirst = opt->key;
    });
    return iFirst;
}

const char *holEntryFirstLong(const hol_entry *entry)
{
    const argp_option *opt = entry->opt;
    for (unsigned n = entry->num; n; n--, opt++)
        if (opt->name && ovisible(opt))
            return opt->name;
    return nullptr;
}

int holEntryCmp(const hol_entry *entry1, const hol_entry *entry2)
{
    const int iGroup1 = entry1->group, iGroup2 = entry2->group;
    if (entry1->cluster != entry2->cluster) {
        // An entry outside any cluster goes before a cluster of its group.
        if (!entry1->cluster)
            return groupCmp(iGroup1, holClusterBase(entry2->cluster)->group, -1);
        if (!entry2->cluster)
            return groupCmp(holClusterBase(entry1->cluster)->group, iGroup2, 1);
        return holClusterCmp(entry1->cluster, entry2->cluster);
    }
    if (iGroup1 != iGroup2)
        return groupCmp(iGroup1, iGroup2, 0);

    const int iShort1 = holEntryFirstShort(entry1), iShort2 = holEntryFirstShort(entry2);
    const char *pszLong1 = holEntryFirstLong(entry1), *pszLong2 = holEntryFirstLong(entry2);
    const bool fDoc1 = odoc(entry1->opt) && pszLong1 && canonDocOption(&pszLong1);
    const bool fDoc2 = odoc(entry2->opt) && pszLong2 && canonDocOption(&pszLong2);
    if (fDoc1 != fDoc2)
        return (int)fDoc1 - (int)fDoc2;
    if (!iShort1 && !iShort2 && pszLong1 && pszLong2)
        return strcasecmp(pszLong1, pszLong2);
    // The first letter, either case together, the lower-case one first.
    const unsigned char ch1 = (unsigned char)(iShort1 ? iShort1 : pszLong1 ? *pszLong1 : 0);
    const unsigned char ch2 = (unsigned char)(iShort2 ? iShort2 : pszLong2 ? *pszLong2 : 0);
    const int iLowerCmp = tolower(ch1) - tolower(ch2);
    return iLowerCmp ? iLowerCmp : ch2 - ch1;
}

int holEntryQcmp(const void *pv1, const void *pv2)
{
    return holEntryCmp((const hol_entry *)pv1, (const hol_entry *)pv2);
}

void holSort(hol *h)
{
    if (h->num_entries > 0)
        qsort(h->entries, h->num_entries, sizeof(hol_entry), holEntryQcmp);
}

// The text to print for key: the argp's help filter decides.
const char *filterDoc(const char *pszDoc, int key, const argp *a, const argp_state *state)
{
    if (a && a->help_filter)
        return a->help_filter(key, pszDoc, __argp_input(a, state));
    return pszDoc;
}

void freeFiltered(const char *pszFiltered, const char *pszDoc)
{
    if (pszFiltered && pszFiltered != pszDoc)
        free((void *)pszFiltered);
}

void indentTo(argp_fmtstream_t fs, unsigned uCol)
{
    for (size_t uPoint = __argp_fmtstream_point(fs); uPoint < uCol; uPoint++)
        __argp_fmtstream_putc(fs, ' ');
}

// A blank, or a new line when cbNeeded more would reach the margin.
void space(argp_fmtstream_t fs, size_t cbNeeded)
{
    if (__argp_fmtstream_point(fs) + cbNeeded >= fs->rmargin)
        __argp_fmtstream_putc(fs, '\n');
    else
        __argp_fmtstream_putc(fs, ' ');
}

void printArg(const argp_option *real, const char *pszReqFmt, const char *pszOptFmt, argp_fmtstream_t fs)
{
    if (real->arg)
        __argp_fmtstream_printf(fs, real->flags & OPTION_ARG_OPTIONAL ? pszOptFmt : pszReqFmt, real->arg);
}

// Carried from one entry to the next while the list is printed.
struct hol_help_state {
    const hol_entry *prev_entry;
    bool sep_groups;            // a header was printed: blank lines between groups
    bool suppressed_dup_arg;    // an argument was left out after a short letter
};

// What the printing of one entry shares with its helpers.
struct pentry_state {
    const hol_entry *entry;
    argp_fmtstream_t fs;
    hol_help_state *hhstate;
    bool first;                 // nothing of the entry printed yet
    const argp_state *state;
};

void printHeader(const char *pszHeader, const argp *a, pentry_state *pest)
{
    const char *pszText = filterDoc(pszHeader, ARGP_KEY_HELP_HEADER, a, pest->state);
    if (pszText) {
        if (*pszText) {
            if (pest->hhstate->prev_entry)
                __argp_fmtstream_putc(pest->fs, '\n');
            indentTo(pest->fs, (unsigned)s_uparams.header_col);
            __argp_fmtstream_set_lmargin(pest->fs, (size_t)s_uparams.header_col);
            __argp_fmtstream_set_wmargin(pest->fs, (size_t)s_uparams.header_col);
            __argp_fmtstream_puts(pest->fs, pszText);
            __argp_fmtstream_set_lmargin(pest->fs, 0);
            __argp_fmtstream_putc(pest->fs, '\n');
        }
        pest->hhstate->sep_groups = true;
    }
    freeFiltered(pszText, pszHeader);
}

// Before each name of an entry: for the first, the group's blank line and
// the cluster's header; for the others ", ".  Then the column.
void comma(unsigned uCol, pentry_state *pest)
{
    if (pest->first) {
        const hol_entry *pe = pest->hhstate->prev_entry;
        const hol_cluster *cl = pest->entry->cluster;
        if (pest->hhstate->sep_groups && pe && pest->entry->group != pe->group)
            __argp_fmtstream_putc(pest->fs, '\n');
        // A new cluster, unless we come back to it from one of its children.
        if (cl && cl->header && *cl->header
            && (!pe || (pe->cluster != cl && !holClusterIsChild(pe->cluster, cl)))) {
            const ssize_t oldWm = pest->fs->wmargin;
            printHeader(cl->header, cl->argp, pest);
            __argp_fmtstream_set_wmargin(pest->fs, (size_t)oldWm);
        }
        pest->first = false;
    } else
        __argp_fmtstream_puts(pest->fs, ", ");
    indentTo(pest->fs, uCol);
}

void holEntryHelp(const hol_entry *entry, const argp_state *state, argp_fmtstream_t fs, hol_help_state *hhstate)
{
    const argp_option *real = entry->opt;
    const size_t oldLm = __argp_fmtstream_set_lmargin(fs, 0);
    const ssize_t oldWm = fs->wmargin;
    pentry_state pest = {entry, fs, hhstate, true, state};

    bool fHaveLong = false;
    if (!odoc(real)) {
        const argp_option *opt = real;
        for (unsigned n = entry->num; n; n--, opt++)
            if (opt->name && ovisible(opt)) {
                fHaveLong = true;
                break;
            }
    }

    // The short letters.
    __argp_fmtstream_set_wmargin(fs, (size_t)s_uparams.short_opt_col);
    {
        const char *pch = entry->short_options;
        const argp_option *opt = real;
        for (unsigned n = entry->num; n; n--, opt++)
            if (oshort(opt) && opt->key == *pch) {
                if (ovisible(opt)) {
                    comma((unsigned)s_uparams.short_opt_col, &pest);
                    __argp_fmtstream_putc(fs, '-');
                    __argp_fmtstream_putc(fs, *pch);
                    if (!fHaveLong || s_uparams.dup_args)
                        printArg(real, " %s", "[%s]", fs);
                    else if (real->arg)
                        hhstate->suppressed_dup_arg = true;
                }
                pch++;
            }
    }

    // The long names, or a documentation entry's names as they stand.
    const argp_option *opt = real;
    if (odoc(real)) {
        __argp_fmtstream_set_wmargin(fs, (size_t)s_uparams.doc_opt_col);
        for (unsigned n = entry->num; n; n--, opt++)
            if (opt->name && *opt->name && ovisible(opt)) {
                comma((unsigned)s_uparams.doc_opt_col, &pest);
                __argp_fmtstream_puts(fs, opt->name);
            }
    } else {
        __argp_fmtstream_set_wmargin(fs, (size_t)s_uparams.long_opt_col);
        for (unsigned n = entry->num; n; n--, opt++)
            if (opt->name && ovisible(opt)) {
                comma((unsigned)s_uparams.long_opt_col, &pest);
                __argp_fmtstream_printf(fs, "--%s", opt->name);
                printArg(real, "=%s", "[=%s]", fs);
            }
    }

    __argp_fmtstream_set_lmargin(fs, 0);
    if (pest.first) {
        // Nothing printed: a header, or an entry whose names are all
        // hidden or taken, which prints nothing.
        if (!oshort(real) && !real->name)
            printHeader(real->doc, entry->argp, &pest);
        else {
            __argp_fmtstream_set_lmargin(fs, oldLm);
            __argp_fmtstream_set_wmargin(fs, (size_t)oldWm);
            return;
        }
    } else {
        const char *pszText = filterDoc(real->doc, real->key, entry->argp, state);
        if (pszText && *pszText) {
            const size_t uCol = __argp_fmtstream_point(fs);
            const size_t uDocCol = (size_t)s_uparams.opt_doc_col;
            __argp_fmtstream_set_lmargin(fs, uDocCol);
            __argp_fmtstream_set_wmargin(fs, uDocCol);
            if (uCol > uDocCol + 3)
                __argp_fmtstream_putc(fs, '\n');
            else if (uCol >= uDocCol)
                __argp_fmtstream_puts(fs, "   ");
            else
                indentTo(fs, (unsigned)uDocCol);
            __argp_fmtstream_puts(fs, pszText);
        }
        freeFiltered(pszText, real->doc);
        __argp_fmtstream_set_lmargin(fs, 0);
        __argp_fmtstream_putc(fs, '\n');
    }
    hhstate->prev_entry = entry;
    __argp_fmtstream_set_lmargin(fs, oldLm);
    __argp_fmtstream_set_wmargin(fs, (size_t)oldWm);
}

void holHelp(const hol *h, const argp_state *state, argp_fmtstream_t fs)
{
    hol_help_state hhstate = {nullptr, false, false};
    for (const hol_entry *e = h->entries; e < h->entries + h->num_entries; e++)
        holEntryHelp(e, state, fs, &hhstate);
    if (hhstate.suppressed_dup_arg && s_uparams.dup_args_note) {
        static const char s_szNote[] = "Mandatory or optional arguments to long options are also mandatory or "
                                       "optional for any corresponding short options.";
        const char *pszText =
            filterDoc(s_szNote, ARGP_KEY_HELP_DUP_ARGS_NOTE, state ? state->root_argp : nullptr, state);
        if (pszText && *pszText) {
            __argp_fmtstream_putc(fs, '\n');
            __argp_fmtstream_puts(fs, pszText);
            __argp_fmtstream_putc(fs, '\n');
        }
        freeFiltered(pszText, s_szNote);
    }
}

bool noUsage(const argp_option *opt, const argp_option *real)
{
    return (opt->flags | real->flags) & OPTION_NO_USAGE;
}

// The options in the usage line: the argument-less letters together, then
// each letter with an argument, then each long name.
void holUsage(const hol *h, argp_fmtstream_t fs)
{
    if (!h->num_entries)
        return;
    char *pszArgless = (char *)malloc(strlen(h->short_options) + 1);
    if (pszArgless) {
        char *pchEnd = pszArgless;
        for (const hol_entry *e = h->entries; e < h->entries + h->num_entries; e++)
            shortIterate(e, [&](const argp_option *opt, const argp_option *real) {
                if (!(opt->arg || real->arg) && !noUsage(opt, real))
                    *pchEnd++ = (char)opt->key;
            });
        *pchEnd = '\0';
        if (pchEnd > pszArgless)
            __argp_fmtstream_printf(fs, " [-%s]", pszArgless);
        free(pszArgless);
    }
    for (const hol_entry *e = h->entries; e < h->entries + h->num_entries; e++)
        shortIterate(e, [&](const argp_option *opt, const argp_option *real) {
            const char *pszArg = opt->arg ? opt->arg : real->arg;
            if (!pszArg || noUsage(opt, real))
                return;
            if ((opt->flags | real->flags) & OPTION_ARG_OPTIONAL)
                __argp_fmtstream_printf(fs, " [-%c[%s]]", opt->key, pszArg);
            else {
                // By hand, so that the blank inside is never a break.
                space(fs, 6 + strlen(pszArg));
                __argp_fmtstream_printf(fs, "[-%c %s]", opt->key, pszArg);
            }
        });
    for (const hol_entry *e = h->entries; e < h->entries + h->num_entries; e++)
        longIterate(e, [&](const argp_option *opt, const argp_option *real) {
            const char *pszArg = opt->arg ? opt->arg : real->arg;
            if (noUsage(opt, real))
                return;
            if (!pszArg)
                __argp_fmtstream_printf(fs, " [--%s]", opt->name);
            else if ((opt->flags | real->flags) & OPTION_ARG_OPTIONAL)
                __argp_fmtstream_printf(fs, " [--%s[=%s]]", opt->name, pszArg);
            else
                __argp_fmtstream_printf(fs, " [--%s=%s]", opt->name, pszArg);
        });
}

// How many argps of the tree have alternatives in their args_doc.
size_t argpArgsLevels(const argp *a)
{
    size_t cLevels = a->args_doc && strchr(a->args_doc, '\n') ? 1 : 0;
    if (const argp_child *child = a->children)
        for (; child->argp; child++)
            cLevels += argpArgsLevels(child->argp);
    return cLevels;
}

// Prints the alternative of each args_doc that the levels select, and
// steps them on like the digits of a counter: false when every argp is
// back at its first alternative.
bool argpArgsUsage(const argp *a, const argp_state *state, char **ppchLevels, bool fAdvance, argp_fmtstream_t fs)
{
    char *pchOurLevel = *ppchLevels;
    bool fMultiple = false;
    const char *pchNl = nullptr;
    const char *pszDoc = filterDoc(a->args_doc, ARGP_KEY_HELP_ARGS_DOC, a, state);
    if (pszDoc) {
        const char *pch = pszDoc;
        pchNl = strchrnul(pch, '\n');
        if (*pchNl) {
            fMultiple = true;
            for (int i = 0; i < *pchOurLevel; i++) {
                pch = pchNl + 1;
                pchNl = strchrnul(pch, '\n');
            }
            (*ppchLevels)++;
        }
        space(fs, 1 + (size_t)(pchNl - pch));
        __argp_fmtstream_write(fs, pch, (size_t)(pchNl - pch));
    }
    if (const argp_child *child = a->children)
        for (; child->argp; child++)
            fAdvance = !argpArgsUsage(child->argp, state, ppchLevels, fAdvance, fs);
    if (fAdvance && fMultiple) {
        if (*pchNl) {
            (*pchOurLevel)++;
            fAdvance = false;
        } else if (*pchOurLevel > 0)
            *pchOurLevel = 0;
    }
    freeFiltered(pszDoc, a->args_doc);
    return !fAdvance;
}

// The documentation before (or after) the options: the text of doc before
// (after) its vertical tab, filtered.  first_only stops at the first argp
// of the tree that printed something.
bool argpDoc(const argp *a, const argp_state *state, bool fPost, bool fPreBlank, bool fFirstOnly,
             argp_fmtstream_t fs)
{
    const char *pszText = nullptr;
    size_t cchLimit = 0;
    if (a->doc) {
        const char *pchVt = strchr(a->doc, '\v');
        pszText = fPost ? (pchVt ? pchVt + 1 : nullptr) : a->doc;
        cchLimit = !fPost && pchVt ? (size_t)(pchVt - a->doc) : 0;
    }
    const char *pszInput = pszText;
    void *input = nullptr;
    bool fAnything = false;
    if (a->help_filter) {
        char *pszCopy = nullptr;
        if (cchLimit) {
            pszCopy = strndup(pszText, cchLimit);
            pszInput = pszCopy;
        }
        input = __argp_input(a, state);
        const char *pszFiltered =
            a->help_filter(fPost ? ARGP_KEY_HELP_POST_DOC : ARGP_KEY_HELP_PRE_DOC, pszInput, input);
        if (pszFiltered) {
            if (fPreBlank)
                __argp_fmtstream_putc(fs, '\n');
            __argp_fmtstream_puts(fs, pszFiltered);
            fAnything = true;
        }
        freeFiltered(pszFiltered, pszInput);
        free(pszCopy);
    } else if (pszText) {
        if (fPreBlank)
            __argp_fmtstream_putc(fs, '\n');
        if (cchLimit)
            __argp_fmtstream_write(fs, pszText, cchLimit);
        else
            __argp_fmtstream_puts(fs, pszText);
        fAnything = true;
    }
    if (fAnything && __argp_fmtstream_point(fs) > fs->lmargin)
        __argp_fmtstream_putc(fs, '\n');

    if (fPost && a->help_filter) {
        // Whatever else the filter wants to say at the end.
        const char *pszExtra = a->help_filter(ARGP_KEY_HELP_EXTRA, nullptr, input);
        if (pszExtra) {
            if (fAnything || fPreBlank)
                __argp_fmtstream_putc(fs, '\n');
            __argp_fmtstream_puts(fs, pszExtra);
            free((void *)pszExtra);
            if (__argp_fmtstream_point(fs) > fs->lmargin)
                __argp_fmtstream_putc(fs, '\n');
            fAnything = true;
        }
    }

    if (const argp_child *child = a->children)
        for (; child->argp && !(fFirstOnly && fAnything); child++)
            fAnything |= argpDoc(child->argp, state, fPost, fAnything || fPreBlank, fFirstOnly, fs);
    return fAnything;
}

const argp s_emptyArgp = {};

// The help output that flags select, for the tree a, on the locked stream.
// Without memory for the option list or the stream nothing is printed.
void help(const argp *a, const argp_state *state, FILE *pStream, unsigned fFlags, const char *pszName)
{
    if (!pStream)
        return;
    if (!a)
        a = &s_emptyArgp;
    flockfile(pStream);
    if (!s_uparams.valid)
        fillInUparams(state);

    hol *h = nullptr;
    if (fFlags & (ARGP_HELP_USAGE | ARGP_HELP_SHORT_USAGE | ARGP_HELP_LONG)) {
        h = argpHol(a, nullptr);
        if (!h) {
            funlockfile(pStream);
            return;
        }
        // These come last, whatever their group.
        holSetGroup(h, "help", -1);
        holSetGroup(h, "version", -1);
        holSort(h);
    }
    argp_fmtstream_t fs = __argp_make_fmtstream(pStream, 0, (size_t)s_uparams.rmargin, 0);
    const size_t cLevels = argpArgsLevels(a);
    char *pchLevels = cLevels ? (char *)calloc(cLevels, 1) : nullptr;
    if (!fs || (cLevels && !pchLevels)) {
        if (fs)
            __argp_fmtstream_free(fs);
        if (h)
            holFree(h);
        funlockfile(pStream);
        return;
    }

    bool fAnything = false;
    if (fFlags & (ARGP_HELP_USAGE | ARGP_HELP_SHORT_USAGE)) {
        bool fFirst = true, fMore;
        do {
            char *pchLevel = pchLevels;
            const size_t oldWm = __argp_fmtstream_set_wmargin(fs, (size_t)s_uparams.usage_indent);
            __argp_fmtstream_printf(fs, "%s %s", fFirst ? "Usage:" : "  or: ", pszName);
            // Both margins: the usage line breaks by hand too.
            const size_t oldLm = __argp_fmtstream_set_lmargin(fs, (size_t)s_uparams.usage_indent);
            if (fFlags & ARGP_HELP_SHORT_USAGE) {
                if (h->num_entries > 0)
                    __argp_fmtstream_puts(fs, " [OPTION...]");
            } else {
                holUsage(h, fs);
                fFlags |= ARGP_HELP_SHORT_USAGE;     // every option only once
            }
            fMore = argpArgsUsage(a, state, &pchLevel, true, fs);
            __argp_fmtstream_set_wmargin(fs, oldWm);
            __argp_fmtstream_set_lmargin(fs, oldLm);
            __argp_fmtstream_putc(fs, '\n');
            fAnything = true;
            fFirst = false;
        } while (fMore);
    }

    if (fFlags & ARGP_HELP_PRE_DOC)
        fAnything |= argpDoc(a, state, false, false, true, fs);

    if (fFlags & ARGP_HELP_SEE) {
        __argp_fmtstream_printf(fs, "Try `%s --help' or `%s --usage' for more information.\n", pszName, pszName);
        fAnything = true;
    }

    if ((fFlags & ARGP_HELP_LONG) && h->num_entries > 0) {
        if (fAnything)
            __argp_fmtstream_putc(fs, '\n');
        holHelp(h, state, fs);
        fAnything = true;
    }

    if (fFlags & ARGP_HELP_POST_DOC)
        fAnything |= argpDoc(a, state, true, fAnything, false, fs);

    if ((fFlags & ARGP_HELP_BUG_ADDR) && argp_program_bug_address) {
        if (fAnything)
            __argp_fmtstream_putc(fs, '\n');
        __argp_fmtstream_printf(fs, "Report bugs to %s.\n", argp_program_bug_address);
    }

    __argp_fmtstream_free(fs);
    free(pchLevels);
    if (h)
        holFree(h);
    funlockfile(pStream);
}

// The stream of a message: none under ARGP_NO_ERRS.
FILE *errorStream(const argp_state *state)
{
    if (state && (state->flags & ARGP_NO_ERRS))
        return nullptr;
    return state ? state->err_stream : stderr;
}

const char *messageName(const argp_state *state)
{
    return state ? state->name : __argp_short_program_name();
}

}  // namespace

extern "C" {

void __argp_help(const argp *a, FILE *pStream, unsigned fFlags, char *pszName)
{
    help(a, nullptr, pStream, fFlags, pszName);
}

void __argp_state_help(const argp_state *state, FILE *pStream, unsigned fFlags)
{
    if ((state && (state->flags & ARGP_NO_ERRS)) || !pStream)
        return;
    if (state && (state->flags & ARGP_LONG_ONLY))
        fFlags |= ARGP_HELP_LONG_ONLY;
    help(state ? state->root_argp : nullptr, state, pStream, fFlags, messageName(state));
    if (!state || !(state->flags & ARGP_NO_EXIT)) {
        if (fFlags & ARGP_HELP_EXIT_ERR)
            exit(argp_err_exit_status);
        if (fFlags & ARGP_HELP_EXIT_OK)
            exit(0);
    }
}

void __argp_error(const argp_state *state, const char *pszFormat, ...)
{
    FILE *pStream = errorStream(state);
    if (!pStream)
        return;
    flockfile(pStream);
    fputs_unlocked(messageName(state), pStream);
    fputs_unlocked(": ", pStream);
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    vfprintf(pStream, pszFormat, va);
    __builtin_va_end(va);
    putc_unlocked('\n', pStream);
    __argp_state_help(state, pStream, ARGP_HELP_STD_ERR);
    funlockfile(pStream);
}

void __argp_failure(const argp_state *state, int iStatus, int iErrnum, const char *pszFormat, ...)
{
    FILE *pStream = errorStream(state);
    if (!pStream)
        return;
    flockfile(pStream);
    fputs_unlocked(messageName(state), pStream);
    if (pszFormat) {
        fputs_unlocked(": ", pStream);
        __builtin_va_list va;
        __builtin_va_start(va, pszFormat);
        vfprintf(pStream, pszFormat, va);
        __builtin_va_end(va);
    }
    if (iErrnum) {
        char szText[200];
        if (strerror_r(iErrnum, szText, sizeof(szText)) != 0)
            strcpy(szText, "Unknown system error");
        fputs_unlocked(": ", pStream);
        fputs_unlocked(szText, pStream);
    }
    putc_unlocked('\n', pStream);
    funlockfile(pStream);
    if (iStatus && (!state || !(state->flags & ARGP_NO_EXIT)))
        exit(iStatus);
}

char *__argp_short_program_name(void)
{
    return (char *)getprogname();
}

}  // extern "C"
