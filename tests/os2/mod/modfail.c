/* A test module whose entry reports a failed initialisation. */
#include <os2.h>

static void __attribute__((constructor)) modfail_init(void)
{
    __os2_module_result((PVOID)modfail_init, 0);
}

int modfail_never(void)
{
    return 1;
}
