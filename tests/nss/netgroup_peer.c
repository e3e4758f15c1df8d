/* Netgroups, built against this library and against the host's, on the
   same netgroup file (etc_peer.sh): each group's triples as a sorted
   set, and membership questions. */
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include "compare.h"

/* Prints one line for each group and one for each membership question and judges nothing itself:
   the text is there to be compared between the two builds. A group's triples are gathered as
   strings, sorted, then printed and freed, so the order in which a library walks a group makes no
   difference to the output. */
static int compareStrings(const void *pv1, const void *pv2)
{
    return strcmp(*(char *const *)pv1, *(char *const *)pv2);
}

static void triples(const char *pszGroup)
{
    char *apszTriple[64], *h, *u, *d;
    unsigned c = 0, i;
    setnetgrent(pszGroup);
    /* The count is tested first, so a full array ends the walk before another triple is fetched. */
    while (c < 64 && getnetgrent(&h, &u, &d)) {
        /* A null field counts as "-", the same text the copies below use. The 5 covers two
           parentheses, two commas and the terminator: "a", "b" and a null domain give "(a,b,-)", 3
           + 5 = 8 bytes. */
        char *psz = malloc(strlen(h ? h : "-") + strlen(u ? u : "-") + strlen(d ? d : "-") + 5);
        strcpy(psz, "(");
        strcat(psz, h ? h : "-");
        strcat(psz, ",");
        strcat(psz, u ? u : "-");
        strcat(psz, ",");
        strcat(psz, d ? d : "-");
        strcat(psz, ")");
        apszTriple[c++] = psz;
    }
    endnetgrent();
    qsort(apszTriple, c, sizeof(apszTriple[0]), compareStrings);
    out_str(pszGroup);
    for (i = 0; i < c; i++) {
        out_str(" ");
        out_str(apszTriple[i]);
        free(apszTriple[i]);
    }
    out_nl();
}

int main(void)
{
    static const char *const s_apszGroups[] = {"hosts", "users", "mixed", "nested", "deep", "loop", "looped",
                                               "spread", "nosuch"};
    static const struct {
        const char *pszGroup, *pszHost, *pszUser, *pszDomain;
    } s_aAsk[] = {
        {"users", NULL, "alice", NULL},
        {"users", "anyhost", "alice", "example"},
        {"users", NULL, "mallory", NULL},
        {"hosts", "web1", NULL, NULL},
        {"hosts", "web1", "anyone", "other"},
        {"hosts", "web3", NULL, NULL},
        {"mixed", "db", "bob", "example"},
        {"mixed", "db", "bob", "elsewhere"},
        {"nested", "web2", NULL, NULL},
        {"nested", NULL, "carol", NULL},
        {"deep", NULL, "alice", NULL},
        {"deep", "db", "erin", NULL},
        {"loop", NULL, "dave", NULL},
        {"looped", NULL, "erin", NULL},
        {"spread", "c", NULL, NULL},
        {"nosuch", NULL, NULL, NULL},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_apszGroups) / sizeof(s_apszGroups[0]); i++)
        triples(s_apszGroups[i]);
    for (i = 0; i < sizeof(s_aAsk) / sizeof(s_aAsk[0]); i++) {
        out_str(s_aAsk[i].pszGroup);
        out_str(" ");
        out_str(s_aAsk[i].pszHost);
        out_str(" ");
        out_str(s_aAsk[i].pszUser);
        out_str(" ");
        out_str(s_aAsk[i].pszDomain);
        out_str(" -> ");
        /* The number itself is printed, not just whether it is zero, so a match must give the same
           value in both builds. */
        out_int(innetgr(s_aAsk[i].pszGroup, s_aAsk[i].pszHost, s_aAsk[i].pszUser, s_aAsk[i].pszDomain));
        out_nl();
    }
    return 0;
}
