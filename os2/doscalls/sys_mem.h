// Shared memory objects of the system: one address system-wide.
#pragma once
#include "layer.h"

namespace layer {

struct ShmTable {
    uint32_t uReserved;
};

}  // namespace layer
