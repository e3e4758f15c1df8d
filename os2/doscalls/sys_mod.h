// Module handles of the system: one handle per module, equal in every process.
#pragma once
#include "layer.h"

namespace layer {

struct ModEntry {
    uint32_t hmod;              // 0 when free
    char     szPath[512];       // host path of the module file
};

constexpr unsigned kMaxMods = 512;

struct ModTable {
    uint32_t hmodNext;
    ModEntry a[kMaxMods];
};

}  // namespace layer
