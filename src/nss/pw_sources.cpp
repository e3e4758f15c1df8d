// The "files" and "compat" sources of the password database: the hashed
// database, read by key ("files") or walked entry by entry honouring the
// "+" and "-" lines of the text file ("compat").
#include "pw_private.h"
#include <db.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace nsspw {

namespace {

// Sizes the key buffer in filesPasswd, one tag byte plus the name, so longer names must be turned
// away before they are copied there.
constexpr size_t kMaxName = 16;

// One per source, so that "files" and "compat" each keep their own open database and place in the
// walk.
struct State {
    DB *db;
    // Number of the last record the walk has passed: 0 before the first, since records count from
    // 1, and -1 once the end was reached, until SETPWENT.
    int keynum;
    int stayopen;
    int version;
};

State g_files = {nullptr, 0, 0, 0}, g_compat = {nullptr, 0, 0, 0};
DB *g_pExclude;

// Converts in both directions, for building keys and for reading fields. On a little-endian host,
// version 4 turns uid 1 into the bytes 00 00 00 01; version 3 keeps host order.
uint32_t toVersion(uint32_t u, int version)
{
    return version == 4 ? __builtin_bswap32(u) : u;
}

// The shadow database for the superuser, else the public one; only
// versions 3 and 4 are understood.
DB *pwdbopen(int *pVersion)
{
    DB *db = nullptr;
    if (geteuid() == 0)
        db = dbopen(_PATH_SMP_DB, O_RDONLY, 0, DB_HASH, nullptr);
    if (!db)
        db = dbopen(_PATH_MP_DB, O_RDONLY, 0, DB_HASH, nullptr);
    if (!db)
        return nullptr;
    static const char s_achVersion[8] = {'\xff', 'V', 'E', 'R', 'S', 'I', 'O', 'N'};
    DBT key = {const_cast<char *>(s_achVersion), sizeof(s_achVersion)}, data;
    int rc = db->get(db, &key, &data, 0);
    // The first byte of the version record decides. A database without that record (rc 1) counts
    // as version 3; a read error or an empty record gives -1 and is refused below.
    int version = rc == 0 && data.size > 0 ? *static_cast<unsigned char *>(data.data) : rc == 1 ? 3 : -1;
    if (version != 3 && version != 4) {
        db->close(db);
        // Set after the close, which could change errno; ensureOpen hands this value to the
        // caller.
        errno = EFTYPE;
        return nullptr;
    }
    *pVersion = version;
    return db;
}

bool ensureOpen(State &st, int *errnop)
{
    if (st.db)
        return true;
    if (!(st.db = pwdbopen(&st.version))) {
        *errnop = errno;
        return false;
    }
    return true;
}

// Only the handle goes. keynum stays, so a walk interrupted by a lookup by name or uid reopens the
// database and carries on where it was.
void closeUnlessStay(State &st)
{
    if (st.db && !st.stayopen) {
        st.db->close(st.db);
        st.db = nullptr;
    }
}

struct Lookup {
    int how;
    const char *pszName;
    uid_t uid;
    struct passwd *pwd;
    char *buf;
    size_t cbBuf;
    int *errnop;
};

// The key comes first and is there only for a lookup by name or uid; the rest follow in a fixed
// order. One va_arg too many or too few would shift all those after it.
Lookup readArgs(void *mdata, va_list ap)
{
    Lookup l = {int(reinterpret_cast<intptr_t>(mdata)), nullptr, 0, nullptr, nullptr, 0, nullptr};
    if (l.how == nss_lt_name)
        l.pszName = va_arg(ap, const char *);
    else if (l.how == nss_lt_id)
        l.uid = va_arg(ap, uid_t);
    l.pwd = va_arg(ap, struct passwd *);
    l.buf = va_arg(ap, char *);
    l.cbBuf = va_arg(ap, size_t);
    l.errnop = va_arg(ap, int *);
    return l;
}

// Whether a record is the one looked for.
bool matches(const DBT &data, const Lookup &l, int version)
{
    const char *p = static_cast<const char *>(data.data), *pEnd = p + data.size;
    const char *pNul = static_cast<const char *>(memchr(p, '\0', data.size));
    if (!pNul)
        return false;
    if (l.how == nss_lt_all)
        return true;
    if (l.how == nss_lt_name)
        return strcmp(p, l.pszName) == 0;
    const char *pPw = pNul + 1;
    const char *pPwEnd = static_cast<const char *>(memchr(pPw, '\0', size_t(pEnd - pPw)));
    // A record starts with name, NUL, password, NUL, then the four bytes of the uid. At least one
    // more byte must follow them.
    if (!pPwEnd || pEnd - (pPwEnd + 1) < 5)
        return false;
    uint32_t u;
    // Copied, because after two strings of varying length the uid can stand at any alignment.
    memcpy(&u, pPwEnd + 1, 4);
    return toVersion(u, version) == l.uid;
}

// The record's fields into *pwd; strings point into buf (its copy).
int parseRecord(char *buf, size_t cb, struct passwd *pwd, int version)
{
    char *p = buf, *pEnd = buf + cb;
    auto str = [&](char *&psz) {
        char *pNul = static_cast<char *>(memchr(p, '\0', size_t(pEnd - p)));
        if (!pNul)
            return false;
        psz = p;
        p = pNul + 1;
        return true;
    };
    auto num = [&](uint32_t &u) {
        if (pEnd - p < 4)
            return false;
        memcpy(&u, p, 4);
        u = toVersion(u, version);
        p += 4;
        return true;
    };
    uint32_t uid, gid, change, expire, fields;
    // The calls run left to right and each moves p on, so their order is the layout of the record.
    // A short record stops the chain with *pwd partly filled.
    if (!str(pwd->pw_name) || !str(pwd->pw_passwd) || !num(uid) || !num(gid) || !num(change) ||
        !str(pwd->pw_class) || !str(pwd->pw_gecos) || !str(pwd->pw_dir) || !str(pwd->pw_shell) || !num(expire) ||
        !num(fields))
        return NS_NOTFOUND;
    pwd->pw_uid = uid;
    pwd->pw_gid = gid;
    pwd->pw_change = time_t(change);
    pwd->pw_expire = time_t(expire);
    pwd->pw_fields = int(fields);
    return NS_SUCCESS;
}

// Copies and parses a matching record; ERANGE when it does not fit.
int deliver(const DBT &data, Lookup &l, int version, void *retval)
{
    // Checked before anything is copied, so buf is untouched when it is too small and the caller
    // can try again with a larger one.
    if (data.size > l.cbBuf) {
        *l.errnop = ERANGE;
        return NS_RETURN;
    }
    memcpy(l.buf, data.data, data.size);
    int rv = parseRecord(l.buf, data.size, l.pwd, version);
    if (rv == NS_SUCCESS) {
        // Replaces the source bits stored in the record and keeps the other field flags. Compat
        // results pass through here too and are marked the same way.
        l.pwd->pw_fields = (l.pwd->pw_fields & ~_PWF_SOURCE) | _PWF_FILES;
        *static_cast<struct passwd **>(retval) = l.pwd;
    }
    return rv;
}

// The key is a tag byte and the number in the database's byte order. NS_NOTFOUND means there is no
// record of that number, which both walks take as the end; a read error is NS_UNAVAIL instead.
int byNumber(State &st, int keynum, DBT *data, int *errnop)
{
    char achKey[5];
    achKey[0] = char(_PW_VERSIONED(_PW_KEYBYNUM, st.version));
    uint32_t u = toVersion(uint32_t(keynum), st.version);
    memcpy(achKey + 1, &u, 4);
    DBT key = {achKey, sizeof(achKey)};
    int rc = st.db->get(st.db, &key, data, 0);
    if (rc < 0) {
        *errnop = errno;
        return NS_UNAVAIL;
    }
    return rc == 0 ? NS_SUCCESS : NS_NOTFOUND;
}

int setOrEnd(State &st, void *mdata)
{
    if (intptr_t(mdata) == SETPWENT) {
        st.keynum = 0;
        // Opened early only when it is to stay open; otherwise, or if this fails, the next lookup
        // opens it through ensureOpen.
        if (st.stayopen && !st.db)
            st.db = pwdbopen(&st.version);
    } else if (st.db) {
        st.db->close(st.db);
        st.db = nullptr;
    }
    return NS_UNAVAIL;
}

bool excluded(const char *pszName)
{
    if (!g_pExclude)
        return false;
    // The key is the name without its NUL, exactly as exclude stores it; the two must agree or no
    // name would be found.
    DBT key = {const_cast<char *>(pszName), strlen(pszName)}, data;
    return g_pExclude->get(g_pExclude, &key, &data, 0) == 0;
}

void exclude(const char *pszName)
{
    // A null file name makes dbopen keep the table in memory. Only the presence of a key matters,
    // so the data is empty and a name added twice does no harm.
    if (!g_pExclude && !(g_pExclude = dbopen(nullptr, O_RDWR, 0600, DB_HASH, nullptr)))
        return;
    DBT key = {const_cast<char *>(pszName), strlen(pszName)}, data = {const_cast<char *>(""), 0};
    g_pExclude->put(g_pExclude, &key, &data, 0);
}

}  // namespace

int filesSetpwent(void *, void *mdata, va_list ap)
{
    int stayopen = va_arg(ap, int);
    // Stored before setOrEnd runs, because that reads it to decide whether to open the database
    // now.
    if (intptr_t(mdata) == SETPWENT)
        g_files.stayopen = stayopen;
    return setOrEnd(g_files, mdata);
}

int compatSetpwent(void *, void *mdata, va_list ap)
{
    int stayopen = va_arg(ap, int);
    if (intptr_t(mdata) == SETPWENT)
        g_compat.stayopen = stayopen;
    return setOrEnd(g_compat, mdata);
}

// A lookup by name or uid is a single keyed read; a walk takes the next numbered record and loops
// only to skip malformed ones.
int filesPasswd(void *retval, void *mdata, va_list ap)
{
    Lookup l = readArgs(mdata, ap);
    State &st = g_files;
    if (l.how == nss_lt_all && st.keynum < 0)
        return NS_NOTFOUND;
    if (!ensureOpen(st, l.errnop))
        return NS_UNAVAIL;
    int rv;
    for (;;) {
        char achKey[1 + kMaxName];
        DBT key = {achKey, 0}, data;
        if (l.how == nss_lt_name) {
            size_t cch = strlen(l.pszName);
            // Leaves through break, not return, so that the database opened above is still closed.
            if (cch > kMaxName) {
                *l.errnop = EINVAL;
                rv = NS_NOTFOUND;
                break;
            }
            achKey[0] = char(_PW_VERSIONED(_PW_KEYBYNAME, st.version));
            memcpy(achKey + 1, l.pszName, cch);
            key.size = 1 + cch;
        } else if (l.how == nss_lt_id) {
            achKey[0] = char(_PW_VERSIONED(_PW_KEYBYUID, st.version));
            uint32_t u = toVersion(l.uid, st.version);
            memcpy(achKey + 1, &u, 4);
            key.size = 5;
        }
        if (l.how == nss_lt_all) {
            // keynum moves on only after a successful read, so a read error leaves the walk in
            // place, while the end parks it at -1.
            rv = byNumber(st, st.keynum + 1, &data, l.errnop);
            if (rv == NS_NOTFOUND)
                st.keynum = -1;
            if (rv != NS_SUCCESS)
                break;
            st.keynum++;
        } else {
            int rc = st.db->get(st.db, &key, &data, 0);
            if (rc != 0) {
                if (rc < 0)
                    *l.errnop = errno;
                rv = rc < 0 ? NS_UNAVAIL : NS_NOTFOUND;
                break;
            }
        }
        if (!matches(data, l, st.version)) {
            if (l.how == nss_lt_all)
                continue;
            rv = NS_NOTFOUND;
            break;
        }
        rv = deliver(data, l, st.version, retval);
        if (rv == NS_RETURN && l.how == nss_lt_all)
            st.keynum--;            // the next call, with a larger buffer, gets this record
        break;
    }
    // Closed only now, since data points into the database's memory until deliver has copied it.
    if (l.how != nss_lt_all)
        closeUnlessStay(st);
    return rv;
}

// The compat source walks the entries in order; "-name" hides a user from
// later entries, "-@group" every user of the netgroup.  A "+" entry ("+",
// "+name", "+@group") names users of other sources, and this library has
// none for them, so it yields nobody.
int compatPasswd(void *retval, void *mdata, va_list ap)
{
    Lookup l = readArgs(mdata, ap);
    State &st = g_compat;
    if (l.how == nss_lt_all && st.keynum < 0)
        return NS_NOTFOUND;
    if (l.how == nss_lt_name && strlen(l.pszName) > kMaxName) {
        *l.errnop = EINVAL;
        return NS_NOTFOUND;
    }
    if (!ensureOpen(st, l.errnop))
        return NS_UNAVAIL;
    // A lookup by name or uid walks from the first record on a local counter, so it meets the "-"
    // lines ahead of the user and leaves a walk in progress undisturbed.
    int keynum = l.how == nss_lt_all ? st.keynum : 0;
    int rv;
    for (;;) {
        DBT data;
        rv = byNumber(st, keynum + 1, &data, l.errnop);
        if (rv != NS_SUCCESS) {
            if (rv == NS_NOTFOUND)
                keynum = -1;
            break;
        }
        keynum++;
        const char *p = static_cast<const char *>(data.data);
        if (!memchr(p, '\0', data.size))
            continue;
        if (p[0] == '+')
            continue;
        if (p[0] == '-') {
            // "-@staff" hides the users of netgroup staff, "-bob" hides bob, and a lone "-" hides
            // nobody.
            if (p[1] == '@')
                netgroupUsers(p + 2, exclude);
            else if (p[1])
                exclude(p + 1);
            continue;
        }
        // The name is checked even in a lookup by uid, so a hidden user cannot be reached by
        // number either.
        if (excluded(p) || !matches(data, l, st.version))
            continue;
        rv = deliver(data, l, st.version, retval);
        // Steps back so that a walk offers this record again when the caller returns with a larger
        // buffer.
        if (rv == NS_RETURN)
            keynum--;
        if (rv == NS_SUCCESS || rv == NS_RETURN)
            break;
    }
    // Only a walk saves its position, and it keeps the database open for the next call.
    if (l.how == nss_lt_all)
        st.keynum = keynum;
    else
        closeUnlessStay(st);
    return rv;
}

}  // namespace nsspw
