// String lists: a growing array of string pointers.
#include "libc.h"
#include <err.h>
#include <stdlib.h>
#include <string.h>
#include <stringlist.h>

namespace {

// Callers create a list, append pointers that are stored without copying the strings, search it
// linearly and free it; capacity grows by this fixed step.
constexpr size_t kGrowth = 20;

}  // namespace

extern "C" {

StringList *sl_init(void)
{
    StringList *sl = static_cast<StringList *>(malloc(sizeof(StringList)));
    if (!sl)
        err(1, "stringlist: %m");
    sl->sl_cur = 0;
    sl->sl_max = kGrowth;
    sl->sl_str = static_cast<char **>(malloc(sl->sl_max * sizeof(char *)));
    if (!sl->sl_str)
        err(1, "stringlist: %m");
    return sl;
}

int sl_add(StringList *sl, char *psz)
{
    // Growth happens one slot early: with sl_max 20, the add at sl_cur 19 first raises it to 40,
    // so a slot past the last entry stays spare.
    if (sl->sl_cur == sl->sl_max - 1) {
        // A failed growth keeps the list as it was, strings and all.
        char **papsz = static_cast<char **>(realloc(sl->sl_str, (sl->sl_max + kGrowth) * sizeof(char *)));
        if (!papsz)
            return -1;
        sl->sl_str = papsz;
        sl->sl_max += kGrowth;
    }
    sl->sl_str[sl->sl_cur++] = psz;
    return 0;
}

// A nonzero fAll also frees the strings, so each must then come from malloc and appear only once.
void sl_free(StringList *sl, int fAll)
{
    if (!sl)
        return;
    if (fAll)
        for (size_t i = 0; i < sl->sl_cur; i++)
            free(sl->sl_str[i]);
    free(sl->sl_str);
    free(sl);
}

// Returns the first match's stored pointer, which the list still holds.
char *sl_find(StringList *sl, const char *psz)
{
    if (!sl || !psz)
        return nullptr;
    for (size_t i = 0; i < sl->sl_cur; i++)
        if (!strcmp(sl->sl_str[i], psz))
            return sl->sl_str[i];
    return nullptr;
}

}  // extern "C"
