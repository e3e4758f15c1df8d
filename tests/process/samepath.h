/* Paths the preloading daemon tells apart: the same whatever the case and
   the kind of slash. */
#ifndef ZARVO_TEST_SAMEPATH_H
#define ZARVO_TEST_SAMEPATH_H

#include <stdlib.h>
#include <string.h>

static int samePath(const char *psz1, const char *psz2)
{
    char sz1[300], sz2[300];
    if (strlen(psz1) >= sizeof(sz1) || strlen(psz2) >= sizeof(sz2))
        return 0;
    strcpy(sz1, psz1);
    strcpy(sz2, psz2);
    return !stricmp(_fnslashify(sz1), _fnslashify(sz2));
}

#endif
