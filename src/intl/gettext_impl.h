// Private header of the message catalogues: the layout of a catalogue file
// and of the records made from it, the text-domain bindings, plural
// expressions, and the internal entry points the files share.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <iconv.h>
#include <sys/fmutex.h>

typedef uint32_t nls_uint32;

// ---- The catalogue file ------------------------------------------------------
inline constexpr nls_uint32 kMoMagic = 0x950412de;
inline constexpr nls_uint32 kMoMagicSwapped = 0xde120495;
inline constexpr size_t kcbMoHeader = 48;
// Word offsets of the header's fields.
enum MoField : unsigned {
    moMagic, moRevision, moNStrings, moOrigTab, moTransTab, moHashSize, moHashTab,
    moNSysdepSegments, moSysdepSegmentsTab, moNSysdepStrings, moOrigSysdepTab, moTransSysdepTab,
};
// A system-dependent segment pair ends with this reference.
inline constexpr nls_uint32 kSegEnd = 0xffffffff;

struct sysdep_string_desc {
    size_t length;
    const char *pointer;
};

struct expression;

struct loaded_domain {
    const char *data;               // the whole file
    int use_mmap;                   // always 0: the file is read
    size_t mmap_size;               // its size
    int must_swap;                  // the file's byte order is not ours
    void *malloced;                 // the expanded system-dependent strings and hash table
    nls_uint32 nstrings;
    const nls_uint32 *orig_tab;     // {length, offset} pairs, in the file's order
    const nls_uint32 *trans_tab;
    nls_uint32 n_sysdep_strings;
    const sysdep_string_desc *orig_sysdep_tab;
    const sysdep_string_desc *trans_sysdep_tab;
    nls_uint32 hash_size;           // 0: no hash table
    const nls_uint32 *hash_tab;
    int must_swap_hash_tab;
    int codeset_cntr;               // the binding's when the conversion was made
    iconv_t conv;                   // (iconv_t)-1: none
    char *pszConvTo;                // the output set conv was made for
    char **conv_tab;                // converted strings; (char **)-1: conversion off
    const expression *plural;
    unsigned long nplurals;
};

// One catalogue path tried, and its more general variants.
struct loaded_l10nfile {
    const char *filename;
    int decided;                    // 0 not loaded yet, -1 loading, 1 done
    const void *data;               // the loaded_domain, or null
    loaded_l10nfile *next;
    loaded_l10nfile *successor[1];  // null-terminated
};

// ---- Bindings --------------------------------------------------------------------
struct binding {
    binding *next;
    char *dirname;
    int codeset_cntr;
    char *codeset;
    char domainname[1];             // inline, as long as the name
};

// ---- Plural expressions ------------------------------------------------------------
enum expression_operator {
    var, num, lnot, mult, divide, module, plus, minus, less_than, greater_than, less_or_equal,
    greater_or_equal, equal, not_equal, land, lor, qmop,
};

struct expression {
    int nargs;
    expression_operator operation;
    union {
        unsigned long num;
        expression *args[3];
    } val;
};

struct parse_args {
    const char *cp;
    expression *res;
};

extern "C" {

// ---- Exported state -------------------------------------------------------------------
extern const char _nl_default_default_domain[];
extern const char *_nl_current_default_domain;
extern const char _nl_default_dirname[];
extern binding *_nl_domain_bindings;
extern int _nl_msg_cat_cntr;

char *__dcigettext(const char *pszDomain, const char *pszMsgid1, const char *pszMsgid2, int fPlural,
                   unsigned long n, int iCategory);
int __gettextparse(void *pvArgs);
void __gettext_free_exp(expression *pExp);
void __gettext_extract_plural(const char *pszHeader, const expression **ppPlural, unsigned long *pcPlurals);
extern const expression __gettext_germanic_plural;
unsigned long __libc_hash_string(const char *psz);

}  // extern "C"

// ---- Internal entry points (the caller holds the catalogues' lock) -----------
namespace intl {

// The one lock of the catalogues, their cache, the conversion pool, the
// bindings, the default domain and the alias tables.
extern _fmutex gmtxIntl;

class IntlLock {
public:
    IntlLock();
    ~IntlLock();
    IntlLock(const IntlLock &) = delete;
    IntlLock &operator=(const IntlLock &) = delete;
};

// Nesting of a plural expression beyond which the catalogue's rule is refused.
inline constexpr unsigned kcPluralDepth = 200;

unsigned long plural_eval(const expression *pExp, unsigned long n);

char *nl_find_msg(loaded_l10nfile *pDomainFile, const binding *pBinding, const char *pszMsgid, size_t *pcbLength);
void nl_load_domain(loaded_l10nfile *pDomainFile, const binding *pBinding);
const char *nl_init_domain_conv(loaded_l10nfile *pDomainFile, loaded_domain *pDomain, const binding *pBinding);
void nl_free_domain_conv(loaded_domain *pDomain);

loaded_l10nfile *nl_find_domain(const char *pszDirname, char *pszLocale, const char *pszFileName,
                                const binding *pBinding);
loaded_l10nfile *make_l10nflist(loaded_l10nfile **ppList, const char *pchDirlist, size_t cbDirlist, int fMask,
                                const char *pszLanguage, const char *pszTerritory, const char *pszCodeset,
                                const char *pszNormCodeset, const char *pszModifier, const char *pszFilename,
                                int fAllocate);
int explode_name(char *pszName, const char **ppszLanguage, const char **ppszModifier, const char **ppszTerritory,
                 const char **ppszCodeset, const char **ppszNormCodeset);
char *normalize_codeset(const char *pchCodeset, size_t cch);
const char *expand_alias(const char *pszName);
const char *locale_charset();

// Mask bits of an exploded locale name.
inline constexpr int kXpgNormCodeset = 1, kXpgCodeset = 2, kXpgTerritory = 4, kXpgModifier = 8;

// The loaded catalogue paths, in descending order of their names.
extern loaded_l10nfile *gpLoadedDomains;

}  // namespace intl
