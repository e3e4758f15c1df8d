/* mkdir, rmdir, rename and unlink against the host's on a plain mirror: each operation's result
   (errno by name) and the tree it leaves.  Where the library deliberately differs (remove of a
   directory, link, mkfifo, busy files) ops.c has the cases. */
#include <stdio.h>
#include "../tree.h"

/* Builds a small tree under the root that tree_root accepts, then runs a table of calls on it and
   prints one line per call with 0 or the name of errno. The rows all work on the same tree, so a
   row's outcome depends on the rows before it and their order is part of the test. A last pass
   prints what is found at a fixed list of paths, which shows side effects that a return code alone
   would hide. */
static void result(const char *pszWhat, const char *pszArgs, int rc)
{
    out_str(pszWhat);
    out_str(" ");
    out_str(pszArgs);
    out_str(": ");
    out_str(rc == 0 ? "0" : errname(errno));
    out_nl();
}

int main(int argc, char **argv)
{
    if (tree_root(argc, argv) != 0)
        return 3;
    /* Parents stand before their children, because mkdir makes one level at a time. */
    static const char *const s_apszDirs[] = {"a", "a/b", "e", "e2", "n", "m", "m/sub", "t", "t/inner"};
    for (unsigned i = 0; i < sizeof(s_apszDirs) / sizeof(s_apszDirs[0]); i++)
        mkdir(at(s_apszDirs[i]), 0777);
    static const char *const s_apszFiles[] = {"f1", "f2", "f3", "f4", "ro", "n/f", "m/g", "gone"};
    for (unsigned i = 0; i < sizeof(s_apszFiles) / sizeof(s_apszFiles[0]); i++)
        make_file(s_apszFiles[i], s_apszFiles[i]);
    chmod(at("ro"), 0444);

    /* Later rows build on earlier ones: "new" is made by mkdir and is later the target for "e2".
       "gone" is a plain file, so "gone/x" has a file where a directory is needed. */
    static const struct { char chOp; const char *pszA, *pszB; } s_aOps[] = {
        {'m', "a", NULL}, {'m', "missing/x", NULL}, {'m', "f1/x", NULL}, {'m', "new", NULL}, {'m', "new2/", NULL},
        {'m', "a/b/c", NULL}, {'m', "", NULL},
        {'r', "n", NULL}, {'r', "f1", NULL}, {'r', "missing", NULL}, {'r', "e", NULL}, {'r', "a/b/c/", NULL},
        {'r', "missing/x", NULL}, {'r', "", NULL},
        {'n', "f1", "f2"}, {'n', "f3", "ro"}, {'n', "f2", "fnew"}, {'n', "e2", "new"}, {'n', "new2", "m"},
        {'n', "t", "f4"}, {'n', "f4", "a"}, {'n', "missing", "x"}, {'n', "fnew", "missing/x"},
        {'n', "a", "a/b/inside"}, {'n', "fnew", "fnew"}, {'n', "a/b", "moved"}, {'n', "fnew", "gone/x"},
        {'n', "gone/x", "y"},
        {'n', "", "x"}, {'n', "f4", ""},
        {'u', "f4", NULL}, {'u', "a", NULL}, {'u', "missing", NULL}, {'u', "ro", NULL}, {'u', "missing/x", NULL},
        {'u', "gone/x", NULL}, {'m', "gone/x", NULL}, {'r', "gone/x", NULL}, {'u', "", NULL},
    };
    for (unsigned i = 0; i < sizeof(s_aOps) / sizeof(s_aOps[0]); i++) {
        char szArgs[64];
        int rc;
        /* Cleared so that a failure that sets no errno is not printed under an earlier row's
           error. */
        errno = 0;
        strcpy(szArgs, s_aOps[i].pszA);
        switch (s_aOps[i].chOp) {
        case 'm':
            rc = mkdir(at(s_aOps[i].pszA), 0777);
            result("mkdir", szArgs, rc);
            break;
        case 'r':
            rc = rmdir(at(s_aOps[i].pszA));
            result("rmdir", szArgs, rc);
            break;
        case 'n':
            strcat(szArgs, " ");
            strcat(szArgs, s_aOps[i].pszB);
            /* Both results of at() are in use at once, so two calls in a row must not share one
               buffer. */
            rc = rename(at(s_aOps[i].pszA), at(s_aOps[i].pszB));
            result("rename", szArgs, rc);
            break;
        default:
            rc = unlink(at(s_aOps[i].pszA));
            result("unlink", szArgs, rc);
            break;
        }
    }

    /* The tree left behind. */
    static const char *const s_apszState[] = {
        "a", "a/b", "a/b/c", "e", "e2", "n", "n/f", "m", "m/sub", "m/g", "t", "t/inner", "new", "new2", "f1",
        "f2", "f3", "f4", "fnew", "ro", "moved", "gone",
    };
    for (unsigned i = 0; i < sizeof(s_apszState) / sizeof(s_apszState[0]); i++) {
        struct stat st;
        out_str(s_apszState[i]);
        /* lstat does not follow a link, and a failure of whatever kind prints as missing. */
        if (lstat(at(s_apszState[i]), &st) != 0)
            out_str(" missing");
        else if (S_ISDIR(st.st_mode))
            out_str(" directory");
        else {
            out_str(" file of ");
            out_int((long long)st.st_size);
        }
        out_nl();
    }
    return 0;
}
