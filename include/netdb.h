/* Network databases: the netgroups of "/etc/netgroup". */
#ifndef _NETDB_H_
#define _NETDB_H_

#ifdef __cplusplus
extern "C" {
#endif

/* Selects the group whose triples getnetgrent then returns one per call, until endnetgrent. */
void setnetgrent(const char *);
int getnetgrent(char **, char **, char **);
void endnetgrent(void);
/* A null host, user or domain matches anything. */
int innetgr(const char *, const char *, const char *, const char *);

#ifdef __cplusplus
}
#endif

#endif
