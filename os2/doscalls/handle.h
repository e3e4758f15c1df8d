// Handles of the process: the handle limit, and what the layer knows of a
// handle beyond its host descriptor (devices without a host counterpart,
// named-pipe ends).  Shared by the file, device and pipe calls.
#pragma once
#include "layer.h"

namespace layer {

// The kinds of handle the host descriptor alone does not tell.
enum HandleKind : uint8_t {
    kHandlePlain = 0,       // a file, device or pipe as the host has it
    kHandleClock,           // CLOCK$ (over the host's null device)
    kHandleConsoleNul,      // the console of a process without a terminal
    kHandlePipeClient,      // a named pipe, client end
    kHandlePipeServer,      // a named pipe, server end
};

// Is fd a number below the process's handle limit?  New handles that are
// not make the call fail with ERROR_TOO_MANY_OPEN_FILES.
bool handleFits(int fd);
// The descriptor of an OS/2 handle number, or -1 when it is none.
int handleFd(HFILE hFile);

HandleKind handleKind(HFILE hFile);
void handleSetKind(HFILE hFile, HandleKind enmKind);
// The file calls report closes and duplications of handles here.
void handleClosing(HFILE hFile);
void handleDuplicated(HFILE hOld, HFILE hNew);

// DosOpen of a name that is no file: devices ("NUL", "CON", "CLOCK$",
// bare or below "\DEV\") and named pipes ("\PIPE\..."), and the failing-
// open knob.  Returns false when the name is a file's; else *prc is the
// call's result.
bool openByName(PCSZ pszName, PHFILE phf, PULONG pulAction, ULONG fsOpenFlags, ULONG fsOpenMode, APIRET *prc);
// DosQueryHType of a handle whose kind the host cannot tell: true with the
// answer, false for the others.
bool devQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);
// The console terminal, a descriptor of the layer's own; -1 without one.
int consoleFd();

// The handle's byte-range locks end (locks.cpp).
void locksClosing(HFILE hFile);

// Named pipes (npipe.cpp).
APIRET npipeOpen(const char *pszName, ULONG fsOpenFlags, ULONG fsOpenMode, PHFILE phf, PULONG pulAction);
APIRET npipeRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET npipeWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual);
void npipeClosing(HFILE hFile);
void npipeDuplicated(HFILE hOld, HFILE hNew);

// The calling thread was poked (DosKillThread) while it blocked: true once
// (the poke is used up).  A pending DosKillProcess is acted on first.
bool takePoke();

}  // namespace layer
