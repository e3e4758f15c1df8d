// The user lookups: each goes through the name-service switch to the
// "files" and "compat" sources.  The sources keep process-wide state, so
// each dispatch runs under one lock.
#include "pw_private.h"
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/fmutex.h>

using namespace nsspw;

namespace {

constinit _fmutex g_mtxPw = _FMUTEX_INITIALIZER_EX(0, "getpwent.cpp: g_mtxPw");

class PwLock {
public:
    PwLock() { _fmutex_request(&g_mtxPw, _FMR_IGNINT); }
    ~PwLock() { _fmutex_release(&g_mtxPw); }
    PwLock(const PwLock &) = delete;
    PwLock &operator=(const PwLock &) = delete;
};

const ns_src g_aDefaults[] = {{NSSRC_COMPAT, NS_SUCCESS}, {nullptr, 0}};

void *md(int i)
{
    return reinterpret_cast<void *>(intptr_t(i));
}

const ns_dtab g_aSet[] = {{NSSRC_FILES, filesSetpwent, md(SETPWENT)}, {NSSRC_COMPAT, compatSetpwent, md(SETPWENT)},
                          {nullptr, nullptr, nullptr}};
const ns_dtab g_aEnd[] = {{NSSRC_FILES, filesSetpwent, md(ENDPWENT)}, {NSSRC_COMPAT, compatSetpwent, md(ENDPWENT)},
                          {nullptr, nullptr, nullptr}};
const ns_dtab g_aAll[] = {{NSSRC_FILES, filesPasswd, md(nss_lt_all)}, {NSSRC_COMPAT, compatPasswd, md(nss_lt_all)},
                          {nullptr, nullptr, nullptr}};
const ns_dtab g_aName[] = {{NSSRC_FILES, filesPasswd, md(nss_lt_name)},
                           {NSSRC_COMPAT, compatPasswd, md(nss_lt_name)}, {nullptr, nullptr, nullptr}};
const ns_dtab g_aId[] = {{NSSRC_FILES, filesPasswd, md(nss_lt_id)}, {NSSRC_COMPAT, compatPasswd, md(nss_lt_id)},
                         {nullptr, nullptr, nullptr}};

char g_szEmpty[1];

void pwdInit(struct passwd *pwd)
{
    memset(pwd, 0, sizeof(*pwd));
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
        PwLock lock;
        rv = _nsdispatch(result, tab, NSDB_PASSWD, pszMethod, g_aDefaults, key..., pwd, buf, cb, &err);
    }
    if (rv == NS_SUCCESS)
        return 0;
    *result = nullptr;
    return err;
}

struct passwd g_pw;
char *g_pbBuf;
size_t g_cbBuf;
constexpr size_t kFirstBuf = 1024, kMaxBuf = 1048576;

// The non-reentrant forms: the static record and a buffer doubled as
// needed up to 1 MB.
template <typename Fn>
struct passwd *withStatic(Fn fn)
{
    if (!g_pbBuf) {
        if (!(g_pbBuf = static_cast<char *>(malloc(kFirstBuf))))
            return nullptr;
        g_cbBuf = kFirstBuf;
    }
    struct passwd *res;
    int rc;
    while ((rc = fn(&g_pw, g_pbBuf, g_cbBuf, &res)) == ERANGE && !res) {
        char *pb = g_cbBuf * 2 <= kMaxBuf ? static_cast<char *>(realloc(g_pbBuf, g_cbBuf * 2)) : nullptr;
        if (!pb) {
            free(g_pbBuf);
            g_pbBuf = nullptr;
            g_cbBuf = 0;
            errno = ERANGE;
            return nullptr;
        }
        g_pbBuf = pb;
        g_cbBuf *= 2;
    }
    if (rc)
        errno = rc;
    return rc ? nullptr : res;
}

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
    return withStatic([=](struct passwd *p, char *b, size_t c, struct passwd **r) { return getpwnam_r(name, p, b, c, r); });
}

struct passwd *getpwuid(uid_t uid)
{
    return withStatic([=](struct passwd *p, char *b, size_t c, struct passwd **r) { return getpwuid_r(uid, p, b, c, r); });
}

struct passwd *_std_getpwent(void)
{
    return withStatic([](struct passwd *p, char *b, size_t c, struct passwd **r) { return getpwent_r(p, b, c, r); });
}

int _std_setpassent(int stayopen)
{
    PwLock lock;
    _nsdispatch(nullptr, g_aSet, NSDB_PASSWD, "setpwent", g_aDefaults, stayopen);
    return 1;
}

void _std_setpwent(void)
{
    _std_setpassent(0);
}

void _std_endpwent(void)
{
    PwLock lock;
    _nsdispatch(nullptr, g_aEnd, NSDB_PASSWD, "endpwent", g_aDefaults, 0);
}

}  // extern "C"
