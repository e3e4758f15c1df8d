/* The 16-bit entry point of the video service. */
#include "../common/entry16.h"

TEXT16_BEGIN
ENTRY16(VIOGETMODE, vioGetMode, 6)
TEXT16_END
