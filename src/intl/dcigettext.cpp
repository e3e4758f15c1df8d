// The lookup behind every translation function: the cache of found
// translations, the search through the locale list and the bindings, the
// look-up in a catalogue with its conversion into a shared pool, and the
// plural choice.
#include "gettext_impl.h"
#include "libc.h"
#include <errno.h>
#include <locale.h>
#include <search.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern "C" {
// Answers a translation request from a search tree of earlier results, and on a miss from the
// catalogues on disk. __dcigettext holds the lock throughout, walks the locale list, gets a
// catalogue record from nl_find_domain and the text from nl_find_msg, and stores the result with
// remember. nl_find_msg looks up the raw string and, when the output character set differs,
// converts it once into a pool shared by the catalogues. Pool blocks are not freed, so a converted
// text stays valid after its conversion table is dropped. A change of _nl_msg_cat_cntr makes the
// cached results stale.
constinit const char _nl_default_dirname[] = "/@unixroot/usr/locale";
}

namespace intl {

constinit _fmutex gmtxIntl = _FMUTEX_INITIALIZER_EX(0, "LIBC SYS gettext");

// The lock lasts as long as the object, which lets __dcigettext return from several places without
// releasing it by hand.
IntlLock::IntlLock()
{
    _fmutex_checked_request(&gmtxIntl, _FMR_IGNINT);
}

IntlLock::~IntlLock()
{
    _fmutex_checked_release(&gmtxIntl);
}

}  // namespace intl

namespace {

using namespace intl;

// A node of the cache tree, allocated with both strings behind it. For identifier "abc" and domain
// "lib" the tail takes 4 + 4 bytes, and domainname points at msgid + 4. A search key on the stack
// borrows the caller's strings instead and has no tail.
struct known_translation_t {
    const char *domainname;
    int category;
    // The value of _nl_msg_cat_cntr when the result was stored; any other value now means the
    // entry must be looked up again.
    int counter;
    loaded_l10nfile *domain;
    const char *translation;
    size_t translation_length;
    const char *pszMsgid;       // the identifier: msgid below, or the caller's in a search key
    char msgid[1];              // the identifier, then the domain name
};

void *gpRoot;                   // the cache tree

// The counter takes no part in the order, so a stale node is still found and can be refreshed in
// place. Changing a compared field of a node in the tree would break the search.
int transcmp(const void *pv1, const void *pv2)
{
    auto *p1 = static_cast<const known_translation_t *>(pv1), *p2 = static_cast<const known_translation_t *>(pv2);
    int i = strcmp(p1->pszMsgid, p2->pszMsgid);
    if (!i)
        i = strcmp(p1->domainname, p2->domainname);
    if (!i)
        i = p1->category - p2->category;
    return i;
}

// The conversion pool: converted translations, each after its length.
char *gpchFree;
// Bytes left at gpchFree. Zero at the start sends the first conversion straight to allocating a
// block.
size_t gcbFree;
constexpr size_t kcbPoolBlock = 4080;

inline nls_uint32 swapIf(int fSwap, nls_uint32 u)
{
    return fSwap ? __builtin_bswap32(u) : u;
}

// The unconverted translation of msgid, its length with the terminator
// and its string number; null when the catalogue does not have it.
const char *lookupRaw(const loaded_domain *d, const char *pszMsgid, size_t &cbLen, size_t &iAct)
{
    size_t cchMsgid = strlen(pszMsgid);
    // The second hash step divides by hash_size - 2, so a table of two slots or fewer goes to the
    // binary search instead.
    if (d->hash_size > 2 && d->hash_tab) {
        nls_uint32 h = (nls_uint32)__libc_hash_string(pszMsgid);
        // Double hashing: with 7 slots and h = 23 the walk starts at 2 with step 1 + 23 % 5 = 4,
        // and visits 2, 6, 3, 0 and so on.
        nls_uint32 idx = h % d->hash_size, incr = 1 + h % (d->hash_size - 2);
        // A table without an empty slot is walked once round.
        for (nls_uint32 cProbes = 0; cProbes < d->hash_size; cProbes++) {
            // A slot holds the string number plus one, and zero marks it empty. The hash table has
            // its own swap flag because its byte order can differ from that of the string tables.
            nls_uint32 nstr = swapIf(d->must_swap_hash_tab, d->hash_tab[idx]);
            if (!nstr)
                return nullptr;
            nstr--;
            if (nstr < d->nstrings) {
                const char *pszOrig = d->data + swapIf(d->must_swap, d->orig_tab[2 * nstr + 1]);
                // The stored original may be longer than msgid: a plural entry holds singular and
                // plural with a NUL between them, and strcmp stops at the first.
                if (swapIf(d->must_swap, d->orig_tab[2 * nstr]) >= cchMsgid && !strcmp(pszMsgid, pszOrig)) {
                    iAct = nstr;
                    // Lengths in the file leave out the terminator, so it is added here.
                    cbLen = swapIf(d->must_swap, d->trans_tab[2 * nstr]) + 1;
                    return d->data + swapIf(d->must_swap, d->trans_tab[2 * nstr + 1]);
                }
            } else if (nstr - d->nstrings < d->n_sysdep_strings) {
                // Numbers from nstrings on mean system-dependent strings: with nstrings = 100,
                // number 103 is entry 3. iAct keeps 103, which gives both kinds separate slots in
                // conv_tab.
                size_t k = nstr - d->nstrings;
                if (d->orig_sysdep_tab[k].length > cchMsgid && !strcmp(pszMsgid, d->orig_sysdep_tab[k].pointer)) {
                    iAct = nstr;
                    // These lengths already count the terminator, hence no + 1 here and > rather
                    // than >= in the test above.
                    cbLen = d->trans_sysdep_tab[k].length;
                    return d->trans_sysdep_tab[k].pointer;
                }
            }
            // Equals (idx + incr) % hash_size, but without a sum that could overflow 32 bits.
            idx = idx >= d->hash_size - incr ? idx - (d->hash_size - incr) : idx + incr;
        }
        return nullptr;
    }
    // Without a hash table the originals must be sorted in strcmp order. Only the ordinary strings
    // are searched this way.
    size_t iLo = 0, iHi = d->nstrings;
    while (iLo < iHi) {
        size_t iMid = (iLo + iHi) / 2;
        int iCmp = strcmp(pszMsgid, d->data + swapIf(d->must_swap, d->orig_tab[2 * iMid + 1]));
        if (iCmp < 0)
            iHi = iMid;
        else if (iCmp > 0)
            iLo = iMid + 1;
        else {
            iAct = iMid;
            cbLen = swapIf(d->must_swap, d->trans_tab[2 * iMid]) + 1;
            return d->data + swapIf(d->must_swap, d->trans_tab[2 * iMid + 1]);
        }
    }
    return nullptr;
}

// Converts cb bytes of text into the pool; the pool entry (its length
// word, then the text) or null.
char *convertToPool(iconv_t cd, const char *pchText, size_t cb)
{
    // Each round tries the free space first. If the text does not fit, the next block is one unit
    // larger, 4080 then 8160 bytes, until it does.
    for (size_t cBlocks = 0;;) {
        if (gcbFree > sizeof(size_t)) {
            char *pchIn = const_cast<char *>(pchText), *pchOut = gpchFree + sizeof(size_t);
            size_t cbIn = cb, cbOut = gcbFree - sizeof(size_t);
            // Puts the descriptor back into its initial shift state, which an earlier conversion
            // broken off midway may have left.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            size_t rc = iconv(cd, &pchIn, &cbIn, &pchOut, &cbOut);
            if (rc != size_t(-1) && !cbIn) {
                char *pchEntry = gpchFree;
                size_t cbText = size_t(pchOut - (pchEntry + sizeof(size_t)));
                memcpy(pchEntry, &cbText, sizeof(size_t));
                // The rest of the block serves the next strings, aligned.
                size_t cbUsed = (size_t(pchOut - pchEntry) + 3) & ~size_t(3);
                // Rounding up can pass the end of the block by up to three bytes; without the test
                // the subtraction would wrap to a huge free size.
                gcbFree = cbUsed < gcbFree ? gcbFree - cbUsed : 0;
                gpchFree = pchEntry + cbUsed;
                return pchEntry;
            }
            // Only a full output buffer is worth another round. Text that cannot be converted
            // fails here, and nl_find_msg then hands out the raw text.
            if (rc == size_t(-1) && errno != E2BIG)
                return nullptr;
        }
        cBlocks++;
        size_t cbNew = cBlocks * kcbPoolBlock;
        char *pchNew = static_cast<char *>(_std_malloc(cbNew));
        if (!pchNew) {
            gpchFree = nullptr;
            gcbFree = 0;
            return nullptr;
        }
        // What was left of the old block is given up, while the entries in it remain in use.
        gpchFree = pchNew;
        gcbFree = cbNew;
    }
}

// The plural form of n in a translation holding its forms one after
// another.
const char *plural_lookup(loaded_l10nfile *pDomainFile, unsigned long n, const char *pchTranslation, size_t cb)
{
    auto *d = static_cast<const loaded_domain *>(pDomainFile->data);
    unsigned long iForm = plural_eval(d->plural, n);
    // A plural rule may yield a number beyond the forms the catalogue declares; the first form
    // stands in.
    if (iForm >= d->nplurals)
        iForm = 0;
    const char *pch = pchTranslation, *pchEnd = pchTranslation + cb;
    // In "file\0files\0" (cb = 11) form 1 skips the NUL at 4 and starts at 5. Form 2 would start
    // at 11, the end, so the first form is returned.
    while (iForm-- > 0) {
        const char *pchNul = static_cast<const char *>(memchr(pch, '\0', size_t(pchEnd - pch)));
        if (!pchNul || pchNul + 1 >= pchEnd)
            return pchTranslation;
        pch = pchNul + 1;
    }
    return pch;
}

// The character set translations are given in.
const char *outputCharset(const binding *pBinding)
{
    if (pBinding && pBinding->codeset)
        return pBinding->codeset;
    // An empty variable counts as unset. It is read on each call, so nl_find_msg can notice a
    // change by comparing the result with pszConvTo.
    const char *psz = getenv("OUTPUT_CHARSET");
    return psz && *psz ? psz : locale_charset();
}

// The name becomes the directory in front of the catalogue file, as in "LC_MESSAGES/abc.mo".
const char *categoryName(int iCategory)
{
    switch (iCategory) {
    case LC_COLLATE: return "LC_COLLATE";
    case LC_CTYPE: return "LC_CTYPE";
    case LC_NUMERIC: return "LC_NUMERIC";
    case LC_MONETARY: return "LC_MONETARY";
    case LC_TIME: return "LC_TIME";
    case LC_MESSAGES: return "LC_MESSAGES";
    case LC_ALL: return "LC_ALL";
    }
    return "LC_XXX";
}

// No slash is asked for after the colon, so "c:nls" counts too and is not put below the current
// directory.
bool hasDrive(const char *psz)
{
    return ((psz[0] >= 'a' && psz[0] <= 'z') || (psz[0] >= 'A' && psz[0] <= 'Z')) && psz[1] == ':';
}

bool isAbsolute(const char *psz)
{
    return psz[0] == '/' || psz[0] == '\\' || hasDrive(psz);
}

// Decided once: the real and effective ids differ.
bool secureMode()
{
    static int s_iSecure = -1;
    if (s_iSecure < 0)
        s_iSecure = getuid() != geteuid() || getgid() != getegid();
    return s_iSecure;
}

// pszDir below the current directory, allocated; null when that cannot be read.
char *belowCurrentDir(const char *pszDir)
{
    size_t cb = 262;
    for (;;) {
        // getcwd is told of cb bytes only; the rest is reserved for the slash, pszDir and the
        // terminator.
        char *pch = static_cast<char *>(_std_malloc(cb + 1 + strlen(pszDir) + 1));
        if (!pch)
            return nullptr;
        if (getcwd(pch, cb)) {
            strcat(strcat(pch, "/"), pszDir);
            return pch;
        }
        _std_free(pch);
        if (errno != ERANGE)
            return nullptr;
        // ERANGE means the buffer was too small, so it grows by half and 32 more: 262, then 425.
        cb += cb / 2 + 32;
    }
}

// Stores a found translation in the cache; an allocation failure only
// leaves it out.
void remember(known_translation_t *pFound, const char *pszDomain, const char *pszMsgid, int iCategory,
              loaded_l10nfile *pDomainFile, const char *pchTranslation, size_t cbTranslation)
{
    // A node passed in is a stale one with the right key, and only its result is replaced below. A
    // null one means tfind found nothing, so a new node is built.
    if (!pFound) {
        size_t cbMsgid = strlen(pszMsgid) + 1, cbDomain = strlen(pszDomain) + 1;
        pFound = static_cast<known_translation_t *>(
            _std_malloc(offsetof(known_translation_t, msgid) + cbMsgid + cbDomain));
        if (!pFound)
            return;
        memcpy(pFound->msgid, pszMsgid, cbMsgid);
        memcpy(pFound->msgid + cbMsgid, pszDomain, cbDomain);
        pFound->pszMsgid = pFound->msgid;
        pFound->domainname = pFound->msgid + cbMsgid;
        pFound->category = iCategory;
        if (!tsearch(pFound, &gpRoot, transcmp)) {
            _std_free(pFound);
            return;
        }
    }
    pFound->counter = _nl_msg_cat_cntr;
    pFound->domain = pDomainFile;
    pFound->translation = pchTranslation;
    pFound->translation_length = cbTranslation;
}

}  // namespace

namespace intl {

// Leaves the domain in the state of having no conversion, ready for nl_init_domain_conv. The
// converted texts stay in the pool, where callers and the cache may still point at them.
void nl_free_domain_conv(loaded_domain *pDomain)
{
    _std_free(pDomain->pszConvTo);
    pDomain->pszConvTo = nullptr;
    // The value -1 marks a table that could not be allocated and is no pointer to free.
    if (pDomain->conv_tab != (char **)-1)
        _std_free(pDomain->conv_tab);
    pDomain->conv_tab = nullptr;
    if (pDomain->conv != iconv_t(-1))
        iconv_close(pDomain->conv);
    pDomain->conv = iconv_t(-1);
}

const char *nl_init_domain_conv(loaded_l10nfile *, loaded_domain *pDomain, const binding *pBinding)
{
    // Noted before anything can fail, so that nl_find_msg sees a later change of the binding's
    // code set.
    pDomain->codeset_cntr = pBinding ? pBinding->codeset_cntr : 0;
    pDomain->conv = iconv_t(-1);
    pDomain->conv_tab = nullptr;
    pDomain->pszConvTo = nullptr;
    size_t cb, iAct;
    // The translation of the empty identifier is the catalogue's header, which names the character
    // set of its texts.
    const char *pszHeader = lookupRaw(pDomain, "", cb, iAct);
    const char *pszCharset = pszHeader ? strstr(pszHeader, "charset=") : nullptr;
    if (!pszCharset)
        return pszHeader;
    pszCharset += 8;
    // In "charset=UTF-8\n" the name ends before the newline, so cch is 5.
    size_t cch = strcspn(pszCharset, " \t\n");
    char *pszFrom = static_cast<char *>(_std_malloc(cch + 1));
    const char *pszTo = outputCharset(pBinding);
    pDomain->pszConvTo = pszFrom ? static_cast<char *>(_std_malloc(strlen(pszTo) + 1)) : nullptr;
    // Without memory for the names the descriptor stays at -1, and texts are handed out
    // unconverted.
    if (!pDomain->pszConvTo) {
        _std_free(pszFrom);
        return pszHeader;
    }
    strcpy(pDomain->pszConvTo, pszTo);
    memcpy(pszFrom, pszCharset, cch);
    pszFrom[cch] = '\0';
    // Text already in the output set stays as it is (the way through
    // UCS-2 would lose what lies beyond it).
    char *pszNormFrom = normalize_codeset(pszFrom, cch), *pszNormTo = normalize_codeset(pszTo, strlen(pszTo));
    // Normalized, "UTF-8" and "utf8" are the same, and no descriptor is opened. A failed
    // iconv_open returns -1 as well, which nl_find_msg also takes as no conversion.
    if (!pszNormFrom || !pszNormTo || strcmp(pszNormFrom, pszNormTo))
        pDomain->conv = iconv_open(pszTo, pszFrom);
    _std_free(pszNormFrom);
    _std_free(pszNormTo);
    _std_free(pszFrom);
    return pszHeader;
}

char *nl_find_msg(loaded_l10nfile *pDomainFile, const binding *pBinding, const char *pszMsgid, size_t *pcbLength)
{
    // Catalogues are loaded on first use; a record already marked as decided is taken as it is,
    // with or without data.
    if (!pDomainFile->decided)
        nl_load_domain(pDomainFile, pBinding);
    auto *d = static_cast<loaded_domain *>(const_cast<void *>(pDomainFile->data));
    if (!d)
        return nullptr;
    size_t cb = 0, iAct = 0;
    const char *pchResult = lookupRaw(d, pszMsgid, cb, iAct);
    if (!pchResult)
        return nullptr;
    // A new code set of the binding, or (without one) of the locale, makes
    // the conversion again.
    if (d->codeset_cntr != (pBinding ? pBinding->codeset_cntr : 0) ||
        (d->pszConvTo && strcmp(d->pszConvTo, outputCharset(pBinding)))) {
        // The old table holds text in the former set, so it is dropped along with the descriptor.
        nl_free_domain_conv(d);
        nl_init_domain_conv(pDomainFile, d, pBinding);
    }
    if (d->conv != iconv_t(-1)) {
        if (!d->conv_tab) {
            // One slot per string number, the ordinary strings first and the system-dependent ones
            // after them, matching iAct. The calloc zeroes mean not converted yet.
            d->conv_tab = static_cast<char **>(_std_calloc(size_t(d->nstrings) + d->n_sysdep_strings, sizeof(char *)));
            if (!d->conv_tab)
                d->conv_tab = (char **)-1;
        }
        if (d->conv_tab != (char **)-1) {
            if (!d->conv_tab[iAct])
                d->conv_tab[iAct] = convertToPool(d->conv, pchResult, cb);
            // If the conversion failed, pchResult and cb still describe the raw text, and that is
            // returned.
            if (d->conv_tab[iAct]) {
                memcpy(&cb, d->conv_tab[iAct], sizeof(size_t));
                pchResult = d->conv_tab[iAct] + sizeof(size_t);
            }
        }
    }
    *pcbLength = cb;
    return const_cast<char *>(pchResult);
}

}  // namespace intl

extern "C" {

char *__dcigettext(const char *pszDomain, const char *pszMsgid1, const char *pszMsgid2, int fPlural,
                   unsigned long n, int iCategory)
{
    if (!pszMsgid1)
        return nullptr;
    // Looking up a message must not disturb the error the caller may be about to report, so the
    // returns below put this value back.
    int iSavedErrno = errno;
    IntlLock lock;
    if (!pszDomain)
        pszDomain = _nl_current_default_domain;

    known_translation_t key;
    // Only the three fields transcmp reads are filled in.
    key.pszMsgid = pszMsgid1;
    key.domainname = pszDomain;
    key.category = iCategory;
    known_translation_t *pFound = nullptr;
    if (void **ppNode = static_cast<void **>(tfind(&key, &gpRoot, transcmp))) {
        pFound = static_cast<known_translation_t *>(*ppNode);
        if (pFound->counter == _nl_msg_cat_cntr) {
            // The cache holds all forms of a translation under the first identifier, so the form
            // is chosen anew for each n.
            const char *psz = fPlural ? plural_lookup(pFound->domain, n, pFound->translation,
                                                      pFound->translation_length)
                                      : pFound->translation;
            errno = iSavedErrno;
            return const_cast<char *>(psz);
        }
    }

    // With no translation the English rule applies: the first text for n = 1, the second
    // otherwise.
    const char *pszUntranslated = fPlural && n != 1 ? pszMsgid2 : pszMsgid1;
    const binding *pBinding = _nl_domain_bindings;
    for (; pBinding; pBinding = pBinding->next) {
        int iCmp = strcmp(pszDomain, pBinding->domainname);
        if (iCmp <= 0) {
            // The bindings are in ascending order of domain name, so a negative result means the
            // place was passed and there is no binding.
            if (iCmp)
                pBinding = nullptr;
            break;
        }
    }
    const char *pszDir = pBinding ? pBinding->dirname : _nl_default_dirname;
    char *pszDirAlloc = nullptr;
    if (!isAbsolute(pszDir)) {
        pszDirAlloc = belowCurrentDir(pszDir);
        if (!pszDirAlloc) {
            errno = iSavedErrno;
            return const_cast<char *>(pszUntranslated);
        }
        pszDir = pszDirAlloc;
    }

    const char *pszCatName = categoryName(iCategory);
    // The 4 covers ".mo" and the terminator: for domain "abc" that is 11 + 1 + 3 + 4 = 19 bytes.
    size_t cbFile = strlen(pszCatName) + 1 + strlen(pszDomain) + 4;
    char *pszFile = static_cast<char *>(_std_malloc(cbFile));
    const char *pszLocale = setlocale(iCategory, nullptr);
    if (!pszLocale)
        pszLocale = "C";
    const char *pszList = pszLocale;
    // LANGUAGE can replace the locale's name but cannot turn translation on in the "C" locale.
    if (strcmp(pszLocale, "C")) {
        const char *pszLanguage = getenv("LANGUAGE");
        if (pszLanguage && *pszLanguage)
            pszList = pszLanguage;
    }
    // As long as the whole list, so any single name from it fits.
    char *pszSingle = static_cast<char *>(_std_malloc(strlen(pszList) + 1));
    const char *pszResult = nullptr;
    if (pszFile && pszSingle) {
        strcat(strcat(strcat(strcpy(pszFile, pszCatName), "/"), pszDomain), ".mo");
        bool fSecure = secureMode();
        // For "de_AT::C:fr" the loop tries de_AT, skips the empty entry and stops at C; fr is not
        // reached.
        for (const char *pch = pszList; !pszResult;) {
            while (*pch == ':')
                pch++;
            size_t cch = strcspn(pch, ":");
            if (!cch)
                break;      // the end of the list (an empty list is "C")
            memcpy(pszSingle, pch, cch);
            pszSingle[cch] = '\0';
            pch += cch;
            // When real and effective ids differ, a name containing a path separator or a drive is
            // passed over, since it could lead out of the catalogue directory.
            if (fSecure && (strchr(pszSingle, '/') || strchr(pszSingle, '\\') || hasDrive(pszSingle)))
                continue;
            if (!strcmp(pszSingle, "C") || !strcmp(pszSingle, "POSIX"))
                break;
            loaded_l10nfile *pDomainFile = nl_find_domain(pszDir, pszSingle, pszFile, pBinding);
            if (!pDomainFile)
                continue;
            size_t cb = 0;
            char *pchFound = nl_find_msg(pDomainFile, pBinding, pszMsgid1, &cb);
            // The more general variants follow in order. pDomainFile moves to the one that had the
            // text, because the plural rule and the cache entry must belong to that catalogue.
            for (loaded_l10nfile **pp = pDomainFile->successor; !pchFound && *pp; pp++) {
                pchFound = nl_find_msg(*pp, pBinding, pszMsgid1, &cb);
                if (pchFound)
                    pDomainFile = *pp;
            }
            if (!pchFound)
                continue;
            remember(pFound, pszDomain, pszMsgid1, iCategory, pDomainFile, pchFound, cb);
            pszResult = fPlural ? plural_lookup(pDomainFile, n, pchFound, cb) : pchFound;
        }
    }
    _std_free(pszSingle);
    _std_free(pszFile);
    _std_free(pszDirAlloc);
    errno = iSavedErrno;
    return const_cast<char *>(pszResult ? pszResult : pszUntranslated);
}

}  // extern "C"
