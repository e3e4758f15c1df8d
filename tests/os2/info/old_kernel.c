/*
 * Runs a command as on an older kernel, without the 64-bit time calls of
 * 32-bit programs and without close_range: clock_gettime64,
 * clock_nanosleep_time64 and close_range fail with ENOSYS in every 32-bit
 * process below it.
 *   old_kernel PROGRAM [ARG]...
 */
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: old_kernel PROGRAM [ARG]...\n");
        return 2;
    }
    /* The i386 numbers of the three calls. */
    struct sock_filter aInsns[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 403, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 407, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 436, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
    };
    struct sock_fprog prog = {sizeof(aInsns) / sizeof(aInsns[0]), aInsns};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) {
        perror("old_kernel: cannot install the filter");
        return 77;
    }
    execv(argv[1], argv + 1);
    perror("old_kernel: cannot run the program");
    return 127;
}
