/* The user lookups over hashed password databases of both versions (run
   with the Unix root at a folder of this test's own): keyed lookups and the
   walk through the "files" and "compat" sources, "-name" and "-@netgroup"
   exclusions, "+" and "+@netgroup" entries, small buffers, long names, lookups from several threads, a
   missing database, and "~name" in glob. */
#include <db.h>
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include "harness.h"
#include "conf.h"

#define ETC "/@unixroot/etc"

static const struct User {
    const char *pszName, *pszGecos, *pszDir;
    unsigned uid;
} g_aUsers[] = {
    {"root", "Charlie &", "/root", 0},
    {"alice", "Alice", "/home/alice", 1000},
    {"-bob", "", "", 0},
    {"bob", "Bob", "/home/bob", 1001},
    {"+", "", "", 0},
    {"carol", "Carol with a rather long comment field of sixty bytes.....", ETC, 70000},
    {"-@staff", "", "", 0},
    {"dave", "Dave", "/home/dave", 1002},
    {"+@staff", "", "", 0},
};

/* The netgroup file of the "-@staff" and "+@staff" entries (on drive N:,
   the test's own, which holds its Unix root too); a triple without a user
   excludes nobody. */
static const char g_szNetgroup[] = "staff (h1,,d) team\n"
                                   "team (h2,dave,d)\n";
#define NUSERS (sizeof(g_aUsers) / sizeof(g_aUsers[0]))

static char *putNum(char *p, unsigned u, int version)
{
    int i;
    for (i = 0; i < 4; i++)
        *p++ = (char)(version == 4 ? u >> (24 - 8 * i) : u >> (8 * i));
    return p;
}

static char *putStr(char *p, const char *psz)
{
    size_t cb = strlen(psz) + 1;
    memcpy(p, psz, cb);
    return p + cb;
}

static int writeDb(int version)
{
    DB *db = dbopen(ETC "/pwd.db", O_RDWR | O_CREAT | O_TRUNC, 0644, DB_HASH, NULL);
    unsigned i;
    if (!db)
        return 0;
    if (version == 4) {
        char achKey[8] = {'\xff', 'V', 'E', 'R', 'S', 'I', 'O', 'N'}, chVer = 4;
        DBT k = {achKey, 8}, d = {&chVer, 1};
        db->put(db, &k, &d, 0);
    }
    for (i = 0; i < NUSERS; i++) {
        const struct User *u = &g_aUsers[i];
        char abData[256], abKey[32], *p = abData;
        p = putStr(p, u->pszName);
        p = putStr(p, "*");
        p = putNum(p, u->uid, version);
        p = putNum(p, 100, version);
        p = putNum(p, 0, version);
        p = putStr(p, "");
        p = putStr(p, u->pszGecos);
        p = putStr(p, u->pszDir);
        p = putStr(p, "/bin/sh");
        p = putNum(p, 0, version);
        p = putNum(p, 0x1ff, version);
        DBT d = {abData, (size_t)(p - abData)}, k = {abKey, 0};
        unsigned char tag = version == 4 ? 0x40 : 0x30;
        abKey[0] = (char)(tag | 1);
        memcpy(abKey + 1, u->pszName, strlen(u->pszName));
        k.size = 1 + strlen(u->pszName);
        db->put(db, &k, &d, 0);
        abKey[0] = (char)(tag | 2);
        putNum(abKey + 1, i + 1, version);
        k.size = 5;
        db->put(db, &k, &d, 0);
        if (u->pszName[0] != '+' && u->pszName[0] != '-') {
            abKey[0] = (char)(tag | 3);
            putNum(abKey + 1, u->uid, version);
            db->put(db, &k, &d, 0);
        }
    }
    return db->close(db) == 0;
}

/* The names getpwent gives, joined by spaces. */
static void walk(char *psz)
{
    struct passwd *pw;
    psz[0] = '\0';
    setpwent();
    while ((pw = getpwent()) != NULL) {
        strcat(psz, pw->pw_name);
        strcat(psz, " ");
    }
    endpwent();
}

static void lookups(int version)
{
    static const struct {
        const char *pszConf;
        const char *pszWalk;
        int fBob;           /* bob found by name and uid */
        int fDave;          /* dave, hidden by "-@staff", found by name and uid */
    } s_aCases[] = {
        {"", "root alice carol ", 0, 0},                          /* the default: compat */
        {"passwd: compat\n", "root alice carol ", 0, 0},
        {"passwd: files\n", "root alice -bob bob + carol -@staff dave +@staff ", 1, 1},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        char sz[256];
        struct passwd *pw;
        writeConf(s_aCases[i].pszConf);
        walk(sz);
        CHECK_STR(sz, s_aCases[i].pszWalk);
        pw = getpwnam("alice");
        if (CHECK(pw != NULL)) {
            CHECK_STR(pw->pw_name, "alice");
            CHECK_STR(pw->pw_dir, "/home/alice");
            CHECK_STR(pw->pw_shell, "/bin/sh");
            CHECK_EQ(pw->pw_uid, 1000);
            CHECK_EQ(pw->pw_gid, 100);
            CHECK_EQ(pw->pw_fields & 0x3fff, 0x11ff);
        }
        pw = getpwuid(70000);
        CHECK(pw != NULL && strcmp(pw->pw_name, "carol") == 0);
        CHECK_EQ(getpwnam("bob") != NULL, s_aCases[i].fBob);
        CHECK_EQ(getpwuid(1001) != NULL, s_aCases[i].fBob);
        CHECK_EQ(getpwnam("dave") != NULL, s_aCases[i].fDave);
        CHECK_EQ(getpwuid(1002) != NULL, s_aCases[i].fDave);

        /* Absent: null with errno kept; the reentrant form gives 0 and no result. */
        struct passwd rec, *res = &rec;
        char ab[512];
        errno = 1234;
        CHECK(getpwnam("nobody") == NULL);
        CHECK_EQ(errno, 1234);
        CHECK_EQ(getpwnam_r("nobody", &rec, ab, sizeof(ab), &res), 0);
        CHECK(res == NULL);
        CHECK_EQ(getpwuid_r(4242, &rec, ab, sizeof(ab), &res), 0);
        CHECK(res == NULL);

        /* A buffer too small: ERANGE; the static form grows its own. */
        CHECK_EQ(getpwnam_r("carol", &rec, ab, 10, &res), ERANGE);
        CHECK(res == NULL);
        CHECK_EQ(getpwnam_r("carol", &rec, ab, sizeof(ab), &res), 0);
        CHECK(res == &rec && strncmp(rec.pw_gecos, "Carol", 5) == 0);

        /* A walk that meets a record too large stays on it. */
        struct passwd *p2;
        int rc, c = 0;
        setpwent();
        while ((rc = getpwent_r(&rec, ab, 70, &p2)) == 0 && p2)
            c++;
        CHECK_EQ(rc, ERANGE);
        CHECK_EQ(getpwent_r(&rec, ab, sizeof(ab), &p2), 0);
        CHECK(p2 != NULL && strcmp(p2->pw_name, "carol") == 0);
        endpwent();

        /* Names of 17 characters or more are never found. */
        CHECK_EQ(getpwnam_r("abcdefghijklmnopq", &rec, ab, sizeof(ab), &res), EINVAL);
        CHECK(res == NULL);
    }
}

/* The key of a version-4 database is big-endian, of version 3 little-endian. */
static void keyBytes(int version)
{
    DB *db = dbopen(ETC "/pwd.db", O_RDONLY, 0, DB_HASH, NULL);
    char ab[5] = {version == 4 ? 0x43 : '3', 0, 0, 0, 0};
    DBT k = {ab, 5}, d;
    if (version == 4)
        ab[3] = 0x03, ab[4] = (char)0xe8;
    else
        ab[1] = (char)0xe8, ab[2] = 0x03;
    CHECK(db != NULL);
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    CHECK_STR((char *)d.data, "alice");
    db->close(db);
}

/* Reentrant lookups from several threads at once share the sources' open
   database: each answer must still be the right one. */
#define CTHREADS 4
static unsigned g_cDone, g_acWrong[CTHREADS];

static void looker(void *pv)
{
    unsigned iThread = (unsigned)(uintptr_t)pv, i;
    for (i = 0; i < 400; i++) {
        struct passwd rec, *res;
        char ab[512];
        int fByName = (i + iThread) & 1;
        int rc = fByName ? getpwnam_r("alice", &rec, ab, sizeof(ab), &res)
                         : getpwuid_r(1001, &rec, ab, sizeof(ab), &res);
        if (rc != 0 || res != &rec || strcmp(rec.pw_name, fByName ? "alice" : "bob") != 0)
            g_acWrong[iThread]++;
    }
    __atomic_add_fetch(&g_cDone, 1, __ATOMIC_RELEASE);
}

static void threads(void)
{
    unsigned i;
    writeConf("passwd: files\n");
    for (i = 0; i < CTHREADS; i++)
        CHECK(_beginthread(looker, NULL, 256 * 1024, (void *)(uintptr_t)i) > 0);
    while (__atomic_load_n(&g_cDone, __ATOMIC_ACQUIRE) < CTHREADS)
        DosSleep(1);
    for (i = 0; i < CTHREADS; i++)
        CHECK_EQ(g_acWrong[i], 0);
}

static void tilde(void)
{
    glob_t g;
    writeConf("passwd: files\n");
    CHECK_EQ(glob("~carol/pwd.d?", GLOB_TILDE | GLOB_NOCHECK, NULL, &g), 0);
    if (CHECK_EQ(g.gl_pathc, 1))
        CHECK_STR(g.gl_pathv[0], ETC "/pwd.db");
    globfree(&g);
    CHECK_EQ(glob("~nosuchuser/file", GLOB_TILDE | GLOB_NOCHECK, NULL, &g), 0);
    if (CHECK_EQ(g.gl_pathc, 1))
        CHECK_STR(g.gl_pathv[0], "~nosuchuser/file");
    globfree(&g);
}

int main(void)
{
    int version;
    mkdir(ETC, 0755);
    if (access(ETC, 0))
        return test_skip("no Unix root of the test's own");
    if (_chdrive('N') != 0 || _getdrive() != 'N')
        return test_skip("no drive N: of the test's own");
    int fd = open("/etc/netgroup", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    write(fd, g_szNetgroup, sizeof(g_szNetgroup) - 1);
    close(fd);
    for (version = 3; version <= 4; version++) {
        if (!CHECK(writeDb(version)))
            continue;
        keyBytes(version);
        lookups(version);
    }
    threads();
    tilde();

    /* Without a database the sources are unavailable: ENOENT. */
    unlink(ETC "/pwd.db");
    struct passwd rec, *res;
    char ab[256];
    CHECK_EQ(getpwnam_r("alice", &rec, ab, sizeof(ab), &res), ENOENT);
    CHECK(res == NULL);
    errno = 0;
    CHECK(getpwnam("alice") == NULL);
    CHECK_EQ(errno, ENOENT);
    unlink(ETC "/nsswitch.conf");
    return test_done();
}
