/* Netgroups from a netgroup file on a drive of this test's own (N:, the
   current drive): the triples of each group in order, nested groups,
   cycles and bad entries with their messages, empty fields, continued and
   over-long lines, membership, rewinding and a missing file. */
#include <fcntl.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "harness.h"

#define NETGROUP "/etc/netgroup"
#define ERRFILE "/etc/netgroup.err"

static char g_szLong[2400];

static void writeFile(void)
{
    static const char s_szHead[] =
        "# self (no,no,no)\n"
        "self (h1,u1,d1) self (h2,u2,d2)\n"
        "pair (hp,up)\n"
        "empty (,,) ( he , ue ,de),(h,u,d x)\n"
        "cont (c1,u,d) \\\n"
        "   (c2,u,d)\n"
        "  outer\t(o,uo,) inner,nosuch\n"
        "inner (i,ui,di) outer\n"
        "bare\n"
        "first (f,f,f)\n"
        "first (second,s,s)\n";
    int fd, i;
    char *p = g_szLong + sprintf(g_szLong, "long (a,b,c)");
    /* A reader of 1023-character lines would make "phantom" a group. */
    for (i = 0; i < 1100; i++)
        *p++ = ' ';
    strcpy(p, "phantom (p,p,p)\n");
    fd = open(NETGROUP, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    write(fd, s_szHead, sizeof(s_szHead) - 1);
    write(fd, g_szLong, strlen(g_szLong));
    close(fd);
}

/* The triples getnetgrent gives after setnetgrent, "-" for "any". */
static void walk(const char *pszGroup, char *psz)
{
    char *apsz[3];
    psz[0] = '\0';
    setnetgrent(pszGroup);
    while (getnetgrent(&apsz[0], &apsz[1], &apsz[2])) {
        int i;
        strcat(psz, "(");
        for (i = 0; i < 3; i++) {
            strcat(psz, apsz[i] ? apsz[i] : "-");
            strcat(psz, i < 2 ? "," : ")");
        }
    }
}

/* Sends stderr to a file until uncapture, which returns what was written
   (the harness reports on stderr too: no checks in between). */
static int g_fdSaved, g_fdErr;

static void capture(void)
{
    g_fdSaved = dup(2);
    g_fdErr = open(ERRFILE, O_RDWR | O_CREAT | O_TRUNC, 0644);
    dup2(g_fdErr, 2);
}

static const char *uncapture(void)
{
    static char s_sz[512];
    ssize_t cb;
    fflush(stderr);
    dup2(g_fdSaved, 2);
    close(g_fdSaved);
    lseek(g_fdErr, 0, SEEK_SET);
    cb = read(g_fdErr, s_sz, sizeof(s_sz) - 1);
    s_sz[cb > 0 ? cb : 0] = '\0';
    close(g_fdErr);
    unlink(ERRFILE);
    return s_sz;
}

static const struct {
    const char *pszGroup, *pszTriples, *pszMessages;
} g_aGroups[] = {
    {"self", "(h2,u2,d2)(h1,u1,d1)", "Cycle in netgroup self\n"},
    {"pair", "(hp,up,-)", "Bad entry (hp,up) in netgroup \"pair\"\n"},
    {"empty", "(h,u,d)(he,ue,de)(-,-,-)", ""},
    {"cont", "(c2,u,d)(c1,u,d)", ""},
    {"outer", "(i,ui,di)(o,uo,-)", "Cycle in netgroup outer\n"},
    {"inner", "(o,uo,-)(i,ui,di)", "Cycle in netgroup inner\n"},
    {"long", "(p,p,p)(a,b,c)", ""},
    {"first", "(f,f,f)", ""},
    {"phantom", "", ""},
    {"bare", "", ""},
    {"nosuch", "", ""},
};
static void groups(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aGroups) / sizeof(g_aGroups[0]); i++) {
        char sz[256];
        const char *pszErr;
        capture();
        walk(g_aGroups[i].pszGroup, sz);
        endnetgrent();
        pszErr = uncapture();
        CHECK_STR(sz, g_aGroups[i].pszTriples);
        CHECK_STR(pszErr, g_aGroups[i].pszMessages);
    }
}

static void membership(void)
{
    static const struct {
        const char *pszGroup, *pszHost, *pszUser, *pszDomain;
        int fIn;
    } s_aCases[] = {
        {"pair", "hp", "up", "anywhere", 1},         /* the missing domain is "any" */
        {"pair", "hp", "other", NULL, 0},
        {"empty", "x", "y", "z", 1},
        {"empty", NULL, "ue", NULL, 1},
        {"self", "h1", "u2", NULL, 0},               /* fields of different triples */
        {"self", "h2", "u2", "d2", 1},
        {"outer", "i", "ui", "di", 1},               /* through the nested group */
        {"outer", NULL, "uo", "any", 1},
        {"outer", "o", "ui", NULL, 0},
        {"cont", "c2", NULL, NULL, 1},
        {"long", "p", "p", "p", 1},
        {"first", "second", NULL, NULL, 0},          /* the group's first line counts */
        {"phantom", NULL, NULL, NULL, 0},
        {"nosuch", NULL, NULL, NULL, 0},
        {"", NULL, NULL, NULL, 0},
        {NULL, NULL, NULL, NULL, 0},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        int fIn;
        capture();
        fIn = innetgr(s_aCases[i].pszGroup, s_aCases[i].pszHost, s_aCases[i].pszUser, s_aCases[i].pszDomain);
        uncapture();
        CHECK_EQ(fIn, s_aCases[i].fIn);
    }
}

/* Membership and rewinding leave a walk where it was. */
static void walks(void)
{
    char *h, *u, *d, sz[256];
    int fIn;
    setnetgrent("cont");
    CHECK(getnetgrent(&h, &u, &d) && strcmp(h, "c2") == 0);
    capture();
    fIn = innetgr("self", "h1", NULL, NULL);
    uncapture();
    CHECK_EQ(fIn, 1);
    setnetgrent(NULL);
    setnetgrent("");
    CHECK(getnetgrent(&h, &u, &d) && strcmp(h, "c1") == 0);
    CHECK_EQ(getnetgrent(&h, &u, &d), 0);
    setnetgrent("cont");                        /* the same group: rewound */
    CHECK(getnetgrent(&h, &u, &d) && strcmp(h, "c2") == 0);
    capture();
    walk("pair", sz);                           /* another group replaces it */
    uncapture();
    CHECK_STR(sz, "(hp,up,-)");
    endnetgrent();
    CHECK_EQ(getnetgrent(&h, &u, &d), 0);
}

int main(void)
{
    char sz[64];
    if (_chdrive('N') != 0 || _getdrive() != 'N')
        return test_skip("no drive N: of the test's own");
    mkdir("/etc", 0755);
    writeFile();
    groups();
    membership();
    walks();

    unlink(NETGROUP);
    walk("self", sz);
    CHECK_STR(sz, "");
    CHECK_EQ(innetgr("self", NULL, NULL, NULL), 0);
    endnetgrent();
    return test_done();
}
