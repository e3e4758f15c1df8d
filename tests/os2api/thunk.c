/* The 32-to-16-bit thunk, tiled 16-bit addresses, and the console's 16-bit services without a terminal. */
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "os2api/console16.h"

/* A 16-bit service of this test: 12 bytes of arguments (Pascal), answers
   AX = the words folded from the lowest address up (h = h * 31 + w) and
   DX = the rotated exclusive or of the words.  A second one answers its
   SS in DX and its SP on entry in AX. */
__asm__(".text\n\t"
        ".code16\n"
        "echo16:\n\t"
        "pushw  %bp\n\t"
        "movw   %sp, %bp\n\t"
        "xorw   %ax, %ax\n\t"
        "xorw   %dx, %dx\n\t"
        "movw   $6, %cx\n\t"
        "leaw   6(%bp), %si\n"
        "1:\n\t"
        "movw   %ss:(%si), %bx\n\t"
        "imulw  $31, %ax, %ax\n\t"
        "addw   %bx, %ax\n\t"
        "xorw   %bx, %dx\n\t"
        "rolw   $1, %dx\n\t"
        "addw   $2, %si\n\t"
        "loop   1b\n\t"
        "popw   %bp\n\t"
        "lretw  $12\n"
        "where16:\n\t"
        "movw   %ss, %dx\n\t"
        "movw   %sp, %ax\n\t"
        "lretw\n\t"
        ".code32\n\t"
        /* callOnStack(pvTop, pArgs, fp16): the thunk with the stack pointer at pvTop - 12 on entry. */
        ".globl callOnStack\n"
        "callOnStack:\n\t"
        "pushl  %ebp\n\t"
        "movl   %esp, %ebp\n\t"
        "movl   8(%ebp), %eax\n\t"
        "movl   12(%ebp), %ecx\n\t"
        "movl   16(%ebp), %edx\n\t"
        "movl   %eax, %esp\n\t"
        "pushl  %edx\n\t"
        "pushl  %ecx\n\t"
        "call   _libc_thunk1\n\t"
        "movl   %ebp, %esp\n\t"
        "popl   %ebp\n\t"
        "ret");

extern char echo16[], where16[];
ULONG callOnStack(void *pvTop, void *pArgs, ULONG fp16);

struct EchoArgs {
    ULONG  cb;
    USHORT aw[6];
};

static ULONG expectedEcho(const USHORT *paw)
{
    USHORT usHash = 0, usXor = 0;
    for (unsigned i = 0; i < 6; i++) {
        usHash = (USHORT)(usHash * 31 + paw[i]);
        usXor ^= paw[i];
        usXor = (USHORT)((usXor << 1) | (usXor >> 15));
    }
    return (ULONG)usXor << 16 | usHash;
}

/* The access rights and limit of a selector, as the processor has them. */
static ULONG accessRights(USHORT sel)
{
    ULONG ul = 0;
    __asm__("larl %1, %0" : "=r"(ul) : "r"((ULONG)sel) : "cc");
    return ul;
}

static ULONG segLimit(USHORT sel)
{
    ULONG ul = 0;
    __asm__("lsll %1, %0" : "=r"(ul) : "r"((ULONG)sel) : "cc");
    return ul;
}

static void tiling(void)
{
    PVOID pvMem = 0;
    if (!CHECK_EQ(DosAllocMem(&pvMem, 0x30000, PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR))
        return;
    ULONG uMem = (ULONG)pvMem, uLocal = 0;
    const struct { const char *pszWhat; ULONG uAddr; int fCode; } aAddr[] = {
        {"memory object", uMem + 0x1234, 0},
        {"memory object, next block", uMem + 0x10000, 0},
        {"stack", (ULONG)&uLocal, 0},
        {"code", (ULONG)echo16, 1},
    };
    for (unsigned i = 0; i < sizeof(aAddr) / sizeof(aAddr[0]); i++) {
        ULONG fp = DosFlatToSel((PVOID)aAddr[i].uAddr);
        USHORT sel = (USHORT)(fp >> 16);
        ULONG ulRights = accessRights(sel);
        if (!CHECK_EQ(fp, (aAddr[i].uAddr >> 16) << 19 | 7u << 16 | (aAddr[i].uAddr & 0xffff))
            | !CHECK_EQ((ULONG)DosSelToFlat(fp), aAddr[i].uAddr) | !CHECK_EQ(segLimit(sel), 0xffff)
            /* present, ring 3, code or data, 16-bit, byte granular */
            | !CHECK_EQ(ulRights & 0x00c0f800, 0xf000 | (aAddr[i].fCode ? 0x800 : 0))
            | !CHECK_EQ((ULONG)_libc_16to32(_libc_32to16((PVOID)aAddr[i].uAddr)), aAddr[i].uAddr)) {
            test_write("    in ");
            test_write(aAddr[i].pszWhat);
            test_write("\n");
        }
    }
    /* Not tiled: above 512 MB, and selectors of the global table. */
    CHECK_EQ(DosFlatToSel((PVOID)0x20000000), 0);
    CHECK_EQ(DosFlatToSel((PVOID)0xa0000000), 0);
    CHECK_EQ((ULONG)DosSelToFlat(0x002b1234), 0);
    DosFreeMem(pvMem);
}

static void calls(void)
{
    ULONG fpEcho = DosFlatToSel(echo16), fpWhere = DosFlatToSel(where16), uLocal;
    struct EchoArgs args = {12, {0x0102, 0x0304, 0xfffe, 0x8000, 0x0007, 0x1234}};
    CHECK_EQ(_libc_thunk1(&args, fpEcho), expectedEcho(args.aw));
    /* On the caller's stack: the block of the stack pointer. */
    struct { ULONG cb; } none = {0};
    ULONG ulWhere = _libc_thunk1(&none, fpWhere);
    CHECK_EQ(ulWhere >> 16, DosFlatToSel(&uLocal) >> 16);

    /* Called 100 bytes above a 64 KB boundary: the 16-bit code gets the
       top of the block below, the arguments intact. */
    PVOID pvStack = 0;
    if (!CHECK_EQ(DosAllocMem(&pvStack, 0x40000, PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR))
        return;
    ULONG uBoundary = ((ULONG)pvStack + 0x20000) & ~0xffffUL;
    void *pvTop = (void *)(uBoundary + 100 + 12);
    CHECK_EQ(callOnStack(pvTop, &args, fpEcho), expectedEcho(args.aw));
    ulWhere = callOnStack(pvTop, &none, fpWhere);
    CHECK_EQ(ulWhere >> 16, DosFlatToSel((PVOID)(uBoundary - 1)) >> 16);
    CHECK((ulWhere & 0xffff) > 0xff00);
    /* 4 KB above a boundary is enough: the same block. */
    pvTop = (void *)(uBoundary + 0x1000 + 40);
    ulWhere = callOnStack(pvTop, &none, fpWhere);
    CHECK_EQ(ulWhere >> 16, DosFlatToSel((PVOID)uBoundary) >> 16);
    CHECK_EQ(callOnStack(pvTop, &args, fpEcho), expectedEcho(args.aw));
    DosFreeMem(pvStack);
}

/* The console's services through the thunk, as the runtime calls them. */
static ULONG entry(const char *pszModule, ULONG ulOrdinal)
{
    ULONG fp16 = entry16(pszModule, ulOrdinal);
    CHECK(fp16 != 0);
    CHECK_EQ((fp16 >> 16) & 7, 7);          /* a tiled 16:16 address */
    return fp16;
}

static void console(void)
{
    ULONG fpCharIn = entry("KBDCALLS", ORD_KBDCHARIN), fpGet = entry("KBDCALLS", ORD_KBDGETSTATUS);
    ULONG fpSet = entry("KBDCALLS", ORD_KBDSETSTATUS), fpMode = entry("VIOCALLS", ORD_VIOGETMODE);
    KBDINFO info = {sizeof(KBDINFO), 0, 0, 0, 0};
    CHECK_EQ(callRecord16(fpGet, &info, 0), NO_ERROR);
    CHECK_EQ(info.cb, 10);
    CHECK_EQ(info.fsMask, KEYBOARD_ECHO_ON | KEYBOARD_ASCII_MODE);
    CHECK_EQ(info.chTurnAround, 0x0d);
    static const struct { USHORT cb, fsMask; ULONG rc; } s_aSet[] = {
        {10, KEYBOARD_BINARY_MODE, NO_ERROR},
        {10, KEYBOARD_ECHO_OFF, NO_ERROR},
        {10, KEYBOARD_BINARY_MODE | KEYBOARD_ASCII_MODE, ERROR_INVALID_PARAMETER},
        {10, KEYBOARD_ECHO_ON | KEYBOARD_ECHO_OFF, ERROR_INVALID_PARAMETER},
        {10, 0x8000, ERROR_INVALID_PARAMETER},
        {8, KEYBOARD_ASCII_MODE, ERROR_INVALID_PARAMETER},
    };
    for (unsigned i = 0; i < sizeof(s_aSet) / sizeof(s_aSet[0]); i++) {
        KBDINFO set = {s_aSet[i].cb, s_aSet[i].fsMask, 0, 0, 0};
        CHECK_EQ(callRecord16(fpSet, &set, 0), s_aSet[i].rc);
    }
    CHECK_EQ(callRecord16(fpGet, &info, 0), NO_ERROR);
    CHECK_EQ(info.fsMask, KEYBOARD_ECHO_OFF | KEYBOARD_BINARY_MODE);
    CHECK_EQ(callRecord16(fpGet, &info, 1), ERROR_INVALID_HANDLE);

    /* Without a terminal: no keys; the mode is 80 by 25. */
    KBDKEYINFO key;
    CHECK_EQ(callCharIn16(fpCharIn, &key, IO_NOWAIT), ERROR_INVALID_HANDLE);
    VIOMODEINFO mode;
    mode.cb = sizeof(mode);
    CHECK_EQ(callRecord16(fpMode, &mode, 0), NO_ERROR);
    CHECK_EQ(mode.cb, 34);
    CHECK_EQ(mode.col, 80);
    CHECK_EQ(mode.row, 25);
    /* Only as much as cb asks for is filled. */
    memset(&mode, 0x55, sizeof(mode));
    mode.cb = 6;
    CHECK_EQ(callRecord16(fpMode, &mode, 0), NO_ERROR);
    CHECK_EQ(mode.col, 80);
    CHECK_EQ(mode.row, 0x5555);
    CHECK_EQ(callRecord16(fpMode, &mode, 3), ERROR_INVALID_HANDLE);

    /* Records must lie within their segment; a null far address is refused. */
    PVOID pvMem = 0;
    if (!CHECK_EQ(DosAllocMem(&pvMem, 0x20000, PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR))
        return;
    char *pchEnd = (char *)pvMem + 0x10000;
    struct RecordArgs bad = {6, 0, DosFlatToSel(pchEnd - 4)};
    ((VIOMODEINFO *)(pchEnd - 4))->cb = 34;
    CHECK_EQ(_libc_thunk1(&bad, fpMode), ERROR_INVALID_PARAMETER);
    bad.fpRecord = 0;
    CHECK_EQ(_libc_thunk1(&bad, fpGet), ERROR_INVALID_PARAMETER);
    struct KeyArgs badKey = {8, 0, IO_NOWAIT, DosFlatToSel(pchEnd - 8)};
    CHECK_EQ(_libc_thunk1(&badKey, fpCharIn), ERROR_INVALID_PARAMETER);
    DosFreeMem(pvMem);
}

int main(void)
{
    tiling();
    calls();
    console();
    return test_done();
}
