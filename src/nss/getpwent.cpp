// The user lookups: each goes through the name-service switch to the
// "files" and "compat" sources.  The sources keep process-wide state, so
// each dispatch runs under one lock.
#include "nss_private.h"
#include "pw_private.h"
#include <stdint.h>
#include <string.h>

using namespace nsspw;

namespace {

// Answers user lookups by name, by id and in sequence. The _r calls reach lookup, which resets the
// record and dispatches under the lock with the table for that kind of search. The plain calls
// wrap the _r ones with one shared record and buffer, so a later plain call overwrites an earlier
// result. The calls that set or end the walk dispatch directly under the same lock.
constinit _fmutex g_mtxPw = _FMUTEX_INITIALIZER_EX(0, "getpwent.cpp: g_mtxPw");

const ns_src g_aDefaults[] = {{NSSRC_COMPAT, NS_SUCCESS}, {nullptr, 0}};

const ns_dtab g_aSet[] = {
    {NSSRC_FILES, filesSetpwent, nss::methodData(SETPWENT)},
    {NSSRC_COMPAT, compatSetpwent, nss::methodData(SETPWENT)},
    {nullptr, nullptr, nullptr},
};
const ns_dtab g_aEnd[] = {
    {NSSRC_FILES, filesSetpwent, nss::methodData(ENDPWENT)},
    {NSSRC_COMPAT, compatSetpwent, nss::methodData(ENDPWENT)},
    {nullptr, nullptr, nullptr},
};
// The same handler stands in all three lookup tables, so the method data is what tells it the kind
// of search.
const ns_dtab g_aAll[] = {
    {NSSRC_FILES, filesPasswd, nss::methodData(nss_lt_all)},
    {NSSRC_COMPAT, compatPasswd, nss::methodData(nss_lt_all)},
    {nullptr, nullptr, nullptr},
};
const ns_dtab g_aName[] = {
    {NSSRC_FILES, filesPasswd, nss::methodData(nss_lt_name)},
    {NSSRC_COMPAT, compatPasswd, nss::methodData(nss_lt_name)},
    {nullptr, nullptr, nullptr},
};
const ns_dtab g_aId[] = {
    {NSSRC_FILES, filesPasswd, nss::methodData(nss_lt_id)},
    {NSSRC_COMPAT, compatPasswd, nss::methodData(nss_lt_id)},
    {nullptr, nullptr, nullptr},
};

// String fields start out pointing here, so an unfilled one reads as "" rather than null.
char g_szEmpty[1];

void pwdInit(struct passwd *pwd)
{
    memset(pwd, 0, sizeof(*pwd));
    // Zero would be root's id, so an unfilled record carries -1 instead.
    pwd->pw_uid = uid_t(-1);
    pwd->pw_gid = gid_t(-1);
    pwd->pw_name = pwd->pw_passwd = pwd->pw_class = pwd->pw_gecos = pwd->pw_dir = pwd->pw_shell = g_szEmpty;
}

template <typename... Key>
int lookup(const ns_dtab *tab, const char *pszMethod, struct passwd *pwd, char *buf, size_t cb,
           struct passwd **result, Key... key)
{
    pwdInit(pwd);
    *result = nullptr;
    int err = 0;
    int rv;
    {
        nss::Lock lock(&g_mtxPw);
        // The variable arguments run in a fixed order: the key if there is one, then record,
        // buffer, size and error. If err is still 0, a miss returns 0 with a null *result.
        rv = _nsdispatch(result, tab, NSDB_PASSWD, pszMethod, g_aDefaults, key..., pwd, buf, cb, &err);
    }
    if (rv == NS_SUCCESS)
        return 0;
    *result = nullptr;
    return err;
}

struct passwd g_pw;
nss::StaticBuf g_sb;

}  // namespace

extern "C" {

int getpwnam_r(const char *name, struct passwd *pwd, char *buf, size_t cb, struct passwd **result)
{
    return lookup(g_aName, "getpwnam_r", pwd, buf, cb, result, name);
}

int getpwuid_r(uid_t uid, struct passwd *pwd, char *buf, size_t cb, struct passwd **result)
{
    return lookup(g_aId, "getpwuid_r", pwd, buf, cb, result, uid);
}

int getpwent_r(struct passwd *pwd, char *buf, size_t cb, struct passwd **result)
{
    return lookup(g_aAll, "getpwent_r", pwd, buf, cb, result);
}

struct passwd *getpwnam(const char *name)
{
    // On ERANGE with a null result, withStatic doubles the buffer and runs the lambda again.
    return nss::withStatic<struct passwd>(g_sb, [=](char *b, size_t c, struct passwd **r) {
        return getpwnam_r(name, &g_pw, b, c, r);
    });
}

struct passwd *getpwuid(uid_t uid)
{
    return nss::withStatic<struct passwd>(g_sb, [=](char *b, size_t c, struct passwd **r) {
        return getpwuid_r(uid, &g_pw, b, c, r);
    });
}

struct passwd *_std_getpwent(void)
{
    return nss::withStatic<struct passwd>(g_sb, [](char *b, size_t c, struct passwd **r) {
        return getpwent_r(&g_pw, b, c, r);
    });
}

int _std_setpassent(int stayopen)
{
    nss::Lock lock(&g_mtxPw);
    _nsdispatch(nullptr, g_aSet, NSDB_PASSWD, "setpwent", g_aDefaults, stayopen);
    return 1;
}

void _std_setpwent(void)
{
    _std_setpassent(0);
}

void _std_endpwent(void)
{
    nss::Lock lock(&g_mtxPw);
    // The same handlers serve setpwent, so 0 fills the place of its stayopen argument.
    _nsdispatch(nullptr, g_aEnd, NSDB_PASSWD, "endpwent", g_aDefaults, 0);
}

}  // extern "C"
