/* Linked with a module whose entry fails or that is not at its base: the program must never start. */
#include <os2.h>

int main(void)
{
    ULONG cb;
    DosWrite(1, "the program ran\n", 16, &cb);
    return 0;
}
