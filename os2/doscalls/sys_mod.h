// Module handles of the system: one handle per module file, equal in every
// process, kept for the life of the system.
#pragma once
#include "layer.h"

namespace layer {

struct ModEntry {
    uint32_t hmod;              // 0 when free
    char     szPath[512];       // real host path of the module file
};

constexpr unsigned kMaxMods = 512;
// Handles stay below 0x10000: the runtime names shared objects after them
// in four hexadecimal digits.
constexpr uint32_t kFirstHmod = 0x100;
constexpr uint32_t kLastHmod  = 0xffff;

struct ModTable {
    uint32_t hmodNext;          // 0 in a new system: start at kFirstHmod
    Slots<ModEntry, kMaxMods> a;
};

// The handle of the module file at the real host path, allocated on first
// use; 0 when the table is full or the path too long.
HMODULE modHandleForPath(const char *pszRealPath);

// Set when a module loaded with the program reported a failed
// initialisation; names it.  Checked before the program's start-up runs.
bool modProgramLoadFailed(const char **ppszName);

// Set when a module loaded with the program is not at its base in the
// modules' range (linked at 0, elsewhere, or over another module); names
// it.  The program does not start then.
bool modProgramMisplaced(const char **ppszName);

}  // namespace layer
