/* basename and dirname of paths with forward slashes only, against the host's POSIX forms. */
#include <libgen.h>
#include <string.h>
#include "compare.h"

int main(void)
{
    static const char *const s_apsz[] = {
        "/usr/lib", "/usr/lib/", "/usr//lib//", "usr", "usr/", "/", "///", ".", "..", "../x",
        "a//b", "a/b/c", "/a", "a/", "x/./y", "lib.so.1", "/usr/lib/.hidden",
    };
    for (unsigned i = 0; i < sizeof(s_apsz) / sizeof(s_apsz[0]); i++) {
        char sz[64];
        out_str(s_apsz[i]);
        strcpy(sz, s_apsz[i]);
        out_str(" base ");
        out_str(basename(sz));
        strcpy(sz, s_apsz[i]);
        out_str(" dir ");
        out_str(dirname(sz));
        out_nl();
    }
    return 0;
}
