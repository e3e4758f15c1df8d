// Event and mutex semaphores.
#include "system.h"

namespace layer {

void semInit()
{
}

}  // namespace layer
