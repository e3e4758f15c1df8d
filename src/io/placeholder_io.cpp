// Stands in until the console area lands.
#include "libc.h"

extern "C" {

// The predecessor runtime's switch-character query: no switch character is
// ever set, whatever is asked.
int __swchar(int, int)
{
    return 0xff;
}

}  // extern "C"
