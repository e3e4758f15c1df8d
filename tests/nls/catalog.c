/* catopen, catgets and catclose on catalogues written here: lookups with gaps in the set and message numbers, records marked invalid, the NLSPATH templates and the locale's parts, the errors of catopen, and damaged or crafted files refused with EFTYPE or answered with the default text. */
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <nl_types.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "harness.h"

/* Builds message catalogues byte by byte in one memory image, writes them to disk and checks what
   the message functions make of them. A build fills the image and sets its length, save writes
   that many bytes to a path, and tables of rows then say what each call must return. The image is
   shared, so it holds only the latest build: the search check builds once and saves the same bytes
   under many paths, while each damage case rebuilds before it spoils anything. Lookups come first,
   then bad arguments, the path search and the damaged files. */
#define DIR "nls_cat"

/* ---- A small catalogue writer ------------------------------------------- */
struct wmsg {
    int id;
    const char *psz;            /* NULL: a record marked invalid */
};
struct wset {
    int id;                     /* 0: a record marked invalid */
    /* An id of 0 ends the list, so a set that fills all eight places needs no end mark. */
    struct wmsg aMsgs[8];
};

/* The file image. build does not check for room, so new tables must stay within this size, and
   within eight sets for the two offset arrays below. */
static unsigned char g_ab[16384];
/* Bytes of the image that save writes. The damage cases lower it to cut a file short. */
static size_t g_cb;

/* Stores the low byte first whatever the machine's own order: 1000, which is 0x3e8, becomes e8 03
   00 00. The offset needs no alignment. */
static void put32(size_t off, unsigned u)
{
    g_ab[off] = (unsigned char)u, g_ab[off + 1] = (unsigned char)(u >> 8);
    g_ab[off + 2] = (unsigned char)(u >> 16), g_ab[off + 3] = (unsigned char)(u >> 24);
}

static void put64(size_t off, unsigned long long u)
{
    put32(off, (unsigned)u);
    put32(off + 4, (unsigned)(u >> 32));
}

/* Offsets of what the damage cases change. */
static size_t s_aoffSet[8], s_aoffFirstMsg[8];

/* Header, then each set: its record, its message records, its strings. */
static void build(const struct wset *paSets, unsigned cSets)
{
    /* The image is reused, and some bytes, such as 12 to 19 of the header, are not set below, so
       what an earlier build left there must go. */
    memset(g_ab, 0, sizeof(g_ab));
    memcpy(g_ab, "*nazgul*", 8);
    put32(8, 1);
    unsigned cValid = 0;
    size_t off = 32;
    put64(24, off);
    for (unsigned i = 0; i < cSets; i++) {
        const struct wset *p = &paSets[i];
        size_t offSet = off;
        s_aoffSet[i] = offSet;
        off += 40;
        unsigned cMsgs = 0, cValidMsgs = 0;
        /* All records are counted for the layout, but only those with text for the set's own
           count. Set 2 of the lookup catalogue has five records and a count of 4, because message
           5 is marked invalid. */
        while (cMsgs < 8 && p->aMsgs[cMsgs].id)
            cValidMsgs += p->aMsgs[cMsgs++].psz != NULL;
        size_t offMsgs = off;
        s_aoffFirstMsg[i] = offMsgs;
        off += 16 * cMsgs;
        size_t offData = off, offText = 0;
        for (unsigned k = 0; k < cMsgs; k++) {
            const char *psz = p->aMsgs[k].psz;
            put32(offMsgs + 16 * k, (unsigned)p->aMsgs[k].id);
            /* The position counts from the start of this set's strings, not from the start of the
               file. In set 2 the messages get 0, 8, 17, 17 and 26: the invalid message 5 adds no
               text, so message 9 shares its position. */
            put64(offMsgs + 16 * k + 4, offText);
            put32(offMsgs + 16 * k + 12, psz == NULL);
            if (psz) {
                strcpy((char *)g_ab + offData + offText, psz);
                offText += strlen(psz) + 1;
            }
        }
        /* A set without any text still gets one NUL, so its string area is never empty. */
        if (!offText)
            g_ab[offData + offText++] = 0;
        off = offData + offText;
        put32(offSet, (unsigned)p->id);
        put64(offSet + 12, offMsgs);
        put64(offSet + 20, offData);
        put32(offSet + 28, (unsigned)offText);
        put32(offSet + 32, cValidMsgs);
        put32(offSet + 36, p->id == 0);
        cValid += p->id != 0;
        /* The last set is linked too, to the end of the file, where no record stands. Only the
           count in the header tells a reader where to stop. */
        put64(offSet + 4, off);     /* the next set follows */
    }
    /* Counts valid sets only: the lookup catalogue has six records and a count of 5. */
    put32(20, cValid);
    g_cb = off;
}

static void save(const char *pszPath)
{
    /* O_BINARY keeps a byte of value 10 from being written as two, which would shift every offset
       after it. */
    int fd = open(pszPath, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
    CHECK(fd >= 0);
    CHECK_EQ(write(fd, g_ab, g_cb), (long)g_cb);
    close(fd);
}

static const struct wset s_aSets[] = {
    {1, {{1, "one.one"}, {2, "one.two"}, {3, "one.three"}}},
    {0, {{1, "never"}}},                                   /* invalid: skipped, not counted */
    {2, {{1, "two.one"}, {4, "two.four"}, {5, NULL}, {9, "two.nine"}, {40, "two.forty"}}},
    {5, {{2, "five.two"}}},
    {9, {{1, "nine.one"}, {100, "nine.hundred"}, {101, "nine.hundred-one"}}},
    {1000, {{7, "thousand.seven"}}},
};

static const struct {
    /* Set 2 holds 1, 4, 5, 9 and 40, so an id is not its record's index. The rows ask for ids
       between, below and above those present, and for set 0, which must not find the record marked
       invalid under that id. */
    int setId, msgId;
    const char *pszWant;        /* NULL: the default */
} s_aLookups[] = {
    {1, 1, "one.one"}, {1, 2, "one.two"}, {1, 3, "one.three"}, {1, 4, NULL},
    {2, 1, "two.one"}, {2, 4, "two.four"}, {2, 9, "two.nine"}, {2, 40, "two.forty"},
    {2, 5, NULL}, {2, 2, NULL}, {2, 41, NULL}, {2, 39, NULL},
    {5, 2, "five.two"}, {9, 1, "nine.one"}, {9, 100, "nine.hundred"}, {9, 101, "nine.hundred-one"},
    {9, 50, NULL}, {1000, 7, "thousand.seven"},
    {3, 1, NULL}, {4, 1, NULL}, {6, 1, NULL}, {999, 7, NULL}, {1001, 1, NULL},
    {0, 1, NULL}, {1, 0, NULL}, {-1, 1, NULL}, {1, -1, NULL},
};

static void check_lookups(nl_catd cat)
{
    for (unsigned i = 0; i < sizeof(s_aLookups) / sizeof(s_aLookups[0]); i++) {
        const char *pszDefault = "default";
        /* A miss is judged by address, not by text: catgets must hand back the very pointer it was
           given. */
        const char *psz = catgets(cat, s_aLookups[i].setId, s_aLookups[i].msgId, pszDefault);
        if (s_aLookups[i].pszWant)
            CHECK_STR(psz, s_aLookups[i].pszWant);
        else
            CHECK(psz == pszDefault);
    }
}

/* ---- NLSPATH and the locale ------------------------------------------------- */
static const struct {
    /* The template and the value of LANG for one row. In the second row %l, %t and %c take the
       locale apart without its modifier, %% gives one percent sign and the unknown %x stays as it
       is. */
    const char *pszNlsPath, *pszLang;
    int iType;
    const char *pszFile;        /* where the catalogue is; NULL: not found */
    int iErr;
} s_aSearch[] = {
    {DIR "/%L/%N.cat", "de_DE.ISO8859-1@euro", 0, DIR "/de_DE.ISO8859-1@euro/prog.cat", 0},
    {DIR "/%l-%t-%c-%%-%x/%N", "de_DE.ISO8859-1@euro", 0, DIR "/de-DE-ISO8859-1-%-%x/prog", 0},
    {DIR "/%l.%c", "ja.SJIS", 0, DIR "/ja.SJIS", 0},
    {DIR "/nothere/%N;" DIR "/%L/%N", "fr_FR", 0, DIR "/fr_FR/prog", 0},
    /* an empty entry is the name itself, in the current directory */
    {"", "de_DE", 0, "prog", 0},
    {DIR "/x/%N;;" DIR "/%L/%N", "de_DE", 0, "prog", 0},
    /* names that could leave the directory, or too long, are "C" */
    {DIR "/%L/%N", "../..", 0, DIR "/C/prog", 0},
    {DIR "/%L/%N", "..", 0, DIR "/C/prog", 0},
    {DIR "/%L/%N", "", 0, DIR "/C/prog", 0},
    {DIR "/%L/%N", "abcdefghijklmnopqrstuvwxyz_ABCDEF", 0, DIR "/C/prog", 0},
    /* type 1 takes the locale of LC_MESSAGES */
    {DIR "/%L/%N", "xx_XX", NL_CAT_LOCALE, DIR "/de_DE.UTF-8/prog", 0},
    {DIR "/%L/%N", "de_DE", 0, NULL, ENOENT},
    {DIR "/%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N%N",
     "de_DE", 0, NULL, ENAMETOOLONG},
};

/* Makes each directory on the way by ending the string at one slash after another. The last part
   is the file and is not made. Failures are ignored, since most rows share directories that exist
   already. The path must fit in 300 bytes. */
static void mkdirs(const char *pszFile)
{
    char sz[300];
    strcpy(sz, pszFile);
    for (char *pch = sz; (pch = strchr(pch, '/')) != NULL; pch++) {
        *pch = '\0';
        mkdir(sz, 0755);
        *pch = '/';
    }
}

static void check_search(void)
{
    static const struct wset s_aOne[] = {{1, {{1, "found"}}}};
    build(s_aOne, 1);
    /* Differs from the xx_XX that LANG holds in the NL_CAT_LOCALE row, so that row shows which of
       the two was used. */
    CHECK(setlocale(LC_MESSAGES, "de_DE.UTF-8") != NULL);
    for (unsigned i = 0; i < sizeof(s_aSearch) / sizeof(s_aSearch[0]); i++) {
        if (s_aSearch[i].pszFile) {
            mkdirs(s_aSearch[i].pszFile);
            save(s_aSearch[i].pszFile);
        }
        setenv("NLSPATH", s_aSearch[i].pszNlsPath, 1);
        setenv("LANG", s_aSearch[i].pszLang, 1);
        errno = 0;
        nl_catd cat = catopen("prog", s_aSearch[i].iType);
        if (!s_aSearch[i].pszFile) {
            CHECK(cat == (nl_catd)-1);
            CHECK_EQ(errno, s_aSearch[i].iErr);
            continue;
        }
        CHECK(cat != (nl_catd)-1);
        if (cat == (nl_catd)-1)
            continue;
        CHECK_STR(catgets(cat, 1, 1, "x"), "found");
        CHECK_EQ(catclose(cat), 0);
        /* gone again, so that the next row cannot find it */
        CHECK_EQ(unlink(s_aSearch[i].pszFile), 0);
    }
    unsetenv("NLSPATH");
    unsetenv("LANG");
}

/* ---- Damaged files ------------------------------------------------------------ */
enum damage { D_MAGIC, D_SHORT, D_VERSION, D_NO_SETS, D_MANY_SETS, D_LOOP, D_FIRST_SET, D_SET_CUT,
              D_DATA_OFFSET, D_DATA_LEN, D_NO_NUL, D_MSG_POS, D_MSG_MANY, D_MSG_CUT, D_NONE };

static const struct {
    enum damage d;
    /* Faults in the header or the chain of sets must show when the file is opened; faults inside a
       set only when that set is used. */
    int fOpens;                 /* else EFTYPE */
    int fSet1;                  /* set 1's messages still found */
} s_aDamage[] = {
    {D_NONE, 1, 1},
    {D_MAGIC, 0, 0}, {D_SHORT, 0, 0}, {D_VERSION, 0, 0}, {D_NO_SETS, 0, 0}, {D_MANY_SETS, 0, 0},
    {D_LOOP, 0, 0}, {D_FIRST_SET, 0, 0}, {D_SET_CUT, 0, 0},
    /* a bad set is answered with the default, and stays so */
    {D_DATA_OFFSET, 1, 0}, {D_DATA_LEN, 1, 0}, {D_NO_NUL, 1, 0}, {D_MSG_POS, 1, 0}, {D_MSG_MANY, 1, 0},
    {D_MSG_CUT, 1, 0},
};

static void damage(enum damage d)
{
    /* set 1 first, then 2: the damage hits set 1 */
    static const struct wset s_a[] = {
        {1, {{1, "one.one"}, {2, "one.two"}}},
        {2, {{1, "two.one"}}},
    };
    /* Set 1 has its record at 32, its message records at 72 and its strings at 104. Set 2 starts
       at 120, and the file ends at 184. */
    build(s_a, 2);
    size_t offSet1 = s_aoffSet[0];
    switch (d) {
    case D_MAGIC: g_ab[1] = 'N'; break;
    /* Shorter than the 32 bytes of the header. */
    case D_SHORT: g_cb = 20; break;
    case D_VERSION: put32(8, 2); break;
    case D_NO_SETS: put32(20, 0); break;
    case D_MANY_SETS: put32(20, 0x7fffffff); break;
    /* The header still promises two valid sets, so a reader that only follows links and counts
       valid ones would never finish. */
    case D_LOOP:
        /* set 1 marked invalid and linked to itself */
        put32(offSet1 + 36, 1);
        put64(offSet1 + 4, offSet1);
        break;
    /* The low 32 bits are zero, so an offset cut to 32 bits would point at the start of the file. */
    case D_FIRST_SET: put64(24, 0x100000000ull); break;
    /* Leaves 52 bytes, while the record of set 1 runs to 72. */
    case D_SET_CUT: g_cb = offSet1 + 20; break;
    case D_DATA_OFFSET: put64(offSet1 + 20, 0x7fffffffffffull); break;
    /* In 32 bits, 104 + 0xffffffff wraps to 103 and would seem to lie within the file. */
    case D_DATA_LEN: put32(offSet1 + 28, 0xffffffffu); break;
    case D_NO_NUL: {
        /* the string area ends without its NUL */
        unsigned long long offData = 0;
        for (int k = 7; k >= 0; k--)
            offData = offData << 8 | g_ab[offSet1 + 20 + k];
        /* One byte is enough, because this set's strings take 16 bytes. */
        unsigned cbData = g_ab[offSet1 + 28];
        g_ab[offData + cbData - 1] = 'x';
        break;
    }
    /* Hits the second message, the one check_damage asks for; the string area has only 16 bytes. */
    case D_MSG_POS: put64(s_aoffFirstMsg[0] + 16 + 4, 5000); break;
    /* At 16 bytes a record this makes 2 to the power 32, which is 0 in 32 bits. */
    case D_MSG_MANY: put32(offSet1 + 32, 0x10000000); break;
    /* The first record would start at 176 and end at 192, past the end at 184. */
    case D_MSG_CUT: put64(offSet1 + 12, g_cb - 8); break;
    default: break;
    }
}

static void check_damage(void)
{
    for (unsigned i = 0; i < sizeof(s_aDamage) / sizeof(s_aDamage[0]); i++) {
        damage(s_aDamage[i].d);
        save(DIR "/damaged.cat");
        errno = 0;
        nl_catd cat = catopen(DIR "/damaged.cat", 0);
        if (!s_aDamage[i].fOpens) {
            CHECK(cat == (nl_catd)-1);
            CHECK_EQ(errno, EFTYPE);
            continue;
        }
        CHECK(cat != (nl_catd)-1);
        if (cat == (nl_catd)-1)
            continue;
        /* The second round asks again after set 1 has failed once. Set 2 must answer in both, so
           one bad set does not spoil its neighbour. */
        for (int iTry = 0; iTry < 2; iTry++) {
            CHECK_STR(catgets(cat, 1, 2, "dflt"), s_aDamage[i].fSet1 ? "one.two" : "dflt");
            CHECK_STR(catgets(cat, 2, 1, "dflt"), "two.one");
        }
        CHECK_EQ(catclose(cat), 0);
    }
}

int main(void)
{
    mkdir(DIR, 0755);
    build(s_aSets, sizeof(s_aSets) / sizeof(s_aSets[0]));
    save(DIR "/sets.cat");
    /* A name with a slash is taken as a path, so NLSPATH plays no part here. */
    nl_catd cat = catopen(DIR "/sets.cat", 0);
    CHECK(cat != (nl_catd)-1);
    if (cat != (nl_catd)-1) {
        check_lookups(cat);
        check_lookups(cat);     /* the sets now loaded */
        CHECK_EQ(catclose(cat), 0);
    }

    errno = 0;
    CHECK(catopen(NULL, 0) == (nl_catd)-1);
    CHECK_EQ(errno, EINVAL);
    errno = 0;
    CHECK(catopen("", 0) == (nl_catd)-1);
    CHECK_EQ(errno, EINVAL);
    errno = 0;
    CHECK(catopen(DIR "/none.cat", 0) == (nl_catd)-1);
    CHECK_EQ(errno, ENOENT);
    errno = 0;
    CHECK_EQ(catclose((nl_catd)-1), -1);
    CHECK_EQ(errno, EBADF);
    CHECK_STR(catgets((nl_catd)-1, 1, 1, "dflt"), "dflt");
    CHECK_STR(catgets(NULL, 1, 1, "dflt"), "dflt");

    check_search();
    check_damage();
    return test_done();
}
