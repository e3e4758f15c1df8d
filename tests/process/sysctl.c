/*
 * sysctl: the tree's entries and errors as tables, a full walk with "next"
 * whose every entry survives name(oid) -> name2oid, the "user" table, and
 * the computed entries against the host's (arguments: the host's boot time
 * in seconds, its processor vendor and its processor count).
 */
#include "harness.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sysctl.h>
#include <sys/time.h>

/* Checks sysctl, sysctlbyname and sysctlnametomib against tables of expected results, errors and
   lengths. The helper here turns a name into its numbers: it offers room for CTL_MAXNAME ints, so
   the caller's array needs that many free elements, and returns the count or -1 with errno left
   for the caller. A vector prefixed with {0, n} is a question about the entry behind it: 1 asks
   for its name, 2 for the next entry, 4 for its format and 5 for its description. The walk chains
   these, feeding each answer of "next" back in as the following question. */
static int mib(const char *pszName, int *paiOid)
{
    size_t c = CTL_MAXNAME;
    return sysctlnametomib(pszName, paiOid, &c) == 0 ? (int)c : -1;
}

static void testValues(void)
{
    static const struct { int ai[2]; int iValue; } s_aInts[] = {
        {{CTL_KERN, KERN_ARGMAX}, 32736},   {{CTL_KERN, KERN_POSIX1}, 200112},
        {{CTL_KERN, KERN_NGROUPS}, 16},     {{CTL_KERN, KERN_JOB_CONTROL}, 1},
        {{CTL_KERN, KERN_SAVED_IDS}, 0},    {{CTL_HW, HW_BYTEORDER}, 1234},
        {{CTL_HW, HW_PAGESIZE}, 4096},      {{CTL_USER, USER_BC_BASE_MAX}, 99},
        {{CTL_USER, USER_BC_DIM_MAX}, 2048}, {{CTL_USER, USER_EXPR_NEST_MAX}, 32},
        {{CTL_USER, USER_RE_DUP_MAX}, 32767}, {{CTL_USER, USER_POSIX2_VERSION}, 199212},
        {{CTL_USER, USER_POSIX2_UPE}, 0},   {{CTL_USER, USER_STREAM_MAX}, 14},
        {{CTL_USER, USER_TZNAME_MAX}, 256},
    };
    for (unsigned i = 0; i < sizeof(s_aInts) / sizeof(s_aInts[0]); i++) {
        /* No expected value is -1, so a call that reports success without storing anything still
           fails the comparison. */
        int iValue = -1;
        size_t cb = sizeof(iValue);
        CHECK_EQ(sysctl(s_aInts[i].ai, 2, &iValue, &cb, NULL, 0), 0);
        CHECK_EQ(iValue, s_aInts[i].iValue);
        CHECK_EQ(cb, 4);
        /* With a NULL buffer the incoming length must not matter: even 0 has to come back as 4
           rather than as ENOMEM. */
        cb = 0;
        CHECK_EQ(sysctl(s_aInts[i].ai, 2, NULL, &cb, NULL, 0), 0);    /* size only */
        CHECK_EQ(cb, 4);
    }
    static const struct { const char *pszName; const char *pszValue; } s_aStrings[] = {
        {"hw.machine", "i386"}, {"hw.machine_arch", "i386"}, {"user.cs_path", "/@unixroot/usr/bin:/@unixroot/usr/sbin"},
    };
    for (unsigned i = 0; i < sizeof(s_aStrings) / sizeof(s_aStrings[0]); i++) {
        char sz[64];
        size_t cb = sizeof(sz);
        CHECK_EQ(sysctlbyname(s_aStrings[i].pszName, sz, &cb, NULL, 0), 0);
        CHECK_STR(sz, s_aStrings[i].pszValue);
        /* The reported length counts the terminator, so "i386" gives 5. */
        CHECK_EQ(cb, strlen(s_aStrings[i].pszValue) + 1);
    }
}

static void testErrors(void)
{
    static const int s_aiArgmax[2] = {CTL_KERN, KERN_ARGMAX};
    static const struct {
        /* One element more than a legal vector can have, so that the row with 25 numbers fits and
           can be refused with EINVAL. */
        int ai[CTL_MAXNAME + 1];
        /* How many elements of ai are passed. It can be fewer than are listed: the row {CTL_KERN,
           KERN_ARGMAX, 0} passes 2, so its third number must have no effect. */
        unsigned cName;
        /* Values below 98 are the real buffer length handed in. The user.cs_path rows sit on the
           boundary: the string has 38 characters and needs 39 bytes, so 38 fails with ENOMEM while
           the size query reports 39. */
        size_t cbOld;       /* 99: no buffer; 98: no length either */
        int fNew;
        /* 0 means the call must succeed. An unknown number is ENOENT below "kern" but EINVAL below
           "user", and there a size query for it still succeeds with 4. */
        int iErrno;
        /* After ENOMEM this is the number of bytes that fitted, not the number needed. For
           kern.bootfile the full size is 11: a drive letter, the nine characters ":/OS2KRNL" and
           the terminator. */
        size_t cbReported;  /* the length afterwards when it is reported */
    } s_a[] = {
        {{CTL_KERN}, 1, 4, 0, EINVAL, 4},
        {{CTL_KERN, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 25, 4, 0, EINVAL, 4},
        {{CTL_KERN, KERN_ARGMAX}, 2, 4, 1, EPERM, 4},             /* read-only */
        {{CTL_KERN, KERN_ARGMAX}, 2, 2, 0, ENOMEM, 2},            /* too small: what fitted */
        {{CTL_KERN, 77}, 2, 4, 0, ENOENT, 4},
        {{CTL_KERN, KERN_ARGMAX, 1}, 3, 4, 0, ENOTDIR, 4},
        {{CTL_KERN, KERN_BOOTFILE}, 2, 4, 0, ENOMEM, 4},
        {{CTL_KERN, KERN_BOOTFILE}, 2, 99, 0, 0, 11},
        {{CTL_HW, 99}, 2, 4, 0, ENOENT, 4},
        {{CTL_VM, 1}, 2, 4, 0, ENOENT, 4},
        {{CTL_DEBUG}, 1, 4, 0, EINVAL, 4},
        {{CTL_KERN, KERN_ARGMAX, 0}, 2, 99, 0, 0, 4},
        /* The "user" table. */
        {{CTL_USER, USER_CS_PATH}, 2, 38, 0, ENOMEM, 38},
        {{CTL_USER, USER_CS_PATH}, 2, 99, 0, 0, 39},
        {{CTL_USER, 25}, 2, 4, 0, EINVAL, 4},
        {{CTL_USER, 25}, 2, 99, 0, 0, 4},
        {{CTL_USER, 0}, 2, 4, 0, EINVAL, 4},
        {{CTL_USER, USER_LINE_MAX}, 2, 3, 0, ENOMEM, 3},
        {{CTL_USER, USER_LINE_MAX}, 2, 98, 0, ENOMEM, 0},         /* a buffer but no length */
        {{CTL_USER, USER_LINE_MAX}, 2, 4, 1, EPERM, 4},
        {{CTL_USER, USER_LINE_MAX, 1}, 3, 4, 0, EINVAL, 4},
    };
    /* Each row runs with errno cleared first, because the rows that succeed also compare errno,
       with 0. */
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char ab[64];
        int iNew = 5;
        size_t cb = s_a[i].cbOld;
        errno = 0;
        int rc = sysctl(s_a[i].ai, s_a[i].cName, s_a[i].cbOld >= 98 ? NULL : ab, s_a[i].cbOld == 98 ? NULL : &cb,
                        s_a[i].fNew ? &iNew : NULL, s_a[i].fNew ? sizeof(iNew) : 0);
        /* In the 98 row the call above had neither buffer nor length, and its result is discarded.
           The call that counts passes a buffer with a NULL length; cb never reaches the library,
           so it is set to 0 to match the table. */
        if (s_a[i].cbOld == 98) {
            rc = sysctl(s_a[i].ai, s_a[i].cName, ab, NULL, NULL, 0);
            cb = 0;
        }
        CHECK_EQ(rc, s_a[i].iErrno ? -1 : 0);
        CHECK_EQ(errno, s_a[i].iErrno);
        CHECK_EQ(cb, s_a[i].cbReported);
    }
    int iValue = 0;
    size_t cb = sizeof(iValue);
    CHECK(sysctlbyname("kern.ostype", &iValue, &cb, NULL, 0) == -1 && errno == ENOENT);
    /* cb is used as the failed lookup left it, so this read succeeds only if that failure did not
       shrink the length below 4. */
    CHECK_EQ(sysctl(s_aiArgmax, 2, &iValue, &cb, NULL, 0), 0);
}

static void testNames(void)
{
    /* name2oid: names and errors. */
    static const struct { const char *pszName; int iErrno; int cOid; int ai[3]; } s_a[] = {
        {"kern.argmax", 0, 2, {1, 8}},      {"kern.", 0, 1, {1}},
        {"hw", 0, 1, {6}},                  {"debug.sizeof", 0, 2, {5, 256}},
        {"compat", 0, 1, {257}},            {"security", 0, 1, {258}},
        {"sysctl.name2oid", 0, 2, {0, 3}},  {"user.tzname_max", 0, 2, {8, 20}},
        {"kern.argmax.x", ENOENT, 0, {0}},  {"sysctl.name.x", ENOENT, 0, {0}},
        {"kern..argmax", ENOENT, 0, {0}},   {"Kern.argmax", ENOENT, 0, {0}},
        {"", ENOENT, 0, {0}},               {"nothing", ENOENT, 0, {0}},
    };
    /* The table fixes how names are parsed: a trailing dot is accepted ("kern." gives {1}), but an
       empty middle part, a different letter case or a component below a leaf is ENOENT. */
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        int aiOid[CTL_MAXNAME];
        errno = 0;
        int c = mib(s_a[i].pszName, aiOid);
        CHECK_EQ(errno, s_a[i].iErrno);
        CHECK_EQ(c, s_a[i].iErrno ? -1 : s_a[i].cOid);
        /* The bound on c keeps the loop off elements that were never written: after a failure c is
           -1 and nothing is compared. */
        for (int j = 0; j < s_a[i].cOid && j < c; j++)
            CHECK_EQ(aiOid[j], s_a[i].ai[j]);
    }
    char szLong[300];
    memset(szLong, 'a', sizeof(szLong));
    /* The limit lies between these two lengths: 260 characters are refused as too long before any
       lookup, while 259 pass that test and fail only because no such entry exists. */
    szLong[260] = '\0';
    int aiOid[CTL_MAXNAME];
    CHECK(mib(szLong, aiOid) == -1 && errno == ENAMETOOLONG);
    szLong[259] = '\0';
    CHECK(mib(szLong, aiOid) == -1 && errno == ENOENT);

    /* name: numbers below the tree, also the most negative one. */
    static const struct { int ai[4]; unsigned c; const char *psz; } s_aNames[] = {
        {{0, 1, 6, 99}, 4, "hw.99"},
        {{0, 1, 6, -2147483647 - 1}, 4, "hw.-2147483648"},
        {{0, 1, 1, 8}, 4, "kern.argmax"},
        {{0, 1, 77, 5}, 4, "77.5"},
    };
    /* Numbers without an entry are printed in decimal behind the part that is known, so {6, 99}
       becomes "hw.99" and {77, 5}, unknown from the top, becomes "77.5". */
    for (unsigned i = 0; i < sizeof(s_aNames) / sizeof(s_aNames[0]); i++) {
        char sz[64];
        size_t cb = sizeof(sz);
        CHECK_EQ(sysctl(s_aNames[i].ai, s_aNames[i].c, sz, &cb, NULL, 0), 0);
        CHECK_STR(sz, s_aNames[i].psz);
    }

    /* oidfmt and oiddescr. */
    static const struct { const char *pszName; unsigned fKind; const char *pszFmt; const char *pszDescr; } s_aFmt[] = {
        {"hw.ncpus", CTLFLAG_RD, "UI", "number of cpus"},
        {"kern.argmax", CTLFLAG_RD | CTLTYPE_INT, "I", "Maximum bytes of argument to execve(2)"},
        {"kern.boottime", CTLFLAG_RD, "S,timeval", "System boottime"},
        {"hw.machine", CTLFLAG_RD | CTLTYPE_STRING, "A", "Machine"},
        {"sysctl.name2oid", CTLFLAG_RW | CTLFLAG_ANYBODY, "I", ""},
        {"kern", CTLFLAG_RW | CTLTYPE_NODE, "N", "High kernel, proc, limits &c"},
        {"user.expr_nest_max", CTLFLAG_RD | CTLTYPE_INT, "I", NULL},
    };
    for (unsigned i = 0; i < sizeof(s_aFmt) / sizeof(s_aFmt[0]); i++) {
        /* Two extra elements hold the prefix {0, 4}. The entry's own numbers are written directly
           behind it, which leaves mib() the CTL_MAXNAME elements it needs. */
        int ai[CTL_MAXNAME + 2] = {0, 4};
        int c = mib(s_aFmt[i].pszName, ai + 2);
        CHECK(c > 0);
        char ab[64];
        size_t cb = sizeof(ab);
        CHECK_EQ(sysctl(ai, 2 + (unsigned)c, ab, &cb, NULL, 0), 0);
        unsigned fKind;
        /* The format answer is a 4-byte kind followed directly by a terminated string, hence the
           comparison at ab + 4. The copy avoids reading an unsigned through a char buffer that
           need not be aligned. */
        memcpy(&fKind, ab, 4);
        CHECK_EQ(fKind, s_aFmt[i].fKind);
        CHECK_STR(ab + 4, s_aFmt[i].pszFmt);
        /* Only the question changes, from format to description; the entry's numbers stay in
           place. cb must be set again because the previous call replaced it with the length of its
           answer. */
        ai[1] = 5;
        cb = sizeof(ab);
        int rc = sysctl(ai, 2 + (unsigned)c, ab, &cb, NULL, 0);
        /* NULL in the table means that the entry has no description and the query fails with
           ENOENT. That differs from "", as for sysctl.name2oid, where the query succeeds with an
           empty string. */
        if (s_aFmt[i].pszDescr) {
            CHECK_EQ(rc, 0);
            CHECK_STR(ab, s_aFmt[i].pszDescr);
        } else
            CHECK(rc == -1 && errno == ENOENT);
    }
}

/* The whole tree with "next": ascending, each visible entry once, and
   name2oid(name(oid)) == oid for each. */
static void testWalk(void)
{
    /* The order is that of the numbers, not of the alphabet, and a new entry must be inserted at
       its numeric place. Only leaves appear here; nodes such as "kern" are not returned by the
       walk. */
    static const char *const s_apszExpected[] = {
        "sysctl.name", "sysctl.next", "sysctl.name2oid", "sysctl.oidfmt", "sysctl.oiddescr", "kern.argmax",
        "kern.posix1version", "kern.ngroups", "kern.job_control", "kern.saved_ids", "kern.boottime", "kern.bootfile",
        "hw.machine", "hw.hw_model", "hw.ncpus", "hw.byteorder", "hw.pagesize", "hw.machine_arch", "user.cs_path",
        "user.bc_base_max", "user.bc_dim_max", "user.bc_scale_max", "user.bc_string_max", "user.coll_weights_max",
        "user.expr_nest_max", "user.line_max", "user.re_dup_max", "user.posix2_version", "user.posix2_c_bind",
        "user.posix2_c_dev", "user.posix2_char_term", "user.posix2_fort_dev", "user.posix2_fort_run",
        "user.posix2_localedef", "user.posix2_sw_dev", "user.posix2_upe", "user.stream_max", "user.tzname_max",
    };
    const unsigned cExpected = sizeof(s_apszExpected) / sizeof(s_apszExpected[0]);
    /* With cCur at 0 the first question is the bare {0, 2}, which has to yield the very first
       entry, sysctl.name. */
    int ai[CTL_MAXNAME + 2] = {0, 2};
    unsigned cCur = 0, iSeen = 0;
    for (;;) {
        int aiNext[CTL_MAXNAME];
        size_t cb = sizeof(aiNext);
        /* Running off the end is reported as an error, so ENOENT is the regular way out of the
           loop. */
        if (sysctl(ai, 2 + cCur, aiNext, &cb, NULL, 0) != 0) {
            CHECK_EQ(errno, ENOENT);
            break;
        }
        unsigned cNext = (unsigned)(cb / sizeof(int));
        /* Ascending: the first component that differs grows. */
        unsigned j = 0;
        while (j < cCur && j < cNext && ai[2 + j] == aiNext[j])
            j++;
        /* j < cNext rejects a repeated entry or a mere prefix of the current one, and also
           protects the read of aiNext[j]. If all current components match, the next vector must be
           longer; otherwise the first difference must grow, as from {0, 5} to {1, 8}. */
        CHECK(j < cNext && (j == cCur || aiNext[j] > ai[2 + j]));
        memcpy(ai + 2, aiNext, cb);
        cCur = cNext;
        int aiName[CTL_MAXNAME + 2] = {0, 1};
        memcpy(aiName + 2, aiNext, cb);
        char szName[128];
        size_t cbName = sizeof(szName);
        CHECK_EQ(sysctl(aiName, 2 + cNext, szName, &cbName, NULL, 0), 0);
        if (iSeen < cExpected)
            CHECK_STR(szName, s_apszExpected[iSeen]);
        iSeen++;
        int aiBack[CTL_MAXNAME];
        CHECK_EQ(mib(szName, aiBack), (int)cNext);
        CHECK_MEM(aiBack, aiNext, cb);
        /* Stops a walk that never reports its end. The limit must stay above the number of
           expected names, now 38. */
        if (iSeen > 100)
            break;
    }
    /* Catches a walk that ends early as well as surplus entries, whose names are not compared
       above. */
    CHECK_EQ(iSeen, cExpected);
}

static void testComputed(long lHostBoot, const char *pszVendor, int cCpus)
{
    struct timeval tv;
    size_t cb = sizeof(tv);
    CHECK_EQ(sysctlbyname("kern.boottime", &tv, &cb, NULL, 0), 0);
    CHECK_EQ(cb, sizeof(tv));
    CHECK(tv.tv_usec >= 0 && tv.tv_usec < 1000000);
    /* The boot time is in whole seconds on the host's side, so a difference of up to two seconds
       is accepted. */
    CHECK(labs(tv.tv_sec - lHostBoot) <= 2);
    char sz[32];
    cb = sizeof(sz);
    CHECK_EQ(sysctlbyname("hw.hw_model", sz, &cb, NULL, 0), 0);
    CHECK_STR(sz, pszVendor);
    int c = 0;
    cb = sizeof(c);
    CHECK_EQ(sysctlbyname("hw.ncpus", &c, &cb, NULL, 0), 0);
    CHECK_EQ(c, cCpus);
    cb = sizeof(sz);
    CHECK_EQ(sysctlbyname("kern.bootfile", sz, &cb, NULL, 0), 0);
    /* The drive letter depends on the machine, so only its range is checked; the rest of the path
       is fixed. */
    CHECK(sz[0] >= 'A' && sz[0] <= 'Z');
    CHECK_STR(sz + 1, ":/OS2KRNL");
}

int main(int argc, char **argv)
{
    testValues();
    testErrors();
    testNames();
    testWalk();
    /* Exactly three arguments are needed. Without them the negated string literal is 0, so the run
       is counted as failed instead of silently leaving out the computed entries. */
    if (argc == 4)
        testComputed(atol(argv[1]), argv[2], atoi(argv[3]));
    else
        CHECK(!"arguments: host boot time, vendor, processor count");
    return test_done();
}
