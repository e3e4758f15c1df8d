// The name-service switch: the configuration file says, per database, which
// sources are asked and when the search stops; the caller's table gives the
// sources' methods.  The file is read again whenever its time advances.
#include "libc.h"
#include <errno.h>
#include <fcntl.h>
#include <nsswitch.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Runs the methods of a caller's table in the configured order of sources. Each _nsdispatch first
// calls refresh, which rebuilds the map when the file is newer: Scanner yields tokens, parseLine
// turns a line into an entry through _nsdbtaddsrc and _nsdbtput, and the map is then sorted for
// the binary search in findDbt. The map, its sizes and the file time are process-wide state.
constexpr int kGrow = 8;

ns_dbt *g_paMap;
int g_cMap, g_cMapMax;
// Modification time of the configuration last loaded; it moves only after a complete load.
time_t g_confmod;
bool g_fAtExit;

// Frees what the entry owns but not the entry itself, which lies in the map's array or on
// parseLine's stack.
void freeDbt(ns_dbt *p)
{
    for (int i = 0; i < p->srclistsize; i++)
        free(const_cast<char *>(p->srclist[i].name));
    free(p->srclist);
    free(const_cast<char *>(p->name));
}

void freeMap()
{
    for (int i = 0; i < g_cMap; i++)
        freeDbt(&g_paMap[i]);
    free(g_paMap);
    g_paMap = nullptr;
    g_cMap = g_cMapMax = 0;
}

// Sorting and searching must share this case-blind order, or bsearch would miss entries.
int cmpDbt(const void *a, const void *b)
{
    return strcasecmp(static_cast<const ns_dbt *>(a)->name, static_cast<const ns_dbt *>(b)->name);
}

// ---- The configuration file's scanner ----------------------------------------

enum Tok { T_END, T_NL, T_WORD, T_CHAR, T_SUCCESS, T_UNAVAIL, T_NOTFOUND, T_TRYAGAIN, T_RETURN, T_CONTINUE };

// szWord and fLong describe the latest word, and ch the latest T_CHAR; the next such token
// overwrites them, so a caller copies what it still needs.
struct Scanner {
    const char *p, *pEnd;
    char szWord[128];
    bool fLong;
    char ch;

    bool isLetter(char c) const
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    Tok next()
    {
        for (;;) {
            if (p >= pEnd)
                return T_END;
            char c = *p;
            if (c == ' ' || c == '\t' || c == '\r') {
                p++;
            } else if (c == '\\' && p + 1 < pEnd && p[1] == '\n') {
                // A backslash right before the newline counts as blank, so an entry can go on over
                // several lines.
                p += 2;
            } else if (c == '#') {
                // The newline is left unread so that it still comes out as T_NL and ends the
                // entry.
                while (p < pEnd && *p != '\n')
                    p++;
            } else {
                break;
            }
        }
        char c = *p++;
        if (c == '\n')
            return T_NL;
        if (!isLetter(c)) {
            ch = c;
            return T_CHAR;
        }
        size_t cch = 0;
        fLong = false;
        // Setting bit 0x20 lowers an ASCII letter: 'F' (0x46) becomes 'f' (0x66).
        szWord[cch++] = char(c | 0x20);
        while (p < pEnd && (isLetter(*p) || (*p >= '0' && *p <= '9') || *p == '_')) {
            char cw = *p++;
            if (isLetter(cw))
                cw = char(cw | 0x20);
            // One byte is kept for the terminator, so 127 characters fit; a longer word is read to
            // its end but marked, and parseLine refuses it.
            if (cch + 1 < sizeof(szWord))
                szWord[cch++] = cw;
            else
                fLong = true;
        }
        szWord[cch] = '\0';
        static const struct {
            const char *psz;
            Tok tok;
        } s_aKeywords[] = {{"success", T_SUCCESS},   {"unavail", T_UNAVAIL}, {"notfound", T_NOTFOUND},
                           {"tryagain", T_TRYAGAIN}, {"return", T_RETURN},   {"continue", T_CONTINUE}};
        // Keywords are recognised anywhere, so a database or source cannot bear one of these
        // names.
        for (const auto &k : s_aKeywords)
            if (strcmp(szWord, k.psz) == 0)
                return k.tok;
        return T_WORD;
    }
};

// tok is the token already read: if that is the newline, nothing more is consumed and the
// following line survives.
void skipLine(Scanner &sc, Tok tok)
{
    while (tok != T_NL && tok != T_END)
        tok = sc.next();
}

// Zero means "not a status", which ends the criteria loop in parseLine.
uint32_t statusOf(Tok tok)
{
    switch (tok) {
    case T_SUCCESS: return NS_SUCCESS;
    case T_UNAVAIL: return NS_UNAVAIL;
    case T_NOTFOUND: return NS_NOTFOUND;
    case T_TRYAGAIN: return NS_TRYAGAIN;
    default: return 0;
    }
}

// One line: "database: source [status=action ...] ..."; a line with an
// error is skipped whole.
void parseLine(Scanner &sc, Tok tok)
{
    if (tok == T_NL)
        return;
    if (tok != T_WORD || sc.fLong) {
        skipLine(sc, tok);
        return;
    }
    ns_dbt dbt = {strdup(sc.szWord), nullptr, 0};
    if (!dbt.name) {
        skipLine(sc, tok);
        return;
    }
    tok = sc.next();
    bool fOk = tok == T_CHAR && sc.ch == ':';
    tok = sc.next();
    while (fOk && tok != T_NL && tok != T_END) {
        if (tok != T_WORD || sc.fLong) {
            fOk = false;
            break;
        }
        char szSrc[sizeof(sc.szWord)];
        strcpy(szSrc, sc.szWord);
        // Without brackets, success ends the search. With them the flags start from NS_SUCCESS and
        // are edited in order: "[notfound=return success=continue]" adds NS_NOTFOUND, then removes
        // NS_SUCCESS, so only "not found" stops.
        uint32_t fStop = NS_SUCCESS | NS_RETURN;
        tok = sc.next();
        if (tok == T_CHAR && sc.ch == '[') {
            fStop = NS_SUCCESS;
            tok = sc.next();
            int cCriteria = 0;
            while (fOk && statusOf(tok)) {
                uint32_t fStatus = statusOf(tok);
                // A missing "=" makes the action T_END, which is neither return nor continue and
                // so rejects the entry.
                Tok tokEq = sc.next(), tokAct = tokEq == T_CHAR && sc.ch == '=' ? sc.next() : T_END;
                if (tokAct == T_RETURN)
                    fStop |= fStatus;
                else if (tokAct == T_CONTINUE)
                    fStop &= ~fStatus;
                else
                    fOk = false;
                cCriteria++;
                tok = sc.next();
            }
            if (!fOk || !cCriteria || tok != T_CHAR || sc.ch != ']') {
                fOk = false;
                break;
            }
            tok = sc.next();
        }
        ns_src src = {szSrc, fStop};
        _nsdbtaddsrc(&dbt, &src);
    }
    // An entry without sources is dropped too, but it needs no skipping, as the loop has already
    // reached the line's end.
    if (fOk && dbt.srclistsize > 0) {
        _nsdbtput(&dbt);
    } else {
        freeDbt(&dbt);
        if (!fOk)
            skipLine(sc, tok);
    }
}

// Reads the configuration again when the file's time has advanced.  A file
// that cannot be read leaves the configuration in force: a lookup never
// ends the process.
void refresh()
{
    struct stat st;
    if (stat(_PATH_NS_CONF, &st) != 0 || st.st_mtime <= g_confmod)
        return;
    // Text mode could drop carriage returns, and the byte count would then differ from st_size.
    int fd = open(_PATH_NS_CONF, O_RDONLY | O_BINARY);
    if (fd < 0)
        return;
    size_t cb = size_t(st.st_size), cbGot = 0;
    // The extra byte keeps the request above zero, so a null result means failure even for an
    // empty file.
    char *pb = static_cast<char *>(malloc(cb + 1));
    while (pb && cbGot < cb) {
        ssize_t c = read(fd, pb + cbGot, cb - cbGot);
        if (c <= 0)
            break;
        cbGot += size_t(c);
    }
    close(fd);
    // A short read keeps the old map and the old time, so the next dispatch tries again.
    if (!pb || cbGot != cb) {
        free(pb);
        return;
    }
    freeMap();
    Scanner sc = {pb, pb + cb, {}, false, 0};
    for (Tok tok = sc.next(); tok != T_END; tok = sc.next())
        parseLine(sc, tok);
    free(pb);
    // _nsdbtput appends in file order, while findDbt needs the names sorted.
    if (g_cMap > 1)
        qsort(g_paMap, size_t(g_cMap), sizeof(ns_dbt), cmpDbt);
    if (!g_fAtExit && atexit(freeMap) == 0)
        g_fAtExit = true;
    g_confmod = st.st_mtime;
}

const ns_dbt *findDbt(const char *pszDb)
{
    ns_dbt key = {pszDb, nullptr, 0};
    return g_cMap ? static_cast<const ns_dbt *>(bsearch(&key, g_paMap, size_t(g_cMap), sizeof(ns_dbt), cmpDbt))
                  : nullptr;
}

}  // namespace

extern "C" {

const ns_src __nsdefaultsrc[] = {
    {NSSRC_FILES, NS_SUCCESS},
    {nullptr, 0},
};

void _nsdbtaddsrc(ns_dbt *dbt, const ns_src *src)
{
    int c = dbt->srclistsize;
    // compat stands alone: "files compat" keeps only files, and "compat files" keeps only compat.
    if ((c > 0 && (strcasecmp(src->name, NSSRC_COMPAT) == 0 || strcasecmp(dbt->srclist[0].name, NSSRC_COMPAT) == 0)))
        return;
    // The first mention of a source wins, along with its flags.
    for (int i = 0; i < c; i++)
        if (strcasecmp(dbt->srclist[i].name, src->name) == 0)
            return;
    // The capacity isn't stored but follows from the count: room for 8 more is made at 0, 8, 16
    // and so on.
    if (c % kGrow == 0) {
        ns_src *p = static_cast<ns_src *>(realloc(dbt->srclist, (size_t(c) + kGrow) * sizeof(ns_src)));
        if (!p)
            return;
        dbt->srclist = p;
    }
    char *pszName = strdup(src->name);
    if (!pszName)
        return;
    dbt->srclist[c] = ns_src{pszName, src->flags};
    dbt->srclistsize = c + 1;
}

// The stored entry takes over the caller's strings and list, so the caller must not free them
// afterwards. A repeated database replaces the earlier entry.
void _nsdbtput(const ns_dbt *dbt)
{
    for (int i = 0; i < g_cMap; i++)
        if (strcasecmp(g_paMap[i].name, dbt->name) == 0) {
            for (int j = 0; j < g_paMap[i].srclistsize; j++)
                free(const_cast<char *>(g_paMap[i].srclist[j].name));
            free(g_paMap[i].srclist);
            free(const_cast<char *>(g_paMap[i].name));
            g_paMap[i] = *dbt;
            return;
        }
    if (g_cMap == g_cMapMax) {
        ns_dbt *p = static_cast<ns_dbt *>(realloc(g_paMap, (size_t(g_cMapMax) + kGrow) * sizeof(ns_dbt)));
        if (!p)
            return;
        g_paMap = p;
        g_cMapMax += kGrow;
    }
    g_paMap[g_cMap++] = *dbt;
}

int _nsdispatch(void *retval, const ns_dtab disp_tab[], const char *database, const char *method_name,
                const ns_src defaults[], ...)
{
    (void)method_name;
    // Callers don't see errno changes made by the sources; a method reports errors through its
    // arguments, as with lookup's err.
    int errSaved = errno;
    refresh();
    const ns_src *paSrc = defaults;
    int cSrc = 0;
    // A configured entry replaces the defaults entirely; the two are never merged.
    if (const ns_dbt *dbt = findDbt(database)) {
        paSrc = dbt->srclist;
        cSrc = dbt->srclistsize;
    } else if (defaults) {
        while (defaults[cSrc].name)
            cSrc++;
    }
    int status = NS_NOTFOUND;
    for (int i = 0; i < cSrc; i++) {
        // A source with no method in the table counts as "not found", so a notfound=return
        // criterion stops there as well.
        status = NS_NOTFOUND;
        const ns_dtab *pTab = nullptr;
        for (const ns_dtab *p = disp_tab; p && p->src; p++)
            if (strcasecmp(p->src, paSrc[i].name) == 0) {
                pTab = p;
                break;
            }
        if (pTab && pTab->method) {
            va_list ap;
            // The arguments are restarted for each source, so every method reads them from the
            // first.
            va_start(ap, defaults);
            status = pTab->method(retval, pTab->mdata, ap);
            va_end(ap);
        }
        // The status returned is that of the last source asked, not the best one seen.
        if (status & paSrc[i].flags)
            break;
    }
    errno = errSaved;
    return status;
}

}  // extern "C"
