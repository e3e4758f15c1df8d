// Services of DOSCALLS for the layer's other modules (not part of the OS/2
// interface programs see).
#pragma once

extern "C" {
// The console terminal, a descriptor of the layer's own; -1 without one.
int __os2_console(void);
// 1 when the calling thread was poked (DosKillThread) while it blocked; the
// poke is used up.  A pending DosKillProcess is acted on first.
int __os2_poked(void);
}
