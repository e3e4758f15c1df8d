/* Plural rules: the trees the parser builds (precedence, grouping, errors) and the forms catalogues with the rules of many languages choose for n = 0..1000, against Python's gettext. */
#include <libintl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"

/* Hands rule strings straight to the library's parser and compares each returned tree, written out
   with full parentheses, with the expected text. It then asks dngettext for n = 0 to 1000 in each
   numbered catalogue and compares the answer with the form that plural.expect lists. The first
   half needs no files, so main runs it before looking for the fixtures; the second needs the
   locale set first, as gettext translates nothing in the C locale. */
#define FX "intl_fx"

/* The library's tree of a rule. */
struct expression {
    /* With nargs 0 the node is a leaf: operation 0 is n, any other value means val.num holds a
       constant. Otherwise args holds nargs subtrees. The fields are read straight from the
       library's nodes, so the layout must match its own. */
    int nargs;
    int operation;
    union {
        unsigned long num;
        struct expression *args[3];
    } val;
};
struct parse_args {
    const char *cp;
    struct expression *res;
};
int __gettextparse(void *pvArgs);
void __gettext_free_exp(struct expression *pExp);

/* Indexed by the operation number of a two-argument node, so the order must follow the library's
   numbering; render writes n, ! and ?: itself. */
static const char *const s_apszOps[] = {"n", "", "!", "*", "/", "%", "+", "-", "<", ">", "<=", ">=", "==", "!=",
                                        "&&", "||", "?"};

/* The tree fully parenthesised. */
static char *render(const struct expression *p, char *pch)
{
    if (p->nargs == 0) {
        if (p->operation == 0)
            *pch++ = 'n';
        else
            pch += sprintf(pch, "%lu", p->val.num);
        *pch = '\0';
        /* The caller gets the address of the terminator and writes its next piece over it: for n+1
           the + replaces the NUL after n. */
        return pch;
    }
    *pch++ = '(';
    if (p->nargs == 1) {
        *pch++ = '!';
        pch = render(p->val.args[0], pch);
    } else if (p->nargs == 2) {
        pch = render(p->val.args[0], pch);
        pch = stpcpy(pch, s_apszOps[p->operation]);
        pch = render(p->val.args[1], pch);
    } else {
        pch = render(p->val.args[0], pch);
        *pch++ = '?';
        pch = render(p->val.args[1], pch);
        *pch++ = ':';
        pch = render(p->val.args[2], pch);
    }
    *pch++ = ')';
    *pch = '\0';
    return pch;
}

static const struct {
    const char *pszRule;
    const char *pszTree;        /* NULL: refused */
} s_aParses[] = {
    {"n+1*2", "(n+(1*2))"},
    {"n*2+1", "((n*2)+1)"},
    {"!n==1", "((!n)==1)"},
    {"n==1==0", "((n==1)==0)"},
    {"n-1-2", "((n-1)-2)"},
    {"n/2%3", "((n/2)%3)"},
    {"n<2==n>3", "((n<2)==(n>3))"},
    {"n||n&&n", "(n||(n&&n))"},
    {"n&&n||n", "((n&&n)||n)"},
    {"n?1:n?2:3", "(n?1:(n?2:3))"},
    {"n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2",
     "((n==1)?0:(((((n%10)>=2)&&((n%10)<=4))&&(((n%100)<10)||((n%100)>=20)))?1:2))"},
    {"!!n", "(!(!n))"},
    {"(((n)))", "n"},
    {" \tn != 1;", "(n!=1)"},
    {"4294967295", "4294967295"},
    {"n = 1", NULL},
    {"n & 1", NULL},
    {"n | 1", NULL},
    {"x", NULL},
    {"n ? 1", NULL},
    {"(n", NULL},
    {"n)", NULL},
    {"", NULL},
    {"n +", NULL},
    {"n ! 1", NULL},
};

static void check_parses(void)
{
    for (unsigned i = 0; i < sizeof(s_aParses) / sizeof(s_aParses[0]); i++) {
        struct parse_args args = {s_aParses[i].pszRule, NULL};
        int rc = __gettextparse(&args);
        CHECK_EQ(rc, s_aParses[i].pszTree ? 0 : 1);
        if (rc || !s_aParses[i].pszTree)
            continue;
        /* render checks no bounds; the longest tree in the table stays under 100 characters. */
        char sz[512];
        render(args.res, sz);
        CHECK_STR(sz, s_aParses[i].pszTree);
        __gettext_free_exp(args.res);
    }
    /* nesting beyond any real rule is refused, not a stack overflow */
    static char s_szDeep[200004];
    memset(s_szDeep, '(', 100000);
    s_szDeep[100000] = 'n';
    /* The NUL at index 200001 is the static array's own zero. */
    memset(s_szDeep + 100001, ')', 100000);
    struct parse_args args = {s_szDeep, NULL};
    CHECK_EQ(__gettextparse(&args), 1);
    memset(s_szDeep, '!', 100000);
    s_szDeep[100000] = 'n';
    /* The closing parentheses of the first round still follow, so the string must be cut here. */
    s_szDeep[100001] = '\0';
    args.cp = s_szDeep;
    CHECK_EQ(__gettextparse(&args), 1);
    __gettext_free_exp(NULL);
}

/* Each catalogue pluralK holds "form i" for its rule's forms. */
static void check_catalogues(void)
{
    FILE *pCount = fopen(FX "/plural.count", "r"), *pExpect = fopen(FX "/plural.expect", "r");
    CHECK(pCount && pExpect);
    if (!pCount || !pExpect)
        return;
    int cRules = 0;
    CHECK_EQ(fscanf(pCount, "%d", &cRules), 1);
    CHECK(cRules > 10);
    bindtextdomain("plural", FX);
    for (int iRule = 0; iRule < cRules; iRule++) {
        char szDomain[32];
        sprintf(szDomain, "plural%d", iRule);
        bindtextdomain(szDomain, FX);
        unsigned cBad = 0;
        /* plural.expect is one run of numbers, 1001 per rule, so each must be read even after a
           mismatch. */
        for (unsigned long n = 0; n <= 1000; n++) {
            int iWant = -1;
            CHECK_EQ(fscanf(pExpect, "%d", &iWant), 1);
            char szWant[16];
            sprintf(szWant, "form %d", iWant);
            const char *psz = dngettext(szDomain, "one", "many", n);
            /* Every mismatch is counted but only a rule's first three are printed: with five, the
               check after the loop sees 5. */
            if (strcmp(psz, szWant) && cBad++ < 3) {
                CHECK_STR(psz, szWant);
                test_write("  rule ");
                test_write(szDomain);
                test_write("\n");
            }
        }
        CHECK_EQ(cBad, 0);
    }
    fclose(pCount);
    fclose(pExpect);
}

int main(void)
{
    check_parses();
    if (access(FX "/plural.count", 0))
        return test_skip("the catalogue fixtures are missing");
    CHECK(setlocale(LC_ALL, "de_DE.UTF-8") != NULL);
    check_catalogues();
    return test_done();
}
