/* The name-service switch: which sources a system database lookup asks. */
#ifndef _NSSWITCH_H_
#define _NSSWITCH_H_

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status of a source; the same bits make a source's stop set. */
#define NS_SUCCESS      0x01    /* found */
#define NS_UNAVAIL      0x02    /* source not available or broken */
#define NS_NOTFOUND     0x04    /* source answered: no such entry */
#define NS_TRYAGAIN     0x08    /* source busy */
#define NS_RETURN       0x10    /* stop now (a caller buffer too small) */
#define NS_TERMINATE    (NS_SUCCESS | NS_RETURN)
#define NS_STATUSMASK   0x000000ff

#define NSSRC_FILES     "files"
#define NSSRC_DNS       "dns"
#define NSSRC_NIS       "nis"
#define NSSRC_COMPAT    "compat"

#define NSDB_PASSWD         "passwd"
#define NSDB_PASSWD_COMPAT  "passwd_compat"
#define NSDB_GROUP          "group"
#define NSDB_GROUP_COMPAT   "group_compat"
#define NSDB_NETGROUP       "netgroup"
#define NSDB_SHELLS         "shells"

#define _PATH_NS_CONF   "/@unixroot/etc/nsswitch.conf"

enum nss_lookup_type {
    nss_lt_name = 1,
    nss_lt_id = 2,
    nss_lt_all = 3
};

typedef int (*nss_method)(void *_retval, void *_mdata, va_list _ap);

/* One entry of a caller's dispatch table; the table ends with a null src. */
typedef struct _ns_dtab {
    const char *src;
    nss_method  method;
    void       *mdata;
} ns_dtab;

#define NS_FILES_CB(F, C)   { NSSRC_FILES, F, C },
#define NS_COMPAT_CB(F, C)  { NSSRC_COMPAT, F, C },
#define NS_NULL_CB          { 0, 0, 0 },

/* One source of a database and the statuses at which the search stops. */
typedef struct _ns_src {
    const char *name;
    uint32_t    flags;
} ns_src;

/* One database of the configuration. */
typedef struct _ns_dbt {
    const char *name;
    ns_src     *srclist;
    int         srclistsize;
} ns_dbt;

extern const ns_src __nsdefaultsrc[];

int  _nsdispatch(void *_retval, const ns_dtab _disp_tab[], const char *_database, const char *_method_name,
                 const ns_src _defaults[], ...);
void _nsdbtaddsrc(ns_dbt *_dbt, const ns_src *_src);
void _nsdbtput(const ns_dbt *_dbt);

#ifdef __cplusplus
}
#endif

#endif
