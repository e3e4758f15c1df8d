// 16-bit addresses: the tiled local descriptors and the way 16-bit code
// enters the layer.
//
// Memory below 512 MB is tiled as on OS/2: the 64 KB block n is the local
// descriptor n, selector n * 8 + 7, based at n * 64 KB with a limit of
// 64 KB.  A block is made a 16-bit code segment when it holds code (the
// first address converted in it decides), else a 16-bit data segment; the
// descriptors of a process are made as its blocks are first converted.
//
// 16-bit entry points of the layer's modules call the layer through the far
// address at FS:0xf8 (offGate16, selGate16 of every thread block), followed
// by a 32-bit displacement from there to the 32-bit service:
//     lcalll *%fs:0xf8 ; .long service - . ; lretw $cbArgs
// The gate moves to the flat stack (the same memory), calls
// service(pbArgs), the Pascal-ordered arguments of the 16-bit caller, and
// returns the service's result in DX:AX.
#include "system.h"
#include "host_map.h"

#include <asm/ldt.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

// The gate: entered from 16-bit code with SS:SP on a tiled 16-bit stack,
// holding the far return into the stub (32-bit offset, selector), then the
// 16-bit caller's far return and its arguments.
__asm__(".text\n\t"
        ".globl __os2_gate16\n\t"
        ".hidden __os2_gate16\n\t"
        ".type __os2_gate16, @function\n"
        "__os2_gate16:\n\t"
        "movw   %ss, %dx\n\t"
        "movzwl %dx, %ecx\n\t"
        "shrl   $3, %ecx\n\t"
        "shll   $16, %ecx\n\t"              // the stack block's base
        "movzwl %sp, %eax\n\t"
        "addl   %ecx, %eax\n\t"             // the flat stack pointer
        "movw   %fs:0xfe, %cx\n\t"          // the flat data selector
        "movw   %cx, %ss\n\t"
        "movl   %eax, %esp\n\t"
        "pushl  %edx\n\t"
        "pushl  %ds\n\t"
        "pushl  %es\n\t"
        "pushl  %ebp\n\t"
        "pushl  %esi\n\t"
        "pushl  %edi\n\t"
        "pushl  %ebx\n\t"
        "movw   %cx, %ds\n\t"
        "movw   %cx, %es\n\t"
        "movl   (%eax), %esi\n\t"           // where the stub goes on: its displacement
        "movzwl 4(%eax), %ecx\n\t"
        "shrl   $3, %ecx\n\t"
        "shll   $16, %ecx\n\t"
        "addl   %ecx, %esi\n\t"
        "movl   (%esi), %ecx\n\t"
        "addl   %esi, %ecx\n\t"             // the service
        "addl   $4, (%eax)\n\t"             // the stub goes on behind the displacement
        "leal   12(%eax), %edx\n\t"         // the 16-bit caller's arguments
        "movl   %esp, %ebp\n\t"
        "andl   $-16, %esp\n\t"
        "subl   $12, %esp\n\t"
        "pushl  %edx\n\t"
        "call   *%ecx\n\t"
        "movl   %ebp, %esp\n\t"
        "popl   %ebx\n\t"
        "popl   %edi\n\t"
        "popl   %esi\n\t"
        "popl   %ebp\n\t"
        "popl   %es\n\t"
        "popl   %ds\n\t"
        "popl   %edx\n\t"                   // the 16-bit stack selector
        "movl   %esp, %ecx\n\t"
        "movzwl %dx, %ebx\n\t"
        "shrl   $3, %ebx\n\t"
        "shll   $16, %ebx\n\t"
        "subl   %ebx, %ecx\n\t"
        "movw   %dx, %ss\n\t"
        "movl   %ecx, %esp\n\t"
        "movl   %eax, %edx\n\t"
        "shrl   $16, %edx\n\t"
        "lret\n\t"
        ".size __os2_gate16, . - __os2_gate16\n\t"
        ".previous");

extern "C" void __os2_gate16();

namespace layer {

namespace {

constexpr unsigned kTiles = unsigned(kLine512MB >> 16);
enum TileKind : uint8_t { kTileNone = 0, kTileData, kTileCode };

pthread_mutex_t g_mtxTiles = PTHREAD_MUTEX_INITIALIZER;
uint8_t g_abTile[kTiles];

// Does the address lie in an executable mapping of the process?
bool executable(uintptr_t uAddr)
{
    HostMapping m;
    MapAnswer a = hostMapsFd() >= 0 ? queryHostMapping(hostMapsFd(), uAddr, false, m) : MapAnswer::kRefused;
    if (a != MapAnswer::kRefused)
        return a == MapAnswer::kFound && m.fExec;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    static char s_ach[65536];               // with g_mtxTiles held
    bool fExec = false, fFound = false;
    size_t cbHave = 0;
    for (;;) {
        ssize_t cb = read(fd, s_ach + cbHave, sizeof(s_ach) - 1 - cbHave);
        if (cb <= 0)
            break;
        cbHave += size_t(cb);
        s_ach[cbHave] = '\0';
        char *psz = s_ach, *pszNl;
        while (!fFound && (pszNl = strchr(psz, '\n'))) {
            *pszNl = '\0';
            char *pszEnd;
            unsigned long uLo = strtoul(psz, &pszEnd, 16);
            unsigned long uHi = *pszEnd == '-' ? strtoul(pszEnd + 1, &pszEnd, 16) : 0;
            if (uAddr >= uLo && uAddr < uHi) {
                fFound = true;
                fExec = strlen(pszEnd) > 3 && pszEnd[3] == 'x';
            }
            psz = pszNl + 1;
        }
        if (fFound)
            break;
        cbHave = strlen(psz);
        memmove(s_ach, psz, cbHave);
    }
    close(fd);
    return fExec;
}

bool makeTile(unsigned iTile, bool fCode)
{
    struct user_desc desc;
    memset(&desc, 0, sizeof(desc));
    desc.entry_number = iTile;
    desc.base_addr = iTile << 16;
    desc.limit = 0xffff;
    desc.seg_32bit = 0;
    desc.contents = fCode ? MODIFY_LDT_CONTENTS_CODE : MODIFY_LDT_CONTENTS_DATA;
    desc.read_exec_only = 0;
    desc.limit_in_pages = 0;
    desc.seg_not_present = 0;
    desc.useable = 1;
    return syscall(SYS_modify_ldt, 0x11, &desc, sizeof(desc)) == 0;
}

}  // namespace

uint32_t flatToSel(uintptr_t uAddr)
{
    if (uAddr >= kLine512MB)
        return 0;
    unsigned iTile = unsigned(uAddr >> 16);
    if (!__atomic_load_n(&g_abTile[iTile], __ATOMIC_ACQUIRE)) {
        pthread_mutex_lock(&g_mtxTiles);
        if (!g_abTile[iTile]) {
            bool fCode = executable(uAddr);
            if (makeTile(iTile, fCode))
                __atomic_store_n(&g_abTile[iTile], uint8_t(fCode ? kTileCode : kTileData), __ATOMIC_RELEASE);
        }
        pthread_mutex_unlock(&g_mtxTiles);
        if (!g_abTile[iTile])
            return 0;
    }
    return uint32_t(iTile) << 19 | 7u << 16 | uint32_t(uAddr & 0xffff);
}

void gate16Setup(LayerThread *pThrd)
{
    uint16_t selCode, selData;
    __asm__("movw %%cs, %0\n\tmovw %%ds, %1" : "=r"(selCode), "=r"(selData));
    pThrd->offGate16 = uint32_t(reinterpret_cast<uintptr_t>(&__os2_gate16));
    pThrd->selGate16 = selCode;
    pThrd->selFlatData = selData;
}

}  // namespace layer

extern "C" {

ULONG APIENTRY DosFlatToSel(PVOID pvFlat)
{
    return layer::flatToSel(reinterpret_cast<uintptr_t>(pvFlat));
}

PVOID APIENTRY DosSelToFlat(ULONG ulFar)
{
    ULONG sel = ulFar >> 16;
    if ((sel & 7) != 7)
        return nullptr;                     // not a tiled selector
    return reinterpret_cast<PVOID>((sel >> 3) << 16 | (ulFar & 0xffff));
}

}  // extern "C"
