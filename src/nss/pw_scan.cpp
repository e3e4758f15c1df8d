// __pw_scan: one line of the text password file, split in place at ":",
// with the warnings the password tools show.
#include "nss_private.h"
#include "pw_private.h"
#include <err.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// -1 until the first __pw_scan looks for PW_SCAN_BIG_IDS, then 0 or 1 for the rest of the process.
// Being set is enough, whatever the value.
int g_fBigIds = -1;

// Puts a NUL over the colon and moves *pp past it. After the last field *pp is null and the next
// call returns null, which is how a line with too few fields shows up; an empty field is a valid
// "".
char *field(char **pp)
{
    return strsep(pp, ":");
}

// An id field: false (with the warning given) when it is rejected.
bool scanId(const char *psz, const char *pszName, const char *pszKind, bool fWarn, uint32_t *pu, bool *pfSet)
{
    *pfSet = psz[0] != '\0';
    // An empty id passes on a "+" or "-" line, with *pfSet false so that the caller leaves the id
    // and its flag alone.
    if (!*pfSet) {
        if (pszName[0] == '+' || pszName[0] == '-')
            return true;
        if (fWarn)
            warnx("no %s for user %s", pszKind, pszName);
        return false;
    }
    uint64_t u = 0;
    const char *p = psz;
    bool fOverflow = false;
    for (; *p >= '0' && *p <= '9'; p++) {
        u = u * 10 + uint64_t(*p - '0');
        // The flag sticks because a long run of digits can wrap even 64 bits back to a small
        // value; 4294967296 is the first value refused.
        if (u > 0xffffffffu)
            fOverflow = true;
    }
    if (fOverflow) {
        if (fWarn)
            warnx("%s > max %s value (%lu)", psz, pszKind, 4294967295ul);
        return false;
    }
    if (*p || p == psz) {
        if (fWarn)
            warnx("%s %s is incorrect", psz, pszKind);
        return false;
    }
    *pu = uint32_t(u);
    return true;
}

bool isLoginShell(const char *pszShell)
{
    bool f = false;
    setusershell();
    while (const char *psz = getusershell())
        if ((f = strcmp(psz, pszShell) == 0))
            break;
    endusershell();
    return f;
}

}  // namespace

extern "C" {

// Returns 1 for a good line, 0 for a rejected one. The strings in *pw point into bp, which must
// outlive them and is cut up even when the line is rejected. Without _PWSCAN_MASTER, class, change
// and expire keep what the caller had there.
int __pw_scan(char *bp, struct passwd *pw, int flags)
{
    bool fWarn = flags & _PWSCAN_WARN;
    if (g_fBigIds < 0)
        g_fBigIds = getenv("PW_SCAN_BIG_IDS") != nullptr;
    pw->pw_fields = 0;
    char *p;
    if (!(pw->pw_name = field(&bp)))
        goto corrupt;
    // A bare "+" counts as a name and so does "-bob", but "+bob" does not.
    if (pw->pw_name[0] && !(pw->pw_name[0] == '+' && pw->pw_name[1]))
        pw->pw_fields |= _PWF_NAME;
    if (!(pw->pw_passwd = field(&bp)))
        goto corrupt;
    if (pw->pw_passwd[0])
        pw->pw_fields |= _PWF_PASSWD;

    if (!(p = field(&bp)))
        goto corrupt;
    {
        uint32_t u = 0;
        bool fSet;
        if (!scanId(p, pw->pw_name, "uid", fWarn, &u, &fSet))
            return 0;
        if (fSet) {
            if (strcmp(pw->pw_name, "root") == 0 && u != 0) {
                if (fWarn)
                    warnx("root uid should be 0");
                return 0;
            }
            if (u > 65535 && fWarn && !g_fBigIds)
                warnx("%s > recommended max uid value (%u)", p, 65535u);
            pw->pw_uid = u;
            pw->pw_fields |= _PWF_UID;
        }
    }
    if (!(p = field(&bp)))
        goto corrupt;
    {
        uint32_t u = 0;
        bool fSet;
        if (!scanId(p, pw->pw_name, "gid", fWarn, &u, &fSet))
            return 0;
        if (fSet) {
            if (u > 65535 && fWarn && !g_fBigIds)
                warnx("%s > recommended max gid value (%u)", p, 65535u);
            pw->pw_gid = u;
            pw->pw_fields |= _PWF_GID;
        }
    }
    // Three more fields sit between gid and gecos here, ten in all instead of seven, so a line
    // read with the wrong flag runs short or has fields left over.
    if (flags & _PWSCAN_MASTER) {
        if (!(pw->pw_class = field(&bp)))
            goto corrupt;
        if (pw->pw_class[0])
            pw->pw_fields |= _PWF_CLASS;
        if (!(p = field(&bp)))
            goto corrupt;
        if (p[0])
            pw->pw_fields |= _PWF_CHANGE;
        pw->pw_change = atol(p);
        if (!(p = field(&bp)))
            goto corrupt;
        if (p[0])
            pw->pw_fields |= _PWF_EXPIRE;
        pw->pw_expire = atol(p);
    }
    if (!(pw->pw_gecos = field(&bp)))
        goto corrupt;
    if (pw->pw_gecos[0])
        pw->pw_fields |= _PWF_GECOS;
    if (!(pw->pw_dir = field(&bp)))
        goto corrupt;
    if (pw->pw_dir[0])
        pw->pw_fields |= _PWF_DIR;
    if (!(pw->pw_shell = field(&bp)))
        goto corrupt;
    if (pw->pw_shell[0]) {
        if (fWarn && strcmp(pw->pw_name, "root") == 0 && !isLoginShell(pw->pw_shell))
            warnx("warning, unknown root shell");
        pw->pw_fields |= _PWF_SHELL;
    }
    // strsep leaves bp null after the last field, so a non-null bp means a colon too many.
    if (bp)
        goto corrupt;
    return 1;
corrupt:
    if (fWarn)
        warnx("corrupted entry");
    return 0;
}

// Tests a raw line without changing it; entry needs no NUL, as len bounds the searches.
int __pw_match_entry(const char *entry, size_t len, int how, const char *name, uid_t uid)
{
    const char *pEnd = entry + len;
    const char *pColon = static_cast<const char *>(memchr(entry, ':', len));
    if (!pColon)
        return NS_NOTFOUND;
    if (how == nss_lt_all)
        return NS_SUCCESS;
    // Comparing lengths first keeps "bob" from matching "bobby:".
    if (how == nss_lt_name)
        return strlen(name) == size_t(pColon - entry) && memcmp(entry, name, size_t(pColon - entry)) == 0
                   ? NS_SUCCESS
                   : NS_NOTFOUND;
    const char *p = static_cast<const char *>(memchr(pColon + 1, ':', size_t(pEnd - pColon - 1)));
    if (!p)
        return NS_NOTFOUND;
    uint32_t u;
    const char *q = nss::scanId(p + 1, pEnd, &u);
    return q && q < pEnd && *q == ':' && u == uid ? NS_SUCCESS : NS_NOTFOUND;
}

// Splits entry in place and passes no warning flag, so a bad line is refused silently.
int __pw_parse_entry(char *entry, size_t, struct passwd *pwd, int master, int *)
{
    return __pw_scan(entry, pwd, master ? _PWSCAN_MASTER : 0) ? NS_SUCCESS : NS_NOTFOUND;
}

}  // extern "C"
