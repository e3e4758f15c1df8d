/* A module that casts its heap vote when it is loaded, before the
   executable ends the voting, and allocates a block right then
   (built with MODVOTE 0 or 1). */
#include <stdlib.h>

int __init_dll(int fFlags, unsigned long hmod);

static void *g_pvEarly;

__attribute__((constructor)) static void modvoteInit(void)
{
    __init_dll(MODVOTE, 0);
    g_pvEarly = malloc(100);
}

void *modvote_early(void)
{
    return g_pvEarly;
}
