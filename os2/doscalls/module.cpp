// Modules: the system's module handles, loading and entry points.
#include "system.h"

namespace layer {

void modInit()
{
}

}  // namespace layer
