/* The user database. */
#ifndef _PWD_H_
#define _PWD_H_

#include <sys/types.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define _PATH_PWD           "/@unixroot/etc"
#define _PATH_PASSWD        "/@unixroot/etc/passwd"
#define _PATH_MASTERPASSWD  "/@unixroot/etc/master.passwd"
#define _PATH_MP_DB         "/@unixroot/etc/pwd.db"
#define _PATH_SMP_DB        "/@unixroot/etc/spwd.db"

/* Keys of the hashed databases: a tag byte, then the value. */
#define _PW_KEYBYNAME       '1'
#define _PW_KEYBYNUM        '2'
#define _PW_KEYBYUID        '3'
/* Selects the high four bits of a key's tag byte, where _PW_VERSIONED puts the version. With a
   signed char the constant is negative, so compare the masked result and not the constant itself. */
#define _PW_VERSION_MASK    '\xF0'
/* Clears bits 4 and 5 of the tag, then ORs the version into the high half: '1' is 0x31, so version
   4 gives 0x01 | 0x40 = 0x41, while version 3 gives back 0x31, the plain tag. */
#define _PW_VERSIONED(x, v) ((unsigned char)(((x) & 0xCF) | ((v) << 4)))
#define _PW_KEYYPENABLED    "YP_ENABLED"
#define _PW_KEYYPBYNUM      "YP_BYNUM"

#define _PASSWORD_EFMT1     '_'
#define _PASSWORD_LEN       128

/* The strings are pointers only, so copying the record does not copy their text; after getpwnam_r
   or getpwuid_r they stay valid only as long as the caller's buffer. */
struct passwd {
    char    *pw_name;
    char    *pw_passwd;
    uid_t    pw_uid;
    gid_t    pw_gid;
    time_t   pw_change;     /* password change time */
    char    *pw_class;
    char    *pw_gecos;
    char    *pw_dir;
    char    *pw_shell;
    time_t   pw_expire;     /* account expiry */
    int      pw_fields;     /* which fields were set */
};

#define _PWF_NAME       0x001
#define _PWF_PASSWD     0x002
#define _PWF_UID        0x004
#define _PWF_GID        0x008
#define _PWF_CHANGE     0x010
#define _PWF_CLASS      0x020
#define _PWF_GECOS      0x040
#define _PWF_DIR        0x080
#define _PWF_SHELL      0x100
#define _PWF_EXPIRE     0x200
/* A two-bit number, not two flags: mask with this before comparing, since _PWF_HESIOD (0x3000)
   contains the bits of both _PWF_FILES and _PWF_NIS. */
#define _PWF_SOURCE     0x3000
#define _PWF_FILES      0x1000
#define _PWF_NIS        0x2000
#define _PWF_HESIOD     0x3000

#define _PWSCAN_MASTER  0x01
#define _PWSCAN_WARN    0x02

struct passwd *getpwnam(const char *__name);
struct passwd *getpwuid(uid_t __uid);
struct passwd *getpwent(void) __asm__("_std_getpwent");
void  setpwent(void) __asm__("_std_setpwent");
int   setpassent(int __stayopen) __asm__("_std_setpassent");
void  endpwent(void) __asm__("_std_endpwent");
/* A missing user is not an error: the return is 0 and *__result is null, so test both. */
int   getpwnam_r(const char *__name, struct passwd *__pwd, char *__buf, size_t __size, struct passwd **__result);
int   getpwuid_r(uid_t __uid, struct passwd *__pwd, char *__buf, size_t __size, struct passwd **__result);
int   getpwent_r(struct passwd *__pwd, char *__buf, size_t __size, struct passwd **__result);
int   __pw_scan(char *__line, struct passwd *__pw, int __flags);
int   __pw_match_entry(const char *__line, size_t __len, int __how, const char *__name, uid_t __uid);
int   __pw_parse_entry(char *__line, size_t __len, struct passwd *__pw, int __master, int *__errnop);

#ifdef __cplusplus
}
#endif

#endif
