/* The group lookups, built against this library and against the host's
   (served by the NSS wrapper library), on the same group file
   (group_peer.sh): by name, by gid, the walk, and group lists as sets (this
   library stores the base group twice). */
#include <grp.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "compare.h"

static void show(const char *pszAsked, const struct group *gr)
{
    char *const *pp;
    out_str(pszAsked);
    out_str(" ");
    if (!gr) {
        out_str("none");
        out_nl();
        return;
    }
    out_str(gr->gr_name);
    out_str(":");
    out_str(gr->gr_passwd);
    out_str(":");
    out_uint(gr->gr_gid);
    out_str(":");
    for (pp = gr->gr_mem; *pp; pp++) {
        out_str(pp == gr->gr_mem ? "" : ",");
        out_str(*pp);
    }
    out_nl();
}

static int compareGids(const void *pv1, const void *pv2)
{
    gid_t g1 = *(const gid_t *)pv1, g2 = *(const gid_t *)pv2;
    return g1 < g2 ? -1 : g1 > g2;
}

int main(void)
{
    static const char *const s_apszNames[] = {"wheel", "staff", "users", "empty", "big", "dup", "nosuch", ""};
    static const gid_t s_aGids[] = {0, 20, 30, 40, 77, 60, 12345};
    static const struct {
        const char *pszUser;
        gid_t gidBase;
    } s_aLists[] = {{"bob", 20}, {"bob", 500}, {"erin", 30}, {"root", 0}, {"m0399", 100}, {"nobody", 7}};
    struct group *gr;
    unsigned i;
    for (i = 0; i < sizeof(s_apszNames) / sizeof(s_apszNames[0]); i++)
        show(s_apszNames[i], getgrnam(s_apszNames[i]));
    for (i = 0; i < sizeof(s_aGids) / sizeof(s_aGids[0]); i++) {
        out_uint(s_aGids[i]);
        show("", getgrgid(s_aGids[i]));
    }
    setgrent();
    while ((gr = getgrent()) != NULL)
        show("walk", gr);
    endgrent();
    for (i = 0; i < sizeof(s_aLists) / sizeof(s_aLists[0]); i++) {
        gid_t agid[64];
        int c = 64, j;
        out_str(s_aLists[i].pszUser);
        out_str(" ");
        /* On success one library gives 0, the other the count. */
        out_str(getgrouplist(s_aLists[i].pszUser, s_aLists[i].gidBase, agid, &c) < 0 ? "short" : "fits");
        qsort(agid, (size_t)c, sizeof(agid[0]), compareGids);
        for (j = 0; j < c; j++)
            if (j == 0 || agid[j] != agid[j - 1]) {
                out_str(" ");
                out_uint(agid[j]);
            }
        out_nl();
    }
    return 0;
}
