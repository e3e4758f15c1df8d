/*
 * Start-up routine of every executable of the toolchain.
 *
 * Thread 1 moves to the system's stack object first.  __init_app takes the
 * flags word (bit 0 the heap vote, bit 1 the no-Unix mode), initialises the
 * runtime and comes back with the stack pointer on the argument block, whose
 * first three words are main's arguments.
 */
        .text
        .globl  _start
        .type   _start, @function
_start:
        pushl   $.Lstarted
        call    __os2_exe_start
        ud2

.Lstarted:
        pushl   $__zarvo_exe_flags
        call    __init_app
        /* ESP: argc, argv, envp of the argument block. */
        call    main
        pushl   %eax
        call    _std_exit
        ud2
        .size   _start, . - _start

/* The executable's start-up flags: an absolute symbol the link may define
   (zcc -Zhigh-mem sets the heap vote); left undefined, it is 0. */
        .weak   __zarvo_exe_flags

/*
 * The compiler emits calls to these for block copies and clears; they go to
 * the library's functions, never to the host's.
 */
        .macro  forward name, target
        .globl  \name
        .hidden \name
        .type   \name, @function
\name:  jmp     \target
        .size   \name, . - \name
        .endm

        forward memcpy,  _std_memcpy
        forward memmove, _std_memmove
        forward memset,  _std_memset
        forward memcmp,  _std_memcmp

        .section .note.GNU-stack, "", @progbits
