/* The group lookups over a group file of this test's own Unix root: by name
   and gid, the walk under the files and compat sources, lines longer than
   any buffer, buffers one byte too small, group lists, the stay-open flag
   and a missing file; and the line parser from a table. */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <nsswitch.h>
#include <unistd.h>
#include <utime.h>
#include "harness.h"
#include "conf.h"

/* Writes a group file and a source configuration, calls the group functions and compares names,
   gids, members and return codes. The file must be written before any lookup, and the
   configuration decides whether lines starting with a plus count as groups, so the walks rewrite
   it and put the empty one back for the checks that follow. The line parser and matcher are then
   called directly on strings, without the file. The file is deleted last, because the final check
   needs it gone. */
#define ETC "/@unixroot/etc"

static char g_szBig[6000];

static void writeFiles(void)
{
    char *p = g_szBig;
    int i, fd;
    p += sprintf(p, "big:*:40:");
    /* Each name takes 6 bytes, so the line has 9 + 4800 + 3 = 4812 characters and fits g_szBig.
       With bob it has 801 members. */
    for (i = 0; i < 800; i++)
        p += sprintf(p, "m%04d,", i);
    strcpy(p, "bob\n");
    /* The odd lines are there for a reason: wheel has an empty member, three shares gid 10 with
       ten but lacks the last field, and the plus lines are treated differently by the two sources. */
    static const char s_szHead[] =
        "# the groups\n"
        "wheel:*:0:root,,bob\n"
        "staff:*:20:alice,bob,erin\n"
        "users:*:30:bob,erin\n"
        "three:*:10\n"
        "ten:*:10:carol\n"
        "   \n"
        "+\n"
        "+:\n"
        "+extra:*:99:bob\n"
        "empty:*:60:\n";
    fd = open(ETC "/group", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    write(fd, s_szHead, sizeof(s_szHead) - 1);
    write(fd, g_szBig, strlen(g_szBig));
    write(fd, "tail:*:50:dave\n", 15);
    close(fd);
}

/* Joins the member names, each followed by a blank. There is no length check: big would need 4805
   bytes, so its members are counted instead. */
static void members(struct group *gr, char *psz)
{
    char **pp;
    psz[0] = '\0';
    for (pp = gr->gr_mem; *pp; pp++) {
        strcat(psz, *pp);
        strcat(psz, " ");
    }
}

static void lookups(void)
{
    char sz[256];
    struct group *gr = getgrnam("wheel");
    if (CHECK(gr != NULL)) {
        CHECK_EQ(gr->gr_gid, 0);
        CHECK_STR(gr->gr_passwd, "*");
        members(gr, sz);
        CHECK_STR(sz, "root bob ");
    }
    /* By gid only where the gid field is followed by ':'. */
    gr = getgrgid(10);
    CHECK(gr != NULL && strcmp(gr->gr_name, "ten") == 0);
    /* A line longer than any fixed buffer is one group, and the next line is read as its own. */
    gr = getgrnam("big");
    if (CHECK(gr != NULL)) {
        int c = 0;
        while (gr->gr_mem[c])
            c++;
        CHECK_EQ(c, 801);
        CHECK_STR(gr->gr_mem[800], "bob");
    }
    gr = getgrnam("tail");
    CHECK(gr != NULL && strcmp(gr->gr_mem[0], "dave") == 0 && gr->gr_mem[1] == NULL);
    /* An arbitrary value that must survive: a group that is not found is no error and leaves errno
       alone. */
    errno = 555;
    CHECK(getgrnam("nosuch") == NULL);
    CHECK_EQ(errno, 555);

    /* The line, its NUL, alignment and one pointer must fit: len + 7 is one byte short. */
    static union {
        char ab[64];
        /* Aligns the buffer for a pointer, so that the exact sizes below do not depend on where it
           lies. */
        void *pv;
    } s_u;
    struct group rec, *res;
    /* This is 11. With 4-byte pointers, 11 + 1 for the NUL + 3 for alignment at worst + 4 for the
       closing NULL makes 19, so 18 is refused. */
    size_t cch = strlen("empty:*:60:");
    CHECK_EQ(getgrnam_r("empty", &rec, s_u.ab, cch + 7, &res), ERANGE);
    CHECK(res == NULL);
    CHECK_EQ(getgrnam_r("empty", &rec, s_u.ab, cch + 8, &res), 0);
    CHECK(res == &rec && rec.gr_mem[0] == NULL && rec.gr_gid == 60);
    /* Members that do not fit. */
    CHECK_EQ(getgrnam_r("staff", &rec, s_u.ab, 40, &res), ERANGE);
    /* The line has 25 characters. With its NUL and padding that is 28, and three members and the
       closing NULL add 16: 44 bytes, too many for 40 but not for 64. */
    CHECK_EQ(getgrnam_r("staff", &rec, s_u.ab, 64, &res), 0);
}

static void walk(char *psz)
{
    struct group *gr;
    psz[0] = '\0';
    setgrent();
    while ((gr = getgrent()) != NULL) {
        strcat(psz, gr->gr_name);
        strcat(psz, " ");
    }
    endgrent();
}

static void walks(void)
{
    char sz[256];
    writeConf("");
    walk(sz);
    CHECK_STR(sz, "wheel staff users ten empty big tail ");
    /* Now +extra is a group like any other. The bare plus lines still lack fields, and three stays
       out under both sources. */
    writeConf("group: files\n");
    walk(sz);
    CHECK_STR(sz, "wheel staff users ten +extra empty big tail ");

    /* A walk with a buffer too small for a group returns it on the next call. */
    struct group rec, *res;
    /* Enough for big with 4-byte pointers: 4816 bytes for the padded line and 3208 for 802
       pointers, 8024 in all. */
    static char s_ab[8192];
    int rc;
    setgrent();
    while ((rc = getgrent_r(&rec, s_ab, 100, &res)) == 0 && res)
        ;
    CHECK_EQ(rc, ERANGE);
    CHECK_EQ(getgrent_r(&rec, s_ab, sizeof(s_ab), &res), 0);
    CHECK(res != NULL && strcmp(rec.gr_name, "big") == 0);
    endgrent();
    writeConf("");
}

static void groupLists(void)
{
    /* The base gid comes first and is stored twice. A group with that same gid is not added again,
       so erin gets 20, 20, 30. When the array is too small the result is -1 and the count is what
       was stored. */
    static const struct {
        const char *pszUser;
        gid_t base;
        int cMax, rc, c;
        gid_t a[4];
    } s_a[] = {
        {"erin", 20, 4, 0, 3, {20, 20, 30}},
        {"erin", 20, 2, -1, 2, {20, 20}},
        {"erin", 20, 1, -1, 1, {20}},
        {"bob", 7, 4, -1, 4, {7, 7, 0, 20}},
        {"nobody", 5, 4, 0, 2, {5, 5}},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        gid_t a[4] = {99, 99, 99, 99};
        int c = s_a[i].cMax, j;
        CHECK_EQ(getgrouplist(s_a[i].pszUser, s_a[i].base, a, &c), s_a[i].rc);
        if (CHECK_EQ(c, s_a[i].c))
            for (j = 0; j < c; j++)
                CHECK_EQ(a[j], s_a[i].a[j]);
    }
}

/* With the stay-open flag the file stays open between lookups. */
static void stayOpen(void)
{
    /* dup returns the lowest free descriptor, so this notes the number that the next file opened
       will get. */
    int fd0 = dup(0), fd1, fd2;
    close(fd0);
    setgroupent(1);
    CHECK(getgrnam("wheel") != NULL);
    CHECK(getgrnam("staff") != NULL);
    fd1 = dup(0);
    close(fd1);
    /* The number is still taken, so the group file was not closed after the lookups. */
    CHECK(fd1 != fd0);
    endgrent();
    fd2 = dup(0);
    close(fd2);
    CHECK_EQ(fd2, fd0);
}

static void parser(void)
{
    /* The gid may go up to 4294967295, and one more is refused. An empty password or member list
       is fine, but an empty name or gid is not, nor is a missing colon after the gid. */
    static const struct {
        const char *pszLine;
        int rv;
        const char *pszMembers;
    } s_a[] = {
        {"wheel:*:0:root,,bob", NS_SUCCESS, "root bob "},
        {"g::7:", NS_SUCCESS, ""},
        {"g:x:4294967295:a", NS_SUCCESS, "a "},
        {"g:x:4294967296:a", NS_NOTFOUND, ""},
        {"g:x:12a:", NS_NOTFOUND, ""},
        {":x:1:", NS_NOTFOUND, ""},
        {"g:x::a", NS_NOTFOUND, ""},
        {"g:x:1", NS_NOTFOUND, ""},
        {"g", NS_NOTFOUND, ""},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        static void *s_apv[16];
        char szLine[64], sz[64];
        struct group gr;
        int err = 0;
        /* The parser gets a writable copy, since string literals must not be changed. */
        strcpy(szLine, s_a[i].pszLine);
        int rv = __gr_parse_entry(szLine, strlen(szLine), &gr, (char *)s_apv, sizeof(s_apv), &err);
        CHECK_EQ(rv, s_a[i].rv);
        if (rv == NS_SUCCESS) {
            members(&gr, sz);
            CHECK_STR(sz, s_a[i].pszMembers);
        }
    }
    /* The matcher is looser than the parser: by name, a line without its last field matches, and
       for a walk two colons are enough. Only a search by gid needs the colon after the gid. Names
       must match whole, so thre does not find three. */
    static const struct {
        const char *pszLine;
        int how;
        const char *pszName;
        gid_t gid;
        int rv;
    } s_aMatch[] = {
        {"ten:*:10:carol", nss_lt_id, NULL, 10, NS_SUCCESS},
        {"three:*:10", nss_lt_id, NULL, 10, NS_NOTFOUND},
        {"three:*:10", nss_lt_name, "three", 0, NS_SUCCESS},
        {"three:*:10", nss_lt_name, "thre", 0, NS_NOTFOUND},
        {"three:*", nss_lt_all, NULL, 0, NS_NOTFOUND},
        {"  # x:y:1:", nss_lt_all, NULL, 0, NS_NOTFOUND},
        {"", nss_lt_all, NULL, 0, NS_NOTFOUND},
        {"x:y:", nss_lt_all, NULL, 0, NS_SUCCESS},
    };
    for (i = 0; i < sizeof(s_aMatch) / sizeof(s_aMatch[0]); i++)
        CHECK_EQ(__gr_match_entry(s_aMatch[i].pszLine, strlen(s_aMatch[i].pszLine), s_aMatch[i].how,
                                  s_aMatch[i].pszName, s_aMatch[i].gid),
                 s_aMatch[i].rv);
}

int main(void)
{
    mkdir(ETC, 0755);
    /* The result of mkdir is not used, since the directory may exist already; this test decides. */
    if (access(ETC, 0))
        return test_skip("no Unix root of the test's own");
    writeFiles();
    writeConf("");
    lookups();
    walks();
    groupLists();
    stayOpen();
    parser();

    unlink(ETC "/group");
    struct group rec, *res;
    char ab[256];
    /* A missing file, unlike a missing group, is reported as an error. */
    CHECK_EQ(getgrnam_r("wheel", &rec, ab, sizeof(ab), &res), ENOENT);
    CHECK(res == NULL);
    unlink(ETC "/nsswitch.conf");
    return test_done();
}
