/* The group database. */
#ifndef _GRP_H_
#define _GRP_H_

#include <sys/types.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define _PATH_GROUP     "/@unixroot/etc/group"

/* A plain copy of the structure shares its strings and member list, since these are pointers to
   storage held elsewhere. */
struct group {
    char   *gr_name;
    char   *gr_passwd;
    gid_t   gr_gid;
    char  **gr_mem;     /* member names, null-terminated */
};

struct group *getgrnam(const char *__name) __asm__("_std_getgrnam");
struct group *getgrgid(gid_t __gid);
/* Successive calls step through the database from one shared position, which setgrent rewinds and
   endgrent closes. */
struct group *getgrent(void);
void  setgrent(void);
int   setgroupent(int __stayopen);
void  endgrent(void);
/* The strings of *__grp lie in __buf, so the buffer must outlive the structure; no match is a 0
   return with *__result NULL. */
int   getgrnam_r(const char *__name, struct group *__grp, char *__buf, size_t __size, struct group **__result);
int   getgrgid_r(gid_t __gid, struct group *__grp, char *__buf, size_t __size, struct group **__result);
int   getgrent_r(struct group *__grp, char *__buf, size_t __size, struct group **__result);
/* *__ngroups is the room in __groups on entry and the number of groups found on return. */
int   getgrouplist(const char *__name, gid_t __basegid, gid_t *__groups, int *__ngroups);
int   initgroups(const char *__name, gid_t __basegid);
int   __gr_match_entry(const char *__line, size_t __len, int __how, const char *__name, gid_t __gid);
/* Unlike __gr_match_entry, this takes the line without const, so pass writable text. */
int   __gr_parse_entry(char *__line, size_t __len, struct group *__grp, char *__membuf, size_t __membufsize,
                       int *__errnop);

#ifdef __cplusplus
}
#endif

#endif
