/* Resolution against the host's: one tree built twice, with this library's symbolic links on a
   drive of its own and with real ones in a plain host directory, and realpath, stat, lstat and
   readlink of the same paths compared.  Links are relative and absolute, chained up to 8 deep,
   inner and last components; ".." stands only where no link is behind it (the first stage of
   resolution is textual, the host's is physical). */
#include <stdlib.h>
#include "../tree.h"

static char g_szRootReal[512];

/* A result or link text inside the tree, shown relative to it. */
static const char *relative(const char *psz)
{
    const char *apszRoots[2] = {g_szRootReal, g_szRoot};
    for (int i = 0; i < 2; i++) {
        size_t cch = strlen(apszRoots[i]);
        if (!strncmp(psz, apszRoots[i], cch) && (psz[cch] == '/' || !psz[cch]))
            return psz[cch] ? psz + cch : "(root)";
    }
    return psz;
}

static void type_of(const struct stat *pst)
{
    out_str(S_ISLNK(pst->st_mode) ? "link" : S_ISDIR(pst->st_mode) ? "dir" : S_ISREG(pst->st_mode) ? "file"
                                                                                                  : "other");
}

int main(int argc, char **argv)
{
    if (tree_root(argc, argv) != 0)
        return 3;
    if (!realpath(g_szRoot, g_szRootReal))
        return 4;

    static const char *const s_apszDirs[] = {"d", "d/e", "d/e/deeper"};
    static const char *const s_apszFiles[] = {"x", "d/g", "d/e/f", "d/e/deeper/leaf"};
    for (unsigned i = 0; i < sizeof(s_apszDirs) / sizeof(s_apszDirs[0]); i++)
        mkdir(at(s_apszDirs[i]), 0777);
    for (unsigned i = 0; i < sizeof(s_apszFiles) / sizeof(s_apszFiles[0]); i++)
        make_file(s_apszFiles[i], "");

    /* Links: name, text (a leading '@' stands for the tree's root, making the text absolute). */
    static const struct { const char *pszName, *pszText; } s_aLinks[] = {
        {"d/l1", "e"}, {"d/l2", "e/f"}, {"d/l3", "../x"}, {"d/e/l4", "../g"}, {"d/e/l5", "../../x"},
        {"la", "d/l1"}, {"abs", "@/d/e"}, {"absf", "@/d/e/f"}, {"ld", "d"}, {"lf", "x"},
        {"dangling", "nothere"}, {"self", "self"}, {"loopa", "loopb"}, {"loopb", "loopa"},
        {"c1", "c2"}, {"c2", "c3"}, {"c3", "c4"}, {"c4", "c5"}, {"c5", "c6"}, {"c6", "c7"}, {"c7", "c8"},
        {"c8", "x"}, {"d/up", "../d/e/deeper"}, {"d/e/deeper/back", "../../l1"}, {"trail", "d/e/"},
        {"dotted", "./d/./e"}, {"slashes", "d//e"}, {"ldl", "ld/l1"},
    };
    for (unsigned i = 0; i < sizeof(s_aLinks) / sizeof(s_aLinks[0]); i++) {
        char szText[600];
        if (s_aLinks[i].pszText[0] == '@') {
            strcpy(szText, g_szRoot);
            strcat(szText, s_aLinks[i].pszText + 1);
        } else
            strcpy(szText, s_aLinks[i].pszText);
        if (symlink(szText, at(s_aLinks[i].pszName)) != 0) {
            out_str("cannot make ");
            out_str(s_aLinks[i].pszName);
            out_nl();
        }
    }

    static const char *const s_apszPaths[] = {
        "d/l1", "d/l1/f", "d/l2", "d/l3", "d/e/l4", "d/e/l5", "la", "la/f", "la/deeper/leaf", "abs", "abs/f",
        "absf", "ld", "ld/", "ld/e/f", "ld/l1/f", "lf", "lf/", "x/", "x/y", "dangling", "self", "loopa", "c1",
        "c2", "c8", "d/nothere", "d/nothere/x", "d/./e/../g", "d//e///f", "d/up", "d/up/leaf", "d/up/back",
        "d/up/back/f", "trail", "trail/f", "dotted/f", "slashes/f", "ldl/f", "ld/l2", "d/e/deeper/back/l2",
        "", "d", "d/e/..", "d/e/../..",
    };
    for (unsigned i = 0; i < sizeof(s_apszPaths) / sizeof(s_apszPaths[0]); i++) {
        const char *pszPath = s_apszPaths[i][0] ? at(s_apszPaths[i]) : at(".");
        char szReal[600];
        struct stat st;
        out_str(s_apszPaths[i]);
        out_str(": realpath ");
        errno = 0;
        if (realpath(pszPath, szReal))
            out_str(relative(szReal));
        else
            out_str(errname(errno));
        out_str(", stat ");
        if (stat(pszPath, &st) == 0)
            type_of(&st);
        else
            out_str(errname(errno));
        out_str(", lstat ");
        if (lstat(pszPath, &st) == 0) {
            type_of(&st);
            if (S_ISLNK(st.st_mode)) {
                out_str(" of size ");
                out_int((long long)st.st_size);
            }
        } else
            out_str(errname(errno));
        out_str(", readlink ");
        ssize_t cch = readlink(pszPath, szReal, sizeof(szReal) - 1);
        if (cch >= 0) {
            szReal[cch] = '\0';
            out_str(relative(szReal));
        } else
            out_str(errname(errno));
        out_nl();
    }
    return 0;
}
