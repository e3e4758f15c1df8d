// The group lookups over the text group file, through the name-service
// switch to the "files" and "compat" sources; group lists and initgroups.
#include "nss_private.h"
#include <grp.h>
#include <nsswitch.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

// Tells setOrEnd which job to do; it arrives as the method data of the tables below.
enum { SETGRENT = 1, ENDGRENT = 2 };

// An open fp also holds the position of a getgrent walk between calls. stayopen keeps it open
// after a lookup by name or id.
struct Source {
    FILE *fp;
    int stayopen;
};

// One stream for each source, both used under g_mtxGr.
Source g_files, g_compat;
constinit _fmutex g_mtxGr = _FMUTEX_INITIALIZER_EX(0, "getgrent.cpp: g_mtxGr");

int setOrEnd(Source &src, void *mdata, va_list ap)
{
    // Read for either job, which is why endgrent passes an argument as well.
    int stayopen = va_arg(ap, int);
    if (intptr_t(mdata) == SETGRENT) {
        // With stayopen 0 and no open stream nothing is opened here; the first lookup does it.
        if (src.fp)
            rewind(src.fp);
        else if (stayopen)
            src.fp = fopen(_PATH_GROUP, "r");
        src.stayopen = stayopen;
    } else if (src.fp) {
        fclose(src.fp);
        src.fp = nullptr;
    }
    // Not a success even when the work is done, so that the switch goes on and the other
    // configured sources are reset too.
    return NS_UNAVAIL;
}

int filesSetgrent(void *, void *mdata, va_list ap)
{
    return setOrEnd(g_files, mdata, ap);
}

int compatSetgrent(void *, void *mdata, va_list ap)
{
    return setOrEnd(g_compat, mdata, ap);
}

// Reads whole lines, however long; in a walk a group that does not fit the
// caller's buffer is read again by the next call.
int lookup(Source &src, bool fCompat, void *retval, void *mdata, va_list ap)
{
    int how = int(intptr_t(mdata));
    const char *pszName = nullptr;
    gid_t gid = 0;
    // The key, if there is one, comes first. The order and types read here must match what
    // dispatch passes.
    if (how == nss_lt_name)
        pszName = va_arg(ap, const char *);
    else if (how == nss_lt_id)
        gid = va_arg(ap, gid_t);
    struct group *grp = va_arg(ap, struct group *);
    char *buf = va_arg(ap, char *);
    size_t cbBuf = va_arg(ap, size_t);
    int *errnop = va_arg(ap, int *);
    if (!src.fp && !(src.fp = fopen(_PATH_GROUP, "r"))) {
        *errnop = errno;
        return NS_UNAVAIL;
    }
    // A search by key must see the whole file; a walk goes on from where it stands.
    if (how != nss_lt_all)
        rewind(src.fp);
    int rv = NS_NOTFOUND;
    char *pszLine = nullptr;
    size_t cbLine = 0;
    for (;;) {
        // Kept so that a walk can return to this line if the group does not fit.
        off_t pos = ftello(src.fp);
        ssize_t cch = getline(&pszLine, &cbLine, src.fp);
        if (cch < 0)
            break;
        if (cch > 0 && pszLine[cch - 1] == '\n')
            pszLine[--cch] = '\0';
        if (fCompat && cch > 2 && pszLine[0] == '+')
            continue;   // other sources' groups: none here
        if (__gr_match_entry(pszLine, size_t(cch), how, pszName, gid) != NS_SUCCESS)
            continue;
        // After the line and its NUL at least 7 bytes must remain: up to 3 of alignment and one
        // 4-byte pointer for the list's end. A line of 20 characters needs a buffer of 28.
        if (cbBuf <= size_t(cch) + 7) {
            *errnop = ERANGE;
            rv = NS_RETURN;
        } else {
            // Parsing cuts the line in place and the result points into it, so it has to live in
            // the caller's buffer. A malformed line gives NS_NOTFOUND and the loop reads on.
            memcpy(buf, pszLine, size_t(cch) + 1);
            rv = __gr_parse_entry(buf, size_t(cch), grp, buf + cch + 1, cbBuf - size_t(cch) - 1, errnop);
        }
        if (rv == NS_RETURN && how == nss_lt_all)
            fseeko(src.fp, pos, SEEK_SET);
        if (rv & (NS_SUCCESS | NS_RETURN))
            break;
    }
    free(pszLine);
    if (rv == NS_SUCCESS)
        *static_cast<struct group **>(retval) = grp;
    // A walk leaves the stream open, since its position is the only record of how far it got.
    if (how != nss_lt_all && !src.stayopen) {
        fclose(src.fp);
        src.fp = nullptr;
    }
    return rv;
}

int filesGroup(void *retval, void *mdata, va_list ap)
{
    return lookup(g_files, false, retval, mdata, ap);
}

int compatGroup(void *retval, void *mdata, va_list ap)
{
    return lookup(g_compat, true, retval, mdata, ap);
}

// Used when the switch configuration names no source for groups.
const ns_src g_aDefaults[] = {{NSSRC_COMPAT, NS_SUCCESS}, {nullptr, 0}};
// In this and the following tables the third column is what lets one callback serve several calls.
const ns_dtab g_aSet[] = {
    {NSSRC_FILES, filesSetgrent, nss::methodData(SETGRENT)},
    {NSSRC_COMPAT, compatSetgrent, nss::methodData(SETGRENT)},
    {nullptr, nullptr, nullptr},
};
const ns_dtab g_aEnd[] = {
    {NSSRC_FILES, filesSetgrent, nss::methodData(ENDGRENT)},
    {NSSRC_COMPAT, compatSetgrent, nss::methodData(ENDGRENT)},
    {nullptr, nullptr, nullptr},
};
const ns_dtab g_aAll[] = {
    {NSSRC_FILES, filesGroup, nss::methodData(nss_lt_all)},
    {NSSRC_COMPAT, compatGroup, nss::methodData(nss_lt_all)},
    {nullptr, nullptr, nullptr},
};
const ns_dtab g_aName[] = {
    {NSSRC_FILES, filesGroup, nss::methodData(nss_lt_name)},
    {NSSRC_COMPAT, compatGroup, nss::methodData(nss_lt_name)},
    {nullptr, nullptr, nullptr},
};
const ns_dtab g_aId[] = {
    {NSSRC_FILES, filesGroup, nss::methodData(nss_lt_id)},
    {NSSRC_COMPAT, compatGroup, nss::methodData(nss_lt_id)},
    {nullptr, nullptr, nullptr},
};

// Common path of the _r functions. The key goes ahead of the shared arguments, and the walk passes
// none.
template <typename... Key>
int dispatch(const ns_dtab *tab, const char *pszMethod, struct group *grp, char *buf, size_t cb,
             struct group **result, Key... key)
{
    memset(grp, 0, sizeof(*grp));
    *result = nullptr;
    // Stays 0 when no source reports an error, so a group that does not exist gives 0 with a null
    // *result.
    int err = 0, rv;
    {
        // The lock covers just the dispatch, where the shared streams are used.
        nss::Lock lock(&g_mtxGr);
        rv = _nsdispatch(result, tab, NSDB_GROUP, pszMethod, g_aDefaults, key..., grp, buf, cb, &err);
    }
    if (rv == NS_SUCCESS)
        return 0;
    *result = nullptr;
    return err;
}

// Shared by getgrnam, getgrgid and getgrent: each call overwrites the group the previous one
// returned.
struct group g_gr;
nss::StaticBuf g_sb;

bool isBlankOrComment(const char *p, const char *pEnd)
{
    while (p < pEnd && (*p == ' ' || *p == '\t'))
        p++;
    return p == pEnd || *p == '#';
}

}  // namespace

extern "C" {

int getgrnam_r(const char *name, struct group *grp, char *buf, size_t cb, struct group **result)
{
    return dispatch(g_aName, "getgrnam_r", grp, buf, cb, result, name);
}

int getgrgid_r(gid_t gid, struct group *grp, char *buf, size_t cb, struct group **result)
{
    return dispatch(g_aId, "getgrgid_r", grp, buf, cb, result, gid);
}

int getgrent_r(struct group *grp, char *buf, size_t cb, struct group **result)
{
    return dispatch(g_aAll, "getgrent_r", grp, buf, cb, result);
}

struct group *_std_getgrnam(const char *name)
{
    return nss::withStatic<struct group>(g_sb, [=](char *b, size_t c, struct group **r) {
        return getgrnam_r(name, &g_gr, b, c, r);
    });
}

struct group *getgrgid(gid_t gid)
{
    return nss::withStatic<struct group>(g_sb, [=](char *b, size_t c, struct group **r) {
        return getgrgid_r(gid, &g_gr, b, c, r);
    });
}

struct group *getgrent(void)
{
    return nss::withStatic<struct group>(g_sb, [](char *b, size_t c, struct group **r) {
        return getgrent_r(&g_gr, b, c, r);
    });
}

// Returns 1 whatever happens, as the dispatch result is dropped; a file that cannot be opened
// shows up in the next lookup.
int setgroupent(int stayopen)
{
    nss::Lock lock(&g_mtxGr);
    _nsdispatch(nullptr, g_aSet, NSDB_GROUP, "setgrent", g_aDefaults, stayopen);
    return 1;
}

void setgrent(void)
{
    setgroupent(0);
}

void endgrent(void)
{
    nss::Lock lock(&g_mtxGr);
    _nsdispatch(nullptr, g_aEnd, NSDB_GROUP, "endgrent", g_aDefaults, 0);
}

// Runs on the shared walk and static group, so it resets any getgrent walk the caller has under
// way.
int getgrouplist(const char *name, gid_t basegid, gid_t *groups, int *ngroups)
{
    int cMax = *ngroups, c = 0, rc = 0;
    if (cMax < 1) {
        *ngroups = 0;
        return -1;
    }
    // The base group fills the first two slots when there is room: of 5 slots, 3 are left for
    // other groups.
    groups[c++] = basegid;
    if (cMax > 1)
        groups[c++] = basegid;
    setgrent();
    while (struct group *grp = getgrent()) {
        // Leaves out the base group and any gid that several lines share.
        bool fHave = false;
        for (int i = 0; i < c && !fHave; i++)
            fHave = groups[i] == grp->gr_gid;
        if (fHave)
            continue;
        for (char **pp = grp->gr_mem; *pp; pp++)
            if (strcmp(*pp, name) == 0) {
                // When the list is full the walk still runs to the end, but only rc changes;
                // *ngroups reports the entries stored, not the number needed.
                if (c < cMax)
                    groups[c++] = grp->gr_gid;
                else
                    rc = -1;
                break;
            }
    }
    endgrent();
    *ngroups = c;
    return rc;
}

int initgroups(const char *name, gid_t basegid)
{
    // Room for the base group twice and 15 more.
    gid_t agid[17];
    int c = 17;
    getgrouplist(name, basegid, agid, &c);
    return setgroups(c, agid);
}

// A first filter on the uncut line. It checks only the fields it needs and leaves full validation
// to __gr_parse_entry.
int __gr_match_entry(const char *line, size_t len, int how, const char *name, gid_t gid)
{
    const char *pEnd = line + len;
    if (isBlankOrComment(line, pEnd))
        return NS_NOTFOUND;
    const char *p1 = static_cast<const char *>(memchr(line, ':', len));
    if (!p1)
        return NS_NOTFOUND;
    // The lengths must agree as well, so "wheel" does not match a group "wheels".
    if (how == nss_lt_name)
        return strlen(name) == size_t(p1 - line) && memcmp(line, name, size_t(p1 - line)) == 0 ? NS_SUCCESS
                                                                                                : NS_NOTFOUND;
    const char *p2 = static_cast<const char *>(memchr(p1 + 1, ':', size_t(pEnd - p1 - 1)));
    if (!p2)
        return NS_NOTFOUND;
    if (how == nss_lt_all)
        return NS_SUCCESS;
    uint32_t u;
    // In "wheel:*:0:root" the number starts at index 8. It must run right up to a colon, so "10x"
    // is no match for 10.
    const char *q = nss::scanId(p2 + 1, pEnd, &u);
    return q && q < pEnd && *q == ':' && u == gid ? NS_SUCCESS : NS_NOTFOUND;
}

// Puts only the member pointers into membuf; the strings stay in line, which must outlive grp.
int __gr_parse_entry(char *line, size_t, struct group *grp, char *membuf, size_t membufsize, int *errnop)
{
    memset(grp, 0, sizeof(*grp));
    // Bytes up to the next multiple of 4: an address ending in 5 gives 3.
    size_t pad = (0 - reinterpret_cast<uintptr_t>(membuf)) & 3;
    if (membufsize <= pad)
        return NS_NOTFOUND;
    size_t cSlots = (membufsize - pad) / sizeof(char *);
    if (!cSlots)
        return NS_NOTFOUND;
    char **ppMem = reinterpret_cast<char **>(membuf + pad);
    char *p = line;
    char *pszName = strsep(&p, ":"), *pszPasswd = strsep(&p, ":"), *pszGid = strsep(&p, ":");
    // p is null when there is no third colon, so a line without a member field is refused. An
    // empty password is accepted, an empty name or gid is not.
    if (!pszName || !*pszName || !pszPasswd || !pszGid || !*pszGid || !p)
        return NS_NOTFOUND;
    uint32_t u;
    const char *pGidEnd = pszGid + strlen(pszGid);
    if (nss::scanId(pszGid, pGidEnd, &u) != pGidEnd)
        return NS_NOTFOUND;
    size_t i = 0;
    while (char *pszMem = strsep(&p, ",")) {
        if (!*pszMem)
            continue;
        // Keeps the last slot for the null: 17 usable bytes give 4 slots, hence 3 members.
        // NS_RETURN stops the lookup, and the caller sees ERANGE.
        if (i + 1 >= cSlots) {
            *errnop = ERANGE;
            return NS_RETURN;
        }
        ppMem[i++] = pszMem;
    }
    ppMem[i] = nullptr;
    // Filled in only now, so a refused line leaves grp zeroed.
    grp->gr_name = pszName;
    grp->gr_passwd = pszPasswd;
    grp->gr_gid = gid_t(u);
    grp->gr_mem = ppMem;
    return NS_SUCCESS;
}

}  // extern "C"
