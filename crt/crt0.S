/*
 * Start-up routine of every executable of the toolchain.
 *
 * Thread 1 moves to the system's stack object first.  The executable's fork
 * record (its data and bss) is registered next: in a fork child that call
 * never comes back, the child resumes in fork() instead.  __init_app takes
 * the flags word (bit 0 the heap vote, bit 1 the no-Unix mode), initialises
 * the runtime and comes back with the stack pointer on the argument block,
 * whose first three words are main's arguments.
 */
        .text
        .globl  _start
        .type   _start, @function
_start:
        pushl   $.Lstarted
        call    __os2_exe_start
        ud2

.Lstarted:
        /* The data and bss: the writable load segment of the program
           headers (the executable is linked at a fixed address). */
        movl    $__ehdr_start, %edx
        movl    28(%edx), %ecx          /* e_phoff */
        addl    %edx, %ecx
        movzwl  44(%edx), %eax          /* e_phnum */
1:      testl   %eax, %eax
        jz      3f
        cmpl    $1, (%ecx)              /* PT_LOAD */
        jne     2f
        testl   $2, 24(%ecx)            /* PF_W */
        jz      2f
        movl    8(%ecx), %edx           /* p_vaddr */
        movl    %edx, .Lforkmodule + 16
        addl    20(%ecx), %edx          /* p_memsz */
        movl    %edx, .Lforkmodule + 20
        jmp     3f
2:      addl    $32, %ecx
        decl    %eax
        jmp     1b
3:      pushl   $1
        pushl   $.Lforkmodule
        call    __libc_ForkRegisterModule
        addl    $8, %esp
        pushl   $__zarvo_exe_flags
        call    __init_app
        /* ESP: argc, argv, envp of the argument block. */
        call    main
        pushl   %eax
        call    _std_exit
        ud2
        .size   _start, . - _start

/* The executable's fork record: version 1.0, the library's standard module
   function, no callback sets of its own, the data bounds (filled above),
   the executable's flag. */
        .data
        .align  4
.Lforkmodule:
        .long   0x00010000
        .long   _atfork_callback
        .long   0, 0
        .long   0, 0
        .long   1
        .long   0
        .fill   8, 4, 0
        .text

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
