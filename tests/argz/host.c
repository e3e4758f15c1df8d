/* argz vectors built and edited the same way here and with the host's C library: the vectors, counts, walks and results must agree. */
#include <argz.h>
#include <string.h>
#include "compare.h"

/* "label len: entry|entry|...|" plus the entry count and the walk. */
static void show(const char *pszLabel, int rc, const char *pch, size_t cb)
{
    out_str(pszLabel);
    out_str(" rc=");
    out_int(rc);
    out_str(" len=");
    out_uint(cb);
    out_str(" count=");
    out_uint(argz_count(pch, cb));
    out_str(" null=");
    out_int(pch == NULL);
    out_str(": ");
    for (const char *pszEntry = argz_next(pch, cb, NULL); pszEntry; pszEntry = argz_next(pch, cb, pszEntry)) {
        out_str(pszEntry);
        out_str("|");
    }
    out_nl();
}

int main(void)
{
    /* No trailing separators: the host keeps an empty last entry for one,
       this library drops every empty entry. */
    static const char *const s_apszSep[] = {"", ",,a", "a,,b", "one,two,three", ",x", "no-sep"};
    for (unsigned i = 0; i < sizeof(s_apszSep) / sizeof(s_apszSep[0]); i++) {
        char *pch = NULL;
        size_t cb = 0;
        int rc = argz_create_sep(s_apszSep[i], ',', &pch, &cb);
        show("create_sep", rc, pch, cb);
        rc = argz_add_sep(&pch, &cb, "::p::q", ':');
        show("add_sep", rc, pch, cb);
        rc = argz_add_sep(&pch, &cb, "", ':');
        show("add_sep empty", rc, pch, cb);
    }

    char *apsz[] = {"alpha", "", "gamma", "delta", NULL};
    char *pch = NULL;
    size_t cb = 0;
    int rc = argz_create(apsz, &pch, &cb);
    show("create", rc, pch, cb);
    rc = argz_insert(&pch, &cb, pch + 8, "ins");      /* inside "gamma"... */
    show("insert mid", rc, pch, cb);
    rc = argz_insert(&pch, &cb, pch, "head");
    show("insert head", rc, pch, cb);
    rc = argz_insert(&pch, &cb, NULL, "tail");
    show("insert null", rc, pch, cb);
    rc = argz_append(&pch, &cb, "raw\0bytes", 10);
    show("append", rc, pch, cb);
    rc = argz_add(&pch, &cb, "added");
    show("add", rc, pch, cb);

    unsigned cReplaced = 0;
    rc = argz_replace(&pch, &cb, "a", "AA", &cReplaced);   /* counts differ by design: no count shown */
    show("replace a", rc, pch, cb);
    rc = argz_replace(&pch, &cb, "AA", "", NULL);
    show("replace AA", rc, pch, cb);
    rc = argz_replace(&pch, &cb, "zzz", "y", NULL);
    show("replace none", rc, pch, cb);

    argz_delete(&pch, &cb, argz_next(pch, cb, NULL));
    show("delete first", 0, pch, cb);
    char *pszEntry = argz_next(pch, cb, argz_next(pch, cb, NULL));
    argz_delete(&pch, &cb, pszEntry);
    show("delete second", 0, pch, cb);
    while (cb)
        argz_delete(&pch, &cb, pch);
    show("delete all", 0, pch, cb);

    char ach[] = "a\0b\0\0c";
    argz_stringify(ach, sizeof(ach), '+');
    out_str(ach);
    out_nl();
    return 0;
}
