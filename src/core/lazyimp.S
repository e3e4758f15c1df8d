// Lazy imports of the Unicode services (modules UCONV and LIBUNI).
//
// Every imported function is an exported stub that jumps through its slot.
// A slot first holds the function's handler, which pushes the function's
// ordinal and the slot's address and goes to its module's resolver; that
// pushes the module's name and the address of its handle variable and goes
// to __lazyimp_resolver, which loads the module when its handle is still 0,
// finds the function, stores it in the slot and enters it with the stack
// and the scratch registers exactly as the program's call left them.
// Later calls through the stub reach the function directly.
//
// The code is position-independent without a register for the address of
// its data: the slots, the handle variables and the module names lie in
// the section .lazyslots, which the link puts at the fixed address
// LAZY_SLOTS (the library is always mapped at its base), so the stubs
// address them absolutely and need no relocation.

#ifndef LAZY_SLOTS
#error LAZY_SLOTS must give the address of the section .lazyslots
#endif

#define HMOD_LIBUNI     (LAZY_SLOTS + 0)
#define HMOD_UCONV      (LAZY_SLOTS + 4)
#define NAME_LIBUNI     (LAZY_SLOTS + 8)
#define NAME_UCONV      (LAZY_SLOTS + 16)
#define SLOT(i)         (LAZY_SLOTS + 32 + 4 * (i))

// Every import: its stub, its handler and its slot's first value.
.macro  IMPORTS what
        \what   0,  UCONV,  UniCreateUconvObject,   1
        \what   1,  UCONV,  UniUconvToUcs,          2
        \what   2,  UCONV,  UniUconvFromUcs,        3
        \what   3,  UCONV,  UniFreeUconvObject,     4
        \what   4,  UCONV,  UniQueryUconvObject,    7
        \what   5,  UCONV,  UniSetUconvObject,      8
        \what   6,  UCONV,  UniMapCpToUcsCp,        10
        \what   7,  LIBUNI, UniCreateLocaleObject,  0x14
        \what   8,  LIBUNI, UniFreeLocaleObject,    0x15
        \what   9,  LIBUNI, UniFreeMem,             0x16
        \what   10, LIBUNI, UniFreeLocaleInfo,      0x1c
        \what   11, LIBUNI, UniQueryLocaleInfo,     0x1d
        \what   12, LIBUNI, UniQueryLocaleItem,     0x1e
        \what   13, LIBUNI, UniStrcoll,             0x23
        \what   14, LIBUNI, UniStrlen,              0x28
        \what   15, LIBUNI, UniStrncmp,             0x2a
        \what   16, LIBUNI, UniStrxfrm,             0x35
        \what   17, LIBUNI, UniTransLower,          0x39
        \what   18, LIBUNI, UniTransUpper,          0x3a
        \what   19, LIBUNI, UniTolower,             0x3b
        \what   20, LIBUNI, UniToupper,             0x3c
        \what   21, LIBUNI, UniMapCtryToLocale,     0x43
        \what   22, LIBUNI, UniQueryCharType,       0x4c
        \what   23, LIBUNI, UniQueryNumericValue,   0x4d
.endm

.macro  STUB index, module, name, ordinal
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        jmp     *SLOT(\index)
.Lhandler\index:
        pushl   $\ordinal
        pushl   $SLOT(\index)
        jmp     .Lresolver_\module
        .size   \name, . - \name
.endm

.macro  FIRST index, module, name, ordinal
        .long   .Lhandler\index
.endm

        .text
        IMPORTS STUB

// The module resolvers.
        .globl  __lazyldr_uconv_resolver
        .type   __lazyldr_uconv_resolver, @function
__lazyldr_uconv_resolver:
.Lresolver_UCONV:
        pushl   $NAME_UCONV
        pushl   $HMOD_UCONV
        jmp     .Lresolver
        .size   __lazyldr_uconv_resolver, . - __lazyldr_uconv_resolver

        .globl  __lazyldr_libuni_resolver
        .type   __lazyldr_libuni_resolver, @function
__lazyldr_libuni_resolver:
.Lresolver_LIBUNI:
        pushl   $NAME_LIBUNI
        pushl   $HMOD_LIBUNI
        jmp     .Lresolver
        .size   __lazyldr_libuni_resolver, . - __lazyldr_libuni_resolver

// Entered with the address of the module's handle variable, the module's
// name, the slot's address and the ordinal on the stack, above them the
// program's return address and its arguments.  The scratch registers are
// kept for the function; the address found replaces the ordinal, the other
// three words are dropped, and the return goes into the function.
        .globl  __lazyimp_resolver
        .type   __lazyimp_resolver, @function
__lazyimp_resolver:
.Lresolver:
        pushl   %eax
        pushl   %ecx
        pushl   %edx
        call    __libc_lazyResolve
        movl    %eax, 24(%esp)
        popl    %edx
        popl    %ecx
        popl    %eax
        leal    12(%esp), %esp
        ret
        .size   __lazyimp_resolver, . - __lazyimp_resolver

        .section .lazyslots, "aw", @progbits
        .p2align 5
        .long   0                       // HMOD_LIBUNI
        .long   0                       // HMOD_UCONV
        .asciz  "LIBUNI"                // NAME_LIBUNI
        .byte   0
        .asciz  "UCONV"                 // NAME_UCONV
        .byte   0, 0
        .fill   8, 1, 0
        IMPORTS FIRST

        .section .note.GNU-stack, "", @progbits
