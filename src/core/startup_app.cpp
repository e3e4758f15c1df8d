// __init_app: the executable's runtime start-up.  It builds the argument
// block on the stack of the main thread and comes back to its caller's
// return address with the stack pointer on the block:
//
//   +0  argc   +4  argv   +8  envp   +12 exception registration record (8)
//   +20 argv[0] .. argv[argc - 1], NULL   then the strings, each preceded by
//   its flag byte.
#include "startup.h"

unsigned parse_args(const char *pszCmd, char **argv, char *pchPool);
extern int __libc_gcStartupArgs;

namespace {

struct ArgBlock {
    int                         argc;
    char                      **argv;
    char                      **envp;
    EXCEPTIONREGISTRATIONRECORD RegRec;
    char                       *apszArgs[1];
};
static_assert(__builtin_offsetof(ArgBlock, RegRec) == 12);
static_assert(__builtin_offsetof(ArgBlock, apszArgs) == 20);

[[noreturn]] void startupFailed()
{
    for (;;)
        DosExit(EXIT_PROCESS, 255);
}

}  // namespace

extern "C" {

// The byte count of the strings of the first pass.
constinit unsigned __libc_gcbStartupStrings = 0;
// Where __init_app returns to.
__attribute__((used, visibility("hidden"))) constinit void *__libc_gpfnInitAppRet = nullptr;

// The first half of __init_app: the runtime, and how far the stack pointer
// must go down for the argument block.  The block needs the strings plus
// 4 * (argc + 6) bytes; S = roundup16(strings + 4 * (argc + 7)) covers it
// with one word to spare.  The block starts at the first 16-byte boundary
// at or above the new stack pointer + 12, up to 27 bytes above it, so the
// stack goes down by roundup16(S + 24): the block then always ends at or
// below the old stack pointer.
__attribute__((used, visibility("hidden"))) unsigned __init(unsigned fFlags)
{
    if (__init_dll((int)fFlags, 0) != 0)
        startupFailed();
    __libc_HeapEndVoting();
    __libc_gcbStartupStrings = parse_args(__libc_GpFIBPIB->pib_pchcmd, nullptr, nullptr);
    unsigned cb = __libc_gcbStartupStrings + 4u * (unsigned)(__libc_gcStartupArgs + 7);
    cb = (cb + 15u) & ~15u;
    return (cb + 24u + 15u) & ~15u;
}

// The second half: fills the block and finishes the start-up.
__attribute__((used, visibility("hidden"))) ArgBlock *__init_block(ArgBlock *pBlock)
{
    int cArgs = __libc_gcStartupArgs;
    pBlock->argc = cArgs;
    pBlock->argv = pBlock->apszArgs;
    pBlock->envp = _org_environ;
    pBlock->RegRec.prev_structure = nullptr;
    pBlock->RegRec.ExceptionHandler = nullptr;
    parse_args(__libc_GpFIBPIB->pib_pchcmd, pBlock->apszArgs, (char *)&pBlock->apszArgs[cArgs + 1]);
    pBlock->apszArgs[cArgs] = nullptr;
    __libc_spmInheritFree();
    if (__libc_back_signalInitExe(&pBlock->RegRec) != 0)
        startupFailed();
    __libc_spmExeInited();
    return pBlock;
}

}  // extern "C"

// The flags word is on the stack behind the return address; both are left
// behind.  The stack pointer is lowered a page at a time, touching each
// page, as OS/2 commits stack pages through guard pages.
__asm__(
    "    .text\n"
    "    .globl  __init_app\n"
    "    .type   __init_app, @function\n"
    "__init_app:\n"
    "    call    1f\n"
    "1:  popl    %esi\n"
    "    addl    $_GLOBAL_OFFSET_TABLE_+(.-1b), %esi\n"
    "    popl    %eax\n"
    "    movl    %eax, __libc_gpfnInitAppRet@GOTOFF(%esi)\n"
    "    pushl   (%esp)\n"
    "    call    __init\n"
    "    addl    $4, %esp\n"
    "2:  cmpl    $4096, %eax\n"
    "    jbe     3f\n"
    "    subl    $4096, %esp\n"
    "    orl     $0, (%esp)\n"
    "    subl    $4096, %eax\n"
    "    jmp     2b\n"
    "3:  subl    %eax, %esp\n"
    "    orl     $0, (%esp)\n"
    "    leal    27(%esp), %eax\n"
    "    andl    $-16, %eax\n"
    "    pushl   %eax\n"
    "    call    __init_block\n"
    "    movl    %eax, %esp\n"
    "    jmp     *__libc_gpfnInitAppRet@GOTOFF(%esi)\n"
    "    .size   __init_app, . - __init_app\n");
