// The file system's part of the system's shared state: each process's
// current drive and directories (which other processes must see, since
// a current directory cannot be removed or moved), and the open files of
// all processes (share modes hold between processes).
#pragma once
#include "sys_proc.h"

namespace layer {

// A drive's current directory is kept relative to its root as
// DosQueryCurrentDir gives it: no drive, no leading backslash.
constexpr size_t kCchCurDir = 257;

// Indexed like the process table: the slot of the process in entry i.
struct FsProcSlot {
    uint32_t pid;                       // whose slot it is
    uint32_t fInherited;                // filled by the parent, not yet taken over by the child
    uint32_t iDrive;                    // current drive, 0 = A:
    char     aszDir[26][kCchCurDir];    // current directory of each drive, stored case
};

// One open handle of one process.  A handle inherited by a child is an
// entry of the child too.
struct OpenEntry {
    uint64_t dev;
    uint64_t ino;
    uint32_t pid;
    uint16_t hFile;
    uint16_t fsMode;                    // access and share bits of DosOpen
    uint8_t  iDrive;
    uint8_t  abPad[7];
};

constexpr unsigned kMaxOpens = 16384;

struct FsTable {
    FsProcSlot aProc[kMaxProcs];
    uint32_t   cOpens;                  // entries in use, kept together at the front
    OpenEntry  aOpen[kMaxOpens];
};

}  // namespace layer
