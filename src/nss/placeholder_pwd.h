// Stands in until the password database lands: the user record as it will
// be, and lookups that find no user.
#pragma once

#include "libc.h"
#include <sys/types.h>

extern "C" {

struct passwd {
    char    *pw_name;
    char    *pw_passwd;
    uid_t    pw_uid;
    gid_t    pw_gid;
    long     pw_change;
    char    *pw_class;
    char    *pw_gecos;
    char    *pw_dir;
    char    *pw_shell;
    long     pw_expire;
    int      pw_fields;
};

struct passwd *getpwnam(const char *pszName);
struct passwd *getpwuid(uid_t uid);

}  // extern "C"
