/* Damaged and crafted catalogues: every table, string and hash entry out of place is refused (the identifier comes back), a hash table without an empty slot ends the search, system-dependent strings with bad records are refused; plural rules that divide by zero, do not parse or point past the stored forms. */
#include <fcntl.h>
#include <libintl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "harness.h"

#define DIR "intl_dmg"

typedef unsigned int u32;

static unsigned char g_ab[8192];
static size_t g_cb;

static void put32(size_t off, u32 u, int fSwap)
{
    if (fSwap)
        u = __builtin_bswap32(u);
    memcpy(g_ab + off, &u, 4);
}

static u32 pjw(const char *psz)
{
    u32 h = 0;
    for (; *psz; psz++) {
        h = (h << 4) + (unsigned char)*psz;
        u32 g = h & 0xf0000000u;
        if (g)
            h ^= g >> 24, h ^= g;
    }
    return h;
}

/* A catalogue of sorted pairs (the first the header "") with a hash table
   of cHash slots (0: none).  Offsets of the tables: header 48, originals
   48, translations 48 + 8n, hash 48 + 16n, strings after. */
static size_t s_offOrig, s_offTrans, s_offHash;
static void build(const char *const *papsz, u32 c, u32 cHash, int fSwap)
{
    memset(g_ab, 0, sizeof(g_ab));
    s_offOrig = 48, s_offTrans = 48 + 8 * c, s_offHash = 48 + 16 * c;
    size_t off = s_offHash + 4 * cHash;
    put32(0, 0x950412de, fSwap);
    put32(8, c, fSwap);
    put32(12, (u32)s_offOrig, fSwap);
    put32(16, (u32)s_offTrans, fSwap);
    put32(20, cHash, fSwap);
    put32(24, (u32)s_offHash, fSwap);
    for (u32 i = 0; i < 2 * c; i++) {
        const char *psz = papsz[i];
        size_t cch = strlen(psz);
        /* plural forms are written with '|' for their NULs */
        for (size_t k = 0; k <= cch; k++)
            g_ab[off + k] = psz[k] == '|' ? 0 : (unsigned char)psz[k];
        size_t offTab = (i & 1 ? s_offTrans : s_offOrig) + 8 * (i / 2);
        put32(offTab, (u32)cch, fSwap);
        put32(offTab + 4, (u32)off, fSwap);
        off += cch + 1;
    }
    for (u32 i = 0; cHash && i < c; i++) {
        u32 h = pjw(papsz[2 * i]), idx = h % cHash, incr = 1 + h % (cHash - 2);
        for (;;) {
            u32 u;
            memcpy(&u, g_ab + s_offHash + 4 * idx, 4);
            if (!u)
                break;
            idx = idx + incr >= cHash ? idx + incr - cHash : idx + incr;
        }
        put32(s_offHash + 4 * idx, i + 1, fSwap);
    }
    g_cb = off;
}

static void save(const char *pszDomain)
{
    char szPath[128];
    sprintf(szPath, DIR "/de/LC_MESSAGES/%s.mo", pszDomain);
    int fd = open(szPath, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
    CHECK(fd >= 0);
    CHECK_EQ(write(fd, g_ab, g_cb), (long)g_cb);
    close(fd);
    bindtextdomain(pszDomain, DIR);
}

static const char *const s_apszBasic[] = {
    "", "Content-Type: text/plain; charset=UTF-8\n",
    "Hello", "Hallo",
    "World", "Welt",
};

enum damage { D_NONE, D_SWAPPED, D_SHORT, D_CUT_STRINGS, D_ORIG_OFFSET, D_NSTRINGS, D_LENGTH, D_STRING_OFFSET,
              D_NO_NUL, D_HASH_ENTRY, D_HASH_FULL, D_HASH_OFFSET, D_MAGIC, D_MAJOR, D_MINOR_NO_HASH,
              D_NO_HASH };

static const struct {
    enum damage d;
    int fFound;                 /* "Hello" still translated */
} s_aDamage[] = {
    {D_NONE, 1}, {D_SWAPPED, 1}, {D_NO_HASH, 1}, {D_HASH_FULL, 1},
    {D_SHORT, 0}, {D_CUT_STRINGS, 0}, {D_ORIG_OFFSET, 0}, {D_NSTRINGS, 0}, {D_LENGTH, 0}, {D_STRING_OFFSET, 0},
    {D_NO_NUL, 0}, {D_HASH_ENTRY, 0}, {D_HASH_OFFSET, 0}, {D_MAGIC, 0}, {D_MAJOR, 0}, {D_MINOR_NO_HASH, 0},
};

static void damage(enum damage d)
{
    build(s_apszBasic, 3, d == D_NO_HASH || d == D_MINOR_NO_HASH ? 0 : 5, d == D_SWAPPED);
    switch (d) {
    case D_SHORT: g_cb = 40; break;
    case D_CUT_STRINGS: g_cb -= 3; break;
    case D_ORIG_OFFSET: put32(12, 0xfffffff0u, 0); break;
    case D_NSTRINGS: put32(8, 0x20000000u, 0); break;
    case D_LENGTH: put32(s_offOrig + 8, 0xffffffffu, 0); break;
    case D_STRING_OFFSET: put32(s_offTrans + 12, (u32)g_cb + 100, 0); break;
    case D_NO_NUL: g_ab[g_cb - 1] = 'x'; break;
    case D_HASH_ENTRY: put32(s_offHash, 9, 0); break;
    case D_HASH_FULL:
        /* no empty slot: a miss walks the table once */
        for (u32 i = 0; i < 5; i++) {
            u32 u;
            memcpy(&u, g_ab + s_offHash + 4 * i, 4);
            if (!u)
                put32(s_offHash + 4 * i, 1, 0);
        }
        break;
    case D_HASH_OFFSET: put32(24, (u32)g_cb - 4, 0); break;
    case D_MAGIC: put32(0, 0x950412df, 0); break;
    case D_MAJOR: put32(4, 0x20000, 0); break;
    case D_MINOR_NO_HASH: put32(4, 1, 0); break;
    default: break;
    }
}

/* System-dependent strings: one pair "copied %<S> bytes" -> "%<S> kopiert"
   with segment S, appended to the basic catalogue (minor revision 1). */
enum sysdep_damage { S_NONE, S_UNKNOWN_SEGMENT, S_BAD_REF, S_SEGMENT_NO_NUL, S_SEGMENT_OFFSET, S_RECORD_OFFSET,
                     S_CONST_LENGTH, S_NO_END };

static void sysdep(const char *pszSegment, enum sysdep_damage d)
{
    build(s_apszBasic, 3, 7, 0);
    size_t off = (g_cb + 3) & ~(size_t)3;
    put32(4, 1, 0);
    /* segment table: one {length, offset} */
    size_t offSegTab = off, offSegName = off + 8;
    size_t cchSeg = strlen(pszSegment);
    memcpy(g_ab + offSegName, pszSegment, cchSeg + 1);
    put32(offSegTab, (u32)cchSeg + 1, 0);
    put32(offSegTab + 4, (u32)offSegName, 0);
    off = (offSegName + cchSeg + 1 + 3) & ~(size_t)3;
    /* constant pieces */
    static const char s_achOrig[] = "copied % bytes", s_achTrans[] = "% kopiert";
    size_t offOrigText = off;
    memcpy(g_ab + off, s_achOrig, sizeof(s_achOrig));
    off += sizeof(s_achOrig);
    size_t offTransText = off;
    memcpy(g_ab + off, s_achTrans, sizeof(s_achTrans));
    off = (off + sizeof(s_achTrans) + 3) & ~(size_t)3;
    /* the two records: offset, {8, seg 0}, {rest, end} */
    size_t offOrigRec = off;
    put32(off, (u32)offOrigText, 0);
    put32(off + 4, 8, 0);
    put32(off + 8, d == S_BAD_REF ? 5 : 0, 0);
    put32(off + 12, (u32)sizeof(s_achOrig) - 8, 0);
    put32(off + 16, d == S_NO_END ? 0 : 0xffffffffu, 0);
    off += 20;
    size_t offTransRec = off;
    put32(off, (u32)offTransText, 0);
    put32(off + 4, 1, 0);
    put32(off + 8, 0, 0);
    put32(off + 12, d == S_CONST_LENGTH ? 5000 : (u32)sizeof(s_achTrans) - 1, 0);
    put32(off + 16, 0xffffffffu, 0);
    off += 20;
    put32(off, (u32)offOrigRec, 0);
    put32(off + 4, (u32)offTransRec, 0);
    put32(28, 1, 0);
    put32(32, (u32)offSegTab, 0);
    put32(36, 1, 0);
    put32(40, (u32)off, 0);
    put32(44, (u32)off + 4, 0);
    off += 8;
    g_cb = off;
    if (d == S_SEGMENT_NO_NUL)
        g_ab[offSegName + cchSeg] = 'x';
    if (d == S_SEGMENT_OFFSET)
        put32(offSegTab + 4, 0x7ffffff0u, 0);
    if (d == S_RECORD_OFFSET)
        put32(40, (u32)g_cb - 2, 0);
}

static const struct {
    const char *pszSegment;
    enum sysdep_damage d;
    const char *pszMsgid, *pszWant;     /* pszWant NULL: the identifier back */
    int fFileOk;                        /* "Hello" still translated */
} s_aSysdep[] = {
    {"PRIu64", S_NONE, "copied %llu bytes", "%llu kopiert", 1},
    {"PRIx32", S_NONE, "copied %x bytes", "%x kopiert", 1},
    {"PRIdPTR", S_NONE, "copied %ld bytes", "%ld kopiert", 1},
    {"PRIdMAX", S_NONE, "copied %lld bytes", "%lld kopiert", 1},
    {"I", S_NONE, "copied % bytes", "% kopiert", 1},
    /* a segment without a value leaves its pairs out, nothing else */
    {"PRIq64", S_UNKNOWN_SEGMENT, "copied %q64 bytes", NULL, 1},
    {"PRIu64", S_BAD_REF, "copied %llu bytes", NULL, 0},
    {"PRIu64", S_SEGMENT_NO_NUL, "copied %llu bytes", NULL, 0},
    {"PRIu64", S_SEGMENT_OFFSET, "copied %llu bytes", NULL, 0},
    {"PRIu64", S_RECORD_OFFSET, "copied %llu bytes", NULL, 0},
    {"PRIu64", S_CONST_LENGTH, "copied %llu bytes", NULL, 0},
    {"PRIu64", S_NO_END, "copied %llu bytes", NULL, 0},
};

static const struct {
    const char *pszHeader;
    const char *pszForms;
    unsigned long an[4];
    const char *apszWant[4];
} s_aPlural[] = {
    /* division and remainder by zero give 0 */
    {"nplurals=3; plural=n/0 + n%0 + 1;", "f0|f1|f2", {0, 1, 7, 100}, {"f1", "f1", "f1", "f1"}},
    /* a rule that does not parse: n != 1 with two forms */
    {"nplurals=3; plural=n = 1;", "f0|f1|f2", {0, 1, 2, 5}, {"f1", "f0", "f1", "f1"}},
    {"nplurals=; plural=n;", "f0|f1|f2", {0, 1, 2, 5}, {"f1", "f0", "f1", "f1"}},
    {"plural=n;", "f0|f1|f2", {0, 1, 2, 5}, {"f1", "f0", "f1", "f1"}},
    /* an index the rule allows but the translation lacks: the first form */
    {"nplurals=3; plural=n;", "f0|f1", {0, 1, 2, 3}, {"f0", "f1", "f0", "f0"}},
    /* an index not below nplurals: form 0 */
    {"nplurals=2; plural=n;", "f0|f1|f2", {0, 1, 2, 9}, {"f0", "f1", "f0", "f0"}},
    {"nplurals=2; plural=n==1 ? 0 : 1;", "f0|f1", {0, 1, 2, 4294967295ul}, {"f1", "f0", "f1", "f1"}},
};

int main(void)
{
    CHECK(setlocale(LC_ALL, "de_DE.UTF-8") != NULL);
    mkdir(DIR, 0755);
    mkdir(DIR "/de", 0755);
    mkdir(DIR "/de/LC_MESSAGES", 0755);

    for (unsigned i = 0; i < sizeof(s_aDamage) / sizeof(s_aDamage[0]); i++) {
        char szDomain[16];
        sprintf(szDomain, "dmg%u", i);
        damage(s_aDamage[i].d);
        save(szDomain);
        CHECK_STR(dgettext(szDomain, "Hello"), s_aDamage[i].fFound ? "Hallo" : "Hello");
        CHECK_STR(dgettext(szDomain, "World"), s_aDamage[i].fFound ? "Welt" : "World");
        CHECK_STR(dgettext(szDomain, "missing"), "missing");
    }

    for (unsigned i = 0; i < sizeof(s_aSysdep) / sizeof(s_aSysdep[0]); i++) {
        char szDomain[16];
        sprintf(szDomain, "sys%u", i);
        sysdep(s_aSysdep[i].pszSegment, s_aSysdep[i].d);
        save(szDomain);
        const char *pszWant = s_aSysdep[i].pszWant ? s_aSysdep[i].pszWant : s_aSysdep[i].pszMsgid;
        CHECK_STR(dgettext(szDomain, s_aSysdep[i].pszMsgid), pszWant);
        CHECK_STR(dgettext(szDomain, "Hello"), s_aSysdep[i].fFileOk ? "Hallo" : "Hello");
        /* the identifier is matched whole, not as a prefix */
        CHECK_STR(dgettext(szDomain, "copied "), "copied ");
    }

    for (unsigned i = 0; i < sizeof(s_aPlural) / sizeof(s_aPlural[0]); i++) {
        char szDomain[16], szHeader[200];
        sprintf(szDomain, "pl%u", i);
        sprintf(szHeader, "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: %s\n", s_aPlural[i].pszHeader);
        const char *const apsz[] = {"", szHeader, "one|many", s_aPlural[i].pszForms};
        build(apsz, 2, 0, 0);
        save(szDomain);
        for (unsigned k = 0; k < 4; k++)
            CHECK_STR(dngettext(szDomain, "one", "many", s_aPlural[i].an[k]), s_aPlural[i].apszWant[k]);
    }
    return test_done();
}
