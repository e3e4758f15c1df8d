/* The 16-bit entry points of the keyboard services. */
#include "../common/entry16.h"

TEXT16_BEGIN
ENTRY16(KBDCHARIN, kbdCharIn, 8)
ENTRY16(KBDGETSTATUS, kbdGetStatus, 6)
ENTRY16(KBDSETSTATUS, kbdSetStatus, 6)
TEXT16_END
