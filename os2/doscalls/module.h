// Modules inside one process: what the loading and the query calls share.
#pragma once
#include "system.h"

#include <link.h>

namespace layer::mod {

// A module (or the executable) as the host loader has it in this process.
struct Loaded {
    HMODULE           hmod;
    bool              fExe;
    uintptr_t         uBias;        // load bias: 0 for a module at its base
    const Elf32_Phdr *paPhdr;
    unsigned          cPhdr;
    char              szPath[512];  // real host path
};

// The module holding the address, the module with the handle, or the
// loaded module whose file is at the real host path.
bool findByAddress(uintptr_t uAddr, Loaded &mod);
bool findByHandle(HMODULE hmod, Loaded &mod);
bool findByName(const char *pszName, Loaded &mod);      // case-insensitive
// The real host path of a module that another live process of the system
// has loaded now (handles are the system's).
bool pathLoadedElsewhere(HMODULE hmod, char *pszPath, size_t cbPath);

// The module's name as OS/2 shows it: the file name without directory and
// without its extension.  Returns its length; copies at most cb - 1 bytes.
size_t baseName(const char *pszPath, char *pszOut, size_t cbOut);

// Is the module named in the knob absent.modules?
bool isAbsent(const char *pszName);

// Was the module loaded with the program (it cannot be freed)?
bool loadedWithProgram(HMODULE hmod);

// Guards the process's module state; recursive, since a module's start-up
// code may load modules itself.
class Guard {
public:
    Guard();
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

}  // namespace layer::mod
