/* Path rewrite rules: validation, counting, the deepest directory rule, sizes and buffers, removal. */
#include <HalvornLIBC/pathrewrite.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"

#define F __LIBC_PRW_FILE
#define D __LIBC_PRW_DIRECTORY
#define CS __LIBC_PRW_CASE_SENSITIVE

static __LIBC_PATHREWRITE rule(unsigned fFlags, const char *pszFrom, const char *pszTo)
{
    __LIBC_PATHREWRITE r = {fFlags, pszFrom, (unsigned)strlen(pszFrom), pszTo, (unsigned)strlen(pszTo), 0, 0, 0};
    return r;
}

static void report(const char *pszWhat)
{
    test_write("    in ");
    test_write(pszWhat);
    test_write("\n");
}

/* Rewrites pszPath and checks the size returned and the text stored. */
static void expect(const char *pszPath, int cbExpected, const char *pszExpected)
{
    char sz[300];
    memset(sz, 'X', sizeof(sz));
    int cb = __libc_PathRewrite(pszPath, sz, sizeof(sz));
    if (!CHECK_EQ(cb, cbExpected))
        report(pszPath);
    else if (pszExpected && !CHECK_STR(sz, pszExpected))
        report(pszPath);
    if (cbExpected == 0 && !CHECK_EQ(sz[0], 'X'))
        report(pszPath);
}

static void expect_add_fails(__LIBC_PATHREWRITE r, const char *pszWhat)
{
    errno = 0;
    if (!CHECK_EQ(__libc_PathRewriteAdd(&r, 1), -1) || !CHECK_EQ(errno, EINVAL))
        report(pszWhat);
}

int main(void)
{
    /* Built-in rules, and paths they leave alone. */
    expect("/dev/null", 9, "/dev/nul");
    expect("\\dev\\tty", 9, "/dev/con");
    expect("/DEV/NULL", 0, NULL);
    expect("dev/null", 0, NULL);
    expect("C:/dev/null", 0, NULL);
    expect("/dev/null/x", 0, NULL);
    expect("/dev", 0, NULL);

    /* Malformed records, and records that conflict with the tree: EINVAL, nothing added. */
    expect_add_fails(rule(D | CS, "/@slash", "D:/one/"), "a target with a trailing slash");
    expect_add_fails(rule(D | CS, "/@slash", "D:\\one\\"), "a target with a trailing backslash");
    expect_add_fails(rule(F | D | CS, "/@both", "D:/x"), "both kinds");
    expect_add_fails(rule(CS, "/@neither", "D:/x"), "neither kind");
    expect_add_fails(rule(D | CS | 0x04, "/@bit", "D:/x"), "flag 0x04");
    expect_add_fails(rule(D | CS, "/@trail/", "D:/x"), "a path with a trailing separator");
    expect_add_fails(rule(D | CS, "/@empty", ""), "an empty target");
    expect_add_fails(rule(D, "/@nocase", "D:/x"), "a case-insensitive rule below the root");
    {
        __LIBC_PATHREWRITE r = rule(D | CS, "/@len", "D:/x");
        r.cchFrom = 3;
        expect_add_fails(r, "a wrong source length");
        r = rule(D | CS, "/@len", "D:/x");
        r.cchTo = 9;
        expect_add_fails(r, "a wrong target length");
        r.pszTo = NULL;
        expect_add_fails(r, "no target");
        r = rule(D | CS, "/@len", "D:/x");
        r.pszFrom = NULL;
        expect_add_fails(r, "no source");
        char szLong[300];
        memset(szLong, 'a', sizeof(szLong));
        szLong[0] = '/';
        szLong[257] = '\0';
        expect_add_fails(rule(D | CS, szLong, "D:/x"), "a component of 256 characters");
        szLong[256] = '\0';
        r = rule(D | CS, szLong, "D:/long");
        CHECK_EQ(__libc_PathRewriteAdd(&r, 1), 0);
        expect(szLong, 8, "D:/long");
        szLong[256] = 'b';
        szLong[257] = '\0';
        expect(szLong, -1, NULL);                   /* a component of 256 characters */
    }
    errno = 0;
    CHECK_EQ(__libc_PathRewriteAdd(NULL, 1), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(__libc_PathRewriteAdd(NULL, 0), 0);
    /* One bad record among good ones: none of them is added. */
    {
        __LIBC_PATHREWRITE a[2] = {rule(D | CS, "/@good", "D:/good"), rule(D | CS, "/@bad", "D:/bad/")};
        CHECK_EQ(__libc_PathRewriteAdd(a, 2), -1);
        expect("/@good/x", 0, NULL);
    }
    /* Targets that may end in a separator: the single slash and a drive root. */
    {
        __LIBC_PATHREWRITE a[2] = {rule(D | CS, "/@slash", "/"), rule(D | CS, "/@root", "C:/")};
        CHECK_EQ(__libc_PathRewriteAdd(a, 2), 0);
        expect("/@slash/etc", 2 + 1 + 3, "/etc");
        expect("/@root/etc", 3 + 2 + 3, "C:/etc");
        expect("/@root", 4, "C:/");
    }

    /* The deepest directory rule wins; the remainder follows a backslash. */
    {
        __LIBC_PATHREWRITE a[2] = {rule(D | CS, "/@a", "D:/one"), rule(D | CS, "/@a/b", "E:/two")};
        CHECK_EQ(__libc_PathRewriteAdd(a, 2), 0);
        expect("/@a/b/c", 1 + 6 + 2, "E:/two\\c");
        expect("/@a/x", 1 + 6 + 2, "D:/one\\x");
        expect("/@a/b", 7, "E:/two");
        expect("/@a", 7, "D:/one");
        expect("\\@a\\b\\c\\d", 3 + 6 + 2, "E:/two\\c\\d");
        expect("/@a/", 0 + 6 + 2, "D:/one\\");
        expect("/@A/b", 0, NULL);                   /* case-sensitive */
        expect("/@ab", 0, NULL);
        /* Size queries write nothing; a buffer one byte short fails. */
        CHECK_EQ(__libc_PathRewrite("/@a/b/c", NULL, 0), 9);
        char sz[9];
        memset(sz, 'X', sizeof(sz));
        errno = 0;
        CHECK_EQ(__libc_PathRewrite("/@a/b/c", sz, 8), -1);
        CHECK_EQ(errno, ERANGE);
        CHECK_EQ(__libc_PathRewrite("/@a/b/c", sz, 9), 9);
        CHECK_STR(sz, "E:/two\\c");
        CHECK_EQ(__libc_PathRewrite("/@a/b", sz, 6), -1);
        CHECK_EQ(__libc_PathRewrite("/@a/b", sz, 7), 7);
    }
    errno = 0;
    CHECK_EQ(__libc_PathRewrite(NULL, NULL, 0), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(__libc_PathRewrite("", NULL, 0), -1);

    /* Adding an equal rule again only counts it (the target compares without regard to case);
       a different target for the same path is refused, as is a file rule where a directory stands. */
    {
        __LIBC_PATHREWRITE r = rule(D | CS, "/@twice", "D:/Twice");
        __LIBC_PATHREWRITE rEqual = rule(D | CS, "/@twice", "d:/tWICE");
        CHECK_EQ(__libc_PathRewriteAdd(&r, 1), 0);
        CHECK_EQ(__libc_PathRewriteAdd(&rEqual, 1), 0);
        expect_add_fails(rule(D | CS, "/@twice", "D:/other"), "a different target");
        expect_add_fails(rule(F | CS, "/@twice", "D:/Twice"), "a file rule on a directory");
        expect_add_fails(rule(D | CS, "/dev/null/x", "D:/x"), "a directory below a file rule");
        expect("/@twice/x", 1 + 8 + 2, "D:/Twice\\x");
        CHECK_EQ(__libc_PathRewriteRemove(&rEqual, 1), 0);
        expect("/@twice/x", 11, "D:/Twice\\x");     /* in force until the second removal */
        CHECK_EQ(__libc_PathRewriteRemove(&r, 1), 0);
        expect("/@twice/x", 0, NULL);
        r = rule(D | CS, "/@twice", "D:/other");
        CHECK_EQ(__libc_PathRewriteAdd(&r, 1), 0);
        expect("/@twice", 9, "D:/other");
        errno = 0;
        r = rule(D | CS, "/@twice", "D:/third");
        CHECK_EQ(__libc_PathRewriteRemove(&r, 1), -1);
        CHECK_EQ(errno, EINVAL);
        expect("/@twice", 9, "D:/other");
    }

    /* Case-insensitive rules on a drive path match any case; case-sensitive ones only theirs,
       and the two cannot share a component. */
    {
        __LIBC_PATHREWRITE r = rule(D, "C:/x", "D:/ex");
        CHECK_EQ(__libc_PathRewriteAdd(&r, 1), 0);
        expect("C:/X/y", 1 + 5 + 2, "D:/ex\\y");
        expect("c:\\x", 6, "D:/ex");
        expect_add_fails(rule(D | CS, "C:/x/z", "D:/z"), "a case-sensitive rule below a case-insensitive one");
        r = rule(F | CS, "E:/File", "D:/f");
        CHECK_EQ(__libc_PathRewriteAdd(&r, 1), 0);
        expect("E:/File", 5, "D:/f");
        expect("E:/file", 0, NULL);
        expect("E:/File/more", 0, NULL);            /* a file rule maps exactly its path */
    }

    /* A directory rule removed while a deeper rule keeps its directory no longer applies, even when
       its record and strings are gone; the deeper rule keeps working. */
    {
        char *pszFrom = strdup("/@gone"), *pszTo = strdup("D:/gone");
        __LIBC_PATHREWRITE *pr = malloc(sizeof(*pr));
        *pr = rule(D | CS, pszFrom, pszTo);
        __LIBC_PATHREWRITE rDeep = rule(D | CS, "/@gone/deep", "E:/deep");
        CHECK_EQ(__libc_PathRewriteAdd(pr, 1), 0);
        CHECK_EQ(__libc_PathRewriteAdd(&rDeep, 1), 0);
        expect("/@gone/x", 1 + 7 + 2, "D:/gone\\x");
        CHECK_EQ(__libc_PathRewriteRemove(pr, 1), 0);
        memset(pszTo, '#', 7);
        memset(pszFrom, '#', 6);
        free(pszTo);
        free(pszFrom);
        free(pr);
        char *apsz[8];
        for (int i = 0; i < 8; i++)                 /* reuse the freed blocks */
            apsz[i] = strdup("Q:/reused/block");
        expect("/@gone/x", 0, NULL);
        expect("/@gone", 0, NULL);
        expect("/@gone/deep/y", 1 + 7 + 2, "E:/deep\\y");
        /* Adding the rule again with another target works now that none is registered. */
        __LIBC_PATHREWRITE rNew = rule(D | CS, "/@gone", "F:/new");
        CHECK_EQ(__libc_PathRewriteAdd(&rNew, 1), 0);
        expect("/@gone/x", 1 + 6 + 2, "F:/new\\x");
        /* A rule never added is not removed from the directories it would pass through. */
        __LIBC_PATHREWRITE rNever = rule(D | CS, "/@gone/deep/never", "G:/never");
        CHECK_EQ(__libc_PathRewriteRemove(&rNever, 1), 0);
        CHECK_EQ(__libc_PathRewriteRemove(&rNever, 1), 0);
        expect("/@gone/deep/y", 10, "E:/deep\\y");
        CHECK_EQ(__libc_PathRewriteRemove(&rDeep, 1), 0);
        expect("/@gone/deep/y", 1 + 6 + 7, "F:/new\\deep/y");
        for (int i = 0; i < 8; i++)
            free(apsz[i]);
    }

    /* The caller's record may change after the call: the registered target stays. */
    {
        char szTo[] = "D:/mutable";
        __LIBC_PATHREWRITE r = rule(D | CS, "/@mutable", szTo);
        CHECK_EQ(__libc_PathRewriteAdd(&r, 1), 0);
        strcpy(szTo, "D:/changed");
        expect("/@mutable/x", 1 + 10 + 2, "D:/mutable\\x");
    }

    /* A removed built-in rule stops applying and can be added again. */
    {
        __LIBC_PATHREWRITE r = rule(F | CS, "/dev/null", "/dev/nul");
        CHECK_EQ(__libc_PathRewriteRemove(&r, 1), 0);
        expect("/dev/null", 0, NULL);
        expect("/dev/tty", 9, "/dev/con");
        CHECK_EQ(__libc_PathRewriteAdd(&r, 1), 0);
        expect("/dev/null", 9, "/dev/nul");
    }
    return test_done();
}
