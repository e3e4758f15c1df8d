// Shared (named or DC_SEM_SHARED) semaphores of the system.
#pragma once
#include "layer.h"

namespace layer {

struct SemTable {
    uint32_t uReserved;
};

}  // namespace layer
