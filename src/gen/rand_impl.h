// Private header of the random-number generators: the minimal-standard
// step that rand and random share, and the seeds of the dev forms.
#pragma once

#include "libc.h"
#include <stdint.h>

namespace rnd {

// One step of the minimal-standard generator, 16807 x mod (2^31 - 1), by
// Schrage's method; a state of 0 counts as 123459876.  Neither product
// leaves 32 bits for any state, and the result is never negative.
constexpr int32_t minstdStep(int32_t x)
{
    if (x == 0)
        x = 123459876;
    int32_t hi = x / 127773, lo = x % 127773;
    x = 16807 * lo - 2836 * hi;
    if (x < 0)
        x += 2147483647;
    return x;
}

// Fills pv with cb bytes of the named device; false when it cannot be
// opened or gives fewer bytes (the buffer is then unspecified).
bool readDevice(const char *pszDevice, void *pv, unsigned cb);

// A seed without a device: the process id in the upper half, mixed with
// the seconds and microseconds of the clock.
uint32_t clockSeed();

}  // namespace rnd
